// Painting without a screen: a window's DC draws on its own bitmap (a DIB section
// in a memory DC), which the window picture copies. InvalidateRect posts nothing:
// the picture asks each window to paint when it is drawn.
#include "host/user32/paint_surfaces.h"

#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/gdi/dc_drawing.h"
#include "host/gdi/drawing_log.h"
#include "host/testing.h"
#include "host/user32/classes.h"
#include "host/user32/window_table.h"

#include <map>
#include <mutex>

namespace host::internal {
namespace {

struct Surfaces {
    std::mutex lock;
    std::map<HWND, PaintSurface> byWindow;  // guarded by lock
};

Surfaces& AllSurfaces()
{
    static Surfaces* surfaces = new Surfaces;
    return *surfaces;
}

void Release(PaintSurface& surface)
{
    if (surface.dc != nullptr) {
        DeleteDC(surface.dc);
    }
    if (surface.bitmap != nullptr) {
        DeleteObject(surface.bitmap);
    }
    surface = PaintSurface{};
}

void ResetSurfaces()
{
    Surfaces& all = AllSurfaces();
    std::lock_guard lock(all.lock);
    for (auto& [hwnd, surface] : all.byWindow) {
        Release(surface);
    }
    all.byWindow.clear();
}
const bool g_resetRegistered = RegisterReset(&ResetSurfaces);

bool Make(int width, int height, PaintSurface* surface)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    surface->bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    surface->dc = CreateCompatibleDC(nullptr);
    if (surface->bitmap == nullptr || surface->dc == nullptr || SelectObject(surface->dc, surface->bitmap) == nullptr) {
        Release(*surface);
        return false;
    }
    surface->pixels = static_cast<const uint32_t*>(bits);
    surface->width = width;
    surface->height = height;
    return true;
}

}  // namespace

bool SurfaceOf(HWND hwnd, PaintSurface* surface)
{
    RECT client{};
    if (!GetClientRect(hwnd, &client)) {
        return false;
    }
    const int width = std::max<int>(1, client.right);
    const int height = std::max<int>(1, client.bottom);
    Surfaces& all = AllSurfaces();
    std::lock_guard lock(all.lock);
    // Surfaces of windows that are gone are let go here.
    for (auto it = all.byWindow.begin(); it != all.byWindow.end();) {
        if (!IsLiveWindow(it->first)) {
            Release(it->second);
            it = all.byWindow.erase(it);
        } else {
            ++it;
        }
    }
    PaintSurface& kept = all.byWindow[hwnd];
    if (kept.dc == nullptr || kept.width != width || kept.height != height) {
        Release(kept);
        if (!Make(width, height, &kept)) {
            all.byWindow.erase(hwnd);
            return false;
        }
    }
    *surface = kept;
    return true;
}

COLORREF SystemColor(int index)
{
    switch (index) {
    case COLOR_WINDOW:
    case COLOR_BTNHIGHLIGHT:
    case COLOR_HIGHLIGHTTEXT:
        return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
        return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT:
        return RGB(0, 120, 215);
    case COLOR_BTNFACE:
        return RGB(240, 240, 240);
    case COLOR_BTNSHADOW:
        return RGB(160, 160, 160);
    case COLOR_GRAYTEXT:
        return RGB(109, 109, 109);
    case COLOR_3DDKSHADOW:
        return RGB(105, 105, 105);
    case COLOR_3DLIGHT:
        return RGB(227, 227, 227);
    case COLOR_WINDOWFRAME:
        return RGB(100, 100, 100);
    default:
        return RGB(240, 240, 240);
    }
}

void EraseBackground(HWND hwnd, HDC hdc)
{
    Window window;
    WindowClass wc;
    if (!CopyWindowRecord(hwnd, &window) || !FindWindowClass(window.className.c_str(), &wc) || wc.background == nullptr) {
        return;
    }
    HBRUSH brush = wc.background;
    const auto value = reinterpret_cast<ULONG_PTR>(brush);
    if (value <= COLOR_3DLIGHT + 1) {
        brush = GetSysColorBrush(static_cast<int>(value) - 1);  // a COLOR_* index + 1
    }
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(hdc, &client, brush);
}

}  // namespace host::internal

// The colours of a plain light theme.
WINHOSTAPI DWORD WINAPI GetSysColor(int nIndex)
{
    HOST_FAULT_SITE("GetSysColor");
    return host::internal::SystemColor(nIndex);
}

// One solid brush per index, kept for the process (never to be deleted, as USER's own).
WINHOSTAPI HBRUSH WINAPI GetSysColorBrush(int nIndex)
{
    HOST_FAULT_SITE("GetSysColorBrush");
    static std::mutex lock;
    static std::map<int, HBRUSH> brushes;
    std::lock_guard guard(lock);
    HBRUSH& brush = brushes[nIndex];
    if (brush == nullptr) {
        brush = CreateSolidBrush(host::internal::SystemColor(nIndex));
    }
    return brush;
}

// The window's own DC (its bitmap's memory DC) after WM_ERASEBKGND; the whole
// client area is to paint. NULL when the window is not there or GDI fails.
WINHOSTAPI HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    HOST_FAULT_SITE("BeginPaint");
    host::internal::PaintSurface surface;
    if (lpPaint == nullptr || !host::internal::IsLiveWindow(hWnd) || !host::internal::SurfaceOf(hWnd, &surface)) {
        SetLastError(lpPaint == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    host::internal::SetDcWindow(surface.dc, hWnd, false);
    host::internal::StartWindowLog(hWnd);
    host::internal::RestoreDefaultAttributes(surface.dc);
    *lpPaint = PAINTSTRUCT{};
    lpPaint->hdc = surface.dc;
    lpPaint->rcPaint = RECT{0, 0, surface.width, surface.height};
    lpPaint->fErase = SendMessageW(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(surface.dc), 0) == 0 ? TRUE : FALSE;
    return surface.dc;
}

WINHOSTAPI BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint)
{
    HOST_FAULT_SITE("EndPaint");
    return lpPaint != nullptr && host::internal::IsLiveWindow(hWnd) ? TRUE : FALSE;
}

// Nothing waits to be painted here: a window paints when its picture is drawn.
WINHOSTAPI BOOL WINAPI InvalidateRect(HWND hWnd, const RECT*, BOOL)
{
    HOST_FAULT_SITE("InvalidateRect");
    return hWnd == nullptr || host::internal::IsLiveWindow(hWnd) ? TRUE : FALSE;
}

// Sends WM_PAINT to the window.
WINHOSTAPI BOOL WINAPI UpdateWindow(HWND hWnd)
{
    HOST_FAULT_SITE("UpdateWindow");
    if (!host::internal::IsLiveWindow(hWnd)) {
        return FALSE;
    }
    SendMessageW(hWnd, WM_PAINT, 0, 0);
    return TRUE;
}

// Redrawing is painting now: RDW_INVALIDATE with RDW_UPDATENOW (or RDW_ERASENOW) paints the
// window, and its descendants with RDW_ALLCHILDREN; anything else only marks (nothing waits).
WINHOSTAPI BOOL WINAPI RedrawWindow(HWND hWnd, const RECT*, HRGN, UINT flags)
{
    HOST_FAULT_SITE("RedrawWindow");
    if (!host::internal::IsLiveWindow(hWnd))
        return FALSE;
    if ((flags & (RDW_UPDATENOW | RDW_ERASENOW)) == 0)
        return TRUE;
    if ((flags & RDW_ALLCHILDREN) != 0)
        return host::PaintWindowTree(hWnd) ? TRUE : FALSE;
    SendMessageW(hWnd, WM_PAINT, 0, 0);
    return TRUE;
}

namespace host {

__attribute__((visibility("default"))) bool PaintWindowTree(HWND window)
{
    host::internal::Window record;
    if (!host::internal::CopyWindowRecord(window, &record))
        return false;
    SendMessageW(window, WM_PAINT, 0, 0);
    for (HWND child : record.children)
        if (IsWindowVisible(child))
            PaintWindowTree(child);
    return true;
}

}  // namespace host
