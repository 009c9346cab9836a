// The stand-in rendering library: a PDEV of the configured page, a device surface (or a banding
// bitmap) with the configured hooks, and drawing entries that record each call and answer as set.
#include "tests/plugins/ddi_standin.h"

#include <algorithm>
#include <cstring>
#include <memory>

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using ddi_standin::Call;
using ddi_standin::Config;

struct Pdev {
    HDEV hdev = nullptr;
    HSURF surface = nullptr;
    HPALETTE palette = nullptr;
    POINTL band{0, 0};
};

// GDI calls one PDEV at a time on one thread; the tests read between calls.
Config g_config;
std::vector<Call> g_calls;

Pdev* PdevOf(SURFOBJ* pso)
{
    return pso != nullptr ? reinterpret_cast<Pdev*>(pso->dhpdev) : nullptr;
}

Call Begin(const char* name, SURFOBJ* pso)
{
    Call call;
    call.name = name;
    call.surface = pso;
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
        more = PATHOBJ_bEnum(ppo, &data);
        if (data.count == 0)
            break;
        call->path.push_back(host::PathBatch{data.flags, std::vector<POINTFIX>(data.pptfx, data.pptfx + data.count)});
    }
}

void RecordClip(Call* call, CLIPOBJ* pco)
{
    if (pco == nullptr)
        return;
    call->hasClip = true;
    call->dComplexity = pco->iDComplexity;
    call->fComplexity = pco->iFComplexity;
    call->mode = pco->iMode;
    call->clipBounds = pco->rclBounds;
    call->clipCount = CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
    std::vector<ULONG> buffer(1 + 4 * std::max<ULONG>(g_config.clipBatch, 1));
    BOOL more = TRUE;
    while (more) {
        more = CLIPOBJ_bEnum(pco, static_cast<ULONG>(buffer.size() * sizeof(ULONG)), buffer.data());
        const auto* rects = reinterpret_cast<const ENUMRECTS*>(buffer.data());
        call->clipBatches.push_back(rects->c);
        call->clipRects.insert(call->clipRects.end(), rects->arcl, rects->arcl + rects->c);
    }
}

PVOID Realized(BRUSHOBJ* pbo)
{
    if (pbo == nullptr || pbo->iSolidColor != 0xFFFFFFFF || !g_config.realizeBrushes)
        return nullptr;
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
        call->line = *plineattrs;
        if (plineattrs->pstyle != nullptr)
            call->style.assign(plineattrs->pstyle, plineattrs->pstyle + plineattrs->cstyle);
    }
    if (pxo != nullptr) {
        XFORML matrix;
        call->xformKind = XFORMOBJ_iGetXform(pxo, &matrix);
    }
}

BOOL Answer(Call call, BOOL result)
{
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
    gdi.flRaster = RC_BITBLT | (g_config.bandHeight != 0 ? RC_BANDING : 0);
    memcpy(pdevcaps, &gdi, std::min<size_t>(cjCaps, sizeof(gdi)));
    FLONG masks[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    pdev->palette = EngCreatePalette(g_config.paletteMode, 0, nullptr, masks[0], masks[1], masks[2]);
    DEVINFO info{};
    info.flGraphicsCaps = g_config.caps;
    info.iDitherFormat = BMF_24BPP;
    info.hpalDefault = pdev->palette;
    memcpy(pdi, &info, std::min<size_t>(cjDevInfo, sizeof(info)));
    return reinterpret_cast<DHPDEV>(pdev.release());
}

VOID APIENTRY CompletePDEV(DHPDEV dhpdev, HDEV hdev)
{
    reinterpret_cast<Pdev*>(dhpdev)->hdev = hdev;
}

VOID APIENTRY DisablePDEV(DHPDEV dhpdev)
{
    std::unique_ptr<Pdev> pdev(reinterpret_cast<Pdev*>(dhpdev));
    EngDeletePalette(pdev->palette);
}

HSURF APIENTRY EnableSurface(DHPDEV dhpdev)
{
    Pdev* pdev = reinterpret_cast<Pdev*>(dhpdev);
    if (g_config.bandHeight != 0) {
        pdev->surface = reinterpret_cast<HSURF>(
            EngCreateBitmap(SIZEL{g_config.width, g_config.bandHeight}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
        if (pdev->surface != nullptr)
            EngMarkBandingSurface(pdev->surface);
    } else {
        pdev->surface =
            EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), SIZEL{g_config.width, g_config.height}, BMF_24BPP);
    }
    if (pdev->surface == nullptr || !EngAssociateSurface(pdev->surface, pdev->hdev, g_config.hooks))
        return nullptr;
    return pdev->surface;
}

VOID APIENTRY DisableSurface(DHPDEV dhpdev)
{
    Pdev* pdev = reinterpret_cast<Pdev*>(dhpdev);
    EngDeleteSurface(pdev->surface);
    pdev->surface = nullptr;
}

BOOL APIENTRY StartBanding(SURFOBJ* pso, POINTL* pptl)
{
    PdevOf(pso)->band = POINTL{0, 0};
    *pptl = PdevOf(pso)->band;
    return TRUE;
}

BOOL APIENTRY NextBand(SURFOBJ* pso, POINTL* pptl)
{
    Pdev* pdev = PdevOf(pso);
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
    call.fillColor = pboFill->iSolidColor;
    call.fillRealization = Realized(pboFill);
    RecordLine(&call, plineattrs, pxo);
    call.brushOrigin = *pptlBrushOrg;
    call.mix = mixFill;
    call.options = flOptions;
    return Answer(std::move(call), g_config.strokeAndFillResult);
}

BOOL APIENTRY BitBlt(SURFOBJ* psoTrg, SURFOBJ*, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*, RECTL* prclTrg, POINTL*, POINTL*,
                     BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4)
{
    Call call = Begin("DrvBitBlt", psoTrg);
    RecordClip(&call, pco);
    RecordBrush(&call, pbo);
    call.target = *prclTrg;
    if (pptlBrush != nullptr)
        call.brushOrigin = *pptlBrush;
    call.mix = rop4;
    return Answer(std::move(call), g_config.bitBltResult);
}

std::vector<BYTE> FirstBytes(const SURFOBJ* pso)
{
    std::vector<BYTE> rows;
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
    call.xlate = {XLATEOBJ_iXlate(pxlo, 0), XLATEOBJ_iXlate(pxlo, 1)};
    g_calls.push_back(std::move(call));
    if (!g_config.realizeResult)
        return FALSE;
    auto* realization = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(ULONG)));
    if (realization == nullptr)
        return FALSE;
    *realization = iHatch;
    pbo->pvRbrush = realization;
    return TRUE;
}

#define ENTRY(index, function) {index, reinterpret_cast<PFN>(&function)}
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
    ENTRY(INDEX_DrvRealizeBrush, RealizeBrush),
};

}  // namespace

STANDIN_EXPORT BOOL DrvEnableDriver(ULONG, ULONG cj, DRVENABLEDATA* pded)
{
    if (cj < sizeof(DRVENABLEDATA))
        return FALSE;
    pded->iDriverVersion = DDI_DRIVER_VERSION_NT5;
    constexpr ULONG kLifeEntries = 7;  // the drawing entries follow the PDEV, surface and band ones
    pded->c = g_config.drawingEntries ? static_cast<ULONG>(std::size(g_functions)) : kLifeEntries;
    pded->pdrvfn = g_functions;
    return TRUE;
}

STANDIN_EXPORT void DdiStandInConfigure(const Config* config)
{
    g_config = *config;
}

STANDIN_EXPORT const std::vector<Call>* DdiStandInCalls()
{
    return &g_calls;
}

STANDIN_EXPORT void DdiStandInReset()
{
    g_calls.clear();
}
