// Code pages, symbol sets and text sizes shared by the text output and the font writers.
#include "render/output/text_metrics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/database/setting_ids.h"
#include "render/device/font_resources.h"
#include "render/device/pdev.h"

namespace {

// Each row pairs a character set with its code page, in that order. CodePageToCharset searches by
// the second value.
constexpr CharsetOfCodePage kCodePageCharsets[] = {
    {0, 1252}, {128, 932}, {129, 949}, {130, 1361}, {134, 936}, {136, 950}, {177, 1255},
    {178, 1256}, {161, 1253}, {162, 1254}, {186, 1257}, {238, 1250}, {204, 1251}, {222, 874},
};

// One row of the symbol set table: value is the encoded form of text, as SymbolSetValue computes
// it, so the two must change together. "9E" gives 9 * 32 + 69 - 64 = 293.
struct SymbolSetRow {
    DWORD charset;
    WORD value;
    const char* text;
};
// Searched in this order; a character set listed here is a text character set.
constexpr SymbolSetRow kSymbolSets[] = {
    {238, 293, "9E"},  {204, 306, "9R"},  {0, 629, "19U"},  {162, 180, "5T"},  {186, 620, "19L"},
    {128, 619, "19K"}, {134, 579, "18C"}, {129, 629, "19U"}, {178, 629, "19U"}, {136, 629, "19U"},
};
// The same value as the "19K" row for character set 128.
constexpr WORD kDoubleByteLabelSymbolSet = 619;
constexpr UINT kDefaultTextCodePage = 1252;

const SymbolSetRow* SymbolSetOf(DWORD charset)
{
    for (const SymbolSetRow& row : kSymbolSets)
        if (row.charset == charset)
            return &row;
    return nullptr;
}

// Square root rounded down, found one binary digit at a time from the highest power of four, with
// integers only. For 10, the bit 4 leaves 6 and r = 4, then the bit 1 leaves 1 and r = 3.
LONGLONG Isqrt(ULONGLONG value)
{
    ULONGLONG r = 0;
    for (ULONGLONG bit = 1ULL << 62; bit != 0; bit >>= 2) {
        if (value >= r + bit) {
            value -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
    }
    return static_cast<LONGLONG>(r);
}

// The length of a notional vector under the font transform, in 28.4 device units; -1 without one.
LONG TransformedLength(FONTOBJ* font, LONG x, LONG y)
{
    XFORMOBJ* xform = font != nullptr ? FONTOBJ_pxoGetXform(font) : nullptr;
    POINTL in{x, y};
    POINTL out{};
    if (xform == nullptr || !XFORMOBJ_bApplyXform(xform, XF_LTOFX, 1, &in, &out))
        return -1;
    return IntegerHypot(out.x, out.y);
}

const DeviceFontRecord* CurrentRecord(const PDEV* pdev, DWORD fontIndex)
{
    if (pdev == nullptr || pdev->currentFonts == nullptr || fontIndex == 0 || fontIndex > pdev->currentFontCount)
        return nullptr;
    // Font indexes count from 1, so 0 means no font and an index equal to the count is still
    // valid.
    return &pdev->currentFonts[fontIndex - 1];
}

}  // namespace

BOOL CodePageToCharset(DWORD codePage, CharsetOfCodePage* out)
{
    for (const CharsetOfCodePage& row : kCodePageCharsets) {
        // Only the low 16 bits of the code page take part in the match.
        if (row.codePage == (codePage & 0xFFFF)) {
            if (out != nullptr)
                *out = row;
            return TRUE;
        }
    }
    return FALSE;
}

WORD GetSymbolSetForString(STROBJ* str, PDEV* pdev)
{
    DWORD codePage = STROBJ_dwGetCodePage(str);
    if (codePage == 0) {
        // A double-byte label returns here without touching text.textCodePage, which keeps its
        // earlier value.
        if (pdev->labelDoubleByte)
            return kDoubleByteLabelSymbolSet;
        codePage = GetACP();
        if (codePage == kDefaultTextCodePage) {
            pdev->text.textCodePage = kDefaultTextCodePage;
            return kDefaultSymbolSet;
        }
    }
    CharsetOfCodePage found{};
    if (!CodePageToCharset(codePage, &found)) {
        pdev->text.textCodePage = kDefaultTextCodePage;
        return kDefaultSymbolSet;
    }
    // The code page is kept even when its character set has no symbol set row: 1253 is stored as
    // it is, while the default symbol set is returned.
    pdev->text.textCodePage = found.codePage;
    const SymbolSetRow* row = SymbolSetOf(found.charset);
    return row != nullptr ? row->value : kDefaultSymbolSet;
}

// Unlike GetSymbolSetForString, a code page of 0 does not fall back to the system's. The name is
// left untouched when no row fits, so the caller must fill it beforehand.
void GetSymbolSetNameForString(STROBJ* str, char* name, PDEV* pdev)
{
    CharsetOfCodePage found{};
    if (!CodePageToCharset(STROBJ_dwGetCodePage(str), &found) || found.codePage == 0) {
        pdev->text.textCodePage = kDefaultTextCodePage;
        return;
    }
    pdev->text.textCodePage = found.codePage;
    const SymbolSetRow* row = SymbolSetOf(found.charset);
    if (row == nullptr || name == nullptr)
        return;
    std::strncpy(name, row->text, kSymbolSetNameChars - 1);
    // strncpy adds no terminator when the text fills the space.
    name[kSymbolSetNameChars - 1] = '\0';
}

LONG IntegerHypot(LONG x, LONG y)
{
    // Widened before taking the absolute value, because the lowest LONG has no positive
    // counterpart in 32 bits.
    const LONGLONG ax = std::llabs(static_cast<LONGLONG>(x));
    const LONGLONG ay = std::llabs(static_cast<LONGLONG>(y));
    if (ax == 0 || ay == 0)
        return static_cast<LONG>(ax + ay > 0x7FFFFFFF ? 0x7FFFFFFF : ax + ay);
    const ULONGLONG sum = static_cast<ULONGLONG>(ax * ax) + static_cast<ULONGLONG>(ay * ay);
    LONGLONG r = Isqrt(sum);
    // Rounds the length up: for (3, 3) the sum is 18 and the root 4, and since 16 < 18 the result
    // is 5.
    if (static_cast<ULONGLONG>(r) * static_cast<ULONGLONG>(r) < sum)
        ++r;
    r = std::max(r, std::max(ax, ay));
    return static_cast<LONG>(r > 0x7FFFFFFF ? 0x7FFFFFFF : r);
}

LONG GetFontCellHeight(PDEV* /*pdev*/, FONTOBJ* font, WORD height)
{
    // The height is read as signed, but its sign is lost in the length. The shift drops the 28.4
    // fraction, so 1600 becomes 100.
    const LONG length = TransformedLength(font, 0, static_cast<SHORT>(height));
    return length < 0 ? 0 : length >> 4;
}

BOOL GetDeviceGlyphMetrics(PDEV* pdev, FONTOBJ* font, DWORD fontIndex, WORD code, WORD out[3])
{
    const DeviceFontRecord* record = CurrentRecord(pdev, fontIndex);
    if (record == nullptr || record->charCount == 0)
        return FALSE;
    const INT entry = FindDeviceFontChar(pdev, fontIndex, code);
    if (entry < 0)
        return FALSE;
    // Sixteen notional units in 28.4 form make s = 256 at a scale of one, which the shifts by 8
    // below cancel. At double scale s is 512 and an advance of 50 becomes 100. Without a transform
    // s is 0, and so are both sizes.
    const LONG s = std::max<LONG>(TransformedLength(font, 0, 16), 0);
    const DeviceFontChar& c = record->chars[entry];
    out[0] = c.code;
    out[1] = static_cast<WORD>((static_cast<LONGLONG>(c.advance) * s) >> 8);
    out[2] = static_cast<WORD>((static_cast<LONGLONG>(c.height) * s) >> 8);
    return TRUE;
}

LONG GetFontPointSize(PDEV* pdev, FONTOBJ* font, XFORML* xform)
{
    XFORMOBJ* xo = font != nullptr ? FONTOBJ_pxoGetXform(font) : nullptr;
    XFORML m{};
    if (xo == nullptr || XFORMOBJ_iGetXform(xo, &m) == DDI_ERROR)
        return -1;
    // The transform, box width and em size stay in the PDEV's text state; a failure above leaves
    // them unchanged.
    pdev->text.fontXform = m;
    if (xform != nullptr)
        *xform = m;
    const IFIMETRICS* ifi = pdev->currentIfi;
    pdev->text.fontBoxWidth = ifi != nullptr ? ifi->rclFontBox.right - ifi->rclFontBox.left : 1000;
    pdev->text.emSize = ifi != nullptr ? ifi->fwdUnitsPerEm : 1000;
    const LONG h = std::max<LONG>(TransformedLength(font, 0, pdev->text.emSize), 0);
    const LONG dpi = pdev->dpi != 0 ? pdev->dpi : 1;
    // The size is in 1/256 point: h already carries a factor of 16 from 28.4, and 16 * h adds the
    // other. An em of 100 pixels at 600 dpi has h = 1600, giving 25600 * 72 / 600 = 3072, or 12
    // points.
    LONG size = MulDivRound(16 * h, 72, dpi);
    const LONG scale = static_cast<SHORT>(pdev->scalePermille);
    if (GetPdevSetting(pdev, SettingId::ScaleByDriver) != 0 && scale != 1000)
        size = static_cast<LONG>(static_cast<LONGLONG>(size) * scale / 1000);
    return size;
}

// Binary search, so the record's characters must be sorted by ascending code. Returns a zero-based
// position, or -1.
INT FindDeviceFontChar(const PDEV* pdev, DWORD fontIndex, WORD code)
{
    const DeviceFontRecord* record = CurrentRecord(pdev, fontIndex);
    if (record == nullptr || record->charCount == 0 || record->chars == nullptr)
        return -1;
    LONGLONG low = 0;
    LONGLONG high = static_cast<LONGLONG>(record->charCount) - 1;
    while (low <= high) {
        const LONGLONG middle = (low + high) / 2;
        const WORD here = record->chars[middle].code;
        if (here == code)
            return static_cast<INT>(middle);
        if (here < code)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

// Multiplies in 64 bits and rounds halves away from zero: 7 * 1 / 2 gives 4, and -7 * 1 / 2 gives
// -4. A zero denominator or a result beyond the LONG range yields -1.
LONG MulDivRound(LONG value, LONG numerator, LONG denominator)
{
    if (denominator == 0)
        return -1;
    const LONGLONG product = static_cast<LONGLONG>(value) * numerator;
    const LONGLONG half = std::llabs(static_cast<LONGLONG>(denominator)) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const LONGLONG magnitude = (std::llabs(product) + half) / std::llabs(static_cast<LONGLONG>(denominator));
    const LONGLONG result = negative ? -magnitude : magnitude;
    return result > 0x7FFFFFFF || result < -0x7FFFFFFF ? -1 : static_cast<LONG>(result);
}

// Encodes digits followed by a letter as number * 32 + letter - 64, so "19U" gives 608 + 21 = 629.
// Text shorter than two characters, or with a non-digit before the last one, gives 0.
WORD SymbolSetValue(const char* text, UINT maxChars)
{
    UINT length = 0;
    // The limit is tested before the character is read, so text that fills maxChars needs no
    // terminator.
    while (length < maxChars && text[length] != '\0')
        ++length;
    if (length < 2)
        return 0;
    const char letter = text[length - 1];
    UINT number = 0;
    for (UINT i = 0; i + 1 < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        number = number * 10 + static_cast<UINT>(text[i] - '0');
    }
    return static_cast<WORD>(number * 32 + static_cast<UINT>(letter) - 64);
}
