// The stand-in rendering library: a PDEV of the configured page, a device surface (or a banding
// bitmap) with the configured hooks, and drawing entries that record each call and answer as set.
#include "tests/plugins/ddi_standin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

// Acts as a printer graphics driver whose entries record what GDI passes them. DrvEnableDriver
// hands out the function table; GDI then creates a PDEV, completes it with its own handle and asks
// for a surface to draw on. The drawing entries copy their arguments into Call records in one
// shared list and return the configured answer. The configuration should be in place before the
// driver is enabled, because the table's length, the page, the palette and the hooks are read from
// it as those steps run.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using ddi_standin::Call;
using ddi_standin::Config;

// One is allocated per EnablePDEV, and its address serves as the DHPDEV. GDI holds it until
// DisablePDEV takes it back.
struct Pdev {
    HDEV hdev = nullptr;
    HSURF surface = nullptr;
    HPALETTE palette = nullptr;
    POINTL band{0, 0};
};

// GDI calls one PDEV at a time on one thread; the tests read between calls.
Config g_config;
std::vector<Call> g_calls;

// Gives null for a missing surface or for one that carries no PDEV.
Pdev* PdevOf(SURFOBJ* pso)
{
    return pso != nullptr ? reinterpret_cast<Pdev*>(pso->dhpdev) : nullptr;
}

Call Begin(const char* name, SURFOBJ* pso)
{
    Call call;
    call.name = name;
    call.surface = pso;
    // Notes where the current band starts, so a test can tell apart the calls that a banded page
    // repeats for each band. Without a PDEV the band keeps its default.
    if (const Pdev* pdev = PdevOf(pso))
        call.band = pdev->band;
    return call;
}

void RecordPath(Call* call, PATHOBJ* ppo)
{
    call->pathFlags = ppo->fl;
    call->curves = ppo->cCurves;
    PATHOBJ_vGetBounds(ppo, &call->bounds);
    // Enumerated as a driver does: start, then batches until PATHOBJ_bEnum says no more.
    PATHOBJ_vEnumStart(ppo);
    PATHDATA data{};
    BOOL more = TRUE;
    while (more) {
        // The result says whether more batches follow, not whether this one is valid, so the batch
        // that arrives with FALSE must still be recorded.
        more = PATHOBJ_bEnum(ppo, &data);
        if (data.count == 0)
            break;
        // The points are copied because the array belongs to the path object and need not outlive
        // the enumeration.
        call->path.push_back(host::PathBatch{data.flags, std::vector<POINTFIX>(data.pptfx, data.pptfx + data.count)});
    }
}

void RecordClip(Call* call, CLIPOBJ* pco)
{
    // Leaves hasClip unset, so a missing clip object differs from one that clips nothing.
    if (pco == nullptr)
        return;
    call->hasClip = true;
    call->dComplexity = pco->iDComplexity;
    call->fComplexity = pco->iFComplexity;
    call->mode = pco->iMode;
    call->clipBounds = pco->rclBounds;
    // Starts the enumeration that CLIPOBJ_bEnum continues. FALSE asks only for the parts that
    // matter to this drawing call, in no particular order.
    call->clipCount = CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
    // One ULONG for the count and four per rectangle: a clipBatch of 2 gives 9 ULONGs, or 36
    // bytes. A setting of 0 is raised to 1, as a buffer without room for a rectangle could not
    // move the enumeration on.
    std::vector<ULONG> buffer(1 + 4 * std::max<ULONG>(g_config.clipBatch, 1));
    BOOL more = TRUE;
    while (more) {
        more = CLIPOBJ_bEnum(pco, static_cast<ULONG>(buffer.size() * sizeof(ULONG)), buffer.data());
        const auto* rects = reinterpret_cast<const ENUMRECTS*>(buffer.data());
        // The batch sizes are kept apart from the joined rectangle list, so a test can check how
        // the region was split as well as what it covers.
        call->clipBatches.push_back(rects->c);
        call->clipRects.insert(call->clipRects.end(), rects->arcl, rects->arcl + rects->c);
    }
}

PVOID Realized(BRUSHOBJ* pbo)
{
    // 0xFFFFFFFF marks a brush without a solid colour; only such a brush has something to realize.
    if (pbo == nullptr || pbo->iSolidColor != 0xFFFFFFFF || !g_config.realizeBrushes)
        return nullptr;
    // This can call back into RealizeBrush before it returns. The drawing call is stored later, so
    // its DrvRealizeBrush record comes first in the list.
    return BRUSHOBJ_pvGetRbrush(pbo);
}

void RecordBrush(Call* call, BRUSHOBJ* pbo)
{
    if (pbo == nullptr)
        return;
    call->brushGiven = true;
    call->brushColor = pbo->iSolidColor;
    call->brushRgb = BRUSHOBJ_ulGetBrushColor(pbo);
    call->brushRealization = Realized(pbo);
}

void RecordLine(Call* call, LINEATTRS* plineattrs, XFORMOBJ* pxo)
{
    if (plineattrs != nullptr) {
        // This copies the structure but not the style array it points to, so the dashes are copied
        // separately and should be read from style.
        call->line = *plineattrs;
        if (plineattrs->pstyle != nullptr)
            call->style.assign(plineattrs->pstyle, plineattrs->pstyle + plineattrs->cstyle);
    }
    // Only the kind of transform is kept; the matrix is fetched because the call can fill one.
    if (pxo != nullptr) {
        XFORML matrix;
        call->xformKind = XFORMOBJ_iGetXform(pxo, &matrix);
    }
}

BOOL Answer(Call call, BOOL result)
{
    // One batch with Bézier curves is enough to refuse the whole call. The refused call is still
    // recorded, so a test sees it ahead of whatever GDI tries next.
    if (g_config.declineCurves)
        for (const host::PathBatch& batch : call.path)
            if ((batch.flags & PD_BEZIERS) != 0)
                result = FALSE;
    g_calls.push_back(std::move(call));
    return result;
}

DHPDEV APIENTRY EnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo,
                           DEVINFO* pdi, HDEV, LPWSTR, HANDLE)
{
    // The unique_ptr owns the PDEV until release() at the end hands it to GDI.
    auto pdev = std::make_unique<Pdev>();
    GDIINFO gdi{};
    gdi.ulVersion = GDI_DRIVER_VERSION;
    gdi.ulTechnology = DT_RASPRINTER;
    gdi.ulHorzRes = static_cast<ULONG>(g_config.width);
    gdi.ulVertRes = static_cast<ULONG>(g_config.height);
    gdi.ulLogPixelsX = 600;
    gdi.ulLogPixelsY = 600;
    gdi.cBitsPixel = 24;
    gdi.cPlanes = 1;
    // Banding is announced under the same condition by which EnableSurface chooses a band bitmap;
    // the two must stay in step.
    gdi.flRaster = RC_BITBLT | (g_config.bandHeight != 0 ? RC_BANDING : 0);
    gdi.xStyleStep = g_config.xStyleStep;
    gdi.yStyleStep = g_config.yStyleStep;
    gdi.denStyleStep = g_config.denStyleStep;
    // The caller gives the size of its own structure, so no more than that is written.
    memcpy(pdevcaps, &gdi, std::min<size_t>(cjCaps, sizeof(gdi)));
    // Red, green and blue in that order, with red in the lowest byte.
    FLONG masks[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    pdev->palette = EngCreatePalette(g_config.paletteMode, 0, nullptr, masks[0], masks[1], masks[2]);
    DEVINFO info{};
    // A count of -1 tells GDI to ask for the number later, which it does through QueryFont with
    // face 0.
    info.cFonts = g_config.fontsCountedLater ? static_cast<ULONG>(-1) : static_cast<ULONG>(g_config.deviceFonts.size());
    info.flGraphicsCaps = g_config.caps;
    info.iDitherFormat = BMF_24BPP;
    // GDI gets the palette as the device default, while the PDEV keeps the handle so that
    // DisablePDEV can delete it.
    info.hpalDefault = pdev->palette;
    memcpy(pdi, &info, std::min<size_t>(cjDevInfo, sizeof(info)));
    return reinterpret_cast<DHPDEV>(pdev.release());
}

VOID APIENTRY CompletePDEV(DHPDEV dhpdev, HDEV hdev)
{
    // EnableSurface passes this handle to EngAssociateSurface, so it must be stored before a
    // surface is requested.
    reinterpret_cast<Pdev*>(dhpdev)->hdev = hdev;
}

VOID APIENTRY DisablePDEV(DHPDEV dhpdev)
{
    // Takes ownership back, so the PDEV is freed on return. The surface should be gone by then, as
    // a device surface refers to this PDEV.
    std::unique_ptr<Pdev> pdev(reinterpret_cast<Pdev*>(dhpdev));
    EngDeletePalette(pdev->palette);
}

HSURF APIENTRY EnableSurface(DHPDEV dhpdev)
{
    Pdev* pdev = reinterpret_cast<Pdev*>(dhpdev);
    // A banded page draws into a bitmap as wide as the page but one band high. Otherwise the
    // surface covers the full page and has no bits that GDI could draw into itself.
    if (g_config.bandHeight != 0) {
        pdev->surface = reinterpret_cast<HSURF>(
            EngCreateBitmap(SIZEL{g_config.width, g_config.bandHeight}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
        if (pdev->surface != nullptr)
            EngMarkBandingSurface(pdev->surface);
    } else {
        pdev->surface =
            EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), SIZEL{g_config.width, g_config.height}, BMF_24BPP);
    }
    // The association ties the surface to the device and names the calls to be routed here;
    // without it the hooked entries would not be reached.
    if (pdev->surface == nullptr || !EngAssociateSurface(pdev->surface, pdev->hdev, g_config.hooks))
        return nullptr;
    return pdev->surface;
}

VOID APIENTRY DisableSurface(DHPDEV dhpdev)
{
    Pdev* pdev = reinterpret_cast<Pdev*>(dhpdev);
    EngDeleteSurface(pdev->surface);
    // Cleared so that the PDEV does not keep a handle to a deleted surface.
    pdev->surface = nullptr;
}

BOOL APIENTRY StartBanding(SURFOBJ* pso, POINTL* pptl)
{
    // Each pass over the page starts at the top again, whatever origin the last pass ended with.
    PdevOf(pso)->band = POINTL{0, 0};
    *pptl = PdevOf(pso)->band;
    return TRUE;
}

BOOL APIENTRY NextBand(SURFOBJ* pso, POINTL* pptl)
{
    Pdev* pdev = PdevOf(pso);
    // With a height of 250 and bands of 100 the origins are 0, 100 and 200. The next step reaches
    // 300, past the page, so GDI gets -1, -1 as the end mark while the PDEV keeps 300 until
    // StartBanding.
    pdev->band.y += g_config.bandHeight;
    *pptl = pdev->band.y < g_config.height ? pdev->band : POINTL{-1, -1};
    return TRUE;
}

BOOL APIENTRY StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                         POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix)
{
    Call call = Begin("DrvStrokePath", pso);
    RecordPath(&call, ppo);
    RecordClip(&call, pco);
    RecordBrush(&call, pbo);
    RecordLine(&call, plineattrs, pxo);
    // The brush origin must be given here and in the two fill entries; BitBlt alone accepts a null
    // one.
    call.brushOrigin = *pptlBrushOrg;
    call.mix = mix;
    return Answer(std::move(call), g_config.strokeResult);
}

BOOL APIENTRY FillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                       FLONG flOptions)
{
    Call call = Begin("DrvFillPath", pso);
    RecordPath(&call, ppo);
    RecordClip(&call, pco);
    RecordBrush(&call, pbo);
    call.brushOrigin = *pptlBrushOrg;
    call.mix = mix;
    call.options = flOptions;
    return Answer(std::move(call), g_config.fillResult);
}

BOOL APIENTRY StrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                FLONG flOptions)
{
    Call call = Begin("DrvStrokeAndFillPath", pso);
    RecordPath(&call, ppo);
    RecordClip(&call, pco);
    RecordBrush(&call, pboStroke);
    // The common brush fields already hold the stroke brush, so the fill brush has a colour and
    // realization of its own.
    call.fillColor = pboFill->iSolidColor;
    call.fillRealization = Realized(pboFill);
    RecordLine(&call, plineattrs, pxo);
    call.brushOrigin = *pptlBrushOrg;
    call.mix = mixFill;
    call.options = flOptions;
    return Answer(std::move(call), g_config.strokeAndFillResult);
}

ULONG PixelOf(const SURFOBJ* pso, LONG x, LONG y)
{
    static const ULONG kBits[] = {0, 1, 4, 8, 16, 24, 32};  // by BMF_1BPP .. BMF_32BPP
    // Formats outside this range, such as compressed ones, and surfaces without bits read as 0.
    // The range check also keeps the table index valid; entry 0 is never used.
    if (pso->iBitmapFormat < BMF_1BPP || pso->iBitmapFormat > BMF_32BPP || pso->pvScan0 == nullptr)
        return 0;
    const ULONG bpp = kBits[pso->iBitmapFormat];
    // lDelta is negative for a bottom-up bitmap, so the offset is computed as a signed value.
    const BYTE* row = static_cast<const BYTE*>(pso->pvScan0) + static_cast<LONG_PTR>(y) * pso->lDelta;
    const size_t bit = static_cast<size_t>(x) * bpp;
    // The leftmost pixel sits in the highest bits. At 4 bits per pixel, x = 3 starts at bit 12:
    // byte 1, shift 8 - 4 - 4 = 0, the low half.
    if (bpp < 8)
        return (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
    ULONG value = 0;
    // The first byte is the lowest: 11 22 33 in a 24-bit row gives 0x332211.
    for (ULONG i = 0; i < bpp / 8; ++i)
        value |= static_cast<ULONG>(row[bit / 8 + i]) << (8 * i);
    return value;
}

// The source as the driver reads it: only pixels inside the source's own bitmap.
void RecordSource(Call* call, SURFOBJ* pso, XLATEOBJ* pxlo, RECTL read)
{
    call->source = pso;
    if (pso == nullptr)
        return;
    call->sourceFormat = pso->iBitmapFormat;
    call->sourceSize = pso->sizlBitmap;
    // A source rectangle may reach beyond the bitmap, and reading there would leave its memory.
    auto inside = [pso](LONG x, LONG y) {
        return x >= 0 && y >= 0 && x < pso->sizlBitmap.cx && y < pso->sizlBitmap.cy;
    };
    auto translated = [pxlo](ULONG pixel) { return pxlo != nullptr ? XLATEOBJ_iXlate(pxlo, pixel) : pixel; };
    // Samples at most 16 pixels along the top edge, and the next loop does the same down the left
    // edge. Both stop at the first pixel outside, so a rectangle that starts at a negative
    // position gives no samples at all.
    for (LONG x = read.left; x < read.right && x < read.left + 16 && inside(x, read.top); ++x)
        call->sourceRow.push_back(translated(PixelOf(pso, x, read.top)));
    for (LONG y = read.top; y < read.bottom && y < read.top + 16 && inside(read.left, y); ++y)
        call->sourceColumn.push_back(translated(PixelOf(pso, read.left, y)));
}

BOOL APIENTRY BitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                     RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4)
{
    Call call = Begin("DrvBitBlt", psoTrg);
    RecordClip(&call, pco);
    RecordBrush(&call, pbo);
    call.target = *prclTrg;
    if (pptlBrush != nullptr)
        call.brushOrigin = *pptlBrush;
    call.mix = rop4;
    // A blit with a pattern alone has no source, and its source fields then keep their defaults.
    if (psoSrc != nullptr && pptlSrc != nullptr) {
        call.sourcePoint = *pptlSrc;
        // A blit does not scale, so the source has the target's size: a target from x = 10 to 60
        // with source x = 5 reads from 5 to 55.
        RecordSource(&call, psoSrc, pxlo,
                     RECTL{pptlSrc->x, pptlSrc->y, pptlSrc->x + (prclTrg->right - prclTrg->left),
                           pptlSrc->y + (prclTrg->bottom - prclTrg->top)});
    }
    call.maskGiven = psoMask != nullptr;
    if (pptlMask != nullptr)
        call.maskPoint = *pptlMask;
    return Answer(std::move(call), g_config.bitBltResult);
}

BOOL APIENTRY CopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                       POINTL* pptlSrc)
{
    Call call = Begin("DrvCopyBits", psoDest);
    RecordClip(&call, pco);
    call.target = *prclDest;
    call.sourcePoint = *pptlSrc;
    RecordSource(&call, psoSrc, pxlo,
                 RECTL{pptlSrc->x, pptlSrc->y, pptlSrc->x + (prclDest->right - prclDest->left),
                       pptlSrc->y + (prclDest->bottom - prclDest->top)});
    return Answer(std::move(call), g_config.copyBitsResult);
}

// Builds the record that both stretch entries share but does not store it, so StretchBltROP can
// add the brush and the ROP before Answer files it.
Call StretchCall(const char* name, SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                 XLATEOBJ* pxlo, COLORADJUSTMENT* pca, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode)
{
    Call call = Begin(name, psoDest);
    RecordClip(&call, pco);
    call.target = *prclDest;
    call.sourceRect = *prclSrc;
    RecordSource(&call, psoSrc, pxlo, *prclSrc);
    call.maskGiven = psoMask != nullptr;
    if (pptlMask != nullptr)
        call.maskPoint = *pptlMask;
    call.stretchMode = iMode;
    // The size field is checked too, so a pointer to something other than a filled-in
    // COLORADJUSTMENT does not count.
    call.colorAdjustment = pca != nullptr && pca->caSize == sizeof(COLORADJUSTMENT);
    return call;
}

BOOL APIENTRY StretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                         COLORADJUSTMENT* pca, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode)
{
    return Answer(StretchCall("DrvStretchBlt", psoDest, psoSrc, psoMask, pco, pxlo, pca, prclDest, prclSrc, pptlMask,
                              iMode),
                  g_config.stretchResult);
}

BOOL APIENTRY StretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            COLORADJUSTMENT* pca, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                            ULONG iMode, BRUSHOBJ* pbo, DWORD rop4)
{
    Call call = StretchCall("DrvStretchBltROP", psoDest, psoSrc, psoMask, pco, pxlo, pca, prclDest, prclSrc,
                            pptlMask, iMode);
    RecordBrush(&call, pbo);
    call.mix = rop4;
    return Answer(std::move(call), g_config.stretchResult);
}

std::vector<BYTE> FirstBytes(const SURFOBJ* pso)
{
    std::vector<BYTE> rows;
    // One byte per row is the whole row of an 8-pixel monochrome pattern, so an 8 by 8 brush comes
    // out as eight bytes. A null surface gives an empty list.
    for (LONG y = 0; pso != nullptr && y < pso->sizlBitmap.cy; ++y)
        rows.push_back(*(static_cast<const BYTE*>(pso->pvScan0) + static_cast<LONG_PTR>(y) * pso->lDelta));
    return rows;
}

BOOL APIENTRY RealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                           ULONG iHatch)
{
    Call call = Begin("DrvRealizeBrush", psoTarget);
    call.hatch = iHatch;
    if (psoPattern != nullptr) {
        call.patternSize = psoPattern->sizlBitmap;
        call.patternFormat = psoPattern->iBitmapFormat;
    }
    call.patternRows = FirstBytes(psoPattern);
    call.maskRows = FirstBytes(psoMask);
    // Indices 0 and 1 are the two colours of a monochrome pattern, so this shows what each one
    // becomes on the device.
    call.xlate = {XLATEOBJ_iXlate(pxlo, 0), XLATEOBJ_iXlate(pxlo, 1)};
    // Stored before the outcome is known, so a refused realization is recorded as well.
    g_calls.push_back(std::move(call));
    if (!g_config.realizeResult)
        return FALSE;
    // The memory must come from this call, because GDI keeps it with the brush and frees it.
    auto* realization = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(ULONG)));
    if (realization == nullptr)
        return FALSE;
    *realization = iHatch;
    // The stored hatch number lets a test tell which realization a later drawing call received.
    pbo->pvRbrush = realization;
    return TRUE;
}

// --- device fonts and text

const ddi_standin::DeviceFont* FontOf(ULONG iFace)
{
    // Faces count from 1, so face 1 is element 0. Face 0 and numbers past the end give null.
    return iFace >= 1 && iFace <= g_config.deviceFonts.size() ? &g_config.deviceFonts[iFace - 1] : nullptr;
}

// Blocks handed to GDI until it gives them back by DrvFree (the id is the block).
std::vector<std::unique_ptr<std::vector<BYTE>>> g_blocks;

PVOID Hand(std::vector<BYTE> bytes, ULONG_PTR* pid)
{
    // Each block sits behind its own pointer, so growth of the outer list moves neither the
    // block's address, used as the id, nor its data.
    g_blocks.push_back(std::make_unique<std::vector<BYTE>>(std::move(bytes)));
    *pid = reinterpret_cast<ULONG_PTR>(g_blocks.back().get());
    return g_blocks.back()->data();
}

VOID APIENTRY Free(PVOID, ULONG_PTR id)
{
    // An id that matches no block removes nothing; this covers the 0 that the query entries set
    // when they hand out no block.
    std::erase_if(g_blocks, [&](const auto& block) { return reinterpret_cast<ULONG_PTR>(block.get()) == id; });
}

PIFIMETRICS APIENTRY QueryFont(DHPDEV, ULONG_PTR, ULONG iFace, ULONG_PTR* pid)
{
    *pid = 0;
    // For face 0 the return value is the number of fonts itself, dressed as a pointer, and must
    // not be dereferenced.
    if (iFace == 0)
        return reinterpret_cast<PIFIMETRICS>(static_cast<ULONG_PTR>(g_config.deviceFonts.size()));
    const ddi_standin::DeviceFont* font = FontOf(iFace);
    if (font == nullptr)
        return nullptr;
    // The terminator counts as well: a face name of four characters takes ten bytes.
    const size_t nameBytes = (font->face.size() + 1) * sizeof(char16_t);
    std::vector<BYTE> block(sizeof(IFIMETRICS) + nameBytes, 0);
    auto* ifi = reinterpret_cast<IFIMETRICS*>(block.data());
    ifi->cjThis = static_cast<ULONG>(block.size());
    // These are offsets from the start of the block, not pointers. All four names share the one
    // string stored behind the structure.
    ifi->dpwszFamilyName = ifi->dpwszFaceName = ifi->dpwszStyleName = ifi->dpwszUniqueName = sizeof(IFIMETRICS);
    memcpy(block.data() + sizeof(IFIMETRICS), font->face.c_str(), nameBytes);
    ifi->jWinCharSet = font->charset;
    ifi->jWinPitchAndFamily = font->pitchAndFamily;
    ifi->usWinWeight = font->weight;
    ifi->fsSelection = font->italic ? FM_SEL_ITALIC : 0;
    ifi->flInfo = FM_INFO_TECH_OUTLINE_NOT_TRUETYPE | FM_INFO_ARB_XFORMS;
    // Ascender and descender add up to the em of 1000, so character widths are thousandths of an
    // em.
    ifi->fwdUnitsPerEm = 1000;
    ifi->fwdWinAscender = 800;
    ifi->fwdWinDescender = 200;
    ifi->fwdAveCharWidth = font->width;
    // The narrow width is configured separately and could be the larger one, so the maximum takes
    // both.
    ifi->fwdMaxCharInc = std::max(font->width, font->narrow);
    ifi->fwdUnderscoreSize = 50;
    ifi->fwdUnderscorePosition = -100;
    ifi->wcFirstChar = font->first;
    ifi->wcLastChar = font->last;
    ifi->wcDefaultChar = font->first;
    ifi->wcBreakChar = 0x20;
    return static_cast<PIFIMETRICS>(Hand(std::move(block), pid));
}

PVOID APIENTRY QueryFontTree(DHPDEV, ULONG_PTR, ULONG iFace, ULONG iMode, ULONG_PTR* pid)
{
    *pid = 0;
    const ddi_standin::DeviceFont* font = FontOf(iFace);
    if (font == nullptr || iMode != QFT_GLYPHSET)
        return nullptr;
    // Both ends are included: characters 0x20 to 0x7E make 95 glyphs.
    const ULONG count = static_cast<ULONG>(font->last - font->first + 1);
    // The handle array follows the header and its single run in the same block, so one DrvFree
    // releases everything.
    const size_t handles = offsetof(FD_GLYPHSET, awcrun) + sizeof(WCRUN);
    std::vector<BYTE> block(handles + count * sizeof(HGLYPH), 0);
    auto* set = reinterpret_cast<FD_GLYPHSET*>(block.data());
    set->cjThis = static_cast<ULONG>(block.size());
    set->cGlyphsSupported = count;
    set->cRuns = 1;
    auto* phg = reinterpret_cast<HGLYPH*>(block.data() + handles);
    // A handle is the character code plus a fixed base; WidthOf subtracts the base to get the
    // character back, so the two must change together.
    for (ULONG i = 0; i < count; ++i)
        phg[i] = font->first + i + ddi_standin::kGlyphBase;
    set->awcrun[0] = WCRUN{font->first, static_cast<USHORT>(count), phg};
    // Moving the vector keeps its heap buffer, so the run's pointer into the block stays valid.
    return Hand(std::move(block), pid);
}

// A glyph's width in device pixels (28.4) at the font's transform.
LONG WidthOf(FONTOBJ* pfo, HGLYPH hg)
{
    const ddi_standin::DeviceFont* font = FontOf(pfo->iFace);
    if (font == nullptr)
        return 0;
    const WCHAR c = static_cast<WCHAR>(hg - ddi_standin::kGlyphBase);
    // The low two bits of the pitch byte hold the pitch. In a font that is not fixed, "i" and "l"
    // take the narrow width, so a test can see per-character widths at work.
    const bool narrow = (font->pitchAndFamily & 3) != FIXED_PITCH && (c == u'i' || c == u'l');
    XFORML matrix{};
    XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(pfo), &matrix);
    const double scale = std::hypot(matrix.eM11, matrix.eM12);  // along the baseline, turned or not
    // The factor 16 gives the four fraction bits, and 0.5 rounds to the nearest value. A width of
    // 600 at scale 0.05 is 30 pixels, returned as 480.
    return static_cast<LONG>((narrow ? font->narrow : font->width) * scale * 16.0 + 0.5);
}

BOOL APIENTRY QueryAdvanceWidths(DHPDEV, FONTOBJ* pfo, ULONG, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs)
{
    // Turning this entry off leaves QueryFontData as the driver's source of widths; both use
    // WidthOf, so the numbers agree.
    if (!g_config.advanceWidths)
        return FALSE;
    auto* widths = static_cast<USHORT*>(pvWidths);
    for (ULONG i = 0; i < cGlyphs; ++i)
        widths[i] = static_cast<USHORT>(WidthOf(pfo, phg[i]));
    return TRUE;
}

LONG APIENTRY QueryFontData(DHPDEV, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID, ULONG)
{
    // Other queries are refused, as is one without a place for the result. An accepted query fills
    // in the width but no bitmap, so 0 is returned as the bitmap size.
    if (iMode != QFD_GLYPHANDBITMAP || pgd == nullptr)
        return static_cast<LONG>(FD_ERROR);
    *pgd = GLYPHDATA{};
    pgd->hg = hg;
    pgd->fxD = WidthOf(pfo, hg);
    return 0;
}

BOOL APIENTRY TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                      BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL*, MIX mix)
{
    Call call = Begin("DrvTextOut", pso);
    RecordClip(&call, pco);
    RecordBrush(&call, pboFore);
    call.mix = mix;
    // The text is taken by its glyph count, not up to a terminator.
    call.text.assign(reinterpret_cast<const char16_t*>(pstro->pwszOrg), pstro->cGlyphs);
    call.accel = pstro->flAccel;
    call.charInc = pstro->ulCharInc;
    call.bkGround = pstro->rclBkGround;
    call.codePage = STROBJ_dwGetCodePage(pstro);
    STROBJ_vEnumStart(pstro);
    BOOL more = TRUE;
    while (more) {
        ULONG count = 0;
        GLYPHPOS* pos = nullptr;
        // As with paths, the last batch arrives together with FALSE, so it is read before the loop
        // ends.
        more = STROBJ_bEnum(pstro, &count, &pos);
        for (ULONG i = 0; i < count; ++i) {
            call.glyphBits += pos[i].pgdf != nullptr ? 1 : 0;
            // The pointer to the glyph's bits belongs to GDI, so the copy keeps null in its place;
            // glyphBits counts how many had one.
            call.glyphs.push_back(GLYPHPOS{pos[i].hg, nullptr, pos[i].ptl});
        }
    }
    call.iFace = pfo->iFace;
    call.iUniq = pfo->iUniq;
    call.iTTUniq = pfo->iTTUniq;
    call.fontType = pfo->flFontType;
    if (XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo))
        XFORMOBJ_iGetXform(pxo, &call.fontXform);
    // Only the first four bytes of the font file are kept, enough to recognise its type; a font
    // without such a file leaves the tag empty.
    if (const auto* file = static_cast<const char*>(FONTOBJ_pvTrueTypeFontFile(pfo, &call.trueTypeBytes)))
        call.trueTypeTag.assign(file, std::min<ULONG>(4, call.trueTypeBytes));
    // With a null buffer the call returns the number of glyphs, which sizes the buffer for the
    // second call.
    call.allGlyphs = FONTOBJ_cGetAllGlyphHandles(pfo, nullptr);
    std::vector<HGLYPH> handles(call.allGlyphs);
    const ULONG filled = call.allGlyphs != 0 ? FONTOBJ_cGetAllGlyphHandles(pfo, handles.data()) : 0;
    // Stays true only if the second call fills as many handles as announced and they run 0, 1, 2
    // and so on. A font with no glyphs counts as in order.
    call.allGlyphsInOrder = filled == call.allGlyphs;
    for (ULONG i = 0; i < filled && call.allGlyphsInOrder; ++i)
        call.allGlyphsInOrder = handles[i] == i;
    if (!call.glyphs.empty()) {
        HGLYPH hg = call.glyphs[0].hg;
        GLYPHDATA* data = nullptr;
        // Asks for the first glyph alone, so a result of 1 means it was delivered. Both pointers
        // are checked because a glyph may come without a bitmap.
        if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&data)) == 1 && data != nullptr &&
            data->gdf.pgb != nullptr) {
            call.firstBitsOrigin = data->gdf.pgb->ptlOrigin;
            call.firstBitsSize = data->gdf.pgb->sizlBitmap;
        }
    }
    // The family name is found through its byte offset from the start of the metrics, as in the
    // block QueryFont builds.
    if (const IFIMETRICS* ifi = FONTOBJ_pifi(pfo))
        call.ifiFamily = reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
    // Without this rectangle the background is not painted, and the opaque fields keep their
    // defaults.
    if (prclOpaque != nullptr) {
        call.opaque = *prclOpaque;
        call.opaqueColor = pboOpaque != nullptr ? pboOpaque->iSolidColor : 0;
    }
    // The list has no count; a rectangle of four zeros ends it and is not recorded.
    for (const RECTL* r = prclExtra; r != nullptr && (r->left != 0 || r->right != 0 || r->top != 0 || r->bottom != 0); ++r)
        call.extra.push_back(*r);
    // Stored directly and not through Answer, since text has no path whose curves could be
    // declined.
    g_calls.push_back(std::move(call));
    return g_config.textResult;
}

// The cast hides the real signature from the compiler, so each function must match the DDI
// prototype of its index exactly.
#define ENTRY(index, function) {index, reinterpret_cast<PFN>(&function)}
// The first seven entries must stay the PDEV, surface and banding ones, because DrvEnableDriver
// can report just that many.
DRVFN g_functions[] = {
    ENTRY(INDEX_DrvEnablePDEV, EnablePDEV),
    ENTRY(INDEX_DrvCompletePDEV, CompletePDEV),
    ENTRY(INDEX_DrvDisablePDEV, DisablePDEV),
    ENTRY(INDEX_DrvEnableSurface, EnableSurface),
    ENTRY(INDEX_DrvDisableSurface, DisableSurface),
    ENTRY(INDEX_DrvStartBanding, StartBanding),
    ENTRY(INDEX_DrvNextBand, NextBand),
    ENTRY(INDEX_DrvStrokePath, StrokePath),
    ENTRY(INDEX_DrvFillPath, FillPath),
    ENTRY(INDEX_DrvStrokeAndFillPath, StrokeAndFillPath),
    ENTRY(INDEX_DrvBitBlt, BitBlt),
    ENTRY(INDEX_DrvCopyBits, CopyBits),
    ENTRY(INDEX_DrvStretchBlt, StretchBlt),
    ENTRY(INDEX_DrvStretchBltROP, StretchBltROP),
    ENTRY(INDEX_DrvRealizeBrush, RealizeBrush),
    ENTRY(INDEX_DrvQueryFont, QueryFont),
    ENTRY(INDEX_DrvQueryFontTree, QueryFontTree),
    ENTRY(INDEX_DrvQueryFontData, QueryFontData),
    ENTRY(INDEX_DrvQueryAdvanceWidths, QueryAdvanceWidths),
    ENTRY(INDEX_DrvFree, Free),
    ENTRY(INDEX_DrvTextOut, TextOut),
};

}  // namespace

STANDIN_EXPORT BOOL DrvEnableDriver(ULONG, ULONG cj, DRVENABLEDATA* pded)
{
    // A caller with a smaller structure is refused before anything is written to it.
    if (cj < sizeof(DRVENABLEDATA))
        return FALSE;
    pded->iDriverVersion = DDI_DRIVER_VERSION_NT5;
    constexpr ULONG kLifeEntries = 7;  // the drawing entries follow the PDEV, surface and band ones
    // With the drawing entries off, GDI sees neither the drawing nor the font and text functions,
    // although they remain in the table.
    pded->c = g_config.drawingEntries ? static_cast<ULONG>(std::size(g_functions)) : kLifeEntries;
    pded->pdrvfn = g_functions;
    return TRUE;
}

STANDIN_EXPORT void DdiStandInConfigure(const Config* config)
{
    // Takes a copy, so the caller's object may go away afterwards. Entries read the copy when they
    // run, so new answers apply from the next call on.
    g_config = *config;
}

STANDIN_EXPORT const std::vector<Call>* DdiStandInCalls()
{
    // This is the live list, not a snapshot: later calls add to it and may move its elements, so
    // references into it should not be kept across drawing.
    return &g_calls;
}

STANDIN_EXPORT void DdiStandInReset()
{
    // The configuration is left alone; a test that needs other settings must configure again.
    g_calls.clear();
}
