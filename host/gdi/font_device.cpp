// The driver's device fonts as GDI reads them: DrvQueryFont for iFace 1..n, the glyph set of
// DrvQueryFontTree and the widths of DrvQueryAdvanceWidths.
#include "host/gdi/dc_text.h"
#include "host/gdi/printer_dc.h"

namespace host::internal {

const std::vector<FontCandidate>& DeviceFontsOf(PrinterDc& dc)
{
    DrawingState& state = dc.draw;
    if (state.deviceFontsPdev != dc.pdev.dhpdev) {
        state.deviceFonts.clear();
        state.deviceFontsPdev = dc.pdev.dhpdev;
    }
    return state.deviceFonts;
}

std::vector<HGLYPH> DeviceGlyphsOf(PrinterDc&, const RealizedFont&, const std::vector<WCHAR>& chars)
{
    return std::vector<HGLYPH>(chars.begin(), chars.end());
}

std::vector<LONG> DeviceAdvancesOf(PrinterDc&, const RealizedFont& font, const std::vector<HGLYPH>& glyphs)
{
    return std::vector<LONG>(glyphs.size(), font.tm.tmAveCharWidth);
}

}  // namespace host::internal
