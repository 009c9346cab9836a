// EnumFontFamiliesExW on a printer DC: the mapper's candidates (device fonts first), each
// family once per charset, or with a face name each face of that family. A screen DC lists
// the Fonts folder's TrueType faces the same way.
#include "host/base/fault_site.h"
#include "host/gdi/dc_text.h"
#include "host/gdi/printer_dc.h"
#include "host/gdi/screen_dc.h"
#include "host/kernel32/sandbox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

using namespace host::internal;

namespace {

// Lists the fonts of a printer or screen DC through the caller's callback. EnumerateFonts fetches
// the candidates for the DC, EntriesOf chooses which faces to list and in which charsets, and
// EntryOf fills the LOGFONT and text metrics of each. The list is complete before the first
// callback, so what a callback does to the DC cannot disturb it. EnumFontFamiliesExW checks its
// arguments and asks for an entry per charset.
struct ScriptName {
    BYTE charset;
    const char16_t* name;
};
constexpr ScriptName kScripts[] = {
    {ANSI_CHARSET, u"Western"},           {EASTEUROPE_CHARSET, u"Central European"},
    {RUSSIAN_CHARSET, u"Cyrillic"},       {GREEK_CHARSET, u"Greek"},
    {TURKISH_CHARSET, u"Turkish"},        {HEBREW_CHARSET, u"Hebrew"},
    {ARABIC_CHARSET, u"Arabic"},          {BALTIC_CHARSET, u"Baltic"},
    {VIETNAMESE_CHARSET, u"Vietnamese"},  {THAI_CHARSET, u"Thai"},
    {SHIFTJIS_CHARSET, u"Japanese"},      {GB2312_CHARSET, u"CHINESE_GB2312"},
    {HANGUL_CHARSET, u"Hangul"},          {CHINESEBIG5_CHARSET, u"CHINESE_BIG5"},
    {JOHAB_CHARSET, u"Johab"},            {SYMBOL_CHARSET, u"Symbol"},
};

std::u16string ScriptOf(BYTE charset)
{
    for (const ScriptName& script : kScripts)
        if (script.charset == charset)
            return script.name;
    // A charset outside the table gets an empty script name and is still listed.
    return u"";
}

// Cuts the name to fit and always terminates it: a field of 32 characters takes at most 31 and a
// NUL.
template <size_t N>
void CopyName(WCHAR (&field)[N], std::u16string_view name)
{
    const size_t copied = std::min(name.size(), N - 1);
    std::copy_n(name.begin(), copied, field);
    field[copied] = 0;
}

// One enumerated font: the candidate in one charset, measured at the device's 12 points.
struct Entry {
    ENUMLOGFONTEXW elf{};
    NEWTEXTMETRICEXW ntm{};
    DWORD type = 0;
};

Entry EntryOf(LONG dpiX, LONG dpiY, const FontCandidate& candidate, BYTE charset)
{
    const FaceMetrics& m = candidate.metrics;
    RealizedFont font;
    font.font = candidate;
    font.charset = charset;
    // A point is 1/72 inch, so at 600 dpi the em is 12 * 600 / 72 = 100 pixels. It must be set
    // before TextMetricsOf, which measures this font.
    font.emHeight = std::max<LONG>(1, static_cast<LONG>(std::lround(12.0 * dpiY / 72.0)));
    font.tm = TextMetricsOf(font, dpiX, dpiY);
    Entry entry;
    LOGFONTW& lf = entry.elf.elfLogFont;
    // The positive value is the cell height from the metrics, not the em height.
    lf.lfHeight = font.tm.tmHeight;
    lf.lfWidth = font.tm.tmAveCharWidth;
    lf.lfWeight = m.weight;
    lf.lfItalic = m.italic ? 1 : 0;
    lf.lfCharSet = charset;
    lf.lfOutPrecision = candidate.device ? OUT_DEVICE_PRECIS : OUT_STROKE_PRECIS;  // as Windows fills them
    lf.lfClipPrecision = CLIP_STROKE_PRECIS;
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfPitchAndFamily = static_cast<BYTE>(m.ffFamily | (m.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH));
    CopyName(lf.lfFaceName, m.family);
    // A face without a full name shows its family name, and one without a style name is called
    // Regular.
    CopyName(entry.elf.elfFullName, m.fullName.empty() ? m.family : m.fullName);
    CopyName(entry.elf.elfStyle, m.style.empty() ? std::u16string(u"Regular") : m.style);
    CopyName(entry.elf.elfScript, ScriptOf(charset));
    NEWTEXTMETRICW& ntm = entry.ntm.ntmTm;
    ntm.tm = font.tm;
    // Italic and bold can be set together; NTM_REGULAR is set only when neither is.
    ntm.ntmFlags = (m.italic ? NTM_ITALIC : 0) | (m.weight >= FW_BOLD ? NTM_BOLD : 0) |
                   (!m.italic && m.weight < FW_BOLD ? NTM_REGULAR : 0);
    // These three sizes stay in font units, unlike the text metrics above, which are for the
    // device.
    ntm.ntmSizeEM = static_cast<UINT>(m.unitsPerEm);
    ntm.ntmCellHeight = static_cast<UINT>(m.ascent + m.descent);
    ntm.ntmAvgWidth = static_cast<UINT>(std::max<LONG>(0, m.avgCharWidth));
    // A candidate without a font file leaves the code page bits at zero.
    if (candidate.file != nullptr) {
        entry.ntm.ntmFontSig.fsCsb[0] = candidate.file->codePages[0];
        entry.ntm.ntmFontSig.fsCsb[1] = candidate.file->codePages[1];
    }
    entry.type = candidate.device ? DEVICE_FONTTYPE : TRUETYPE_FONTTYPE;
    return entry;
}

// Folds only a to z, so names that differ in the case of other letters get separate keys.
std::u16string FamilyKey(const std::u16string& family)
{
    std::u16string key;
    for (char16_t c : family)
        key += (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    return key;
}

// How far a face is from its family's regular one: the family is listed by its most regular face.
int Irregularity(const FaceMetrics& m)
{
    // The 1000 for italic outweighs the usual weight differences: an upright face of weight 900
    // scores 500, an italic of weight 400 scores 1000.
    return std::abs(static_cast<int>(m.weight) - FW_NORMAL) + (m.italic ? 1000 : 0);
}

// The charset a face is made for: a double-byte one it covers, else its first.
BYTE OwnCharset(const FaceMetrics& m)
{
    for (BYTE charset : m.charsets) {
        if (charset == SHIFTJIS_CHARSET || charset == HANGUL_CHARSET || charset == GB2312_CHARSET ||
            charset == CHINESEBIG5_CHARSET || charset == JOHAB_CHARSET)
            return charset;
    }
    // A face that states no charset at all is treated as ANSI.
    return m.charsets.empty() ? ANSI_CHARSET : m.charsets.front();
}

// Works in two passes: the first finds the face that stands for each family, the second makes the
// entries in candidate order. The asked face name decides whether families or the styles of one
// family are listed.
std::vector<Entry> EntriesOf(const std::vector<FontCandidate>& candidates, LONG dpiX, LONG dpiY,
                             const LOGFONTW& asked, EnumCharsets charsets)
{
    const std::u16string face = FaceNameOf(asked);
    // Without a face: the most regular face of each family stands for it.
    std::map<std::u16string, size_t> regular;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const std::u16string key = FamilyKey(candidates[i].metrics.family);
        auto at = regular.find(key);
        // The strict comparison keeps the earlier candidate when two faces are equally regular, so
        // the order of candidates matters.
        if (at == regular.end() || Irregularity(candidates[i].metrics) < Irregularity(candidates[at->second].metrics))
            regular[key] = i;
    }
    std::vector<Entry> entries;
    std::set<std::pair<std::u16string, BYTE>> listed;   // family or face key, and charset
    for (size_t i = 0; i < candidates.size(); ++i) {
        const FontCandidate& candidate = candidates[i];
        const FaceMetrics& m = candidate.metrics;
        const std::u16string family = FamilyKey(m.family);
        if (face.empty() ? regular[family] != i : !EqualNoCase(face, m.family))
            continue;
        // With a face: each of its styles.
        const std::u16string key = face.empty() ? family : family + u"\n" + m.style;
        if (charsets == EnumCharsets::Own) {
            // The fixed 0 takes the charset out of the key, so each family or style appears once.
            // The asked charset is not consulted in this mode.
            if (listed.insert({key, 0}).second)
                entries.push_back(EntryOf(dpiX, dpiY, candidate, OwnCharset(m)));
            continue;
        }
        for (BYTE charset : m.charsets) {
            // DEFAULT_CHARSET asks for all charsets; any other value limits the list to that one.
            if (asked.lfCharSet != DEFAULT_CHARSET && asked.lfCharSet != charset)
                continue;
            // insert reports whether the pair is new, so a second candidate with the same key and
            // charset adds nothing.
            if (listed.insert({key, charset}).second)
                entries.push_back(EntryOf(dpiX, dpiY, candidate, charset));
        }
    }
    return entries;
}

}  // namespace

namespace host::internal {

// Returns the last callback's result, or 1 when there was nothing to list. Zero means that the
// callback stopped the listing or that the DC could not be used.
int EnumerateFonts(HDC hdc, const LOGFONTW& asked, FONTENUMPROCW proc, LPARAM lParam, EnumCharsets charsets)
{
    std::vector<Entry> entries;
    if (ScreenDcOf(hdc) != nullptr) {
        entries = EntriesOf(InstalledFontCandidates(), kScreenDpi, kScreenDpi, asked, charsets);
    } else {
        // The lock lasts to the end of this block, and the entries are copies that need nothing
        // from the DC afterwards.
        DrawingDc locked = LockDrawingDc(hdc);
        if (!locked)
            return 0;
        if (!locked.dc->enabled) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        entries = EntriesOf(FontCandidatesOf(*locked.dc), DpiX(*locked.dc), DpiY(*locked.dc), asked, charsets);
    }
    // The callback runs without the DC's lock: it may call GDI on the DC again.
    int result = 1;
    for (const Entry& entry : entries) {
        // Both pointers lead into larger structures, the ENUMLOGFONTEXW and NEWTEXTMETRICEXW of
        // the entry. They are good only during the callback, since the list is freed on return.
        result = proc(&entry.elf.elfLogFont, &entry.ntm.ntmTm.tm, entry.type, lParam);
        if (result == 0)
            break;
    }
    return result;
}

}  // namespace host::internal

WINHOSTAPI int WINAPI EnumFontFamiliesExW(HDC hdc, LOGFONTW* lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam,
                                          DWORD dwFlags)
{
    HOST_FAULT_SITE("EnumFontFamiliesExW");
    // The LOGFONT is required even to list everything: an empty face name and DEFAULT_CHARSET ask
    // for that. Nonzero flags are refused.
    if (lpLogfont == nullptr || lpProc == nullptr || dwFlags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return EnumerateFonts(hdc, *lpLogfont, lpProc, lParam, EnumCharsets::Each);
}
