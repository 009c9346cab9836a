// DrvTextOut's routing: a string goes to a device font (the printer's own, or one that
// replaces a TrueType face), to a downloaded TrueType font, or to glyph bitmaps; on the
// raster path to the engine or the band text. Also DrvGetGlyphMode and the helpers of
// the route: the transform, clip and colour tests and the device-font selection.
#include <cmath>
#include <cstring>
#include <string>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/services/memory.h"
#include "render/device/font_resources.h"
#include "render/device/pdev.h"
#include "render/graphics/graphics_bodies.h"
#include "render/graphics/graphics_state.h"
#include "render/graphics/mix_rop.h"
#include "render/graphics/text_output.h"
#include "render/output/commands.h"
#include "render/output/hpgl2_writers.h"
#include "render/output/pcl_writers.h"

namespace {

// A device face whose fontFlags carry this bit is centred in its cells in the same way as a
// substituted font; see the centreInCell choice in TextOutDeviceFont.
constexpr DWORD kCentreSubstituted = 0x100;
constexpr DWORD kOutlineTrueTypeOption = 5;
constexpr DWORD kSecondTableTrueTypeOption = 4;
// Masks the low four bits of flFontType, where GDI keeps the raster, device and TrueType type
// flags; the simulation flags lie higher up.
constexpr DWORD kFontTypeBits = 0xF;

// The Japanese, Simplified Chinese, Korean and Traditional Chinese ANSI code pages.
// SelectDeviceFont clears singleByte for fonts that use one of them.
bool IsDoubleByteCodePage(WORD codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

// Tests the system's ANSI charset, not the font's: when it is not listed here, DoTextOut sends the
// string straight to glyph bitmaps.
bool IsTextCharset(DWORD charset)
{
    for (DWORD listed : {238u, 204u, 0u, 162u, 186u, 128u, 134u, 129u, 178u, 136u})
        if (listed == charset)
            return true;
    return false;
}

// The engine's call with the same ten arguments.
struct TextCall {
    // TextCall is filled by position, so this order must stay the argument order of DoTextOut. The
    // pointers are borrowed and hold only for the length of the call.
    SURFOBJ* pso;
    STROBJ* pstro;
    FONTOBJ* pfo;
    CLIPOBJ* pco;
    RECTL* prclExtra;
    RECTL* prclOpaque;
    BRUSHOBJ* pboFore;
    BRUSHOBJ* pboOpaque;
    POINTL* pptlOrg;
    MIX mix;
};

// Both callers get here before a rectangle or a glyph has been sent, so the rectangles are passed
// on whole.
BOOL AsBitmap(const TextCall& c, BYTE* skipMap)
{
    return TextOutAsBitmap(c.pso, c.pstro, c.pfo, c.pco, c.prclExtra, c.prclOpaque, c.pboFore, c.pboOpaque,
                           c.pptlOrg, c.mix, skipMap);
}

// The soft-font route, then glyph bitmaps when it fails; as outline with dmTTOption 5 meanwhile.
BOOL TrueTypeRoute(PDEV* pdev, const TextCall& c, BYTE* skipMap, bool outline, bool withRects = true)
{
    DEVMODEW* dm = pdev->devmode;
    const short kept = dm != nullptr ? dm->dmTTOption : 0;
    // TextOutTrueType has no parameter for outline mode, so the option is swapped in the shared
    // DEVMODE for the length of this one call.
    if (outline && dm != nullptr)
        dm->dmTTOption = static_cast<short>(kOutlineTrueTypeOption);
    // A caller passes withRects false once the opaque rectangle is filled and part of the text may
    // be printed; filling it again would cover those glyphs.
    RECTL* extra = withRects ? c.prclExtra : nullptr;
    RECTL* opaque = withRects ? c.prclOpaque : nullptr;
    const BOOL sent = TextOutTrueType(c.pso, c.pstro, c.pfo, c.pco, extra, opaque, c.pboFore, c.pboOpaque, c.pptlOrg,
                                      c.mix, skipMap);
    // Put back on success and on failure alike, before either return. Later strings read the job's
    // own value, for example when ChooseFontTable compares it with 4.
    if (outline && dm != nullptr)
        dm->dmTTOption = kept;
    if (sent)
        return TRUE;
    // The fallback gets the same skip map, in which the glyphs not yet printed are left unmarked,
    // so the bitmaps complete the string instead of repeating it.
    SetJobFlag(pdev, JobFlag::BitmapTextFallback);
    return TextOutAsBitmap(c.pso, c.pstro, c.pfo, c.pco, extra, opaque, c.pboFore, c.pboOpaque, c.pptlOrg, c.mix,
                           skipMap);
}

// A fill is a blit with neither source nor mask: the brush, its origin and the mix turned into a
// ROP4 give the result, still under the string's clip.
BOOL FillRect(const TextCall& c, RECTL* rect, BRUSHOBJ* brush)
{
    return DoBitBlt(c.pso, nullptr, nullptr, c.pco, nullptr, rect, nullptr, nullptr, brush, c.pptlOrg,
                    Rop4OfMix(c.mix));
}

// The bounding box of the extra rectangles, up to the all-zero one.
bool ExtraBounds(const RECTL* extra, RECTL* bounds)
{
    bool any = false;
    for (; extra->left != 0 || extra->top != 0 || extra->right != 0 || extra->bottom != 0; ++extra) {
        // The first rectangle seeds the box; otherwise the zeros of a fresh RECTL would pull its
        // left and top edges to 0. An empty list leaves *bounds untouched and gives false.
        if (!any)
            *bounds = *extra;
        bounds->left = std::min(bounds->left, extra->left);
        bounds->top = std::min(bounds->top, extra->top);
        bounds->right = std::max(bounds->right, extra->right);
        bounds->bottom = std::max(bounds->bottom, extra->bottom);
        any = true;
    }
    return any;
}

ULONG CountGlyphs(STROBJ* str)
{
    // With pgp set the whole glyph array is already at hand; otherwise the engine delivers the
    // glyphs in batches, which have to be added up.
    if (str->pgp != nullptr)
        return str->cGlyphs;
    ULONG total = 0;
    ULONG count = 0;
    GLYPHPOS* batch = nullptr;
    STROBJ_vEnumStart(str);
    BOOL more = TRUE;
    while (more) {
        more = STROBJ_bEnum(str, &count, &batch);
        total += count;
        // An empty batch ends the count even when the engine reports more, so the loop cannot spin
        // without progress.
        if (count == 0)
            break;
    }
    // Rewinds the enumeration, so that the route which prints the string starts again at its first
    // glyph.
    STROBJ_vEnumStart(str);
    return total;
}

// dpwszFaceName is a byte offset from the start of the IFIMETRICS, hence the BYTE pointer for the
// addition. An offset of 0 or less counts as no name.
const WCHAR* IfiFaceName(const IFIMETRICS* ifi)
{
    return ifi != nullptr && ifi->dpwszFaceName > 0
               ? reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName)
               : nullptr;
}

// The second table becomes current when dmTTOption 4 names the string's face in it.
DWORD ChooseFontTable(PDEV* pdev)
{
    // Each string starts from the first table, so a switch made for an earlier string does not
    // linger.
    pdev->currentFontCount = pdev->fontCount;
    pdev->currentFonts = pdev->fontRecords;
    const WCHAR* face = IfiFaceName(pdev->currentIfi);
    if (pdev->devmode == nullptr || pdev->devmode->dmTTOption != kSecondTableTrueTypeOption || face == nullptr)
        return kNoDeviceFont;
    for (UINT i = 0; i < pdev->fontCount2; ++i) {
        // The length plus one takes in the terminating zero: for "Arial" six characters are
        // compared, so "Arial Black" does not match. The comparison is exact in case as well.
        if (std::char_traits<WCHAR>::compare(pdev->fontRecords2[i].faceName, face,
                                             std::char_traits<WCHAR>::length(face) + 1) == 0) {
            pdev->currentFontCount = pdev->fontCount2;
            pdev->currentFonts = pdev->fontRecords2;
            // Font indices are 1-based from here on; SelectDeviceFont subtracts the one again.
            return i + 1;
        }
    }
    return kNoDeviceFont;
}

// Goes through 24.8 fixed point and rounds to the nearest: 1.0 becomes 256000 and then 1000, while
// 0.0004 becomes 102 and then 0. Traces of rotation that small therefore count as zero in
// CheckTextTransform.
LONG Thousandths(FLOATL value)
{
    const double scaled = static_cast<double>(value) * 256000.0;
    // Keeps the value within the range of a LONG before the conversion. fmin and fmax pass over a
    // NaN, so even that ends at the upper bound and not in an undefined cast.
    const double clamped = std::fmax(-2147483520.0, std::fmin(2147483520.0, scaled));
    return static_cast<LONG>((static_cast<LONGLONG>(clamped) + 128) >> 8);
}

// The margin is a tenth of the smaller value: 1000 and 1100 still match (100 > 100 is false), 1000
// and 1101 do not. The subtraction is 64-bit, so operands of opposite sign cannot overflow it.
bool DiffersByATenth(LONG p, LONG q)
{
    const LONG larger = std::max(p, q);
    const LONG smaller = std::min(p, q);
    return static_cast<LONGLONG>(larger) - smaller > smaller / 10;
}

}  // namespace

BOOL DoTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
               BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix)
{
    if (pso == nullptr || pstro == nullptr || pfo == nullptr)
        return FALSE;
    // Surfaces the engine manages itself, such as bitmaps, are drawn by the engine; the code below
    // needs the printer's own surface.
    if (pso->iType != STYPE_DEVICE)
        return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
    PDEV* pdev = PdevFromSurface(pso);
    if (pdev == nullptr)
        return FALSE;
    const TextCall call{pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix};
    // The raster path first: its band stream never gets the vector text's commands.
    if (GetOutputPath(pdev) == OutputPath::Raster) {
        if (GetPdevSetting(pdev, SettingId::ColorMode) != 0)
            return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
        return RasterTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
    }
    // Palettes 5 and 6 stay as they are; any other is replaced by 6 before text is sent.
    if (pdev->output.palette != 5 && pdev->output.palette != 6)
        SelectPclPalette(pdev, 6);
    CharsetOfCodePage ansi{};
    if (!CodePageToCharset(GetACP(), &ansi) || !IsTextCharset(ansi.charset))
        return AsBitmap(call, nullptr);
    // One zeroed byte for each glyph. The larger of the two counts is taken so that an index from
    // either stays inside the map, and at least one byte is requested, so NULL can only mean
    // failure.
    const ULONG glyphs = std::max(CountGlyphs(pstro), pstro->cGlyphs);
    BYTE* skipMap = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, glyphs != 0 ? glyphs : 1));
    if (skipMap == nullptr)
        return FALSE;
    pdev->text.skipMap = skipMap;
    pdev->text.skipCount = glyphs;
    // Must be set before ChooseFontTable, which reads the face name from currentIfi.
    pdev->currentIfi = FONTOBJ_pifi(pfo);
    const DWORD index = ChooseFontTable(pdev);
    BOOL result;
    const bool stamp = HasJobFlag(pdev, JobFlag::Stamp);
    // A stamp ignores a match in the second table, but a true device font goes this way even in a
    // stamp. With no match, index is kNoDeviceFont and the font's own iFace decides.
    if ((!stamp && index != kNoDeviceFont) || (pfo->flFontType & FO_TYPE_DEVICE) != 0) {
        result = TextOutDeviceFont(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix,
                                   index, skipMap);
    } else if (GetPdevSetting(pdev, SettingId::FontSubstitution) == 0 || stamp ||
               (pstro->flAccel & (SO_DO_NOT_SUBSTITUTE_DEVICE_FONT | SO_GLYPHINDEX_TEXTOUT)) != 0) {
        result = TrueTypeRoute(pdev, call, skipMap, false);
    } else {
        result = TextOutDeviceFont(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix,
                                   index, skipMap);
    }
    // The PDEV's pointer is cleared before the map is freed. No return may be added between the
    // allocation and here without doing both.
    pdev->text.skipMap = nullptr;
    pdev->text.skipCount = 0;
    MemFree(skipMap);
    return result;
}

BOOL TextOutDeviceFont(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                       BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix, DWORD fontIndex,
                       BYTE* skipMap)
{
    PDEV* pdev = pso != nullptr && pstro != nullptr && pfo != nullptr ? PdevFromSurface(pso) : nullptr;
    if (pdev == nullptr || HasJobFlag(pdev, JobFlag::WriteFailed))
        return FALSE;
    // Suppressed output counts as done; FALSE would report a failed call to the engine.
    if (HasJobFlag(pdev, JobFlag::OutputSuppressed))
        return TRUE;
    const bool device = (pfo->flFontType & FO_TYPE_DEVICE) != 0;
    // iFace is 1-based and indexes currentFonts further down, so a face outside the table has to
    // be refused here.
    if (device && (pfo->iFace == 0 || pfo->iFace > pdev->currentFontCount))
        return FALSE;
    const TextCall call{pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix};
    DeviceFontSelection selection{};
    selection.flAccel = pstro->flAccel;
    DWORD dbcsMode = 1;
    if (fontIndex != kNoDeviceFont) {
        selection.substituted = 1;
        selection.fontIndex = fontIndex;
        // For a font named in the second table, a transform the printer cannot draw leads to
        // bitmaps; for a substitute found below, it leads to the soft font as outline.
        if (CheckTextTransform(pdev, pfo, pstro))
            return AsBitmap(call, nullptr);
    } else {
        selection.fontIndex = pfo->iFace;
        if ((pfo->flFontType & FO_TYPE_TRUETYPE) != 0 && pdev->currentFontCount != 0 &&
            GetPdevSetting(pdev, SettingId::FontSubstitution) != 0) {
            if (pdev->substitutions == nullptr)
                return TrueTypeRoute(pdev, call, skipMap, false);
            DWORD found = kNoDeviceFont;
            const INT kind = FindSubstituteDeviceFont(pdev, pfo, &found, pstro);
            if (found == kNoDeviceFont)
                return TrueTypeRoute(pdev, call, skipMap, false);
            selection.substituted = 1;
            selection.fontIndex = found;
            // Here kind is 1, or 2 when the substitute serves only the double-byte characters; the
            // none case has already returned.
            dbcsMode = static_cast<DWORD>(kind);
            if (CheckTextTransform(pdev, pfo, pstro))
                return TrueTypeRoute(pdev, call, skipMap, true);
        }
    }
    // A device font is measured by its own face even when another is printed in its place; a
    // substituted TrueType font is measured by the substitute.
    if (device && (pdev->currentFonts[pfo->iFace - 1].fontFlags & kCentreSubstituted) == 0) {
        selection.centreInCell = 0;
        selection.metricsIndex = pfo->iFace;
    } else {
        selection.centreInCell = 1;
        selection.metricsIndex = device ? pfo->iFace : selection.fontIndex;
    }
    if (!device && selection.substituted == 0)
        return TrueTypeRoute(pdev, call, skipMap, false);
    selection.useDeviceFont = 1;
    selection.simItalic = (pfo->flFontType & FO_SIM_ITALIC) != 0 ? 1 : 0;
    selection.simBold = (pfo->flFontType & FO_SIM_BOLD) != 0 ? 1 : 0;
    // The background goes first, so that the glyphs land on top of it.
    if (prclOpaque != nullptr && !FillRect(call, prclOpaque, pboOpaque))
        return FALSE;
    // iSolidColor is 0xFFFFFFFF for a brush that is not solid; such text prints black. Only a
    // brush that really is solid black asks for overprint, hence the else.
    ULONG color = pboFore != nullptr ? pboFore->iSolidColor : 0xFFFFFFFF;
    if (color == 0xFFFFFFFF)
        color = 0;
    else if ((GetPdevSetting(pdev, SettingId::BlackOverprint) & 1) != 0 && color == 0)
        pdev->text.mergeRequest = TRUE;
    if (!SelectTextColor(pdev, &color))
        return FALSE;
    // SelectDeviceFont also consumes the mergeRequest set above, so it has to follow the colour
    // test.
    if (!SelectDeviceFont(pdev, pfo, pstro, &selection))
        return TrueTypeRoute(pdev, call, skipMap, true);
    const bool inside = IsTextInsideClip(pstro, pfo, pco, pdev) != FALSE;
    pdev->text.labelClipped = inside ? FALSE : TRUE;
    // Text that lies inside its clip needs no window, so NULL is passed for it.
    SetClipWindow(pdev, inside ? nullptr : pco);
    const auto* text = reinterpret_cast<const WCHAR*>(pstro->pwszOrg);
    if (pstro->pgp != nullptr) {
        const DWORD written = OutputDeviceFontText(pdev, pstro->cGlyphs, text, &selection, pstro->pgp, pfo,
                                                   pstro->rclBkGround, pstro, pco, dbcsMode, 0, skipMap);
        // The glyphs still missing go to the soft font as outline, without the rectangles.
        if (written < pstro->cGlyphs)
            return TrueTypeRoute(pdev, call, skipMap, true, false);
    } else {
        STROBJ_vEnumStart(pstro);
        DWORD first = 0;
        BOOL more = TRUE;
        bool whole = true;
        while (more) {
            ULONG count = 0;
            GLYPHPOS* batch = nullptr;
            more = STROBJ_bEnum(pstro, &count, &batch);
            if (count == 0)
                break;
            // The text covers the whole string while the glyphs come in batches, so the pointer
            // moves along with first: after batches of 30 and 20, the third starts at character
            // 50.
            const DWORD written = OutputDeviceFontText(pdev, count, text != nullptr ? text + first : nullptr,
                                                       &selection, batch, pfo, pstro->rclBkGround, pstro, pco,
                                                       dbcsMode, first, skipMap);
            whole = whole && written >= count;
            // Advances by the glyphs delivered, not by those written, or the text would fall out
            // of step with its glyphs after a short write.
            first += count;
        }
        if (!whole && selection.substituted != 0)
            return TrueTypeRoute(pdev, call, skipMap, true, false);
    }
    // Underlines and strikeouts come last and in the text's brush, as one box around the list.
    RECTL bounds{};
    if (prclExtra != nullptr && ExtraBounds(prclExtra, &bounds) && !FillRect(call, &bounds, pboFore))
        return FALSE;
    return TRUE;
}

BOOL SelectDeviceFont(PDEV* pdev, FONTOBJ* font, STROBJ* /*str*/, DeviceFontSelection* selection)
{
    pdev->text.fontSize = GetFontPointSize(pdev, font, nullptr);
    if (selection->useDeviceFont != 0) {
        // iUniq 0 marks a realisation that is not to be cached.
        const bool cached = font->iUniq != 0 && font->iUniq == pdev->fontSelection[0] &&
                            selection->substituted == pdev->fontSelection[1] && pdev->selectedFont != nullptr;
        if (!cached) {
            if (selection->fontIndex == 0 || selection->fontIndex > pdev->currentFontCount)
                return FALSE;
            pdev->selectedFont = &pdev->currentFonts[selection->fontIndex - 1];
        }
        selection->singleByte = 1;
        // Checked again because a cached selection skips the test above.
        if (selection->fontIndex != 0 && selection->fontIndex <= pdev->currentFontCount) {
            // Read and cleared in one go, so an overprint request holds for a single string: merge
            // control 168 for that one, 184 for the others.
            const bool overprint = pdev->text.mergeRequest != FALSE;
            pdev->text.mergeRequest = FALSE;
            SetMergeControl(pdev, overprint ? 168 : 184);
            SetHpgl2Mode(pdev, FALSE);
            if (IsDoubleByteCodePage(pdev->selectedFont->codePage))
                selection->singleByte = 0;
        }
    }
    // The failure return above skips this, so the stored key keeps describing the font in
    // selectedFont.
    pdev->fontSelection[0] = font->iUniq;
    pdev->fontSelection[1] = selection->substituted;
    return TRUE;
}

BOOL CheckTextTransform(PDEV* pdev, FONTOBJ* font, STROBJ* /*str*/)
{
    XFORMOBJ* xo = font != nullptr ? FONTOBJ_pxoGetXform(font) : nullptr;
    XFORML m{};
    // Without a readable transform the string is treated as one the printer can draw.
    if (xo == nullptr || XFORMOBJ_iGetXform(xo, &m) == DDI_ERROR)
        return FALSE;
    pdev->text.fontXform = m;
    if (pdev->text.outlineDownload && pdev->charRotate != 0)
        return FALSE;
    const LONG a = Thousandths(m.eM11);
    const LONG b = Thousandths(m.eM12);
    const LONG c = Thousandths(m.eM21);
    const LONG d = Thousandths(m.eM22);
    // Four terms that are not zero mean an angle off the axes: 30 degrees gives 866, 500, -500,
    // 866.
    if (a != 0 && b != 0 && c != 0 && d != 0)
        return TRUE;
    // Upright text may be stretched by up to a tenth. Inequality is tested first because two equal
    // negative scales would fail the margin test (0 > -100).
    if (b == 0 && c == 0 && a != d && DiffersByATenth(a, d))
        return TRUE;
    // A quarter turn has b equal to -c, as in 1000 and -1000. Equal signs mean a mirrored turn,
    // and 1000 with -1050 is still within the margin.
    if (a == 0 && d == 0 && b != -c) {
        const bool sameSign = (b > 0 && c > 0) || (b < 0 && c < 0);
        if (sameSign || b == 0 || c == 0 || DiffersByATenth(std::abs(b), std::abs(c)))
            return TRUE;
    }
    return FALSE;
}

BOOL IsTextInsideClip(STROBJ* str, FONTOBJ* /*font*/, CLIPOBJ* clip, PDEV* pdev)
{
    const SHORT resolution = pdev->devmode != nullptr ? pdev->devmode->dmYResolution : 0;
    // The tolerance is the same distance at each listed resolution: 4 pixels at 300, 8 at 600 and
    // 16 at 1200 are all 1/75 inch.
    const LONG t = resolution == 300 ? 4 : resolution == 1200 ? 16 : 8;
    if (str->pgp != nullptr && str->pwszOrg != nullptr) {
        // Spaces leave nothing for the clip to cut, so a string of them, or an empty one, counts
        // as inside.
        bool spaces = true;
        for (ULONG i = 0; i < str->cGlyphs && spaces; ++i)
            spaces = str->pwszOrg[i] == u' ';
        if (spaces)
            return TRUE;
    }
    if (clip == nullptr || clip->iDComplexity == DC_TRIVIAL)
        return TRUE;
    const RECTL& bk = str->rclBkGround;
    const RECTL& c = clip->rclBounds;
    // At 600 dpi and a clip that ends at 1000, a background up to 1008 is inside and one up to
    // 1009 is not.
    return bk.top >= c.top - t && bk.bottom <= c.bottom + t && bk.left >= c.left - t && bk.right <= c.right + t;
}

BOOL SelectTextColor(PDEV* pdev, ULONG* color)
{
    if (GetPdevSetting(pdev, SettingId::ColorMode) == static_cast<INT>(ColorMode::Mono)) {
        // In mono, black and white have patterns of their own, 0 and 1. Any other colour needs its
        // brush pattern set up before pattern 4 is selected.
        LONG pattern = 4;
        if (*color == 0)
            pattern = 0;
        else if (*color == 0xFFFFFF)
            pattern = 1;
        else if (!SelectSolidBrushPattern(pdev, *color, TRUE))
            return FALSE;
        return SelectPattern(pdev, static_cast<DWORD>(pattern));
    }
    if (!SetSolidColorPen(pdev, *color, TRUE))
        return FALSE;
    return SelectPattern(pdev, 0);
}

ULONG DoGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo)
{
    PDEV* pdev = PdevFromHandle(dhpdev);
    // With black overprint on, the engine is asked for glyph handles only; in all other cases, a
    // missing PDEV included, it supplies glyph bits.
    if (pdev != nullptr && pfo != nullptr && (GetPdevSetting(pdev, SettingId::BlackOverprint) & 1) != 0 &&
        (pfo->flFontType & kFontTypeBits) != 0)
        return FO_HGLYPHS;
    return FO_GLYPHBITS;
}

// ---- Routes of features still to come.
BOOL RasterTextOut(SURFOBJ* /*pso*/, STROBJ* /*pstro*/, FONTOBJ* /*pfo*/, CLIPOBJ* /*pco*/, RECTL* /*prclExtra*/,
                   RECTL* /*prclOpaque*/, BRUSHOBJ* /*pboFore*/, BRUSHOBJ* /*pboOpaque*/, POINTL* /*pptlOrg*/,
                   MIX /*mix*/)
{
    return FALSE;
}
