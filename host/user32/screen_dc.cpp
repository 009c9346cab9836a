// GetDC and ReleaseDC: the screen's own DC for NULL, a window's DC (its own bitmap) for a window.
#include "host/base/fault_site.h"
#include "host/gdi/dc_drawing.h"
#include "host/gdi/drawing_log.h"
#include "host/gdi/screen_dc.h"
#include "host/user32/paint_surfaces.h"
#include "host/user32/window_table.h"

#include <memory>

namespace {

// The window's DC with its attributes at their defaults; it draws for the window's log.
HDC WindowDc(HWND hwnd)
{
    host::internal::PaintSurface surface;
    if (!host::internal::IsLiveWindow(hwnd) || !host::internal::SurfaceOf(hwnd, &surface)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    host::internal::SetDcWindow(surface.dc, hwnd, false);
    host::internal::RestoreDefaultAttributes(surface.dc);
    return surface.dc;
}

}  // namespace

WINHOSTAPI HDC WINAPI GetDC(HWND hWnd)
{
    HOST_FAULT_SITE("GetDC");
    if (::host::internal::FailureDue("GetDC")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (hWnd != nullptr)
        return WindowDc(hWnd);
    HDC hdc = host::internal::AddScreenDc(std::make_shared<host::internal::ScreenDc>());
    if (hdc == nullptr)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return hdc;
}

// A window's DC stays the window's (1); a screen DC is deleted.
WINHOSTAPI int WINAPI ReleaseDC(HWND, HDC hDC)
{
    HOST_FAULT_SITE("ReleaseDC");
    bool offscreen = false;
    if (host::internal::DcWindow(hDC, &offscreen) != nullptr && !offscreen)
        return 1;
    return host::internal::RemoveScreenDc(hDC) ? 1 : 0;
}
