// Least bodies of the feature pages' control handlers: each leaves the message to the
// control-type handler. ui/README.md lists them.
#include "ui/features/page_handlers.h"

#include "common/database/definition_views.h"
#include "ui/controls/page_framework.h"

namespace {

// What the control's type does with the message.
LRESULT StandardBehaviour(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The sheet is looked up afresh for each message, so nothing is cached here that could outlive
    // the dialog.
    SheetContext* sheet = CmnGetSheetContext(dialog);
    // Both pointers are needed below: the sheet is handed on and its resources are searched. A
    // dialog without them gets 0, and the type handler is not called.
    if (sheet == nullptr || sheet->resources == nullptr)
        return 0;
    // The handler is given the dialog's window, so the control's id has to come from the message
    // and its parameters. That id selects the record whose type decides the behaviour.
    const UINT id = CmnGetControlId(dialog, message, wParam, lParam);
    return CallControlTypeHandler(dialog, message, wParam, lParam, sheet, sheet->resources->Find(static_cast<INT>(id)));
}

}  // namespace

// The handlers from here on differ only in name. Each keeps its own function so that one control
// can gain special treatment without changing the others; a change in StandardBehaviour reaches
// all six.
LRESULT CALLBACK NupComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return StandardBehaviour(dialog, message, wParam, lParam);
}

LRESULT CALLBACK BindingEdgeComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return StandardBehaviour(dialog, message, wParam, lParam);
}

LRESULT CALLBACK Combo1223Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return StandardBehaviour(dialog, message, wParam, lParam);
}

LRESULT CALLBACK Check1225Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return StandardBehaviour(dialog, message, wParam, lParam);
}

LRESULT CALLBACK Combo1213Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return StandardBehaviour(dialog, message, wParam, lParam);
}

LRESULT CALLBACK OrderArrowComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return StandardBehaviour(dialog, message, wParam, lParam);
}

