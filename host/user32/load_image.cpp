// LoadBitmapW and LoadImageW (IMAGE_BITMAP from a module's RT_BITMAP resources). The
// resource is read only within its size: header, colour table and rows.
#include <windows.h>

#include <cstring>

#include "host/base/fault_site.h"

namespace {

constexpr DWORD kHeaderBytes = sizeof(BITMAPINFOHEADER);

// The bytes the resource's header, masks and colour table take, or 0 when they do not fit
// in `size` or the rows after them do not.
DWORD DibPrefixBytes(const BYTE* dib, DWORD size)
{
    if (size < kHeaderBytes)
        return 0;
    BITMAPINFOHEADER h;
    memcpy(&h, dib, sizeof(h));
    if (h.biSize < kHeaderBytes || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
        h.biBitCount == 0 || h.biBitCount > 32)
        return 0;
    ULONGLONG prefix = h.biSize;
    if (h.biCompression == BI_BITFIELDS && h.biSize == kHeaderBytes)
        prefix += 3 * sizeof(DWORD);
    if (h.biBitCount <= 8) {
        const DWORD all = 1u << h.biBitCount;
        prefix += static_cast<ULONGLONG>(h.biClrUsed == 0 || h.biClrUsed > all ? all : h.biClrUsed) * sizeof(RGBQUAD);
    }
    const ULONGLONG stride = (static_cast<ULONGLONG>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    const ULONGLONG rows = h.biHeight < 0 ? -static_cast<LONGLONG>(h.biHeight) : h.biHeight;
    if (prefix > size || stride * rows > size - prefix)
        return 0;
    return static_cast<DWORD>(prefix);
}

// A 32-bit bitmap of cx x cy (the picture's own size for 0) holding the picture.
HBITMAP BitmapFromDib(const BYTE* dib, DWORD prefix, int cx, int cy)
{
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib);
    const LONG width = info->bmiHeader.biWidth;
    const LONG height = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    BITMAPINFO target = {};
    target.bmiHeader.biSize = kHeaderBytes;
    target.bmiHeader.biWidth = cx > 0 ? cx : width;
    target.bmiHeader.biHeight = -(cy > 0 ? cy : height);
    target.bmiHeader.biPlanes = 1;
    target.bmiHeader.biBitCount = 32;
    target.bmiHeader.biCompression = BI_RGB;
    HBITMAP bitmap = CreateDIBSection(nullptr, &target, DIB_RGB_COLORS, nullptr, nullptr, 0);
    HDC dc = bitmap != nullptr ? CreateCompatibleDC(nullptr) : nullptr;
    if (dc == nullptr) {
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    SetStretchBltMode(dc, COLORONCOLOR);
    const int copied = StretchDIBits(dc, 0, 0, target.bmiHeader.biWidth, -target.bmiHeader.biHeight, 0, 0, width,
                                     height, dib + prefix, info, DIB_RGB_COLORS, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
    if (copied == 0) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

HBITMAP LoadBitmapResource(HINSTANCE module, LPCWSTR name, int cx, int cy)
{
    HRSRC found = FindResourceW(module, name, RT_BITMAP);
    HGLOBAL data = found != nullptr ? LoadResource(module, found) : nullptr;
    if (data == nullptr)
        return nullptr;
    const auto* dib = static_cast<const BYTE*>(LockResource(data));
    const DWORD prefix = DibPrefixBytes(dib, SizeofResource(module, found));
    if (prefix == 0) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return BitmapFromDib(dib, prefix, cx, cy);
}

}  // namespace

// The bitmap resource lpBitmapName of hInstance as a bitmap of its own size (32 bits per
// pixel, as a true-colour screen's). NULL for a missing or damaged resource; no system
// bitmaps (hInstance NULL) are served.
WINHOSTAPI HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName)
{
    HOST_FAULT_SITE("LoadBitmapW");
    if (hInstance == nullptr || lpBitmapName == nullptr) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return LoadBitmapResource(hInstance, lpBitmapName, 0, 0);
}

// IMAGE_BITMAP only: the bitmap stretched to cx x cy (0 keeps the picture's own width or
// height). LR_CREATEDIBSECTION and LR_DEFAULTCOLOR give the same 32-bit bitmap; files
// (LR_LOADFROMFILE) and the other types are not served.
WINHOSTAPI HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad)
{
    HOST_FAULT_SITE("LoadImageW");
    if (type != IMAGE_BITMAP || hInst == nullptr || name == nullptr || (fuLoad & LR_LOADFROMFILE) != 0 || cx < 0 ||
        cy < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadBitmapResource(hInst, name, cx, cy);
}
