// A string in a device font: the label mode and font selection, then each character
// converted to the font's code page and written at its own position (labels, or PCL
// text where the page allows it), with bold simulated by overstriking.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/database/definition_views.h"
#include "common/services/memory.h"
#include "render/device/font_resources.h"
#include "render/device/pdev.h"
#include "render/graphics/text_output.h"
#include "render/output/commands.h"
#include "render/output/hpgl2_writers.h"
#include "render/output/pcl_writers.h"

namespace {

// Prints a run of UTF-16 characters in a device font and reports how many it took care of.
// OutputDeviceFontText drives the work: a raw-byte font goes whole to WriteDeviceFontBytes, while
// other fonts get the label mode and the font selection first, then pass through ConvertChar one
// character at a time. A converted character goes to WriteDeviceChar, either directly or through
// OutputPositionedChars, which calls it several times. The PDEV carries the state between these
// steps, chiefly labelClipped, which decides between labels and PCL text, and selectedFontId,
// which holds the label mode last sent.
constexpr DWORD kRawByteFont = 0x1;
constexpr DWORD kFramedRawBytes = 0x80;
constexpr DWORD kBoldByOverstrike = 0x1000;
constexpr DWORD kPositionedChars = 0x2000;
constexpr DWORD kCentreSubstituted = 0x100;
constexpr DWORD kNoCentringOffset = 0x4000;

// The characters of Windows-1252 above U+00FF.
constexpr WCHAR kCp1252Extras[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                   0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                   0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};

bool IsCp1252Extra(WCHAR c)
{
    for (WCHAR extra : kCp1252Extras)
        if (extra == c)
            return true;
    return false;
}

// The Windows code pages for Japanese, Simplified Chinese, Korean and Traditional Chinese; their
// characters may take two bytes.
bool IsDoubleByteCodePage(WORD codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

bool LabelsOnly(const PDEV* pdev)
{
    return GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::ControllerVariant) != 0;
}

// fontIndex counts from 1 and 0 means no font, so index 1 gives currentFonts[0] and an index equal
// to currentFontCount is still valid. The pointer goes into the PDEV's own table and is not the
// caller's to free.
const DeviceFontRecord* SelectedRecord(const PDEV* pdev, const DeviceFontSelection* selection)
{
    if (pdev->currentFonts == nullptr || selection->fontIndex == 0 || selection->fontIndex > pdev->currentFontCount)
        return nullptr;
    return &pdev->currentFonts[selection->fontIndex - 1];
}

// The character's bytes in the font's code page; 0 for a character the font does not print.
int ConvertChar(PDEV* pdev, const DeviceFontRecord& record, FONTOBJ* font, WCHAR c, DWORD dbcsMode, BYTE out[2])
{
    char bytes[2] = {};
    int n;
    if (IsDoubleByteCodePage(record.codePage)) {
        n = WideCharToMultiByte(CP_ACP, 0, &c, 1, bytes, 2, nullptr, nullptr);
        // In this mode single-byte results from 0x21 up are refused, while a space (0x20) still
        // passes.
        if (dbcsMode == 2 && n == 1 && static_cast<BYTE>(bytes[0]) >= 0x21)
            return 0;
    } else {
        const UINT textCodePage = pdev->text.textCodePage != 0 ? pdev->text.textCodePage : 1252;
        // Windows maps the 8-bit codes of symbol fonts to this private-use range; CP_SYMBOL takes
        // them back to the low byte, so U+F041 becomes 0x41.
        const bool symbol = c >= 0xF020 && c <= 0xF0FF;
        // Above Latin-1 the labels hold what Windows-1252 adds there; other text code pages convert on their own.
        if (!symbol && c > 0xFF && textCodePage == 1252 && !IsCp1252Extra(c))
            return 0;
        n = WideCharToMultiByte(symbol ? CP_SYMBOL : textCodePage, 0, &c, 1, bytes, 1, nullptr, nullptr);
    }
    // The single-byte branch offers room for one byte, so a character that needs two fails to
    // convert and ends here as not printable.
    if (n <= 0)
        return 0;
    const BYTE first = static_cast<BYTE>(bytes[0]);
    if (n == 1) {
        // The upper half of Latin-1 must keep its own value: U+00E9 passes as 0xE9, but a code
        // page that puts another byte there would print a different character.
        if (c >= 0xA0 && c <= 0xFF && first != c)
            return 0;
        if (first == '?' && c != u'?')
            return 0;
        // Control codes are let through only for a true device font, which may have glyphs there.
        if ((font->flFontType & FO_TYPE_DEVICE) == 0 && (first < 0x20 || first == 0x7F))
            return 0;
    } else if (c >= 0xE000 && c <= 0xF8FF) {
        // Private-use characters that convert to two bytes are user-defined, so they are refused.
        return 0;
    }
    out[0] = first;
    out[1] = static_cast<BYTE>(bytes[1]);
    return n;
}

}  // namespace

// selectedFontId serves as the memory of the last LM value, so the command is sent only on a
// change. HP-GL/2 must be entered first because LM belongs to that language. The text parsing call
// is repeated even when the mode is unchanged.
void SetLabelMode(PDEV* pdev, DWORD mode)
{
    SetHpgl2Mode(pdev, TRUE);
    if (pdev->selectedFontId != mode) {
        Hpgl2Printf(pdev, "LM%d;", mode);
        pdev->selectedFontId = mode;
    }
    if (!LabelsOnly(pdev))
        SetTextParsing(pdev, mode, FALSE);
}

void WriteDeviceChar(PDEV* pdev, FONTOBJ* font, LONG x, LONG y, const BYTE* bytes, DWORD byteCount, WORD code)
{
    DWORD accepted = 0;
    if (LabelsOnly(pdev)) {
        MovePenTo(pdev, x, y);
        SetLabelDirectionFromXform(pdev, font);
        WriteLabel(pdev, bytes, byteCount, &accepted);
        return;
    }
    // This must run before the cached direction is read, so that the test below sees the direction
    // of the current font transform.
    SetLabelDirectionFromXform(pdev, font);
    const LONG* direction = pdev->textCaches.labelDirection;
    // PCL text is used only for unclipped, unrotated characters. Codes below 0x20 go out as
    // labels, since a PCL stream would take them as control codes.
    if (!pdev->text.labelClipped && pdev->flow.pclTextAllowed && code >= 0x20 && direction[0] == 0 &&
        direction[1] == 0) {
        SetCursorPosition(pdev, POINTL{x, y});
        WritePclData(pdev, bytes, byteCount);
        return;
    }
    MovePenTo(pdev, x, y);
    WriteLabel(pdev, bytes, byteCount, &accepted);
}

// Returns the number of characters dealt with, and flags them in skipMap when there is one. A
// character that ConvertChar refuses is neither counted nor flagged, so the result can be less
// than count.
DWORD OutputDeviceFontText(PDEV* pdev, DWORD count, const WCHAR* text, DeviceFontSelection* selection,
                           GLYPHPOS* glyphs, FONTOBJ* font, RECTL background, STROBJ* str, CLIPOBJ* clip,
                           DWORD dbcsMode, DWORD firstGlyph, BYTE* skipMap)
{
    const DeviceFontRecord* record = SelectedRecord(pdev, selection);
    if (record == nullptr || text == nullptr || glyphs == nullptr || count == 0)
        return 0;
    // The run may start inside a longer string, so the map index is shifted: with firstGlyph 10,
    // the third character sets entry 12. Entries at or past skipCount are left alone.
    auto mark = [&](DWORD i) {
        if (skipMap != nullptr && firstGlyph + i < pdev->text.skipCount)
            skipMap[firstGlyph + i] = 1;
    };
    // Raw-byte fonts are not label fonts: the whole string goes out as bytes.
    if ((record->outputFlags & kRawByteFont) != 0) {
        if (!WriteDeviceFontBytes(pdev, count, text, selection))
            return 0;
        for (DWORD i = 0; i < count; ++i)
            mark(i);
        return count;
    }
    // If labelClipped is already set, that decision stands and the clip window is not touched.
    // Otherwise text inside the clip gets no window, and text reaching past it gets one and is
    // kept to labels.
    if (!pdev->text.labelClipped) {
        const bool inside = IsTextInsideClip(str, font, clip, pdev) != FALSE;
        pdev->text.labelClipped = inside ? FALSE : TRUE;
        SetClipWindow(pdev, inside ? nullptr : clip);
    }
    const bool doubleByte = IsDoubleByteCodePage(record->codePage);
    pdev->labelDoubleByte = doubleByte ? TRUE : FALSE;
    // Double-byte pages use the odd modes and an encodingSubId of 1 adds 2, so code page 932 with
    // sub-id 1 gives mode 3, sent as LM3.
    const DWORD mode = doubleByte ? (record->encodingSubId == 1 ? 3 : 1) : (record->encodingSubId == 1 ? 2 : 0);
    SetLabelMode(pdev, mode);
    // A failed selection ends the call only for strings with individual positions; one with a
    // fixed advance carries on.
    if (!SelectScalableFont(pdev, font, str, selection) && str->ulCharInc == 0)
        return 0;
    // Each character owns a four-byte slot, of which ConvertChar fills at most two.
    auto* converted = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, count * 4));
    if (converted == nullptr)
        return 0;
    const POINTL start = glyphs[0].ptl;
    const bool horizontal = (str->flAccel & SO_HORIZONTAL) != 0;
    // The direction tells which edge of the background the start point lies nearer to. With top
    // 100, bottom 150 and a start at y 140, the distances are 40 and 10, which gives 2; equal
    // distances give 1. Vertical text compares left and right in the same way.
    if (horizontal)
        selection->labelDirection = std::labs(start.y - background.top) > std::labs(start.y - background.bottom) ? 2 : 1;
    else
        selection->labelDirection = std::labs(start.x - background.left) > std::labs(start.x - background.right) ? 5 : 4;
    DWORD written = 0;
    POINTL running = start;
    for (DWORD i = 0; i < count; ++i) {
        POINTL at = glyphs[i].ptl;
        // With a fixed advance the position is the start plus i steps, not the glyph's own: a
        // start of 100 and an advance of 60 give 100, 160, 220. The step is added before
        // conversion, so a refused character still leaves its gap.
        if (str->ulCharInc != 0) {
            if (i > 0) {
                if (horizontal)
                    running.x += static_cast<LONG>(str->ulCharInc);
                else
                    running.y += static_cast<LONG>(str->ulCharInc);
            }
            at = running;
        }
        BYTE* bytes = converted + 4 * i;
        const int n = ConvertChar(pdev, *record, font, text[i], dbcsMode, bytes);
        if (n == 0)
            continue;
        LONG widthClass = n == 1 ? 500 : 1000;
        // The lead byte goes in the high half, so 0x88 0x9F becomes 0x889F.
        const WORD code = n == 1 ? bytes[0] : static_cast<WORD>(bytes[0] << 8 | bytes[1]);
        LONG offset = 0;
        WORD metrics[3];
        if (GetDeviceGlyphMetrics(pdev, font, selection->fontIndex, code, metrics) && selection->centreInCell != 0) {
            const LONG box = pdev->text.fontBoxWidth;
            // Widths are thousandths of the font box: 500 in a box of 120 gives 60. The product is
            // formed in 64 bits so that it cannot overflow.
            const LONG deviceWidth = static_cast<LONG>(static_cast<LONGLONG>(metrics[1]) * box / 1000);
            WORD own[3];
            const bool ownFound = GetDeviceGlyphMetrics(pdev, font, selection->metricsIndex, code, own);
            // A true device font keeps an offset of 0 and only takes its width from the second
            // lookup.
            if ((font->flFontType & FO_TYPE_DEVICE) != 0) {
                if (ownFound)
                    widthClass = own[1];
            } else if ((record->fontFlags & kNoCentringOffset) == 0) {
                HGLYPH hg = glyphs[i].hg;
                PVOID data = nullptr;
                // fxD is in sixteenths of a pixel, so 960 means an advance of 60. If the engine
                // gives no glyph, the advance counts as 0.
                const LONG advance = FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, &data) == 1 && data != nullptr
                                         ? static_cast<GLYPHDATA*>(data)->fxD / 16
                                         : 0;
                // Half the spare room goes in front of the character: an advance of 60 and a
                // device width of 40 move it by 10. A wider device glyph gives a negative offset
                // and starts earlier.
                offset = (advance - deviceWidth) / 2;
                if ((record->fontFlags & kCentreSubstituted) != 0 && ownFound)
                    offset += metrics[1] - own[1];
            }
        }
        if (horizontal)
            at.x += offset;
        else
            at.y += offset;
        const bool overstrike = (selection->simBold != 0 && (record->outputFlags & kBoldByOverstrike) != 0) ||
                                (record->outputFlags & kPositionedChars) != 0;
        if (overstrike) {
            GLYPHPOS placed = glyphs[i];
            // The offset is taken off again because OutputPositionedChars adds it itself;
            // otherwise it would count twice.
            placed.ptl = horizontal ? POINTL{at.x - offset, at.y} : POINTL{at.x, at.y - offset};
            OutputPositionedChars(pdev, selection, &placed, str, font, widthClass, offset, bytes,
                                  static_cast<DWORD>(n));
        } else if (!(n == 1 && bytes[0] == 0x20)) {
            // A lone space is not sent, as it leaves no ink and the next character sets its own
            // position. It is still marked and counted below.
            WriteDeviceChar(pdev, font, at.x, at.y, bytes, static_cast<DWORD>(n), code);
        }
        mark(i);
        ++written;
    }
    // Cleared so that the next string tests its own clip; left set, it would skip that test and
    // rule out PCL text.
    pdev->text.labelClipped = FALSE;
    MemFree(converted);
    return written;
}

BOOL WriteDeviceFontBytes(PDEV* pdev, DWORD count, const WCHAR* text, const DeviceFontSelection* selection)
{
    const DeviceFontRecord* record = SelectedRecord(pdev, selection);
    const bool framed = record != nullptr && (record->outputFlags & kFramedRawBytes) != 0;
    // The extra byte is for the closing 0x40 of a framed string.
    auto* bytes = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, count + 1));
    if (bytes == nullptr)
        return FALSE;
    if (framed) {
        char value[16];
        // The announced length includes the closing 0x40, so five characters are sent as 6. It
        // must go out before the data.
        FormatText(value, sizeof(value), "%d", static_cast<int>(count + 1));
        WritePclEscape(pdev, "\x1b/b", 'w', value, TRUE);
    }
    DWORD length = 0;
    for (DWORD i = 0; i < count; ++i) {
        // A no-break space is sent as an ordinary space.
        const WCHAR c = text[i] == 0xA0 ? u' ' : text[i];
        char byte = 0;
        if (WideCharToMultiByte(1252, 0, &c, 1, &byte, 1, nullptr, nullptr) == 1)
            bytes[length++] = static_cast<BYTE>(byte);
    }
    if (framed)
        bytes[length++] = 0x40;
    WritePclData(pdev, bytes, length);
    MemFree(bytes);
    return TRUE;
}

void OutputPositionedChars(PDEV* pdev, const DeviceFontSelection* /*selection*/, const GLYPHPOS* glyph, STROBJ* str,
                           FONTOBJ* font, LONG /*widthClass*/, LONG offset, const BYTE* bytes, DWORD byteCount)
{
    // The number of copies grows with the font size, whose whole part lies above the low 8 bits. A
    // whole part of 12 gives 11 / 5 + 2 = 4 copies, which becomes 2 at 300 dpi and 8 at 1200 dpi.
    // Without a devmode the resolution counts as 0 and the 4 stand.
    LONG repeats = ((pdev->text.fontSize >> 8) - 1) / 5 + 2;
    const SHORT resolution = pdev->devmode != nullptr ? pdev->devmode->dmYResolution : 0;
    if (resolution == 300)
        repeats = std::max<LONG>(repeats / 2, 2);
    else if (resolution == 1200)
        repeats *= 2;
    const bool horizontal = (str->flAccel & SO_HORIZONTAL) != 0;
    const WORD code = byteCount == 1 ? bytes[0] : static_cast<WORD>(bytes[0] << 8 | bytes[1]);
    const SIZEL page{pdev->geometry.surfaceWidth, pdev->geometry.surfaceHeight};
    // Each copy moves one unit further along x, for vertical text too. A copy off the surface is
    // dropped by itself and the rest still print.
    for (LONG k = 0; k < repeats; ++k) {
        // the centring offset goes along the baseline, as for the single copy
        const LONG x = glyph->ptl.x + k + (horizontal ? offset : 0);
        const LONG y = glyph->ptl.y + (horizontal ? 0 : offset);
        if (x < 0 || x > page.cx || y < 0 || y > page.cy)
            continue;
        WriteDeviceChar(pdev, font, x, y, bytes, byteCount, code);
    }
}
