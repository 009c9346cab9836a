// The text road of the vector path: device fonts offered to GDI and answered from the
// font module, and each string's route to the printer (a device font as HP-GL/2
// labels or PCL text, a downloaded TrueType font, or glyph bitmaps).
#pragma once
#include <windows.h>
#include <winddi.h>

#include "render/output/text_metrics.h"

struct PDEV;
struct DeviceFontMetrics;

constexpr DWORD kNoDeviceFont = 0xFFFFFFFF;

// --- device fonts (device_fonts.cpp)
// The glyph set of face iFace (1-based, font-module table): a double-byte face's from this
// library's resources (built once per process), else the default glyph set; NULL when missing.
FD_GLYPHSET* LoadResourceGlyphSet(PDEV* pdev, ULONG iFace);
// The advance of a code in the metrics block, scaled for a size-class face.
LONG GetDeviceCharWidth(PDEV* pdev, FONTOBJ* font, const DeviceFontMetrics* metrics, ULONG code, DWORD faceIndex);
// Scales a face's metrics to `size` units per em; a size of 0 leaves them as they are.
void ScaleIfiMetrics(IFIMETRICS* ifi, PDEV* pdev, SHORT size);
// 1 found, 2 found and double-byte only, -1 none; *index the 1-based font or kNoDeviceFont.
INT FindSubstituteDeviceFont(PDEV* pdev, FONTOBJ* font, DWORD* index, STROBJ* str);
// The 1-based style variant from base (0-based) for the string's weight and slant; -1 none.
INT PickStyleVariant(PDEV* pdev, DWORD base, FONTOBJ* font);
// The Shift-JIS linear index of the double-byte widths; 0 for other codes.
UINT ShiftJisWidthIndex(ULONG code);
// The answered (scaled) IFIMETRICS of face iFace; NULL for a face outside the table.
const IFIMETRICS* DeviceFontMetricsOf(PDEV* pdev, ULONG iFace);

// --- text output (text_out.cpp, device_text.cpp)
BOOL TextOutDeviceFont(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                       BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix, DWORD fontIndex,
                       BYTE* skipMap);
// Characters written of count glyphs in the selected device font.
DWORD OutputDeviceFontText(PDEV* pdev, DWORD count, const WCHAR* text, DeviceFontSelection* selection,
                           GLYPHPOS* glyphs, FONTOBJ* font, RECTL background, STROBJ* str, CLIPOBJ* clip,
                           DWORD dbcsMode, DWORD firstGlyph, BYTE* skipMap);
BOOL WriteDeviceFontBytes(PDEV* pdev, DWORD count, const WCHAR* text, const DeviceFontSelection* selection);
// Bold by overstriking: the character's bytes several times, one device pixel apart.
void OutputPositionedChars(PDEV* pdev, const DeviceFontSelection* selection, const GLYPHPOS* glyph, STROBJ* str,
                           FONTOBJ* font, LONG widthClass, LONG offset, const BYTE* bytes, DWORD byteCount);
BOOL SelectDeviceFont(PDEV* pdev, FONTOBJ* font, STROBJ* str, DeviceFontSelection* selection);
// TRUE when the printer cannot draw the font transform with a device font or an unrotated soft font.
BOOL CheckTextTransform(PDEV* pdev, FONTOBJ* font, STROBJ* str);
BOOL IsTextInsideClip(STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, PDEV* pdev);
BOOL SelectTextColor(PDEV* pdev, ULONG* color);
// The label mode (0, 1 double-byte, +2 vertical): "LM%d;" on a change, and the PCL text parsing.
void SetLabelMode(PDEV* pdev, DWORD mode);
// Writes one character's bytes at (x, y) as a label or, where allowed, as PCL text.
void WriteDeviceChar(PDEV* pdev, FONTOBJ* font, LONG x, LONG y, const BYTE* bytes, DWORD byteCount, WORD code);

// --- TrueType soft fonts (truetype_text.cpp)
// The download-or-fallback decision of a TrueType string: FALSE leaves the glyphs not
// printed unmarked in the skip map for the glyph bitmaps.
BOOL TextOutTrueType(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                     BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix, BYTE* skipMap);
BOOL TextOutDownloadedFontChecked(PDEV* pdev, FONTOBJ* font, STROBJ* str, CLIPOBJ* clip, RECTL* bounds, BYTE* skipMap);
BOOL TextOutDownloadedFont(PDEV* pdev, FONTOBJ* font, STROBJ* str, CLIPOBJ* clip, RECTL* bounds, BYTE* skipMap);
// The character's label bytes (1 or 2) in the text or ANSI code page; 0 when it has none there.
DWORD CanConvertChar(PDEV* pdev, WCHAR c, BYTE out[2]);
// A character of a simulated-bold soft font: overstruck copies at `at`.
void WriteSoftFontLabel(PDEV* pdev, FONTOBJ* font, STROBJ* str, GLYPHPOS* glyph, POINTL at, const BYTE* bytes,
                        DWORD count);

// --- routes of later features, in their least forms (FALSE, nothing drawn)
BOOL TextOutAsBitmap(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                     BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix, BYTE* skipMap);
BOOL RasterTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                   BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
