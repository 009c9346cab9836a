// USER's headless windows: records in a table, HWND = tag + index + 1. A child
// window joins its parent's children in creation order; a popup's owner is its parent field.
#pragma once
#include <winuser.h>

#include <memory>
#include <string>
#include <vector>

namespace host::internal {

struct Window {
    HWND parent = nullptr;      // a child's parent; a popup's owner
    int id = 0;                 // a child's id (GWLP_ID)
    std::u16string className;   // as the class was registered ("#32770" for dialogs)
    std::u16string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    HINSTANCE instance = nullptr;
    WNDPROC proc = nullptr;        // GWLP_WNDPROC
    LONG_PTR userData = 0;         // GWLP_USERDATA
    std::vector<BYTE> extra;       // cbWndExtra bytes (a dialog's DWLP_* slots)
    RECT rect{};                   // in the parent's client pixels (a popup: the screen's)
    bool isDialog = false;
    bool ended = false;            // EndDialog was called
    INT_PTR result = 0;            // its nResult
    int baseX = 8, baseY = 16;     // a dialog's base units (pixels per 4 x and 8 y template units)
    HFONT font = nullptr;          // WM_SETFONT
    WORD imageId = 0;              // a template title given as a resource ordinal
    bool destroying = false;
    std::vector<HWND> children;    // child windows, in creation order
    std::shared_ptr<void> state;   // a control class's own data
};

// Adds a window; a WS_CHILD window joins its parent's children.
HWND CreateWindowRecord(Window window);
// Removes one record (not its children); its HWND is never given out again.
void RemoveWindowRecord(HWND hwnd);
// Removes a window and its children without messages (the table's own cleanup).
void DestroyWindowRecord(HWND hwnd);
bool IsLiveWindow(HWND hwnd);
// A copy of the record; false when hwnd is not a live window.
bool CopyWindowRecord(HWND hwnd, Window* window);
// Runs `change` on the record under the table's lock (it must not call USER);
// false when hwnd is not a live window.
template <typename Change>
bool ChangeWindowRecord(HWND hwnd, Change change);
// Live windows without WS_CHILD, oldest first.
std::vector<HWND> TopLevelWindows();
// Live windows whose parent (owner) field is hwnd and that are not its children.
std::vector<HWND> OwnedWindows(HWND owner);

// The window with the keyboard focus (NULL: none); SetFocusWindow only records it.
HWND FocusWindow();
void SetFocusWindow(HWND hwnd);
// True when hwnd is ancestor itself or one of its descendants.
bool IsWithin(HWND hwnd, HWND ancestor);

// The control data of a window, as its class's procedure set it.
template <typename State>
std::shared_ptr<State> StateOf(HWND hwnd)
{
    Window window;
    if (!CopyWindowRecord(hwnd, &window)) {
        return nullptr;
    }
    return std::static_pointer_cast<State>(window.state);
}
void SetStateOf(HWND hwnd, std::shared_ptr<void> state);

// --- implementation detail of ChangeWindowRecord
bool ChangeWindowRecordImpl(HWND hwnd, void (*apply)(Window&, void*), void* context);
template <typename Change>
bool ChangeWindowRecord(HWND hwnd, Change change)
{
    return ChangeWindowRecordImpl(
        hwnd, [](Window& window, void* context) { (*static_cast<Change*>(context))(window); }, &change);
}

}  // namespace host::internal
