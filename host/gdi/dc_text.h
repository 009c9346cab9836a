// Text on a printer DC: the font the DC's selection maps to, and one string laid out as
// GDI hands it to DrvTextOut (glyphs, their baseline positions, boxes and colours).
#pragma once
#include <windows.h>
#include <winddi.h>

#include "host/gdi/dc_drawing.h"
#include "host/gdi/driver_library.h"
#include "host/gdi/font_mapping.h"

#include <memory>
#include <optional>
#include <vector>

namespace host::internal {

struct PrinterDc;

// The DC's resolution (LOGPIXELSX/Y; 300 when the driver gives none).
LONG DpiX(const PrinterDc& dc);
LONG DpiY(const PrinterDc& dc);

// The device fonts the driver offers (DrvQueryFont for iFace 1..n), read once per PDEV.
const std::vector<FontCandidate>& DeviceFontsOf(PrinterDc& dc);
// Device fonts first, then the Fonts folder's TrueType faces.
std::vector<FontCandidate> FontCandidatesOf(PrinterDc& dc);
// The DC's selected font mapped at its device size; NULL when nothing can be mapped.
std::shared_ptr<const RealizedFont> RealizeFont(PrinterDc& dc, const LOGFONTW& lf);
std::shared_ptr<const RealizedFont> SelectedFont(PrinterDc& dc);

// The FONTOBJ of one realisation (font_objects.cpp). The driver's DrvDestroyFont runs when it
// goes, or for all of a PDEV's realisations before the PDEV is disabled.
struct RealizedFontObject {
    FONTOBJ* pfo = nullptr;
    DHPDEV dhpdev = nullptr;
    PFN_DrvDestroyFontEntry destroy = nullptr;  // NULL once told
    ULONG glyphMode = FO_GLYPHBITS;             // DrvGetGlyphMode's answer
    ~RealizedFontObject();
};
std::shared_ptr<RealizedFontObject> MakeFontObject(PrinterDc& dc, const RealizedFont& font);
// The face's units (y up) to device pixels, turned by the escapement.
XFORML FontTransform(const RealizedFont& font);
void ReleaseFontRealizations(PrinterDc& dc);

struct TextRun {
    std::shared_ptr<const RealizedFont> font;
    std::vector<WCHAR> chars;         // the string (glyph indices under ETO_GLYPH_INDEX)
    std::vector<HGLYPH> glyphs;
    std::vector<POINTL> positions;    // page pixels: each glyph's baseline origin
    std::vector<LONG> advances;       // device pixels along the baseline
    ULONG charInc = 0;                // every advance equal and the text upright: that advance
    bool glyphIndex = false;          // ETO_GLYPH_INDEX
    bool dxGiven = false;             // the application placed each glyph (lpDx)
    RECTL background{};               // the string's box, page pixels
    std::optional<RECTL> opaque;      // painted in the background colour first
    std::optional<RECTL> clipRect;    // ETO_CLIPPED
    UINT options = 0;
    COLORREF textColor = 0;
    COLORREF bkColor = RGB(255, 255, 255);
};

// The glyph handles of a string in a realised font: the driver's for a device font (its glyph
// set's runs), FreeType's glyph indices for a TrueType face.
std::vector<HGLYPH> GlyphsOf(PrinterDc& dc, const RealizedFont& font, const std::vector<WCHAR>& chars,
                             bool glyphIndex);
// The advances of glyphs in device pixels.
std::vector<LONG> AdvancesOf(PrinterDc& dc, const RealizedFont& font, const std::vector<HGLYPH>& glyphs);
// The same of a device font, asked of the driver (font_device.cpp).
std::vector<HGLYPH> DeviceGlyphsOf(PrinterDc& dc, const RealizedFont& font, const std::vector<WCHAR>& chars);
std::vector<LONG> DeviceAdvancesOf(PrinterDc& dc, const RealizedFont& font, const std::vector<HGLYPH>& glyphs);

// The font walk of EnumFontFamiliesExW (Each: a family or face once per charset) and of
// EnumFontFamiliesW (Own: once, in the charset the face is made for), on a printer, memory or
// screen DC; the callback's 0 stops it and is returned, 0 also for a DC that is none of these.
enum class EnumCharsets { Each, Own };
int EnumerateFonts(HDC hdc, const LOGFONTW& asked, FONTENUMPROCW proc, LPARAM lParam, EnumCharsets charsets);

}  // namespace host::internal
