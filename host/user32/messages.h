// Sending and posting inside USER: what the control procedures use to tell their
// parent, and the posted-message queue the modal loops run.
#pragma once
#include <winuser.h>

#include <string>

namespace host::internal {

// WM_COMMAND(MAKEWPARAM(id, code), control) to the control's parent.
void NotifyCommand(HWND control, WORD code);
// WM_NOTIFY to the control's parent after filling hdr's hwndFrom, idFrom and code.
LRESULT NotifyParent(HWND control, NMHDR* header, UINT code);
// Dispatches the oldest posted message; false when none is waiting.
bool DispatchPostedMessage();
// Drops the posted messages of a window being destroyed.
void DropPostedMessages(HWND hwnd);
// The window's text as DefWindowProcW keeps it.
std::u16string WindowText(HWND hwnd);

}  // namespace host::internal
