// Memory DCs: CreateCompatibleDC, their selections, and the engine's drawing into the selected
// bitmap (EngBitBlt, EngCopyBits and EngStretchBlt on bitmap surfaces, a source translated from
// its palette to the bitmap's).
#include "host/gdi/memory_dc.h"

#include "host/base/fault_site.h"
#include "host/gdi/dc_table.h"
#include "host/gdi/engine_brushes.h"
#include "host/gdi/gdi_object_table.h"
#include "host/gdi/drawing_log.h"
#include "host/gdi/driver_library.h"
#include "host/gdi/engine_blits.h"
#include "host/gdi/engine_clips.h"
#include "host/gdi/image_surfaces.h"
#include "host/gdi/printer_dc.h"

#include <algorithm>

namespace {

using namespace host::internal;

constexpr ROP4 kSourceCopy = 0xCCCC;
constexpr ULONG kNoSolidColor = 0xFFFFFFFF;

// In a ROP3 the high four bits are the results where the pattern is 1 and the low four where it is
// 0. Equal halves mean the pattern has no effect: 0xCC (source copy) needs no brush, 0xF0 (pattern
// copy) does.
bool UsesPattern(BYTE rop3) { return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F); }

RECTL Ordered(const RECTL& r)
{
    return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom)};
}

}  // namespace

namespace host::internal {

std::shared_ptr<PrinterDc> MakeBitmapDevice()
{
    auto device = std::make_shared<PrinterDc>();
    device->library = EngineOnlyLibrary();
    device->enabled = true;
    GDIINFO& info = device->pdev.gdiInfo;
    info.ulTechnology = DT_RASDISPLAY;
    info.ulLogPixelsX = 96;  // a display's
    info.ulLogPixelsY = 96;
    info.cPlanes = 1;
    info.ulAspectX = info.ulAspectY = 36;
    info.ulAspectXY = 51;
    // RC_PALETTE is absent, so GetSystemPaletteEntries reports an error for a memory DC.
    info.flRaster = RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    return device;
}

void SetBitmapDeviceImage(PrinterDc& device, std::shared_ptr<ImageSurface> image)
{
    // SelectIntoMemory calls this while already holding the same lock, so the lock has to be one
    // its owner can take again. DrawIntoMemory relies on that too when it calls MemoryImage.
    std::lock_guard lock(device.lock);
    // A bare handle: the shared image stored in device.bitmap at the end is what keeps the surface
    // alive.
    device.pdev.surface = image != nullptr ? image->surface : nullptr;
    GDIINFO& info = device.pdev.gdiInfo;
    info.ulHorzRes = image != nullptr ? static_cast<ULONG>(image->width) : 0;
    info.ulVertRes = image != nullptr ? static_cast<ULONG>(image->height) : 0;
    // 254 / 960 is 25.4 mm over 96 pixels, and adding 480 rounds to the nearest: 100 pixels give
    // (25400 + 480) / 960 = 26 mm.
    info.ulHorzSize = (info.ulHorzRes * 254 + 480) / 960;  // millimetres at 96 dpi
    info.ulVertSize = (info.ulVertRes * 254 + 480) / 960;
    info.cBitsPixel = image != nullptr ? FormatBits(image->so->iBitmapFormat) : 1;
    // An 8-bit bitmap reports 256 colours; deeper ones report all bits set, as their count is not
    // given.
    info.ulNumColors = info.cBitsPixel <= 8 ? 1u << info.cBitsPixel : static_cast<ULONG>(-1);
    device.bitmap = std::move(image);
}

PaletteDesc SurfacePalette(const PrinterDc& dc)
{
    return dc.bitmap != nullptr ? dc.bitmap->palette : DevicePalette(dc.pdev.devInfo.hpalDefault);
}

MemoryDc::MemoryDc() : drawing(MakeBitmapDevice()) {}

MemoryDc::~MemoryDc()
{
    // The selection is given back first because the selected bitmap may be ownBitmap itself, which
    // is deleted next.
    Deselect(bitmap);
    DeleteGdiObject(ownBitmap);
}

std::shared_ptr<ImageSurface> MemoryImage(const MemoryDc& dc)
{
    std::lock_guard lock(dc.drawing->lock);
    std::optional<BitmapObject> bitmap = BitmapOf(dc.bitmap);
    return bitmap ? bitmap->image : nullptr;
}

HGDIOBJ SelectIntoMemory(MemoryDc& dc, HGDIOBJ object)
{
    std::lock_guard lock(dc.drawing->lock);
    std::optional<BitmapObject> selected = BitmapOf(object);
    if (!selected) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Selecting the bitmap this DC already holds is allowed, so its own selection must not count
    // as another DC's.
    if (object != dc.bitmap && IsSelected(object)) {
        SetLastError(ERROR_INVALID_PARAMETER);  // a bitmap lives in one DC at a time
        return nullptr;
    }
    HGDIOBJ previous = dc.bitmap;
    // The new bitmap is taken before the old one is released, so reselecting the same one does not
    // give it up in between.
    Select(object);
    Deselect(previous);
    dc.bitmap = object;
    SetBitmapDeviceImage(*dc.drawing, selected->image);
    // Null on a DC's first selection although it succeeded; CreateCompatibleDC therefore also
    // looks at dc->bitmap.
    return previous;
}

// Builds what the engine needs in turn: the clip, a brush if the ROP reads one, and a colour
// translation. It then picks a plain blit, a stretch, or a stretch into a temporary followed by a
// blit. The DC's lock is held throughout, so selection and attributes cannot change midway.
BOOL DrawIntoMemory(MemoryDc& dc, const MemoryBlit& blit)
{
    std::lock_guard lock(dc.drawing->lock);
    const DrawingState& state = dc.drawing->draw;
    std::shared_ptr<ImageSurface> target = MemoryImage(dc);
    if (target == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Ordered corners serve for clipping and size; blit.dest keeps the original order, which
    // carries the mirroring.
    const RECTL bounds = Ordered(blit.dest);
    if (bounds.left == bounds.right || bounds.top == bounds.bottom)
        return TRUE;
    // The DC's clip region, when it has one, bounds the blit.
    OwnedClip clip;
    if (state.clip) {
        // The region is first cut to the bitmap. If nothing of it meets the destination the call
        // succeeds without drawing, and this is settled before MakeClip so that a null clip there
        // can be reported as lack of memory.
        const Region visible = CombineRegions(
            *state.clip, RectRegion(RECTL{0, 0, target->so->sizlBitmap.cx, target->so->sizlBitmap.cy}), RegionOp::And);
        if (CombineRegions(visible, RectRegion(bounds), RegionOp::And).rects.empty())
            return TRUE;
        clip = MakeClip(visible, bounds);
        if (clip == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
    }
    CLIPOBJ* pco = clip != nullptr ? &clip->co : nullptr;
    // For example 0xAACC copies the source where the mask is 1 (0xCC) and leaves the destination
    // where it is 0 (0xAA); neither byte reads the pattern, so no brush is made.
    const auto foreground = static_cast<BYTE>(blit.rop4 & 0xFF);
    const auto background = static_cast<BYTE>((blit.rop4 >> 8) & 0xFF);
    // The selected brush in the bitmap's colours; a hatch or pattern repeats from the bitmap's corner.
    OwnedBrush engineBrush;
    // Stands in when the ROP needs no brush, so the engine still gets a BRUSHOBJ; the colour value
    // marks it as not solid.
    BRUSHOBJ none{};
    none.iSolidColor = kNoSolidColor;
    if (UsesPattern(foreground) || UsesPattern(background)) {
        const BrushObject selected = BrushObjectOf(state.brush).value_or(BrushObject{});
        if (selected.style == BS_NULL && blit.mask == nullptr)
            return TRUE;  // a hollow brush paints nothing
        BrushRequest request;
        request.solid = selected.style == BS_SOLID;
        // A monochrome pattern's 0 bits take the text colour.
        const bool monochrome = selected.pattern != nullptr && selected.pattern->monochrome;
        request.rgb = (monochrome ? state.textColor : selected.color) & 0xFFFFFF;
        request.deviceColor = EncodeColor(target->palette, request.rgb);
        request.hatch = selected.hatch;
        request.background = state.bkColor;
        request.devicePalette = target->palette;
        request.pattern = selected.style == BS_HATCHED ? nullptr : selected.pattern;
        engineBrush = MakeBrush(std::move(request));
        if (engineBrush == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
    }
    BRUSHOBJ& brush = engineBrush != nullptr ? engineBrush->bo : none;
    POINTL brushOrigin{0, 0};
    RECTL dest = bounds;
    if (blit.image == nullptr)
        return EngBitBlt(target->so, nullptr, nullptr, pco, nullptr, &dest, nullptr, nullptr, &brush,
                         &brushOrigin, blit.rop4);
    // Between monochrome and colour the DCs' colours decide, as GDI converts.
    const bool monoTarget = target->so->iBitmapFormat == BMF_1BPP;
    const bool monoSource = blit.image->so->iBitmapFormat == BMF_1BPP;
    // Colour onto monochrome matches against the source's background colour, a monochrome device
    // bitmap takes this DC's text and background colours for its 0 and 1 bits, and other pairs go
    // from palette to palette.
    OwnedXlate xlate;
    if (monoTarget && !monoSource && blit.sourceBackground)
        xlate = MakeMonochromeXlate(blit.image->palette, target->palette, *blit.sourceBackground);
    else if (!monoTarget && monoSource && blit.monochromeDeviceSource)
        xlate = MakeXlate(PaletteDesc{PAL_INDEXED, {state.textColor, state.bkColor}, {}}, target->palette);
    else
        xlate = MakeXlate(blit.image->palette, target->palette);
    if (xlate == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    SURFOBJ* mask = blit.mask != nullptr ? blit.mask->so : nullptr;
    POINTL maskAt = blit.maskAt;
    RECTL source = blit.source;
    // Reversed corners count as a stretch even at equal size: a destination from 100 to 0 and a
    // source from 0 to 100 are both 100 wide, but the pixels must be mirrored.
    const bool stretched = blit.dest.left > blit.dest.right || blit.dest.top > blit.dest.bottom ||
                           bounds.right - bounds.left != source.right - source.left ||
                           bounds.bottom - bounds.top != source.bottom - source.top;
    if (!stretched) {
        POINTL from{source.left, source.top};
        if (blit.rop4 == kSourceCopy && mask == nullptr)
            return EngCopyBits(target->so, blit.image->so, pco, &xlate->xo, &dest, &from);
        return EngBitBlt(target->so, blit.image->so, mask, pco, &xlate->xo, &dest, &from,
                         mask != nullptr ? &maskAt : nullptr, &brush, &brushOrigin, blit.rop4);
    }
    RECTL mirrored = blit.dest;
    const auto mode = static_cast<ULONG>(state.stretchMode);
    // A stretch within one bitmap reads a copy of it: its target would overwrite what it reads.
    std::shared_ptr<const ImageSurface> from = blit.image;
    // The copy is assigned inside the condition, and only when source and target are the same
    // surface. It carries the same palette, so the translation already made still fits it.
    if (from->so == target->so && (from = CopyImage(*target)) == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (blit.rop4 == kSourceCopy && mask == nullptr)
        return EngStretchBlt(target->so, from->so, nullptr, pco, &xlate->xo, nullptr, &brushOrigin,
                             &mirrored, &source, nullptr, mode);
    // Another ROP: the source stretched first into a bitmap of the target's size.
    std::shared_ptr<ImageSurface> temporary = MakeRgbImage(bounds.right - bounds.left, bounds.bottom - bounds.top);
    // The translation is split around the 24-bit temporary. Monochrome source colours must be
    // applied on the way in, while the source is still 1-bit; matching the background colour for a
    // monochrome target happens on the way out.
    const PaletteDesc rgb{PAL_BGR, {}, {}};
    OwnedXlate toRgb = MakeXlate(!monoTarget && monoSource && blit.monochromeDeviceSource
                                     ? PaletteDesc{PAL_INDEXED, {state.textColor, state.bkColor}, {}}
                                     : blit.image->palette,
                                 rgb);
    OwnedXlate fromRgb = monoTarget && !monoSource && blit.sourceBackground
                             ? MakeMonochromeXlate(rgb, target->palette, *blit.sourceBackground)
                             : MakeXlate(rgb, target->palette);
    if (temporary == nullptr || toRgb == nullptr || fromRgb == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // Moved to the temporary's origin with the corner order kept: a destination from 110 to 10
    // becomes 100 to 0. The mirroring is thus done by this stretch, and the final blit runs
    // straight from (0, 0).
    RECTL into{mirrored.left - bounds.left, mirrored.top - bounds.top, mirrored.right - bounds.left,
               mirrored.bottom - bounds.top};
    // No clip, mask or ROP here, since the temporary holds just the scaled source; they apply in
    // the final blit.
    if (!EngStretchBlt(temporary->so, from->so, nullptr, nullptr, &toRgb->xo, nullptr, &brushOrigin, &into,
                       &source, nullptr, mode))
        return FALSE;
    POINTL origin{0, 0};
    return EngBitBlt(target->so, temporary->so, mask, pco, &fromRgb->xo, &dest, &origin,
                     mask != nullptr ? &maskAt : nullptr, &brush, &brushOrigin, blit.rop4);
}

}  // namespace host::internal

WINHOSTAPI HDC WINAPI CreateCompatibleDC(HDC hdc)
{
    HOST_FAULT_SITE("CreateCompatibleDC");
    // The new DC's first bitmap is monochrome whatever the DC it is compatible with; one made
    // compatible with a window's DC draws for that window's log.
    auto dc = std::make_shared<MemoryDc>();
    // Kept in dc at once, so if a later step fails the destructor deletes the bitmap along with
    // the DC.
    dc->ownBitmap = CreateBitmap(1, 1, 1, 1, nullptr);
    if (dc->ownBitmap == nullptr)
        return nullptr;
    if (SelectIntoMemory(*dc, dc->ownBitmap) == nullptr && dc->bitmap != dc->ownBitmap)
        return nullptr;
    HDC handle = AddMemoryDc(dc);
    if (handle == nullptr)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    if (HWND window = handle != nullptr && hdc != nullptr ? DcWindow(hdc, nullptr) : nullptr)
        SetDcWindow(handle, window, true);
    return handle;
}
