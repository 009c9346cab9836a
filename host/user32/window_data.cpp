// The window's data slots: the GWL(P)_* fields of its record and its cbWndExtra bytes
// (a dialog's DWLP_MSGRESULT, DWLP_DLGPROC and DWLP_USER among them).
#include "host/base/fault_site.h"
#include "host/user32/window_table.h"

#include <cstring>

namespace {

using host::internal::Window;

// Reads or writes `size` extra bytes at index; false (ERROR_INVALID_INDEX) past their end.
bool ExtraSlot(Window& window, int index, size_t size, void* read, const void* write)
{
    if (index < 0 || static_cast<size_t>(index) + size > window.extra.size()) {
        return false;
    }
    std::memcpy(read, window.extra.data() + index, size);
    if (write != nullptr) {
        std::memcpy(window.extra.data() + index, write, size);
    }
    return true;
}

// The slot's value before the call; `write` NULL only reads.
bool AccessSlot(HWND hWnd, int nIndex, size_t extraSize, const LONG_PTR* write, LONG_PTR* previous)
{
    bool known = true;
    const bool live = host::internal::ChangeWindowRecord(hWnd, [&](Window& window) {
        switch (nIndex) {
        case GWLP_WNDPROC:
            *previous = reinterpret_cast<LONG_PTR>(window.proc);
            if (write != nullptr) {
                window.proc = reinterpret_cast<WNDPROC>(*write);
            }
            return;
        case GWLP_HINSTANCE:
            *previous = reinterpret_cast<LONG_PTR>(window.instance);
            if (write != nullptr) {
                window.instance = reinterpret_cast<HINSTANCE>(*write);
            }
            return;
        case GWLP_HWNDPARENT:
            *previous = reinterpret_cast<LONG_PTR>(window.parent);
            return;
        case GWLP_ID:
            *previous = window.id;
            if (write != nullptr) {
                window.id = static_cast<int>(*write);
            }
            return;
        case GWL_STYLE:
            *previous = static_cast<LONG>(window.style);
            if (write != nullptr) {
                window.style = static_cast<DWORD>(*write);
            }
            return;
        case GWL_EXSTYLE:
            *previous = static_cast<LONG>(window.exStyle);
            if (write != nullptr) {
                window.exStyle = static_cast<DWORD>(*write);
            }
            return;
        case GWLP_USERDATA:
            *previous = window.userData;
            if (write != nullptr) {
                window.userData = *write;
            }
            return;
        default:
            break;
        }
        LONG_PTR value = 0;
        LONG_PTR newValue = write != nullptr ? *write : 0;
        if (extraSize == sizeof(LONG)) {
            LONG narrow = 0;
            const LONG newNarrow = static_cast<LONG>(newValue);
            known = ExtraSlot(window, nIndex, sizeof(LONG), &narrow, write != nullptr ? &newNarrow : nullptr);
            value = narrow;
        } else {
            known = ExtraSlot(window, nIndex, sizeof(LONG_PTR), &value, write != nullptr ? &newValue : nullptr);
        }
        *previous = value;
    });
    if (!live) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (!known) {
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
    return true;
}

}  // namespace

// A field or extra slot of the window. A wrong index: 0 with ERROR_INVALID_INDEX;
// not a window: 0 with ERROR_INVALID_WINDOW_HANDLE.
WINHOSTAPI LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex)
{
    HOST_FAULT_SITE("GetWindowLongPtrW");
    LONG_PTR value = 0;
    return AccessSlot(hWnd, nIndex, sizeof(LONG_PTR), nullptr, &value) ? value : 0;
}

// Stores dwNewLong and returns the slot's earlier value (subclassing: GWLP_WNDPROC
// gives the procedure to hand to CallWindowProcW). GWLP_HWNDPARENT is read-only here.
WINHOSTAPI LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    HOST_FAULT_SITE("SetWindowLongPtrW");
    LONG_PTR previous = 0;
    SetLastError(ERROR_SUCCESS);
    return AccessSlot(hWnd, nIndex, sizeof(LONG_PTR), &dwNewLong, &previous) ? previous : 0;
}

// As GetWindowLongPtrW; an extra slot is 4 bytes.
WINHOSTAPI LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex)
{
    HOST_FAULT_SITE("GetWindowLongW");
    LONG_PTR value = 0;
    return AccessSlot(hWnd, nIndex, sizeof(LONG), nullptr, &value) ? static_cast<LONG>(value) : 0;
}

WINHOSTAPI LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong)
{
    HOST_FAULT_SITE("SetWindowLongW");
    LONG_PTR previous = 0;
    const LONG_PTR wide = dwNewLong;
    SetLastError(ERROR_SUCCESS);
    return AccessSlot(hWnd, nIndex, sizeof(LONG), &wide, &previous) ? static_cast<LONG>(previous) : 0;
}
