// TransparentBlt (msimg32): the source stretched onto the target, the pixels of the key colour
// left out. Built on GDI's own calls: the stretched source in a bitmap like the target's, its
// mask by the key as the background colour, then MaskBlt keeping the target where the mask is 1.
#include <windows.h>

namespace {

// A memory DC holding a new bitmap; both freed with it.
struct ScratchDc {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    ScratchDc(HDC like, HBITMAP made) : bitmap(made)
    {
        if (bitmap != nullptr)
            dc = CreateCompatibleDC(like);
        if (dc != nullptr)
            previous = SelectObject(dc, bitmap);
    }
    ~ScratchDc()
    {
        if (dc != nullptr) {
            SelectObject(dc, previous);
            DeleteDC(dc);
        }
        if (bitmap != nullptr)
            DeleteObject(bitmap);
    }
    ScratchDc(const ScratchDc&) = delete;
    ScratchDc& operator=(const ScratchDc&) = delete;
};

}  // namespace

// Extents must be positive (Windows refuses mirroring here); FALSE with ERROR_INVALID_PARAMETER.
WINHOSTAPI BOOL WINAPI TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                                      int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent)
{
    if (wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0 || hdcSrc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ScratchDc image(hdcDest, CreateCompatibleBitmap(hdcDest, wDest, hDest));
    ScratchDc mask(hdcDest, CreateBitmap(wDest, hDest, 1, 1, nullptr));
    if (image.dc == nullptr || mask.dc == nullptr)
        return FALSE;
    const int previousMode = SetStretchBltMode(image.dc, COLORONCOLOR);
    BOOL done = StretchBlt(image.dc, 0, 0, wDest, hDest, hdcSrc, xoriginSrc, yoriginSrc, wSrc, hSrc, SRCCOPY);
    SetStretchBltMode(image.dc, previousMode);
    const COLORREF previousBk = SetBkColor(image.dc, crTransparent & 0xFFFFFF);
    done = done && BitBlt(mask.dc, 0, 0, wDest, hDest, image.dc, 0, 0, SRCCOPY);
    SetBkColor(image.dc, previousBk);
    constexpr DWORD kKeepTarget = 0x00AA0029;
    return done && MaskBlt(hdcDest, xoriginDest, yoriginDest, wDest, hDest, image.dc, 0, 0, mask.bitmap, 0, 0,
                           MAKEROP4(kKeepTarget, SRCCOPY));
}
