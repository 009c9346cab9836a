// CreateAdjustedPalette: the palette of a picture control's picture, colour-adjusted on request.
#include <cstddef>
#include <cstring>

#include "common/services/memory.h"
#include "ui/controls/bitmap_control.h"
#include "ui/controls/dib_resource.h"

// Builds a GDI palette from the colour table of the control's loaded picture, running the entries
// through the requested adjustment when the style asks for it. The caller owns the result and must
// delete it; null means no readable picture, no colour table or a failed allocation.
HPALETTE CreateAdjustedPalette(const BitmapControlState* state)
{
    DibResource dib;
    if (state->picture == nullptr ||
        !ReadDibResource(LockResource(state->picture), state->pictureBytes, &dib) || dib.colourCount == 0)
        return nullptr;
    const UINT n = dib.colourCount;
    // Without its working copy the palette keeps the picture's own colours.
    auto* table = static_cast<RGBQUAD*>(MemAlloc(GMEM_ZEROINIT, n * sizeof(RGBQUAD)));
    const RGBQUAD* colours = table != nullptr ? table : dib.colours;
    if (table != nullptr)
        memcpy(table, dib.colours, n * sizeof(RGBQUAD));
    // Reads from the picture's table and writes to the copy, so the resource itself stays
    // unchanged.
    if (table != nullptr && (state->style & BitmapCtlStyle::ColourAdjust) != 0) {
        ColourAdjustment adjustment;
        BuildColourAdjustment(&adjustment, &state->colourAdjust);
        AdjustPaletteEntries(dib.colours, table, n, &adjustment);
    }
    HPALETTE palette = nullptr;
    // LOGPALETTE ends in a variable array, so the size is its header plus n entries.
    const SIZE_T bytes = offsetof(LOGPALETTE, palPalEntry) + n * sizeof(PALETTEENTRY);
    if (auto* logical = static_cast<LOGPALETTE*>(MemAlloc(GMEM_ZEROINIT, bytes))) {
        logical->palVersion = 0x300;
        logical->palNumEntries = static_cast<WORD>(n);
        // RGBQUAD stores blue first and PALETTEENTRY red first, hence the copy by field.
        for (UINT i = 0; i < n; ++i)
            logical->palPalEntry[i] = PALETTEENTRY{colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue, 0};
        palette = CreatePalette(logical);
        MemFree(logical);
    }
    if (table != nullptr)
        MemFree(table);
    return palette;
}
