// The application's images and blits: StretchDIBits, SetDIBitsToDevice, BitBlt, StretchBlt and
// MaskBlt with their ROPs, and the stretch mode. On a printer DC each becomes a DrawOp (drawn
// now, or journaled for the bands) holding its own copy of the source's pixels; on a memory DC
// the engine draws it into the selected bitmap. A source rectangle reaching past its image is cut
// to the image, the target cut with it.
#include "host/base/fault_site.h"
#include "host/gdi/drawing_log.h"
#include "host/gdi/dc_drawing.h"
#include "host/gdi/dc_table.h"
#include "host/gdi/gdi_object_table.h"
#include "host/gdi/image_surfaces.h"
#include "host/gdi/memory_dc.h"
#include "host/gdi/printer_dc.h"

#include <algorithm>
#include <utility>

namespace {

using namespace host::internal;

// Turns the blit calls into one common form, a Blit: a target that may run backwards, an ordered
// source cut to its image, an optional mask and a ROP4. The DIB calls build the image from the
// caller's bits, while BitBlt, StretchBlt and MaskBlt go through StretchFromDc, which takes it
// from a memory DC. Send then passes the Blit to DrawIntoMemory for a memory DC, or submits it as
// a DrawOp under the printer DC's lock. OrderSource has to run before CutToImage, which takes a
// backwards source for an empty one.
bool UsesSource(BYTE rop3) { return ((rop3 >> 2) & 0x33) != (rop3 & 0x33); }

// The ROP3 sits in bits 16 to 23 of a raster operation: SRCCOPY, 0x00CC0020, gives 0xCC.
BYTE Rop3Of(DWORD rop) { return static_cast<BYTE>((rop >> 16) & 0xFF); }

// Repeats the ROP3 in both bytes, so mask ones and zeros would draw alike: 0xCC becomes 0xCCCC.
ROP4 Rop4Of(DWORD rop) { return static_cast<ROP4>(Rop3Of(rop)) * 0x0101; }

struct Blit {
    RECTL dest{};     // may run backwards: mirrored
    // Null when the ROP reads no source; Send then makes a pattern fill of the call on a printer
    // DC.
    std::shared_ptr<const ImageSurface> image;
    RECTL source{};   // well ordered
    std::shared_ptr<const ImageSurface> mask;
    POINTL maskAt{};
    ROP4 rop4 = 0xCCCC;
    std::optional<COLORREF> sourceBackground;  // a memory DC source's
    // Set for a 1-bit source bitmap that is not a section.
    bool monochromeDeviceSource = false;
};

bool InRange(LONGLONG value) { return value >= -kMaxRegionCoordinate && value <= kMaxRegionCoordinate; }

// A rectangle of an origin and extents; false when an edge lies beyond the coordinate range.
bool Edges(LONGLONG x, LONGLONG y, LONGLONG w, LONGLONG h, RECTL* rect)
{
    // The sums are made in 64 bits, so an origin and a width of 2000000000 each are tested as
    // 4000000000 and not as a wrapped negative number.
    if (!InRange(x) || !InRange(y) || !InRange(x + w) || !InRange(y + h)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    *rect = RECTL{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + w), static_cast<LONG>(y + h)};
    return true;
}

// A source running backwards is put in order and mirrors the target instead.
void OrderSource(RECTL* source, RECTL* dest)
{
    // Swapping both pairs keeps every source edge on its target edge: source 10 to 0 on target 0
    // to 10 becomes source 0 to 10 on target 10 to 0. Each axis is handled by itself.
    if (source->left > source->right)
        std::swap(source->left, source->right), std::swap(dest->left, dest->right);
    if (source->top > source->bottom)
        std::swap(source->top, source->bottom), std::swap(dest->top, dest->bottom);
}

// Maps a source coordinate linearly onto the target. With target 100 to 300 and source 0 to 50,
// position 10 gives 100 + 10 * 200 / 50 = 140. A backwards target works too, as its span is
// negative. The source span must not be zero, which CutToImage makes sure of first.
LONG Scaled(LONG destFrom, LONG destTo, LONG sourceFrom, LONG sourceTo, LONG at)
{
    const LONGLONG span = static_cast<LONGLONG>(sourceTo) - sourceFrom;
    return static_cast<LONG>(destFrom + (static_cast<LONGLONG>(at) - sourceFrom) * (destTo - destFrom) / span);
}

// Cuts the source to the image's pixels and the target in proportion; false when nothing is left.
bool CutToImage(LONG width, LONG height, RECTL* source, RECTL* dest)
{
    // The scale comes from the uncut rectangles, so they are kept while both parameters are
    // overwritten. Source -10 to 90 on a 50 pixel wide image with target 0 to 200 is cut to source
    // 0 to 50 and target 20 to 120.
    const RECTL s = *source;
    const RECTL d = *dest;
    if (s.left >= s.right || s.top >= s.bottom)
        return false;
    const RECTL cut{std::max(s.left, LONG{0}), std::max(s.top, LONG{0}), std::min(s.right, width), std::min(s.bottom, height)};
    if (cut.left >= cut.right || cut.top >= cut.bottom)
        return false;
    *dest = RECTL{Scaled(d.left, d.right, s.left, s.right, cut.left), Scaled(d.top, d.bottom, s.top, s.bottom, cut.top),
                  Scaled(d.left, d.right, s.left, s.right, cut.right),
                  Scaled(d.top, d.bottom, s.top, s.bottom, cut.bottom)};
    *source = cut;
    // Integer division can leave a small target without pixels: target 0 to 1 for source 0 to 100,
    // cut to 0 to 50, ends as 0 to 0.
    return dest->left != dest->right && dest->top != dest->bottom;
}

RECTL Ordered(const RECTL& r)
{
    return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom)};
}

BOOL Send(HDC hdc, Blit blit)
{
    if (std::shared_ptr<MemoryDc> memory = MemoryDcOf(hdc))
        return DrawIntoMemory(*memory, MemoryBlit{blit.dest, blit.image, blit.source, blit.mask, blit.maskAt,
                                                  blit.rop4, blit.sourceBackground, blit.monochromeDeviceSource});
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return FALSE;
    if (blit.image == nullptr) {
        DrawOp op = MakeDrawOp(*locked.state, DrawKind::PatBlt, PathShape{});
        op.rect = Ordered(blit.dest);
        // Without an image both ROP4 bytes are equal, because StretchFromDc refuses a mask when no
        // source is read. The low byte is therefore enough: 0xF0F0 becomes 0x00F00000.
        op.rop3 = (blit.rop4 & 0xFF) << 16;
        if (op.rect.left == op.rect.right || op.rect.top == op.rect.bottom)
            return TRUE;
        return Submit(*locked.dc, std::move(op));
    }
    DrawOp op = MakeDrawOp(*locked.state, DrawKind::Image, PathShape{});
    // Left unordered, unlike the pattern fill's rectangle, since its direction carries the
    // mirroring.
    op.rect = blit.dest;
    op.image = std::move(blit.image);
    op.source = blit.source;
    op.mask = std::move(blit.mask);
    op.maskAt = blit.maskAt;
    op.rop4 = blit.rop4;
    return Submit(*locked.dc, std::move(op));
}

// The pixels a memory DC gives as a source: its own for a blit within memory DCs, a copy for a
// printer DC, which may play the call later (bands).
std::shared_ptr<const ImageSurface> SourceOf(HDC hdcSrc, HDC hdcDest)
{
    std::shared_ptr<MemoryDc> source = MemoryDcOf(hdcSrc);
    std::shared_ptr<ImageSurface> image = source != nullptr ? MemoryImage(*source) : nullptr;
    // Reached both when the handle has no memory DC and when its memory DC gives no image.
    if (image == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (MemoryDcOf(hdcDest) != nullptr)
        return image;
    std::shared_ptr<ImageSurface> copy = CopyImage(*image);
    if (copy == nullptr)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return copy;
}

BOOL StretchFromDc(HDC hdcDest, RECTL dest, HDC hdcSrc, RECTL source, ROP4 rop4, HBITMAP hbmMask, POINTL maskAt)
{
    // Bits of a ROP3 that differ only in the source input lie two places apart, so UsesSource
    // compares the two halves. SRCCOPY, 0xCC, gives 0x33 against 0 and needs a source; PATCOPY,
    // 0xF0, gives 0x30 twice and does not. Both ROP4 bytes are asked, as MaskBlt may read the
    // source in just one of them.
    const bool source_used = UsesSource(static_cast<BYTE>(rop4 & 0xFF)) || UsesSource(static_cast<BYTE>(rop4 >> 8));
    Blit blit;
    blit.dest = dest;
    blit.rop4 = rop4;
    if (source_used) {
        blit.image = SourceOf(hdcSrc, hdcDest);
        if (blit.image == nullptr)
            return FALSE;
        // Within this block `source` is the memory DC and hides the rectangle of that name, which
        // is used again after it. The source DC's lock also ends with the block, before Send locks
        // the target DC.
        if (std::shared_ptr<MemoryDc> source = MemoryDcOf(hdcSrc)) {
            DrawingDc locked = LockDrawingDc(hdcSrc);
            blit.sourceBackground = locked ? locked.state->bkColor : RGB(255, 255, 255);
            const std::optional<BitmapObject> bitmap = BitmapOf(source->bitmap);
            blit.monochromeDeviceSource = bitmap && !bitmap->section && blit.image->so->iBitmapFormat == BMF_1BPP;
        }
        OrderSource(&source, &blit.dest);
        // A source wholly outside its image is a success that draws nothing, and the mask is then
        // not looked at.
        if (!CutToImage(blit.image->width, blit.image->height, &source, &blit.dest))
            return TRUE;
        blit.source = source;
    }
    if (hbmMask != nullptr) {
        std::optional<BitmapObject> mask = BitmapOf(hbmMask);
        if (!mask || mask->image == nullptr || mask->image->so->iBitmapFormat != BMF_1BPP || !source_used) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // Follows the rule of SourceOf: a memory DC uses the mask's own pixels, a printer DC needs
        // a copy because the bands may be played after the application has changed the bitmap.
        blit.mask = MemoryDcOf(hdcDest) != nullptr ? mask->image : CopyImage(*mask->image);
        if (blit.mask == nullptr)
            return FALSE;
        // The cut above does not move maskAt, so a caller with a mask must have cut the source
        // already, as MaskBlt does.
        blit.maskAt = maskAt;
    }
    return Send(hdcDest, std::move(blit));
}

}  // namespace

WINHOSTAPI int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                                    int SrcWidth, int SrcHeight, const VOID* lpBits, const BITMAPINFO* lpbmi,
                                    UINT iUsage, DWORD rop)
{
    HOST_FAULT_SITE("StretchDIBits");
    // The log receives the caller's arguments as given, before they are checked, ordered or cut.
    DrawingCall log(hdc, host::DrawingKind::StretchDIBits);
    if (log)
        log->rect = RECT{xDest, yDest, xDest + DestWidth, yDest + DestHeight},
        log->source = RECT{xSrc, ySrc, xSrc + SrcWidth, ySrc + SrcHeight}, log->rop = rop;
    DibShape shape;
    Blit blit;
    // Only a memory DC has its selected palette handed to ReadDibShape for DIB_PAL_COLORS; for a
    // printer DC the pointer stays null.
    const bool displayPalette = iUsage == DIB_PAL_COLORS && MemoryDcOf(hdc) != nullptr;
    const std::vector<COLORREF> palette = displayPalette ? PaletteColorsOf(hdc) : std::vector<COLORREF>{};
    if (!ReadDibShape(lpbmi, iUsage, &shape, displayPalette ? &palette : nullptr) || !Edges(xDest, yDest, DestWidth, DestHeight, &blit.dest))
        return 0;
    if (lpBits == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A bottom-up DIB's rows count from its lower-left corner.
    const LONGLONG top = shape.bottomUp ? static_cast<LONGLONG>(shape.height) - ySrc - SrcHeight : ySrc;
    // In a bottom-up DIB of 100 rows, ySrc 10 and SrcHeight 20 give top 70, that is rows 70 to 90
    // counted from the top.
    RECTL source;
    if (!Edges(xSrc, top, SrcWidth, SrcHeight, &source))
        return 0;
    blit.rop4 = Rop4Of(rop);
    if (UsesSource(Rop3Of(rop))) {
        OrderSource(&source, &blit.dest);
        // Nothing left to draw still reports the full row count, since 0 is the failure value.
        if (!CutToImage(shape.width, shape.height, &source, &blit.dest))
            return SrcHeight < 0 ? -SrcHeight : SrcHeight;
        blit.image = ImageFromDib(shape, lpBits);
        if (blit.image == nullptr)
            return 0;
        blit.source = source;
    }
    if (!Send(hdc, std::move(blit)))
        return 0;
    return SrcHeight < 0 ? -SrcHeight : SrcHeight;
}

WINHOSTAPI int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                        UINT StartScan, UINT cLines, const VOID* lpvBits, const BITMAPINFO* lpbmi,
                                        UINT ColorUse)
{
    HOST_FAULT_SITE("SetDIBitsToDevice");
    DrawingCall log(hdc, host::DrawingKind::SetDIBitsToDevice);
    if (log)
        log->rect = RECT{xDest, yDest, xDest + static_cast<LONG>(w), yDest + static_cast<LONG>(h)},
        log->source = RECT{xSrc, ySrc, xSrc + static_cast<LONG>(w), ySrc + static_cast<LONG>(h)}, log->rop = SRCCOPY;
    DibShape shape;
    const bool displayPalette = ColorUse == DIB_PAL_COLORS && MemoryDcOf(hdc) != nullptr;
    const std::vector<COLORREF> palette = displayPalette ? PaletteColorsOf(hdc) : std::vector<COLORREF>{};
    if (!ReadDibShape(lpbmi, ColorUse, &shape, displayPalette ? &palette : nullptr))
        return 0;
    // The limits on w and h come before they enter signed sums, and a StartScan below the height
    // keeps the subtraction for `lines` from wrapping.
    if (lpvBits == nullptr || w > static_cast<DWORD>(kMaxRegionCoordinate) ||
        h > static_cast<DWORD>(kMaxRegionCoordinate) || StartScan >= static_cast<UINT>(shape.height)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The rows given are scans StartScan on (from the bottom of a bottom-up DIB, else the top).
    const LONG lines = static_cast<LONG>(std::min<ULONGLONG>(cLines, static_cast<ULONGLONG>(shape.height) - StartScan));
    // The scans to draw are those both asked for (ySrc on, h of them) and supplied (StartScan on,
    // `lines` of them).
    const LONGLONG first = std::max<LONGLONG>(ySrc, StartScan);
    const LONGLONG last = std::min<LONGLONG>(static_cast<LONGLONG>(ySrc) + h, static_cast<LONGLONG>(StartScan) + lines);
    if (first >= last || w == 0)
        return static_cast<int>(lines);
    Blit blit;
    RECTL source;
    // bandTop is the first drawn row within the supplied rows, destTop its place on the target.
    // With ySrc 10, h 50, StartScan 20 and 20 lines, scans 20 to 40 are drawn and bandTop is 0.
    // Bottom-up, scans 40 to 60 would lie above them, so destTop is yDest + 20; top-down only
    // scans 10 to 20 do, so it is yDest + 10.
    const LONGLONG bandTop = shape.bottomUp ? static_cast<LONGLONG>(StartScan) + lines - last : first - StartScan;
    const LONGLONG destTop = shape.bottomUp ? static_cast<LONGLONG>(yDest) + ySrc + h - last : yDest + (first - ySrc);
    if (!Edges(xDest, destTop, w, last - first, &blit.dest) || !Edges(xSrc, bandTop, w, last - first, &source))
        return 0;
    // From here the shape describes just the supplied rows, because lpvBits starts at StartScan.
    // This must follow the sums above, which need the whole DIB's height, and precede the cut and
    // ImageFromDib.
    shape.height = lines;
    // The rows already lie within the band, so only columns beside the image can be cut here.
    if (!CutToImage(shape.width, shape.height, &source, &blit.dest))
        return static_cast<int>(lines);
    blit.image = ImageFromDib(shape, lpvBits);
    if (blit.image == nullptr)
        return 0;
    blit.source = source;
    return Send(hdc, std::move(blit)) ? static_cast<int>(lines) : 0;
}

WINHOSTAPI BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
    HOST_FAULT_SITE("BitBlt");
    DrawingCall log(hdc, host::DrawingKind::BitBlt);
    if (log)
        log->rect = RECT{x, y, x + cx, y + cy}, log->source = RECT{x1, y1, x1 + cx, y1 + cy}, log->rop = rop;
    RECTL dest;
    RECTL source;
    if (!Edges(x, y, cx, cy, &dest) || !Edges(x1, y1, cx, cy, &source))
        return FALSE;
    // Negative extents name the same pixels from the other side: nothing mirrors.
    if (dest.left > dest.right)
        std::swap(dest.left, dest.right), std::swap(source.left, source.right);
    if (dest.top > dest.bottom)
        std::swap(dest.top, dest.bottom), std::swap(source.top, source.bottom);
    // Both rectangles have equal extents and are well ordered by now, so the blit neither scales
    // nor mirrors.
    return StretchFromDc(hdc, dest, hdcSrc, source, Rop4Of(rop), nullptr, POINTL{});
}

WINHOSTAPI BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                  int ySrc, int wSrc, int hSrc, DWORD rop)
{
    HOST_FAULT_SITE("StretchBlt");
    DrawingCall log(hdcDest, host::DrawingKind::StretchBlt);
    if (log)
        log->rect = RECT{xDest, yDest, xDest + wDest, yDest + hDest},
        log->source = RECT{xSrc, ySrc, xSrc + wSrc, ySrc + hSrc}, log->rop = rop;
    RECTL dest;
    RECTL source;
    if (!Edges(xDest, yDest, wDest, hDest, &dest) || !Edges(xSrc, ySrc, wSrc, hSrc, &source))
        return FALSE;
    // Negative extents are passed on: one on either side mirrors that axis, while one on both
    // sides cancels out in OrderSource.
    return StretchFromDc(hdcDest, dest, hdcSrc, source, Rop4Of(rop), nullptr, POINTL{});
}

WINHOSTAPI BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc,
                               int ySrc, HBITMAP hbmMask, int xMask, int yMask, DWORD rop)
{
    HOST_FAULT_SITE("MaskBlt");
    DrawingCall log(hdcDest, host::DrawingKind::MaskBlt);
    if (log)
        log->rect = RECT{xDest, yDest, xDest + width, yDest + height},
        log->source = RECT{xSrc, ySrc, xSrc + width, ySrc + height}, log->rop = rop;
    RECTL dest;
    RECTL source;
    if (width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!Edges(xDest, yDest, width, height, &dest) || !Edges(xSrc, ySrc, width, height, &source) ||
        !InRange(xMask) || !InRange(yMask))
        return FALSE;
    const BYTE foreground = Rop3Of(rop);
    // The ROP for mask zeros comes from bits 24 to 31 and goes into the high byte: 0xAACC0020
    // gives 0xAACC, which copies the source where the mask is 1 and keeps the target elsewhere.
    const auto background = static_cast<BYTE>((rop >> 24) & 0xFF);
    if (hbmMask == nullptr)
        return StretchFromDc(hdcDest, dest, hdcSrc, source, static_cast<ROP4>(foreground) * 0x0101, nullptr, {});
    // The mask's pixel (xMask, yMask) meets the source's (xSrc, ySrc); cutting the source moves both.
    const ROP4 rop4 = static_cast<ROP4>(background) << 8 | foreground;
    // The offset from source to mask stays fixed while the source is cut. With xSrc -5 and xMask 0
    // it is 5, so a source cut to start at 0 begins at mask column 5.
    const LONG maskDx = xMask - xSrc;
    const LONG maskDy = yMask - ySrc;
    RECTL cutSource = source;
    RECTL cutDest = dest;
    std::shared_ptr<MemoryDc> memory = MemoryDcOf(hdcSrc);
    // Fetched here just for its size; StretchFromDc takes the image again and reports a source
    // that has none.
    std::shared_ptr<ImageSurface> image = memory != nullptr ? MemoryImage(*memory) : nullptr;
    if (image != nullptr && !CutToImage(image->width, image->height, &cutSource, &cutDest))
        return TRUE;
    return StretchFromDc(hdcDest, cutDest, hdcSrc, cutSource, rop4, hbmMask,
                         POINTL{cutSource.left + maskDx, cutSource.top + maskDy});
}

WINHOSTAPI int WINAPI SetStretchBltMode(HDC hdc, int mode)
{
    HOST_FAULT_SITE("SetStretchBltMode");
    // The modes run from BLACKONWHITE (1) to HALFTONE (4), which leaves 0 free to mean failure
    // here and in GetStretchBltMode.
    if (mode < BLACKONWHITE || mode > HALFTONE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DrawingDc locked = LockDrawingDc(hdc);
    // The old mode is read and replaced under one lock, so the returned value is the one this call
    // replaced.
    return locked ? std::exchange(locked.state->stretchMode, mode) : 0;
}

WINHOSTAPI int WINAPI GetStretchBltMode(HDC hdc)
{
    HOST_FAULT_SITE("GetStretchBltMode");
    DrawingDc locked = LockDrawingDc(hdc);
    return locked ? locked.state->stretchMode : 0;
}
