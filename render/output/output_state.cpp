// Start values of the printer-state cache shared by the HP-GL/2 and PCL writers, and
// the life of the soft-font pool. Entry 255 of each pen palette is left 0: only 255
// entries are ever cached.
#include "render/output/output_state.h"

#include "common/services/memory.h"
#include "render/device/pdev.h"
#include "render/output/soft_fonts.h"

void ResetOutputState(OutputState* state)
{
    MemSet(state, 0, sizeof(*state));
    state->lineCap = 512;
    state->lineJoin = 8192;
    state->sourceTransparency = -1;
    state->patternTransparency = -1;
    state->pattern = -1;
    state->userPattern = -1;
    state->brushKind = 6;
    state->destinationHeight = 0xFFFFFFFF;
    state->destinationWidth = 0xFFFFFFFF;
    state->printDirection = -1;
    state->fontId = -1;
    state->palette = -1;
    state->foreground = -1;
    state->solidColor = 0xFFFFFF;
    state->inputWindow = 1;
    state->textTransform[0] = 1.0f;
    state->textTransform[3] = 1.0f;
    state->textSize = 2560;
    state->textFont = -1;
    state->sourceSent = -1;
    state->pageSetupByte = 255;
    state->rotation = -1;
    state->rasterWidth = -1;
    state->rasterHeight = -1;
    for (auto& palette : state->penColors) {
        for (UINT i = 0; i + 1 < kPenPaletteEntries; ++i)
            palette[i] = 0xFFFFFFFF;
    }
}

BOOL AllocSoftFontPool(PDEV* pdev)
{
    pdev->softFontMask = static_cast<DWORD*>(MemAlloc(GMEM_ZEROINIT, sizeof(DWORD)));
    return pdev->softFontMask != nullptr;
}

void FreeDownloadedFontList(PDEV* pdev)
{
    while (pdev->output.downloadedFonts != nullptr)
        FreeDownloadedFont(pdev, pdev->output.downloadedFonts);
}

void FreeSoftFontPool(PDEV* pdev)
{
    FreeDownloadedFontList(pdev);
    if (pdev->softFontMask != nullptr)
        MemFree(pdev->softFontMask);
    pdev->softFontMask = nullptr;
}
