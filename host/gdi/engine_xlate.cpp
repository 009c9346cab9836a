// XLATEOBJ and XFORMOBJ: colour translation between two palettes, and GDI's transform of a
// drawing call. Bit fields scale each channel to and from 8 bits.
#include "host/gdi/engine_colors.h"

#include "host/base/fault_site.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <cmath>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {

using host::internal::EngineXlate;
using host::internal::PaletteDesc;

// Translates pixel values between two palettes, applies drawing transforms to points, and answers
// the driver's questions about both. MakeXlate and MakeXform build an object, enter its address in
// a set and return an owner whose deleter takes it out again. The driver's entry points look their
// pointer up in that set before reading through it, so an unknown one is turned down. A colour
// travels from the source pixel through DecodeColor to RGB and through EncodeColor to the target
// pixel; for an indexed source this is done in advance, into a table.
std::mutex g_xlateLock;
std::unordered_set<const EngineXlate*> g_xlates;  // guarded by g_xlateLock

// A channel of `color` under `mask`, scaled to 8 bits.
ULONG Extract(ULONG color, FLONG mask)
{
    // Without this test a zero mask would be shifted by 32, which is undefined, and would lead to
    // a division by zero below.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask >> shift);
    const ULONG value = (color & mask) >> shift;
    // Shifting 1u by 32 is undefined, so a mask of full width gets its maximum directly.
    const ULONG maximum = width >= 32 ? 0xFFFFFFFF : (1u << width) - 1;
    // Adding half the maximum rounds to nearest. A 5-bit value of 16 becomes (16 * 255 + 15) / 31
    // = 132.
    return static_cast<ULONG>((static_cast<ULONGLONG>(value) * 255 + maximum / 2) / maximum);
}

// The reverse of Extract, with the same rounding to nearest. Under mask 0x7C00, channel 132 gives
// (132 * 31 + 127) / 255 = 16, stored as 0x4000.
ULONG Insert(ULONG channel, FLONG mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask >> shift);
    const ULONG maximum = width >= 32 ? 0xFFFFFFFF : (1u << width) - 1;
    const auto value = static_cast<ULONG>((static_cast<ULONGLONG>(channel) * maximum + 127) / 255);
    return (value << shift) & mask;
}

// The squared distance, at most 3 * 255 * 255 = 195075. Callers only compare results, so no root
// is needed; the differences are signed because either colour may be the larger.
ULONG Distance(COLORREF a, COLORREF b)
{
    const int dr = static_cast<int>(GetRValue(a)) - GetRValue(b);
    const int dg = static_cast<int>(GetGValue(a)) - GetGValue(b);
    const int db = static_cast<int>(GetBValue(a)) - GetBValue(b);
    return static_cast<ULONG>(dr * dr + dg * dg + db * db);
}

// The masks a direct-colour palette stands for.
bool MasksOf(const PaletteDesc& palette, FLONG* masks)
{
    // The masks come out in the order red, green, blue, which DecodeColor and EncodeColor index by
    // position.
    switch (palette.mode) {
    case PAL_BITFIELDS:
        std::copy(std::begin(palette.masks), std::end(palette.masks), masks);
        return true;
    case PAL_RGB:
        masks[0] = 0x0000FF, masks[1] = 0x00FF00, masks[2] = 0xFF0000;
        return true;
    case PAL_BGR:
        masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
        return true;
    // Covers PAL_INDEXED among others. masks is left unwritten, so callers must test the result
    // before using it.
    default:
        return false;
    }
}

std::unordered_set<const host::internal::EngineXform*> g_xforms;  // guarded by g_xlateLock
// Shared by the users of IdentityXform and not entered in g_xforms; XformOf recognises it by its
// address.
host::internal::EngineXform g_identity;

host::internal::EngineXform* XformOf(XFORMOBJ* pxo)
{
    auto* xform = reinterpret_cast<host::internal::EngineXform*>(pxo);  // xo is the first member
    if (pxo == &g_identity.xo)
        return &g_identity;
    std::lock_guard lock(g_xlateLock);
    // The set is searched by address before anything reads through pxo. The lock ends on return,
    // so the transform's owner must stay alive while the result is in use.
    return pxo != nullptr && g_xforms.count(xform) != 0 ? xform : nullptr;
}

}  // namespace

namespace host::internal {

PaletteDesc DevicePalette(HPALETTE hpalDefault)
{
    PaletteDesc palette;
    // The reset discards whatever a failed lookup may have written into palette.
    if (hpalDefault == nullptr || !PaletteDescOf(hpalDefault, &palette))
        palette = PaletteDesc{};
    return palette;
}

// An index beyond the palette decodes to 0, black. A mode without masks is taken as holding a
// COLORREF already.
COLORREF DecodeColor(const PaletteDesc& palette, ULONG color)
{
    FLONG masks[3];
    if (palette.mode == PAL_INDEXED)
        return color < palette.colors.size() ? palette.colors[color] & 0xFFFFFF : 0;
    if (!MasksOf(palette, masks))
        return color & 0xFFFFFF;
    return RGB(Extract(color, masks[0]), Extract(color, masks[1]), Extract(color, masks[2]));
}

ULONG EncodeColor(const PaletteDesc& palette, COLORREF rgb)
{
    rgb &= 0xFFFFFF;
    FLONG masks[3];
    if (palette.mode == PAL_INDEXED) {
        ULONG best = 0;
        // The strict comparison lets the first of several equally near entries win. An empty
        // palette skips the loop and yields index 0.
        for (ULONG i = 0; i < palette.colors.size(); ++i)
            if (Distance(palette.colors[i], rgb) < Distance(palette.colors[best], rgb))
                best = i;
        return best;
    }
    if (!MasksOf(palette, masks))
        return rgb;
    return Insert(GetRValue(rgb), masks[0]) | Insert(GetGValue(rgb), masks[1]) | Insert(GetBValue(rgb), masks[2]);
}

void XlateDeleter::operator()(EngineXlate* xlate) const
{
    {
        // The address leaves the set before the memory is freed. In the other order, a new object
        // at the same address could be registered in between and then be erased by this call.
        std::lock_guard lock(g_xlateLock);
        g_xlates.erase(xlate);
    }
    delete xlate;
}

// Returns an empty owner when memory runs out, which callers must test for.
OwnedXlate MakeXlate(const PaletteDesc& source, const PaletteDesc& target)
{
    OwnedXlate xlate(new (std::nothrow) EngineXlate);
    if (xlate == nullptr)
        return xlate;
    xlate->source = source;
    xlate->target = target;
    xlate->xo.iSrcType = static_cast<USHORT>(source.mode);
    xlate->xo.iDstType = static_cast<USHORT>(target.mode);
    if (source.mode == PAL_INDEXED) {
        for (ULONG rgb : source.colors)
            xlate->table.push_back(EncodeColor(target, rgb));
        xlate->xo.flXlate = XO_TABLE;
        xlate->xo.cEntries = static_cast<ULONG>(xlate->table.size());
        // Points into the vector, so it is taken after the last push_back, and the table must not
        // grow afterwards. MakeMonochromeXlate only overwrites entries in place.
        xlate->xo.pulXlate = xlate->table.data();
    } else if (source.mode == target.mode && std::equal(std::begin(source.masks), std::end(source.masks),
                                                        std::begin(target.masks))) {
        // With equal modes and masks a pixel value means the same on both sides. Two indexed
        // palettes do not reach this branch, even when identical, and go through the table.
        xlate->xo.flXlate = XO_TRIVIAL;
    }
    std::lock_guard lock(g_xlateLock);
    g_xlates.insert(xlate.get());
    return xlate;
}

// Source pixels of the background colour become the target's white, and the others its black.
OwnedXlate MakeMonochromeXlate(const PaletteDesc& source, const PaletteDesc& target, COLORREF background)
{
    OwnedXlate xlate = MakeXlate(source, target);
    if (xlate == nullptr)
        return xlate;
    background &= 0xFFFFFF;
    const ULONG white = EncodeColor(target, RGB(255, 255, 255));
    const ULONG black = EncodeColor(target, RGB(0, 0, 0));
    // Left set, this flag would make XLATEOBJ_iXlate return the source value before it looks at
    // toMonochrome.
    xlate->xo.flXlate &= ~static_cast<FLONG>(XO_TRIVIAL);
    if (source.mode == PAL_INDEXED) {
        // MakeXlate pushed one table entry per source colour, so each i is a valid index into both
        // vectors.
        for (size_t i = 0; i < source.colors.size(); ++i)
            xlate->table[i] = (source.colors[i] & 0xFFFFFF) == background ? white : black;
        return xlate;
    }
    // A direct-colour source has no table, so XLATEOBJ_iXlate makes the comparison pixel by pixel.
    xlate->toMonochrome = true;
    xlate->monochromeBackground = background;
    return xlate;
}

EngineXlate* XlateOf(XLATEOBJ* pxlo)
{
    auto* xlate = reinterpret_cast<EngineXlate*>(pxlo);  // xo is the first member
    std::lock_guard lock(g_xlateLock);
    return pxlo != nullptr && g_xlates.count(xlate) != 0 ? xlate : nullptr;
}

XFORMOBJ* IdentityXform()
{
    return &g_identity.xo;
}

void XformDeleter::operator()(EngineXform* xform) const
{
    {
        std::lock_guard lock(g_xlateLock);
        g_xforms.erase(xform);
    }
    delete xform;
}

OwnedXform MakeXform(const XFORML& matrix)
{
    OwnedXform xform(new (std::nothrow) EngineXform);
    if (xform == nullptr)
        return xform;
    xform->m = matrix;
    std::lock_guard lock(g_xlateLock);
    g_xforms.insert(xform.get());
    return xform;
}

}  // namespace host::internal

// XlateOf casts the driver's pointer straight back, so a member placed before xo would make its
// lookups miss.
static_assert(offsetof(EngineXlate, xo) == 0, "an XLATEOBJ* is its EngineXlate");

WINHOSTAPI ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor)
{
    HOST_FAULT_SITE("XLATEOBJ_iXlate");
    const EngineXlate* xlate = host::internal::XlateOf(pxlo);
    if (xlate == nullptr || (xlate->xo.flXlate & XO_TRIVIAL) != 0)
        return iColor;
    // The table is tested before toMonochrome because an indexed source already has its black and
    // white there. An index beyond the table gives 0.
    if ((xlate->xo.flXlate & XO_TABLE) != 0)
        return iColor < xlate->table.size() ? xlate->table[iColor] : 0;
    if (xlate->toMonochrome) {
        const bool back = host::internal::DecodeColor(xlate->source, iColor) == xlate->monochromeBackground;
        return host::internal::EncodeColor(xlate->target, back ? RGB(255, 255, 255) : RGB(0, 0, 0));
    }
    return host::internal::EncodeColor(xlate->target, host::internal::DecodeColor(xlate->source, iColor));
}

// With a null pPal the result is the number of entries available; otherwise it is the number
// copied, at most cPal. Bit fields count as three entries, or none for a palette without masks.
WINHOSTAPI ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal)
{
    HOST_FAULT_SITE("XLATEOBJ_cGetPalette");
    const EngineXlate* xlate = host::internal::XlateOf(pxlo);
    if (xlate == nullptr)
        return 0;
    std::vector<ULONG> entries;
    FLONG masks[3];
    switch (iPal) {
    case XO_SRCPALETTE: entries = xlate->source.colors; break;
    case XO_DESTPALETTE:
    case XO_DESTDCPALETTE: entries = xlate->target.colors; break;
    case XO_SRCBITFIELDS:
        if (MasksOf(xlate->source, masks))
            entries.assign(std::begin(masks), std::end(masks));
        break;
    case XO_DESTBITFIELDS:
        if (MasksOf(xlate->target, masks))
            entries.assign(std::begin(masks), std::end(masks));
        break;
    default: return 0;
    }
    if (pPal == nullptr)
        return static_cast<ULONG>(entries.size());
    const ULONG copied = std::min<ULONG>(cPal, static_cast<ULONG>(entries.size()));
    std::copy_n(entries.begin(), copied, pPal);
    return copied;
}

// The tests run from the most general kind down and the first match wins: eM11 = 2 with an offset
// is GX_SCALE, not GX_OFFSET. pxform may be null when only the kind is wanted.
WINHOSTAPI ULONG APIENTRY XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform)
{
    HOST_FAULT_SITE("XFORMOBJ_iGetXform");
    const host::internal::EngineXform* xform = XformOf(pxo);
    if (xform == nullptr)
        return DDI_ERROR;
    const XFORML& m = xform->m;
    if (pxform != nullptr)
        *pxform = m;
    if (m.eM12 != 0.0f || m.eM21 != 0.0f)
        return GX_GENERAL;
    if (m.eM11 != 1.0f || m.eM22 != 1.0f)
        return GX_SCALE;
    return m.eDx != 0.0f || m.eDy != 0.0f ? GX_OFFSET : GX_IDENTITY;
}

WINHOSTAPI BOOL APIENTRY XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut)
{
    HOST_FAULT_SITE("XFORMOBJ_bApplyXform");
    const host::internal::EngineXform* xform = XformOf(pxo);
    if (xform == nullptr || (cPoints != 0 && (pvIn == nullptr || pvOut == nullptr)) || iMode > XF_INV_FXTOL)
        return FALSE;
    XFORML m = xform->m;
    const bool inverse = iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL;
    if (inverse) {
        const double det = static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21;
        // A singular matrix has no inverse; the call fails before any point is written.
        if (det == 0.0)
            return FALSE;
        const XFORML i{static_cast<FLOATL>(m.eM22 / det), static_cast<FLOATL>(-m.eM12 / det),
                       static_cast<FLOATL>(-m.eM21 / det), static_cast<FLOATL>(m.eM11 / det), 0.0f, 0.0f};
        // The offset is undone by running it through the inverted matrix. With scale 2 and eDx =
        // 10, x = 5 maps to 20; the inverse has eM11 = 0.5 and eDx = -5, which takes 20 back to 5.
        m = XFORML{i.eM11, i.eM12, i.eM21, i.eM22, -(m.eDx * i.eM11 + m.eDy * i.eM21),
                   -(m.eDx * i.eM12 + m.eDy * i.eM22)};
    }
    // FIX values count sixteenths: an input of 24 stands for 1.5.
    const double inScale = iMode == XF_INV_FXTOL ? 1.0 / 16 : 1.0;  // FIX in
    const double outScale = iMode == XF_LTOFX ? 16.0 : 1.0;         // FIX out
    const auto* in = static_cast<const POINTL*>(pvIn);  // POINTL and POINTFIX share their layout
    auto* out = static_cast<POINTL*>(pvOut);
    for (ULONG i = 0; i < cPoints; ++i) {
        // Both coordinates are read before either is written, so pvIn and pvOut may be the same
        // array.
        const double x = in[i].x * inScale;
        const double y = in[i].y * inScale;
        // outScale is applied before rounding, so XF_LTOFX keeps the fraction: 1.5 comes out as
        // 24, not as 2 * 16.
        out[i].x = static_cast<LONG>(std::lround((x * m.eM11 + y * m.eM21 + m.eDx) * outScale));
        out[i].y = static_cast<LONG>(std::lround((x * m.eM12 + y * m.eM22 + m.eDy) * outScale));
    }
    return TRUE;
}
