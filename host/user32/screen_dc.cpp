// GetDC and ReleaseDC: headless, so only the screen's own DC (no window) is served.
#include "host/base/fault_site.h"
#include "host/gdi/screen_dc.h"

#include <memory>

WINHOSTAPI HDC WINAPI GetDC(HWND hWnd)
{
    HOST_FAULT_SITE("GetDC");
    if (hWnd != nullptr || ::host::internal::FailureDue("GetDC")) {
        SetLastError(hWnd != nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    HDC hdc = host::internal::AddScreenDc(std::make_shared<host::internal::ScreenDc>());
    if (hdc == nullptr)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return hdc;
}

WINHOSTAPI int WINAPI ReleaseDC(HWND, HDC hDC)
{
    HOST_FAULT_SITE("ReleaseDC");
    return host::internal::RemoveScreenDc(hDC) ? 1 : 0;
}
