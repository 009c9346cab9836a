// The "Static" class: a text, frame or picture; with SS_NOTIFY a click sends STN_CLICKED.
#include "host/user32/classes.h"
#include "host/user32/controls.h"
#include "host/user32/messages.h"
#include "host/user32/window_table.h"

#include <memory>

namespace {

using host::internal::StaticState;

// Keeps one image handle per window and, under SS_NOTIFY, turns left-button releases and double
// clicks into notifications for the parent. The state is attached at WM_NCCREATE, and until then
// messages get default handling.
LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        host::internal::SetStateOf(hwnd, std::make_shared<StaticState>());
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    const auto state = host::internal::StateOf<StaticState>(hwnd);
    if (state == nullptr) {
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    switch (msg) {
    case STM_SETIMAGE: {
        HANDLE previous = state->image;
        state->image = reinterpret_cast<HANDLE>(lParam);
        // The old handle goes back to the caller; nothing here deletes either image.
        return reinterpret_cast<LRESULT>(previous);
    }
    case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(state->image);
    case WM_LBUTTONUP:
        // The release alone counts as the click, with no check for an earlier press. A simulated
        // double click therefore yields STN_CLICKED, STN_DBLCLK and STN_CLICKED again.
        if ((GetWindowLongW(hwnd, GWL_STYLE) & SS_NOTIFY) != 0) {
            host::internal::NotifyCommand(hwnd, STN_CLICKED);
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        if ((GetWindowLongW(hwnd, GWL_STYLE) & SS_NOTIFY) != 0) {
            host::internal::NotifyCommand(hwnd, STN_DBLCLK);
        }
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

const bool g_registered = host::internal::RegisterSystemClass(u"Static", 0x0082, &StaticProc, 0);

}  // namespace
