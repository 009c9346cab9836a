// The dialog class "#32770": DefDlgProcW hands each message to the dialog
// procedure in DWLP_DLGPROC and answers what it leaves.
#include "host/base/fault_site.h"
#include "host/user32/classes.h"
#include "host/user32/window_table.h"

#include <cstring>

namespace {

using host::internal::Window;

// The messages whose answer is the dialog procedure's own return value.
bool AnswersDirectly(UINT msg)
{
    switch (msg) {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case 0x002E:  // WM_VKEYTOITEM
    case 0x002F:  // WM_CHARTOITEM
    case 0x0037:  // WM_QUERYDRAGICON
    case 0x0039:  // WM_COMPAREITEM
        return true;
    default:
        return false;
    }
}

DLGPROC DialogProcOf(const Window& window)
{
    if (window.extra.size() < DWLP_DLGPROC + sizeof(LONG_PTR)) {
        return nullptr;
    }
    LONG_PTR value = 0;
    std::memcpy(&value, window.extra.data() + DWLP_DLGPROC, sizeof(value));
    return reinterpret_cast<DLGPROC>(value);
}

LONG_PTR MsgResultOf(HWND hDlg)
{
    return GetWindowLongPtrW(hDlg, DWLP_MSGRESULT);
}

const bool g_registered = host::internal::RegisterSystemClass(u"#32770", 0x8002, &DefDlgProcW, DLGWINDOWEXTRA);

}  // namespace

// The dialog procedure first (WM_NCDESTROY is the dialog manager's own and is not
// handed on). When it handles a message (nonzero), the answer is its value for
// WM_INITDIALOG, WM_CTLCOLOR* and the item messages, else DWLP_MSGRESULT (which
// keeps its value from message to message). When it leaves one:
// WM_CLOSE clicks IDCANCEL, WM_GETFONT gives the dialog's font, the rest DefWindowProcW.
WINHOSTAPI LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    HOST_FAULT_SITE("DefDlgProcW");
    Window window;
    if (!host::internal::CopyWindowRecord(hDlg, &window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const DLGPROC proc = DialogProcOf(window);
    if (proc != nullptr && Msg != WM_NCDESTROY) {
        const INT_PTR handled = proc(hDlg, Msg, wParam, lParam);
        if (handled != FALSE) {
            return AnswersDirectly(Msg) ? handled : MsgResultOf(hDlg);
        }
        if (!host::internal::IsLiveWindow(hDlg)) {
            return 0;
        }
    }
    switch (Msg) {
    case WM_CLOSE:
        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDCANCEL)));
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(window.font);
    case WM_INITDIALOG:
        return FALSE;
    default:
        return DefWindowProcW(hDlg, Msg, wParam, lParam);
    }
}
