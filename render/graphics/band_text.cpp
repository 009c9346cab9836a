// Text on the 1-bit mono band: each visible glyph becomes the mask through which the fore
// brush's dither is drawn into the band (the brush where a glyph bit is set, the band as it
// was elsewhere; under the stamp the brush's ink is only added).
#include <algorithm>

#include "common/services/memory.h"
#include "render/device/pdev.h"
#include "render/graphics/band_blit.h"
#include "render/graphics/bitmap_text.h"
#include "render/graphics/graphics_bodies.h"
#include "render/graphics/mix_rop.h"
#include "render/graphics/text_output.h"

namespace {

constexpr WORD kGlyphCode = 0x840A;        // brush where the mask is set, the band elsewhere
constexpr WORD kStampGlyphCode = 0xA00A;   // brush ink added where the mask is set

bool Cut(RECTL* r, const RECTL& with)
{
    r->left = std::max(r->left, with.left);
    r->top = std::max(r->top, with.top);
    r->right = std::min(r->right, with.right);
    r->bottom = std::min(r->bottom, with.bottom);
    return r->left < r->right && r->top < r->bottom;
}

// A zeroed 1-bit top-down bitmap the size of the text box, the glyph masks' scratch.
struct WorkBitmap {
    BYTE* bits = nullptr;
    HBITMAP bitmap = nullptr;
    SURFOBJ* so = nullptr;

    bool Make(const SIZEL& size)
    {
        const SIZE_T stride = TextBitmapStride(size.cx);
        bits = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, stride * static_cast<SIZE_T>(size.cy)));
        if (bits == nullptr)
            return false;
        bitmap = EngCreateBitmap(size, static_cast<LONG>(stride), BMF_1BPP, BMF_TOPDOWN, bits);
        so = bitmap != nullptr ? EngLockSurface(reinterpret_cast<HSURF>(bitmap)) : nullptr;
        return so != nullptr;
    }
    ~WorkBitmap()
    {
        if (so != nullptr)
            EngUnlockSurface(so);
        if (bitmap != nullptr)
            EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
        if (bits != nullptr)
            MemFree(bits);
    }
};

}  // namespace

BOOL RasterTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* /*prclExtra*/, RECTL* prclOpaque,
                   BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix)
{
    if (pso == nullptr || pso->iType != STYPE_DEVICE || pstro == nullptr)
        return FALSE;
    PDEV* pdev = PdevFromSurface(pso);
    SURFOBJ* band = pdev != nullptr ? pdev->surfaces.bandSurfObj : nullptr;
    if (band == nullptr)
        return FALSE;
    RECTL box = pstro->rclBkGround;
    if (pco != nullptr && !Cut(&box, pco->rclBounds))
        return FALSE;
    const RECTL bounds{0, 0, band->sizlBitmap.cx, band->sizlBitmap.cy};
    if (!Cut(&box, bounds))
        return pboOpaque == nullptr || prclOpaque == nullptr
                   ? TRUE
                   : DoBitBlt(pso, nullptr, nullptr, pco, nullptr, prclOpaque, nullptr, nullptr, pboOpaque, pptlOrg,
                              Rop4OfMix(mix));
    // The opaque rectangle is painted whatever its colour: white over earlier ink included.
    if (pboOpaque != nullptr && prclOpaque != nullptr &&
        !DoBitBlt(pso, nullptr, nullptr, pco, nullptr, prclOpaque, nullptr, nullptr, pboOpaque, pptlOrg,
                  Rop4OfMix(mix)))
        return FALSE;
    if (pboFore == nullptr)
        return TRUE;
    WorkBitmap work;
    if (!work.Make(SIZEL{box.right - box.left, box.bottom - box.top}))
        return FALSE;
    const WORD code = HasJobFlag(pdev, JobFlag::Stamp) ? kStampGlyphCode : kGlyphCode;
    bool drawn = true;
    const GlyphDraw draw = [&](GLYPHBITS* bits, RECTL* clipped, POINTL* from) {
        RECTL local{clipped->left - box.left, clipped->top - box.top, clipped->right - box.left,
                    clipped->bottom - box.top};
        ClearBits1bpp(work.so, &local);
        BlitGlyphBits(bits, &local, work.so, from);
        POINTL maskAt{local.left, local.top};
        if (!Blt1bpp(band, nullptr, work.so, nullptr, clipped, nullptr, &maskAt, pboFore, pptlOrg, code))
            drawn = false;
    };
    const INT walked = WalkVisibleGlyphs(pstro, pfo, pco, box, box, nullptr, draw);
    return walked == 1 && drawn ? TRUE : FALSE;
}
