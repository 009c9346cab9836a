// The doors GDI calls through the function table: twenty guarded wrappers and
// ten plain forwards. The work lives in the bodies.
#include "render/device/ddi_doors.h"

#include "render/device/ddi_bodies.h"
#include "render/device/ddi_guard.h"
#include "render/device/pdev.h"
#include "render/graphics/graphics_bodies.h"

// Passes each GDI call with its arguments unchanged to the matching body, and picks the raster or
// vector body where a PDEV's output path decides. The guarded doors run the body as a lambda
// inside DdiGuard, which reports an exception and returns the zero value of the body's result
// type: a null handle, FALSE or 0. The plain forwards have no such stop, so an exception from
// their bodies goes on to the caller. The doors keep no state; what lasts between calls hangs on
// the handles and objects GDI passes in.
DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                              ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                              HANDLE hDriver)
{
    // The lambda captures by reference, which holds because DdiGuard runs it before this call
    // returns. The DdiEntry value decides which function the fault report names, so it must match
    // the door.
    return DdiGuard(DdiEntry::EnablePDEV, [&] {
        return DoEnablePDEV(pdm, pwszLogAddress, cPat, phsurfPatterns, cjCaps, pdevcaps, cjDevInfo, pdi, hdev,
                            pwszDeviceName, hDriver);
    });
}

BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew)
{
    // The path lookup is inside the guard as well, so a fault while reading the old handle also
    // ends as FALSE.
    return DdiGuard(DdiEntry::ResetPDEV, [&] {
        // The old PDEV's settings choose the body.
        return GetOutputPath(PdevFromHandle(dhpdevOld)) == OutputPath::Raster ? RasterResetPDEV(dhpdevOld, dhpdevNew)
                                                                               : VectorResetPDEV(dhpdevOld, dhpdevNew);
    });
}

// A plain forward: with no result, the caller gets no sign of whether the body succeeded.
void APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev)
{
    DoCompletePDEV(dhpdev, hdev);
}

void APIENTRY DrvDisablePDEV(DHPDEV dhpdev)
{
    // The body returns void, so after a fault the report is the only trace; whatever the body had
    // not yet released stays as it was.
    DdiGuard(DdiEntry::DisablePDEV, [&] { DoDisablePDEV(dhpdev); });
}

HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev)
{
    return DdiGuard(DdiEntry::EnableSurface, [&] {
        // The same choice as in DrvResetPDEV, here from the PDEV's own path; any path other than
        // Raster goes to the vector body. A fault gives a null surface.
        return GetOutputPath(PdevFromHandle(dhpdev)) == OutputPath::Raster ? RasterEnableSurface(dhpdev)
                                                                            : VectorEnableSurface(dhpdev);
    });
}

void APIENTRY DrvDisableSurface(DHPDEV dhpdev)
{
    DdiGuard(DdiEntry::DisableSurface, [&] { DoDisableSurface(dhpdev); });
}

ULONG APIENTRY DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul)
{
    // DCR_SOLID is 0, so under a guard a fault would look like a valid answer of "solid colour".
    return DoDitherColor(dhpdev, iMode, rgb, pul);
}

BOOL APIENTRY DrvStartPage(SURFOBJ* pso)
{
    // FALSE can mean that the body refused the page or that it faulted; only the event log tells
    // the two apart.
    return DdiGuard(DdiEntry::StartPage, [&] { return DoStartPage(pso); });
}

BOOL APIENTRY DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId)
{
    // Fault ids follow the order of DdiEntry, not the order of the doors here: StartDoc is sixth,
    // which gives 106, and StartPage eighth, which gives 108.
    return DdiGuard(DdiEntry::StartDoc, [&] { return DoStartDoc(pso, pwszDocName, dwJobId); });
}

BOOL APIENTRY DrvSendPage(SURFOBJ* pso)
{
    return DdiGuard(DdiEntry::SendPage, [&] { return DoSendPage(pso); });
}

BOOL APIENTRY DrvEndDoc(SURFOBJ* pso, FLONG fl)
{
    // fl goes through unread, so telling a normal end from an aborted document is left to the
    // body.
    return DdiGuard(DdiEntry::EndDoc, [&] { return DoEndDoc(pso, fl); });
}

BOOL APIENTRY DrvStartBanding(SURFOBJ* pso, POINTL* pptl)
{
    // The body gives the band's position through pptl, which the door neither checks nor changes.
    return DoStartBanding(pso, pptl);
}

BOOL APIENTRY DrvNextBand(SURFOBJ* pso, POINTL* pptl)
{
    return DoNextBand(pso, pptl);
}

BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4)
{
    // A fault part way through leaves whatever the body had already drawn or sent; the guard does
    // not undo it.
    return DdiGuard(DdiEntry::BitBlt, [&] {
        return DoBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    });
}

BOOL APIENTRY DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                            POINTL* pptlMask, ULONG iMode)
{
    return DdiGuard(DdiEntry::StretchBlt, [&] {
        return DoStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
    });
}

BOOL APIENTRY DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                               COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                               POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4)
{
    // Has its own entry value, so its faults are reported apart from those of DrvStretchBlt,
    // though the two share most of their arguments.
    return DdiGuard(DdiEntry::StretchBltROP, [&] {
        return DoStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                               iMode, pbo, rop4);
    });
}

BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                              XLATEOBJ* pxlo, ULONG iHatch)
{
    return DdiGuard(DdiEntry::RealizeBrush, [&] {
        // The body's result is reduced to TRUE or FALSE: any value other than 0 counts as success.
        return DoRealizeBrush(pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch) != 0 ? TRUE : FALSE;
    });
}

BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc)
{
    return DdiGuard(DdiEntry::CopyBits, [&] { return DoCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc); });
}

BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix)
{
    return DdiGuard(DdiEntry::StrokePath,
                    [&] { return DoStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix); });
}

BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                          FLONG flOptions)
{
    // FALSE after a fault looks the same to GDI as a FALSE the body chose to return.
    return DdiGuard(DdiEntry::FillPath, [&] { return DoFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions); });
}

BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                   LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                   FLONG flOptions)
{
    return DdiGuard(DdiEntry::StrokeAndFillPath, [&] {
        return DoStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                   flOptions);
    });
}

BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                         RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix)
{
    return DdiGuard(DdiEntry::TextOut, [&] {
        return DoTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
    });
}

PIFIMETRICS APIENTRY DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid)
{
    return DoQueryFont(dhpdev, iFile, iFace, pid);
}

PVOID APIENTRY DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid)
{
    return DoQueryFontTree(dhpdev, iFile, iFace, iMode, pid);
}

LONG APIENTRY DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                               ULONG cjSize)
{
    // The DDI's failure value here is FD_ERROR, not 0, so the zero result of DdiGuard would not
    // read as a failure.
    return DoQueryFontData(dhpdev, pfo, iMode, hg, pgd, pv, cjSize);
}

ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut)
{
    // A fault answers 0, and pvOut may by then be partly filled.
    return DdiGuard(DdiEntry::Escape, [&] { return DoEscape(pso, iEsc, cjIn, pvIn, cjOut, pvOut); });
}

ULONG APIENTRY DrvDrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn)
{
    return DoDrawEscape(pso, iEsc, pco, prcl, cjIn, pvIn);
}

BOOL APIENTRY DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix)
{
    return DdiGuard(DdiEntry::Paint, [&] { return DoPaint(pso, pco, pbo, pptlBrushOrg, mix); });
}

ULONG APIENTRY DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo)
{
    // 0 is FO_HGLYPHS, a valid glyph mode, so a zero result does not signal failure here.
    return DoGetGlyphMode(dhpdev, pfo);
}

BOOL APIENTRY DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                                    ULONG cGlyphs)
{
    return DoQueryAdvanceWidths(dhpdev, pfo, iMode, phg, pvWidths, cGlyphs);
}
