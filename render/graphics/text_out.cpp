// Text output and device fonts. Until device fonts exist the library reports
// none, and text is declined to the engine; the page's text bitmap surface is
// released at every page end.
#include "render/graphics/text_out.h"

#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"

BOOL DoTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
               BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix)
{
    return FALSE;
}

ULONG GetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo)
{
    return 0;
}

PIFIMETRICS QueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid)
{
    return nullptr;
}

PVOID QueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid)
{
    return nullptr;
}

LONG QueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cjSize)
{
    return -1;   // FD_ERROR
}

BOOL QueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs)
{
    return FALSE;
}

void FreeTextBitmapSurface(PDEV* pdev)
{
    if (pdev == nullptr || pdev->textSurface == nullptr)
        return;
    EngDeleteSurface(pdev->textSurface);
    pdev->textSurface = nullptr;
}
