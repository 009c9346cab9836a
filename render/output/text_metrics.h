// What the text output and the HP-GL/2 font writers share: the device-font selection
// record, code page to character set to PCL symbol set, the integer hypotenuse, and
// sizes and glyph metrics under the font transform.
#pragma once
#include <windows.h>
#include <winddi.h>

struct PDEV;
struct DeviceFontRecord;

// One string's choice of device font, made by the text output and read by the font writers.
struct DeviceFontSelection {
    FLONG flAccel;          // the string's SO_* flags
    DWORD fontIndex;        // 1-based in the current device-font table
    DWORD substituted;      // a TrueType font printed in a device font
    DWORD useDeviceFont;
    DWORD singleByte;       // the font has no double-byte code page
    DWORD simItalic;        // FO_SIM_ITALIC
    DWORD simBold;          // FO_SIM_BOLD
    DWORD centreInCell;
    DWORD metricsIndex;     // 1-based font whose character table gives the metrics
    DWORD labelDirection;   // 1, 2 (horizontal), 4, 5 (vertical)
};

struct CharsetOfCodePage {
    DWORD charset;
    DWORD codePage;
};
constexpr WORD kDefaultSymbolSet = 309;  // "9U"
constexpr UINT kSymbolSetNameChars = 12;

// TRUE and *out for a code page of the table (compared in its low 16 bits).
BOOL CodePageToCharset(DWORD codePage, CharsetOfCodePage* out);
// The PCL symbol-set value of the string's code page; sets the text code page.
WORD GetSymbolSetForString(STROBJ* str, PDEV* pdev);
// The symbol-set text of the string's code page into name (12 bytes), unchanged when
// the code page has no text character set; sets the text code page.
void GetSymbolSetNameForString(STROBJ* str, char* name, PDEV* pdev);
// The smallest r >= max(|x|, |y|) with r * r >= x * x + y * y.
LONG IntegerHypot(LONG x, LONG y);
// The device height of h notional units under the font transform; 0 without one.
LONG GetFontCellHeight(PDEV* pdev, FONTOBJ* font, WORD height);
// {code, advance, height} of a code in the font's character table, scaled to the transform.
BOOL GetDeviceGlyphMetrics(PDEV* pdev, FONTOBJ* font, DWORD fontIndex, WORD code, WORD out[3]);
// Points as 24.8 of the string's font; -1 without a transform. Keeps the transform,
// the font box width and the em size in the text state.
LONG GetFontPointSize(PDEV* pdev, FONTOBJ* font, XFORML* xform);
// The entry of code in a record's character table (binary search); -1 when absent.
INT FindDeviceFontChar(const PDEV* pdev, DWORD fontIndex, WORD code);
// value * numerator / denominator rounded half away from zero, in 64 bits; -1 for a zero denominator.
LONG MulDivRound(LONG value, LONG numerator, LONG denominator);
// The PCL symbol-set value of a text such as "19U" (number x 32 + letter - 64); 0 for none.
WORD SymbolSetValue(const char* text, UINT maxChars);
