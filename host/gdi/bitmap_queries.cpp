// CreateCompatibleBitmap and what GetObjectW tells of a bitmap. A bitmap compatible with a
// memory DC has the format of the bitmap selected there (a new memory DC's is monochrome, as on
// Windows); with any other DC it has 32 bits per pixel, the format of a window's pixels.
#include "host/base/fault_site.h"
#include "host/gdi/dc_table.h"
#include "host/gdi/gdi_object_table.h"
#include "host/gdi/image_surfaces.h"
#include "host/gdi/memory_dc.h"

namespace host::internal {

// GetObjectW for a bitmap handle: the BITMAP of its pixels; 0 when c is short.
int BitmapObjectInfo(HGDIOBJ handle, int c, LPVOID pv)
{
    const std::optional<BitmapObject> bitmap = BitmapOf(handle);
    if (!bitmap || bitmap->image == nullptr || bitmap->image->so == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (pv == nullptr)
        return static_cast<int>(sizeof(BITMAP));
    if (c < static_cast<int>(sizeof(BITMAP))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const SURFOBJ* so = bitmap->image->so;
    BITMAP info = {};
    info.bmWidth = so->sizlBitmap.cx;
    info.bmHeight = so->sizlBitmap.cy;
    info.bmPlanes = 1;
    switch (so->iBitmapFormat) {
    case BMF_1BPP: info.bmBitsPixel = 1; break;
    case BMF_4BPP: info.bmBitsPixel = 4; break;
    case BMF_8BPP: info.bmBitsPixel = 8; break;
    case BMF_16BPP: info.bmBitsPixel = 16; break;
    case BMF_24BPP: info.bmBitsPixel = 24; break;
    default: info.bmBitsPixel = 32; break;
    }
    // Rows of a bitmap are whole WORDs.
    info.bmWidthBytes = ((info.bmWidth * info.bmBitsPixel + 15) / 16) * 2;
    info.bmBits = bitmap->pattern == nullptr ? so->pvBits : nullptr;
    *static_cast<BITMAP*>(pv) = info;
    return static_cast<int>(sizeof(BITMAP));
}

}  // namespace host::internal

namespace {

bool IsMonochromeMemoryDc(HDC hdc)
{
    std::shared_ptr<host::internal::MemoryDc> memory = host::internal::MemoryDcOf(hdc);
    if (memory == nullptr)
        return false;
    std::shared_ptr<host::internal::ImageSurface> image = host::internal::MemoryImage(*memory);
    return image != nullptr && image->so != nullptr && image->so->iBitmapFormat == BMF_1BPP;
}

}  // namespace

WINHOSTAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy)
{
    HOST_FAULT_SITE("CreateCompatibleBitmap");
    if (cx <= 0 || cy <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (IsMonochromeMemoryDc(hdc))
        return CreateBitmap(cx, cy, 1, 1, nullptr);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = cx;
    info.bmiHeader.biHeight = -cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return CreateDIBSection(hdc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}
