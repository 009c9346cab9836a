// Least bodies of the feature pages' control handlers: each leaves the message to the
// control-type handler. ui/README.md lists them.
#include "ui/features/page_handlers.h"

#include "common/database/definition_views.h"
#include "ui/controls/page_framework.h"

namespace {

// What the control's type does with the message.
LRESULT StandardBehaviour(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    SheetContext* sheet = CmnGetSheetContext(dialog);
    if (sheet == nullptr || sheet->resources == nullptr)
        return 0;
    const UINT id = CmnGetControlId(dialog, message, wParam, lParam);
    return CallControlTypeHandler(dialog, message, wParam, lParam, sheet, sheet->resources->Find(static_cast<INT>(id)));
}

}  // namespace

LRESULT CALLBACK FinishingPresetCombo1082Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return StandardBehaviour(dialog, message, wParam, lParam);
}

LRESULT CALLBACK FinishingPresetCombo1084Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return StandardBehaviour(dialog, message, wParam, lParam);
}

LRESULT CALLBACK FinishingPresetCombo1086Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return StandardBehaviour(dialog, message, wParam, lParam);
}

LRESULT CALLBACK FinishingPresetCombo1088Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return StandardBehaviour(dialog, message, wParam, lParam);
}

LRESULT CALLBACK CollapsePanelBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return StandardBehaviour(dialog, message, wParam, lParam);
}

LRESULT CALLBACK ExpandPanelBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return StandardBehaviour(dialog, message, wParam, lParam);
}

LRESULT CALLBACK PaperSourceComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return StandardBehaviour(dialog, message, wParam, lParam);
}

LRESULT CALLBACK LayoutModeComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return StandardBehaviour(dialog, message, wParam, lParam);
}

LRESULT CALLBACK DuplexRadioProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return StandardBehaviour(dialog, message, wParam, lParam);
}

LRESULT CALLBACK PaperSourcePictureProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return StandardBehaviour(dialog, message, wParam, lParam);
}

LRESULT CALLBACK OrientationPictureProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return StandardBehaviour(dialog, message, wParam, lParam);
}

LRESULT CALLBACK Picture1028Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return StandardBehaviour(dialog, message, wParam, lParam);
}

LRESULT CALLBACK Picture1030Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return StandardBehaviour(dialog, message, wParam, lParam);
}

LRESULT CALLBACK Picture1031Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return StandardBehaviour(dialog, message, wParam, lParam);
}

