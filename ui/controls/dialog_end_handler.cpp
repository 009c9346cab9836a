// Dialog end: the record of a dialog's own id closes it from its buttons.
#include "ui/controls/handler_common.h"
#include "ui/controls/type_handlers.h"

namespace {
// Button ids of a dialog's end: OK and close keep, cancel and abort drop the changes.
constexpr INT_PTR kOk = 1, kCancel = 2, kAbort = 3, kClose = 8;
}  // namespace

LRESULT CALLBACK CmnDialogEndProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == SheetMsg::InitPage)
        return 1;   // WM_INITDIALOG then lets the window manager set the focus
    if (message != SheetMsg::PageCommand)
        return 0;
    INT_PTR result = LOWORD(wParam);
    if (result == kOk || result == kClose)
        result = kOk;
    else if (result == kCancel || result == kAbort)
        result = kCancel;
    EndDialog(dialog, result);
    return 1;
}
