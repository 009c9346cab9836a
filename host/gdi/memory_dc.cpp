// Memory DCs: CreateCompatibleDC, their selections, and the engine's drawing into the selected
// bitmap (EngBitBlt, EngCopyBits and EngStretchBlt on bitmap surfaces, a source translated from
// its palette to the bitmap's).
#include "host/gdi/memory_dc.h"

#include "host/base/fault_site.h"
#include "host/gdi/dc_table.h"
#include "host/gdi/engine_brushes.h"
#include "host/gdi/gdi_object_table.h"
#include "host/gdi/image_surfaces.h"

#include <algorithm>

namespace {

using namespace host::internal;

constexpr ROP4 kSourceCopy = 0xCCCC;
constexpr ULONG kNoSolidColor = 0xFFFFFFFF;

bool UsesPattern(BYTE rop3) { return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F); }

RECTL Ordered(const RECTL& r)
{
    return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom)};
}

}  // namespace

namespace host::internal {

MemoryDc::~MemoryDc()
{
    Deselect(bitmap);
    Deselect(brush);
    DeleteGdiObject(ownBitmap);
}

std::shared_ptr<ImageSurface> MemoryImage(const MemoryDc& dc)
{
    std::optional<BitmapObject> bitmap = BitmapOf(dc.bitmap);
    return bitmap ? bitmap->image : nullptr;
}

HGDIOBJ SelectIntoMemory(MemoryDc& dc, HGDIOBJ object)
{
    std::lock_guard lock(dc.lock);
    HGDIOBJ* slot = nullptr;
    switch (KindOf(object).value_or(ObjectKind::Region)) {
    case ObjectKind::Bitmap: slot = &dc.bitmap; break;
    case ObjectKind::Brush: slot = &dc.brush; break;
    case ObjectKind::Pen:
    case ObjectKind::Font: return object;  // memory DCs here draw blits only: kept by no one
    default: SetLastError(ERROR_INVALID_HANDLE); return nullptr;
    }
    if (slot == &dc.bitmap && object != dc.bitmap && IsSelected(object)) {
        SetLastError(ERROR_INVALID_PARAMETER);  // a bitmap lives in one DC at a time
        return nullptr;
    }
    HGDIOBJ previous = *slot;
    Select(object);
    Deselect(previous);
    *slot = object;
    return previous;
}

BOOL DrawIntoMemory(MemoryDc& dc, const MemoryBlit& blit)
{
    std::lock_guard lock(dc.lock);
    std::shared_ptr<ImageSurface> target = MemoryImage(dc);
    if (target == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const RECTL bounds = Ordered(blit.dest);
    if (bounds.left == bounds.right || bounds.top == bounds.bottom)
        return TRUE;
    const auto foreground = static_cast<BYTE>(blit.rop4 & 0xFF);
    const auto background = static_cast<BYTE>((blit.rop4 >> 8) & 0xFF);
    // The selected brush in the bitmap's colours; a hatch or pattern repeats from the bitmap's corner.
    OwnedBrush engineBrush;
    BRUSHOBJ none{};
    none.iSolidColor = kNoSolidColor;
    if (UsesPattern(foreground) || UsesPattern(background)) {
        const BrushObject selected = BrushObjectOf(dc.brush).value_or(BrushObject{});
        if (selected.style == BS_NULL && blit.mask == nullptr)
            return TRUE;  // a hollow brush paints nothing
        BrushRequest request;
        request.solid = selected.style == BS_SOLID;
        request.rgb = selected.color & 0xFFFFFF;
        request.deviceColor = EncodeColor(target->palette, request.rgb);
        request.hatch = selected.hatch;
        request.background = dc.bkColor;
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
        return EngBitBlt(target->so, nullptr, nullptr, nullptr, nullptr, &dest, nullptr, nullptr, &brush,
                         &brushOrigin, blit.rop4);
    OwnedXlate xlate = MakeXlate(blit.image->palette, target->palette);
    if (xlate == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    SURFOBJ* mask = blit.mask != nullptr ? blit.mask->so : nullptr;
    POINTL maskAt = blit.maskAt;
    RECTL source = blit.source;
    const bool stretched = blit.dest.left > blit.dest.right || blit.dest.top > blit.dest.bottom ||
                           bounds.right - bounds.left != source.right - source.left ||
                           bounds.bottom - bounds.top != source.bottom - source.top;
    if (!stretched) {
        POINTL from{source.left, source.top};
        if (blit.rop4 == kSourceCopy && mask == nullptr)
            return EngCopyBits(target->so, blit.image->so, nullptr, &xlate->xo, &dest, &from);
        return EngBitBlt(target->so, blit.image->so, mask, nullptr, &xlate->xo, &dest, &from,
                         mask != nullptr ? &maskAt : nullptr, &brush, &brushOrigin, blit.rop4);
    }
    RECTL mirrored = blit.dest;
    const auto mode = static_cast<ULONG>(dc.stretchMode);
    // A stretch within one bitmap reads a copy of it: its target would overwrite what it reads.
    std::shared_ptr<const ImageSurface> from = blit.image;
    if (from->so == target->so && (from = CopyImage(*target)) == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (blit.rop4 == kSourceCopy && mask == nullptr)
        return EngStretchBlt(target->so, from->so, nullptr, nullptr, &xlate->xo, nullptr, &brushOrigin,
                             &mirrored, &source, nullptr, mode);
    // Another ROP: the source stretched first into a bitmap of the target's size.
    std::shared_ptr<ImageSurface> temporary = MakeRgbImage(bounds.right - bounds.left, bounds.bottom - bounds.top);
    OwnedXlate toRgb = MakeXlate(blit.image->palette, PaletteDesc{PAL_BGR, {}, {}});
    OwnedXlate fromRgb = MakeXlate(PaletteDesc{PAL_BGR, {}, {}}, target->palette);
    if (temporary == nullptr || toRgb == nullptr || fromRgb == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    RECTL into{mirrored.left - bounds.left, mirrored.top - bounds.top, mirrored.right - bounds.left,
               mirrored.bottom - bounds.top};
    if (!EngStretchBlt(temporary->so, from->so, nullptr, nullptr, &toRgb->xo, nullptr, &brushOrigin, &into,
                       &source, nullptr, mode))
        return FALSE;
    POINTL origin{0, 0};
    return EngBitBlt(target->so, temporary->so, mask, nullptr, &fromRgb->xo, &dest, &origin,
                     mask != nullptr ? &maskAt : nullptr, &brush, &brushOrigin, blit.rop4);
}

}  // namespace host::internal

WINHOSTAPI HDC WINAPI CreateCompatibleDC(HDC hdc)
{
    HOST_FAULT_SITE("CreateCompatibleDC");
    (void)hdc;  // the new DC's first bitmap is monochrome whatever the DC it is compatible with
    auto dc = std::make_shared<MemoryDc>();
    dc->ownBitmap = CreateBitmap(1, 1, 1, 1, nullptr);
    if (dc->ownBitmap == nullptr)
        return nullptr;
    dc->bitmap = dc->ownBitmap;
    dc->brush = StockObjectOf(WHITE_BRUSH);
    Select(dc->bitmap);
    Select(dc->brush);
    HDC handle = AddMemoryDc(dc);
    if (handle == nullptr)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle;
}
