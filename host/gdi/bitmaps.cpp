// Device bitmaps for the application: CreateBitmap, for pattern brushes. Rows come from the top
// at whole-WORD strides, as Windows lays them out; NULL bits leave the bitmap 0.
#include "host/base/fault_site.h"
#include "host/gdi/gdi_object_table.h"

WINHOSTAPI HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits)
{
    HOST_FAULT_SITE("CreateBitmap");
    std::shared_ptr<host::internal::PatternBitmap> bitmap =
        nPlanes == 1 ? host::internal::MakeDeviceBitmap(nWidth, nHeight, nBitCount, lpBits) : nullptr;
    if (bitmap == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HBITMAP>(host::internal::AddBitmap(std::move(bitmap)));
}
