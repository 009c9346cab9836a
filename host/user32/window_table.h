// USER's headless windows: records in a table, HWND = tag + index + 1. A dialog
// owns its controls (children, in creation order); its owner is only remembered.
#pragma once
#include <winuser.h>

#include <string>
#include <vector>

namespace host::internal {

struct Window {
    HWND parent = nullptr;      // a control's dialog; a dialog's owner window
    int id = 0;                 // control id
    std::u16string className;   // "#32770" for a dialog of the standard class
    std::u16string text;
    DWORD style = 0;
    bool isDialog = false;
    DLGPROC dialogProc = nullptr;  // dialogs only
    bool ended = false;            // EndDialog was called
    INT_PTR result = 0;            // its nResult
    std::vector<HWND> children;    // controls, in creation order
};

// Adds a window; a control (not a dialog) joins its parent's children.
HWND CreateWindowRecord(Window window);
// Removes a window and its children; their HWNDs are never given out again.
void DestroyWindowRecord(HWND hwnd);
bool IsLiveWindow(HWND hwnd);
// A copy of the record; false when hwnd is not a live window.
bool CopyWindowRecord(HWND hwnd, Window* window);
// Runs `change` on the record under the table's lock (it must not call USER);
// false when hwnd is not a live window.
template <typename Change>
bool ChangeWindowRecord(HWND hwnd, Change change);
// Live dialogs, oldest first: an owned dialog is a top-level window too.
std::vector<HWND> TopLevelWindows();

// --- implementation detail of ChangeWindowRecord
bool ChangeWindowRecordImpl(HWND hwnd, void (*apply)(Window&, void*), void* context);
template <typename Change>
bool ChangeWindowRecord(HWND hwnd, Change change)
{
    return ChangeWindowRecordImpl(
        hwnd, [](Window& window, void* context) { (*static_cast<Change*>(context))(window); }, &change);
}

}  // namespace host::internal
