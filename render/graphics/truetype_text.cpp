// A TrueType string as printer text: the face downloaded once a job as a PCL soft font
// (outlines, or bitmaps at the device resolution), each glyph the first time it is used,
// and the characters as labels in that font. Whatever cannot go this way is left
// unmarked in the skip map and the result is FALSE, so the caller draws it as glyph bitmaps.
#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/services/memory.h"
#include "render/device/pdev.h"
#include "render/graphics/graphics_bodies.h"
#include "render/graphics/mix_rop.h"
#include "render/graphics/text_output.h"
#include "render/output/commands.h"
#include "render/output/hpgl2_writers.h"
#include "render/output/pcl_writers.h"
#include "render/output/soft_fonts.h"
#include "render/output/text_metrics.h"

namespace {

// Prints a TrueType string as labels in a soft font that is downloaded as needed. TextOutTrueType
// decides whether the string can go this way, paints the opaque rectangle, sets clip window, merge
// control and colour, and hands over to TextOutDownloadedFontChecked and TextOutDownloadedFont,
// which find or create the font's record and select it. OutputBatch and OutputChar then place the
// characters, downloading a glyph when the record's glyph map lacks it. outlineDownload and
// labelDoubleByte on the PDEV are shared state: they must be set before CanDownload, CharCode and
// CanConvertChar read them.
constexpr short kOutlineOption = 4;
constexpr short kOutlineRouteOption = 5;   // what the device-font route sets for "as outline"
constexpr DWORD kWhiteText = 0xFFFFFFFF;
constexpr DWORD kGlyphIndexBase = 32;
// The largest index accepted, 65503, plus the base of 32 gives 65535, so a code fits a WORD. The
// double-byte pair ends there too: 57087 + 0x2100 = 65535.
constexpr DWORD kGlyphIndexLimit = 65504;
constexpr DWORD kDoubleByteIndexBase = 0x2100;
constexpr DWORD kDoubleByteIndexLimit = 57088;
constexpr BYTE kDoubleByteCharsets[] = {128, 129, 134, 136};

bool LabelsOnly(const PDEV* pdev)
{
    return GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::ControllerVariant) != 0;
}

bool IsDoubleByteCharset(BYTE charset)
{
    return std::find(std::begin(kDoubleByteCharsets), std::end(kDoubleByteCharsets), charset) !=
           std::end(kDoubleByteCharsets);
}

bool IsVerticalFace(FONTOBJ* font)
{
    const IFIMETRICS* ifi = FONTOBJ_pifi(font);
    return ifi != nullptr && ifi->dpwszFaceName > 0 &&
           *reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName) == u'@';
}

// The first source with an answer decides: the fixed-pitch DBCS flag, then the charset list, and
// the single Windows charset only when there is no usable list. No metrics means single-byte
// labels.
bool DoubleByteLabels(FONTOBJ* font)
{
    const IFIMETRICS* ifi = FONTOBJ_pifi(font);
    if (ifi == nullptr)
        return false;
    if ((ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH) != 0)
        return true;
    if (ifi->dpCharSets > 0 && static_cast<ULONG>(ifi->dpCharSets) < ifi->cjThis) {
        const BYTE* sets = reinterpret_cast<const BYTE*>(ifi) + ifi->dpCharSets;
        // The list is at most 16 bytes, may end early at DEFAULT_CHARSET, and is cut at the end of
        // the structure: with cjThis 200 and the list at 190, no more than 10 bytes are read.
        const ULONG room = std::min<ULONG>(16, ifi->cjThis - static_cast<ULONG>(ifi->dpCharSets));
        for (ULONG i = 0; i < room && sets[i] != DEFAULT_CHARSET; ++i)
            if (IsDoubleByteCharset(sets[i]))
                return true;
        return false;
    }
    return IsDoubleByteCharset(ifi->jWinCharSet);
}

// The glyph map: true when code is on the printer with this glyph; otherwise the entry is
// (re)written for it and *slot says where (UINT_MAX when the map cannot grow).
bool InGlyphMap(DownloadedFont* record, WORD code, ULONG hg, UINT* slot)
{
    for (UINT i = 0; i < record->glyphMapCount; ++i) {
        if (record->glyphCodes[i] != code)
            continue;
        if (record->glyphMapHandles[i] == hg)
            return true;
        // Several glyph indices can share one code, so the handle must match too. On a mismatch
        // the new glyph takes over the entry, and the caller's download replaces the old one on
        // the printer.
        record->glyphMapHandles[i] = hg;
        *slot = i;
        return false;
    }
    if (record->glyphMapCount == record->glyphMapCapacity) {
        const UINT grown = record->glyphMapCapacity + kGlyphMapGrowth;
        // Both new arrays exist before either old one is freed, so a failed allocation leaves the
        // record's map whole. They run in parallel and must grow together.
        auto* codes = static_cast<WORD*>(MemAlloc(GMEM_ZEROINIT, grown * sizeof(WORD)));
        auto* handles = static_cast<ULONG*>(MemAlloc(GMEM_ZEROINIT, grown * sizeof(ULONG)));
        if (codes == nullptr || handles == nullptr) {
            if (codes != nullptr)
                MemFree(codes);
            if (handles != nullptr)
                MemFree(handles);
            *slot = UINT_MAX;   // downloaded, not recorded
            return false;
        }
        std::memcpy(codes, record->glyphCodes, record->glyphMapCount * sizeof(WORD));
        std::memcpy(handles, record->glyphMapHandles, record->glyphMapCount * sizeof(ULONG));
        MemFree(record->glyphCodes);
        MemFree(record->glyphMapHandles);
        record->glyphCodes = codes;
        record->glyphMapHandles = handles;
        record->glyphMapCapacity = grown;
    }
    *slot = record->glyphMapCount++;
    // The entry is written before the glyph is sent. When the download fails the caller must
    // remove it with DropFromMap, or later strings would label with a glyph the printer lacks.
    record->glyphCodes[*slot] = code;
    record->glyphMapHandles[*slot] = hg;
    return false;
}

// Takes a code whose download failed out of the map, so that a later string tries again.
void DropFromMap(DownloadedFont* record, UINT slot)
{
    if (slot >= record->glyphMapCount)
        return;
    for (UINT i = slot + 1; i < record->glyphMapCount; ++i) {
        record->glyphCodes[i - 1] = record->glyphCodes[i];
        record->glyphMapHandles[i - 1] = record->glyphMapHandles[i];
    }
    --record->glyphMapCount;
}

// The character's code in the soft font and its label bytes; 0 bytes when it has none.
DWORD CharCode(PDEV* pdev, STROBJ* str, const GLYPHPOS& glyph, WCHAR c, BYTE bytes[2], WORD* code)
{
    const bool doubleByte = pdev->labelDoubleByte != FALSE;
    if ((str->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0) {
        const DWORD g = static_cast<DWORD>(glyph.hg);
        DWORD value;
        if (!doubleByte) {
            if (g >= kGlyphIndexLimit)
                return 0;
            value = g + kGlyphIndexBase;
            // Values above 0xFF are folded onto the 32 codes 0xE0 to 0xFF. Index 300 gives 332,
            // then 0xE0 + 12 = 0xEC; index 332 gives 364 and again 0xEC, which is why InGlyphMap
            // compares handles and has the glyph sent again.
            if (value > 0xFF)
                value = 0xE0 + (value & 31);
        } else if (LabelsOnly(pdev)) {
            if (g >= kGlyphIndexLimit)
                return 0;
            value = g + kGlyphIndexBase;
        } else {
            if (g >= kDoubleByteIndexLimit)
                return 0;
            value = g + kDoubleByteIndexBase;
        }
        *code = static_cast<WORD>(value);
        bytes[0] = static_cast<BYTE>(value >> 8);
        bytes[1] = static_cast<BYTE>(value);
        if (!doubleByte) {
            bytes[0] = bytes[1];
            return 1;
        }
        return 2;
    }
    const DWORD n = CanConvertChar(pdev, c, bytes);
    // Control codes become 0x3F in the label and, because code is taken afterwards, in the soft
    // font as well.
    if (n == 1 && bytes[0] < 0x20)
        bytes[0] = 0x3F;
    *code = n == 1 ? bytes[0] : static_cast<WORD>(bytes[0] << 8 | bytes[1]);
    return n;
}

// What stays the same while one string's batches go out. complete starts true and is cleared by a
// character that could not be sent; the rest of the string still goes out.
struct LabelRun {
    PDEV* pdev;
    FONTOBJ* font;
    STROBJ* str;
    DownloadedFont* record;
    BYTE* skipMap;
    bool complete;
};

// Finds the code, sends the glyph if needed, then the label. The skip map entry is set only when
// the character is done, so a failure is left for the caller to draw and a success is not drawn
// twice.
void OutputChar(LabelRun& run, GLYPHPOS& glyph, WCHAR c, POINTL at, ULONG index)
{
    PDEV* pdev = run.pdev;
    BYTE bytes[2] = {};
    WORD code = 0;
    const DWORD n = CharCode(pdev, run.str, glyph, c, bytes, &code);
    if (n == 0) {
        run.complete = false;
        return;
    }
    auto mark = [&] {
        if (run.skipMap != nullptr && index < pdev->text.skipCount)
            run.skipMap[index] = 1;
    };
    // Each character has its own position: a space needs neither glyph nor label.
    if ((run.str->flAccel & SO_GLYPHINDEX_TEXTOUT) == 0 && c == u' ') {
        // Strings of glyph indices do not get this test, since their text holds indices and 32
        // need not be a space.
        mark();
        return;
    }
    UINT slot = 0;
    if (!InGlyphMap(run.record, code, static_cast<ULONG>(glyph.hg), &slot)) {
        // Font id and character code name the place the next glyph data fills, so both go out
        // before the download.
        AssignFontId(pdev, run.record->softFontId);
        char text[12];
        FormatText(text, sizeof(text), "%u", static_cast<unsigned>(code));
        WritePclEscape(pdev, "\x1b*c", 'e', text, TRUE);
        const WORD source = (run.str->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0 ? static_cast<WORD>(glyph.hg) : c;
        const BOOL sent = run.record->outline != 0
                              ? DownloadGlyphForChar(pdev, run.font, run.record, code, source, run.str)
                              : DownloadBitmapGlyph(pdev, run.font, &glyph);
        if (!sent) {
            DropFromMap(run.record, slot);
            run.complete = false;
            return;
        }
    }
    if ((run.font->flFontType & FO_SIM_BOLD) != 0)
        WriteSoftFontLabel(pdev, run.font, run.str, &glyph, at, bytes, n);
    else
        WriteDeviceChar(pdev, run.font, at.x, at.y, bytes, n, code);
    mark();
}

// first is the batch's offset in the string, so that index fits the text and the skip map; running
// carries the position from one batch to the next.
void OutputBatch(LabelRun& run, GLYPHPOS* glyphs, ULONG count, ULONG first, POINTL* running)
{
    const auto* text = reinterpret_cast<const WCHAR*>(run.str->pwszOrg);
    const bool horizontal = (run.str->flAccel & SO_HORIZONTAL) != 0;
    for (ULONG i = 0; i < count; ++i) {
        const ULONG index = first + i;
        POINTL at = glyphs[i].ptl;
        // With a fixed increment the positions are derived from the first glyph: start 100 and
        // increment 60 give 100, 160, 220. The step comes before the skip test, since a character
        // already drawn still takes up its space.
        if (run.str->ulCharInc != 0) {
            if (index == 0)
                *running = at;
            else if (horizontal)
                running->x += static_cast<LONG>(run.str->ulCharInc);
            else
                running->y += static_cast<LONG>(run.str->ulCharInc);
            at = *running;
        }
        if (run.skipMap != nullptr && index < run.pdev->text.skipCount && run.skipMap[index] != 0)
            continue;
        const WCHAR c = text != nullptr && index < run.str->cGlyphs ? text[index] : 0;
        OutputChar(run, glyphs[i], c, at, index);
    }
}

// A font the engine can give no glyph handles (or, for outlines, no file) cannot be
// downloaded: such strings go to glyph bitmaps before any command is sent for them.
bool CanDownload(PDEV* pdev, FONTOBJ* font)
{
    for (const DownloadedFont* f = pdev->output.downloadedFonts; f != nullptr; f = f->next)
        if (f->fontUniq == font->iUniq)
            return true;
    if (FONTOBJ_cGetAllGlyphHandles(font, nullptr) == 0)
        return false;
    ULONG size = 0;
    return pdev->text.outlineDownload == FALSE || FONTOBJ_pvTrueTypeFontFile(font, &size) != nullptr;
}

}  // namespace

// Converts there and back, and accepts only a character that survives the round trip, which turns
// away best-fit and default substitutes. Returns the number of bytes, or 0 when the code page
// lacks the character.
DWORD CanConvertChar(PDEV* pdev, WCHAR c, BYTE out[2])
{
    char bytes[2] = {};
    WCHAR back = 0;
    if (pdev->labelDoubleByte != FALSE) {
        int n = WideCharToMultiByte(CP_ACP, 0, &c, 1, bytes, 2, nullptr, nullptr);
        if (n <= 0)
            return 0;
        const BYTE lead = static_cast<BYTE>(bytes[0]);
        // The lead byte decides the length. In code page 932 the bytes 0xA0 to 0xDF stand alone,
        // so 0xB1 is one byte there; elsewhere a byte from 0x80 up opens a pair.
        const bool twoBytes = GetACP() == 932 ? (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)
                                              : lead >= 0x80;
        n = twoBytes ? 2 : 1;
        if (MultiByteToWideChar(CP_ACP, 0, bytes, n, &back, 1) != 1 || back != c)
            return 0;
        out[0] = static_cast<BYTE>(bytes[0]);
        out[1] = static_cast<BYTE>(bytes[1]);
        return static_cast<DWORD>(n);
    }
    const UINT textCodePage = pdev->text.textCodePage != 0 ? pdev->text.textCodePage : 1252;
    // Symbol fonts keep their characters at 0xF020 to 0xF0FF, which CP_SYMBOL takes to 0x20 to
    // 0xFF: 0xF041 becomes 0x41.
    const UINT codePage = c >= 0xF020 && c <= 0xF0FF ? CP_SYMBOL : textCodePage;
    if (WideCharToMultiByte(codePage, 0, &c, 1, bytes, 1, nullptr, nullptr) != 1 ||
        MultiByteToWideChar(codePage, 0, bytes, 1, &back, 1) != 1 || back != c)
        return 0;
    out[0] = static_cast<BYTE>(bytes[0]);
    out[1] = 0;
    return 1;
}

void WriteSoftFontLabel(PDEV* pdev, FONTOBJ* font, STROBJ* str, GLYPHPOS* glyph, POINTL at, const BYTE* bytes,
                        DWORD count)
{
    // Bold by overstriking, one device pixel apart, each copy in the transform's direction.
    GLYPHPOS placed = *glyph;
    // A copy is moved, because under a fixed increment the glyph's own ptl is not its position and
    // the engine's array should stay unchanged.
    placed.ptl = at;
    OutputPositionedChars(pdev, nullptr, &placed, str, font, 0, 0, bytes, count);
}

BOOL TextOutDownloadedFont(PDEV* pdev, FONTOBJ* font, STROBJ* str, CLIPOBJ* /*clip*/, RECTL* /*bounds*/,
                           BYTE* skipMap)
{
    DownloadedFont* record = FindDownloadedFont(pdev, font);
    if (record == nullptr) {
        record = NewDownloadedFont(pdev, font, str);
        if (record == nullptr)
            return FALSE;
        AssignFontId(pdev, record->softFontId);
        if (!DownloadSoftFontHeader(pdev, font, str, record)) {
            // The record goes too, or the next string would find it and use a font whose header
            // was not sent.
            FreeDownloadedFont(pdev, record);
            return FALSE;
        }
    }
    LONG* direction = pdev->textCaches.labelDirection;
    // DI without parameters returns to the default direction, and the cached pair is zeroed to
    // match it. Skipping this would leave bitmap labels running along the previous string's
    // direction.
    if (record->outline == 0 && LabelsOnly(pdev) && (direction[0] != 0 || direction[1] != 0)) {
        SetHpgl2Mode(pdev, TRUE);
        Hpgl2Printf(pdev, "DI;");
        direction[0] = 0;
        direction[1] = 0;
    }
    const bool vertical = IsVerticalFace(font);
    const DWORD mode = pdev->labelDoubleByte != FALSE ? (vertical ? 3 : 1) : (vertical ? 2 : 0);
    SetLabelMode(pdev, mode);
    if (record->outline != 0)
        SelectFontByIdScaled(pdev, font, str, record);
    else
        SelectFontById(pdev, font, str, record);
    LabelRun run{pdev, font, str, record, skipMap, true};
    POINTL running{};
    if (str->pgp != nullptr) {
        OutputBatch(run, str->pgp, str->cGlyphs, 0, &running);
    } else {
        STROBJ_vEnumStart(str);
        ULONG first = 0;
        BOOL more = TRUE;
        // STROBJ_bEnum returns FALSE together with the last batch, so a batch is used before the
        // loop test. An empty batch ends the loop whatever was returned.
        while (more) {
            ULONG count = 0;
            GLYPHPOS* batch = nullptr;
            more = STROBJ_bEnum(str, &count, &batch);
            if (count == 0 || batch == nullptr)
                break;
            OutputBatch(run, batch, count, first, &running);
            first += count;
        }
    }
    return run.complete ? TRUE : FALSE;
}

// Prepares the PDEV for this string: metrics before the size, and labelDoubleByte before any
// character is coded, since the code ranges and label bytes depend on it.
BOOL TextOutDownloadedFontChecked(PDEV* pdev, FONTOBJ* font, STROBJ* str, CLIPOBJ* clip, RECTL* bounds, BYTE* skipMap)
{
    pdev->currentIfi = FONTOBJ_pifi(font);   // the size is measured in this string's metrics
    pdev->text.fontSize = GetFontPointSize(pdev, font, nullptr);
    pdev->labelDoubleByte = DoubleByteLabels(font) ? TRUE : FALSE;
    const BOOL sent = TextOutDownloadedFont(pdev, font, str, clip, bounds, skipMap);
    pdev->fontSelection[0] = font->iUniq;
    return sent;
}

BOOL TextOutTrueType(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                     BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix, BYTE* skipMap)
{
    PDEV* pdev = pso != nullptr && pstro != nullptr && pfo != nullptr ? PdevFromSurface(pso) : nullptr;
    if (pdev == nullptr || HasJobFlag(pdev, JobFlag::WriteFailed))
        return FALSE;
    if (HasJobFlag(pdev, JobFlag::OutputSuppressed))
        return TRUE;
    if (HasJobFlag(pdev, JobFlag::Stamp))
        return FALSE;
    const short option = pdev->devmode != nullptr ? pdev->devmode->dmTTOption : 0;
    bool outline = false;
    if (option == kOutlineOption || option == kOutlineRouteOption) {
        if ((pfo->flFontType & FO_TYPE_TRUETYPE) == 0)
            return FALSE;
        outline = (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) == 0;
    }
    const bool driverScaled = GetPdevSetting(pdev, SettingId::ScaleByDriver) != 0 && pdev->scalePermille != 1000;
    if (driverScaled)
        outline = true;
    pdev->text.outlineDownload = outline ? TRUE : FALSE;
    // A transform that rules outlines out normally means bitmaps instead. Under driver scaling
    // other than 1000 permille only outlines will do, so the string is given back.
    if (outline && CheckTextTransform(pdev, pfo, pstro)) {
        if (driverScaled)
            return FALSE;
        outline = false;
        pdev->text.outlineDownload = FALSE;
    }
    // Asked once outlineDownload is final, because the answer depends on it, and before anything
    // is painted.
    if (!CanDownload(pdev, pfo))
        return FALSE;
    if (prclOpaque != nullptr && !DoBitBlt(pso, nullptr, nullptr, pco, nullptr, prclOpaque, nullptr, nullptr,
                                           pboOpaque, pptlOrg, Rop4OfMix(mix)))
        return FALSE;
    // A flag already set on entry leaves the clip window alone. Otherwise text wholly inside the
    // clip prints without a window, and the returns after this point put the flag back to FALSE.
    if (!pdev->text.labelClipped) {
        const bool inside = IsTextInsideClip(pstro, pfo, pco, pdev) != FALSE;
        pdev->text.labelClipped = inside ? FALSE : TRUE;
        SetClipWindow(pdev, inside ? nullptr : pco);
    }
    ULONG color = pboFore != nullptr ? pboFore->iSolidColor : kWhiteText;
    DWORD merge = 184;
    // A missing or non-solid brush is printed as colour 0 but keeps merge 184. Only a brush that
    // was 0 to begin with can take 168, so this test has to come first.
    if (color == kWhiteText)
        color = 0;
    else if (color == 0 && (GetPdevSetting(pdev, SettingId::BlackOverprint) & 1) != 0)
        merge = 168;
    SetMergeControl(pdev, merge);
    if (!SelectTextColor(pdev, &color)) {
        pdev->text.labelClipped = FALSE;
        return FALSE;
    }
    RECTL bounds{};
    const BOOL sent = TextOutDownloadedFontChecked(pdev, pfo, pstro, pco, &bounds, skipMap);
    pdev->text.labelClipped = FALSE;
    pdev->fontSelection[0] = 0;
    if (!sent)
        return FALSE;
    if (prclExtra == nullptr)
        return TRUE;
    RECTL box{};
    bool any = false;
    // The list ends at an all-zero rectangle. The box starts from the first entry, since growing
    // it from zeros would hold its left and top at 0: {100, 50, 200, 52} must not become {0, 0,
    // 200, 52}.
    for (const RECTL* r = prclExtra; r->left != 0 || r->top != 0 || r->right != 0 || r->bottom != 0; ++r) {
        if (!any)
            box = *r;
        box = RECTL{std::min(box.left, r->left), std::min(box.top, r->top), std::max(box.right, r->right),
                    std::max(box.bottom, r->bottom)};
        any = true;
    }
    if (!any)
        return TRUE;
    return DoBitBlt(pso, nullptr, nullptr, pco, nullptr, &box, nullptr, nullptr, pboFore, pptlOrg, Rop4OfMix(mix));
}
