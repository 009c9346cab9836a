// Text output and device fonts. Until device fonts exist the library reports
// none, and text is declined to the engine; the page's text bitmap surface is
// released at every page end.
#include "render/device/pdev.h"
#include "render/graphics/graphics_bodies.h"
#include "render/graphics/graphics_state.h"

BOOL DoTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
               BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix)
{
    return FALSE;
}

ULONG DoGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo)
{
    return 0;
}

PIFIMETRICS DoQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid)
{
    return nullptr;
}

PVOID DoQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid)
{
    return nullptr;
}

LONG DoQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cjSize)
{
    return -1;   // FD_ERROR
}

BOOL DoQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs)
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
