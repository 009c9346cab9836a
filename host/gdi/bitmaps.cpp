// Device bitmaps for the application: CreateBitmap, for pattern brushes and memory DCs. Rows come
// from the top at whole-WORD strides, as Windows lays them out; NULL bits leave the bitmap 0.
// CreateDIBSection: a bitmap whose bits are the application's, laid out as its DIB.
#include "host/base/fault_site.h"
#include "host/gdi/gdi_object_table.h"
#include "host/gdi/image_surfaces.h"

#include <cstring>

namespace {

// The pixels a memory DC sees of a device bitmap: 1 bit black (0) and white (1), or 24 bits.
std::shared_ptr<host::internal::ImageSurface> ImageOf(const host::internal::PatternBitmap& bitmap)
{
    host::internal::DibShape shape;
    shape.width = bitmap.width;
    shape.height = bitmap.height;
    shape.bottomUp = false;
    shape.format = bitmap.format;
    shape.stride = static_cast<ULONG>(bitmap.stride);
    if (bitmap.format == BMF_1BPP) {
        shape.palette.mode = PAL_INDEXED;
        shape.palette.colors = {RGB(0, 0, 0), RGB(255, 255, 255)};
    } else {
        shape.palette.mode = PAL_BGR;
    }
    return host::internal::ImageFromDib(shape, bitmap.bits.data());
}

}  // namespace

WINHOSTAPI HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits)
{
    HOST_FAULT_SITE("CreateBitmap");
    std::shared_ptr<host::internal::PatternBitmap> bitmap =
        nPlanes == 1 ? host::internal::MakeDeviceBitmap(nWidth, nHeight, nBitCount, lpBits) : nullptr;
    if (bitmap == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<host::internal::ImageSurface> image = ImageOf(*bitmap);
    if (image == nullptr)
        return nullptr;
    return static_cast<HBITMAP>(host::internal::AddBitmap(host::internal::BitmapObject{std::move(bitmap), image}));
}

WINHOSTAPI HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits,
                                           HANDLE hSection, DWORD offset)
{
    HOST_FAULT_SITE("CreateDIBSection");
    (void)hdc;  // only DIB_PAL_COLORS would read the DC's palette, and that is not served
    (void)offset;
    if (ppvBits != nullptr)
        *ppvBits = nullptr;
    host::internal::DibShape shape;
    if (hSection != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!host::internal::ReadDibShape(pbmi, usage, &shape))
        return nullptr;
    std::shared_ptr<host::internal::ImageSurface> image = host::internal::MakeImageSurface(shape);
    if (image == nullptr)
        return nullptr;
    void* bits = image->so->pvBits;
    HGDIOBJ handle = host::internal::AddBitmap(host::internal::BitmapObject{nullptr, std::move(image)});
    if (handle != nullptr && ppvBits != nullptr)
        *ppvBits = bits;
    return static_cast<HBITMAP>(handle);
}
