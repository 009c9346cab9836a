// Soft-font pool of a PDEV: the records of downloaded fonts and the id mask.
// The download itself comes with the TrueType text path.
#include "render/graphics/soft_fonts.h"

#include "common/services/memory.h"
#include "render/device/pdev.h"

BOOL FreeDownloadedFont(PDEV* pdev, DownloadedFont* font)
{
    if (font == nullptr)
        return TRUE;
    for (DownloadedFont** link = &pdev->output.downloadedFonts; *link != nullptr; link = &(*link)->next) {
        if (*link == font) {
            *link = font->next;
            break;
        }
    }
    if (pdev->softFontMask != nullptr && font->softFontId < kSoftFontIds)
        *pdev->softFontMask &= ~(1u << font->softFontId);
    if (font->glyphHandles != nullptr)
        MemFree(font->glyphHandles);
    if (font->verticalTable != nullptr)
        MemFree(font->verticalTable);
    if (font->glyphCodes != nullptr)
        MemFree(font->glyphCodes);
    if (font->glyphMapHandles != nullptr)
        MemFree(font->glyphMapHandles);
    MemFree(font);
    return TRUE;
}
