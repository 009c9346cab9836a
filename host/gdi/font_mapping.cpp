// The font mapper's penalties: the lowest sum wins, the earliest candidate on a tie (device
// fonts come first). Charset outweighs the precision asked, which outweighs the face name, then
// family, pitch, weight and slant.
#include "host/gdi/font_mapping.h"

#include "host/kernel32/sandbox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace host::internal {
namespace {

// Scores fonts against a LOGFONTW and turns the winner's design units into device pixels.
// MetricsOf brings an installed face into the FaceMetrics form that candidates share,
// MappingPenalty adds up what a candidate misses, and ChooseFont keeps the lowest sum and notes
// whether bold or slant must be simulated. EmHeightFor then gives the em size for the height
// asked, and TextMetricsOf scales a realized font's metrics by its em. Nothing here holds state
// between calls.
constexpr ULONG kCharsetPenalty = 65000;
// Equal to a face and a family miss together (10000 + 9000), so those two plus a pitch miss,
// 22500, do outweigh it.
constexpr ULONG kPrecisionPenalty = 19000;
// More than a family miss alone, but less than family and pitch together at 12500.
constexpr ULONG kFacePenalty = 10000;
constexpr ULONG kFamilyPenalty = 9000;
constexpr ULONG kPitchPenalty = 3500;
// Between one weight step of 3 and two of 6, so a slant miss costs less than a weight 20 units
// off.
constexpr ULONG kItalicPenalty = 4;
constexpr ULONG kWeightPenaltyPer10 = 3;
constexpr ULONG kTrueTypeOnPrinter = 1;  // an equal device font wins


struct Substitute {
    const char16_t* face;
    const char16_t* family;
};
// The Liberation families share the advance widths of the faces they stand in for, so text keeps
// its line lengths.
constexpr Substitute kSubstitutes[] = {
    {u"Arial", u"Liberation Sans"},
    {u"Times New Roman", u"Liberation Serif"},
    {u"Courier New", u"Liberation Mono"},
};

// Searches the metrics' list, where MetricsOf has put ANSI_CHARSET for a face that reports none;
// CoversCharset has no such fallback.
bool Covers(const FaceMetrics& metrics, BYTE charset)
{
    return charset == DEFAULT_CHARSET ||
           std::find(metrics.charsets.begin(), metrics.charsets.end(), charset) != metrics.charsets.end();
}

bool WantsWeightOrSlantOnly(const LOGFONTW& lf)
{
    // The mask takes the two pitch bits and the four family bits and leaves the two between them
    // out.
    return (lf.lfPitchAndFamily & 0xF3) == 0;  // no pitch and no family asked
}

bool FaceMatches(const FontCandidate& candidate, std::u16string_view face)
{
    const std::u16string& family = candidate.metrics.family;
    // Compares family names, not full names: "Liberation Sans Bold" does not match here.
    if (EqualNoCase(family, face))
        return true;
    // A TrueType family answers for the names it stands in for; a device font only for its own.
    return !candidate.device && EqualNoCase(family, SubstituteFace(face));
}

// FW_DONTCARE is 0; left as it is, it would favor the lightest face.
LONG Weight(LONG asked)
{
    return asked == FW_DONTCARE ? FW_NORMAL : asked;
}

LONG RoundScaled(LONG value, LONG numerator, LONG denominator)
{
    if (denominator == 0)
        return 0;
    // The product is formed in double because two LONGs can overflow. An ascent of 1854 at em 16
    // over 2048 units is 14.48, so 14.
    const double scaled = std::round(static_cast<double>(value) * numerator / denominator);
    return static_cast<LONG>(std::clamp<double>(scaled, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

}  // namespace

std::u16string FaceNameOf(const LOGFONTW& lf)
{
    size_t length = 0;
    // The bound matters for a name that fills the array with no terminator.
    while (length < LF_FACESIZE && lf.lfFaceName[length] != 0)
        ++length;
    return std::u16string(lf.lfFaceName, length);
}

std::u16string SubstituteFace(std::u16string_view face)
{
    for (const Substitute& substitute : kSubstitutes)
        if (EqualNoCase(face, substitute.face))
            return substitute.family;
    return std::u16string(face);
}

// Keeps the order of InstalledFontFiles, which decides ties in ChooseFont.
std::vector<FontCandidate> InstalledFontCandidates()
{
    std::vector<FontCandidate> candidates;
    for (const std::shared_ptr<const FontFile>& file : InstalledFontFiles()) {
        FontCandidate candidate;
        candidate.file = file;
        candidate.metrics = MetricsOf(*file);
        candidates.push_back(std::move(candidate));
    }
    return candidates;
}

FaceMetrics MetricsOf(const FontFile& file)
{
    FaceMetrics m;
    m.family = file.family;
    m.fullName = file.fullName;
    m.style = file.style;
    m.charsets = CharsetsOf(file);
    // With an empty list the face would take the charset penalty for each specific charset asked.
    if (m.charsets.empty())
        m.charsets.push_back(ANSI_CHARSET);
    m.fixedPitch = file.fixedPitch;
    m.ffFamily = file.ffFamily;
    m.weight = file.weight;
    m.italic = file.italic;
    m.unitsPerEm = file.unitsPerEm;
    m.ascent = file.winAscent;
    m.descent = file.winDescent;
    // Leading beyond the Windows cell that the typographic line asks for.
    const LONG cell = file.winAscent + file.winDescent;
    // The descender is negative, so subtracting it adds: 1854 + 434 + 67 is 2355. Against a cell
    // of 2288 that leaves 67 of leading.
    const LONG line = file.hheaAscender - file.hheaDescender + file.hheaLineGap;
    m.externalLeading = std::max<LONG>(0, line - cell);
    m.avgCharWidth = file.avgCharWidth;
    m.maxCharWidth = file.maxAdvance;
    m.underlinePosition = file.underlinePosition;
    m.underlineSize = file.underlineThickness;
    m.strikeoutPosition = file.strikeoutPosition;
    m.strikeoutSize = file.strikeoutSize;
    m.firstChar = file.firstChar;
    m.lastChar = file.lastChar;
    m.defaultChar = file.defaultChar;
    m.breakChar = file.breakChar;
    return m;
}

ULONG MappingPenalty(const LOGFONTW& lf, const FontCandidate& candidate, std::u16string_view defaultFace)
{
    const FaceMetrics& m = candidate.metrics;
    ULONG penalty = 0;
    if (!Covers(m, lf.lfCharSet))
        penalty += kCharsetPenalty;
    if (lf.lfOutPrecision == OUT_DEVICE_PRECIS && !candidate.device)
        penalty += kPrecisionPenalty;
    if ((lf.lfOutPrecision == OUT_TT_PRECIS || lf.lfOutPrecision == OUT_TT_ONLY_PRECIS) && candidate.device)
        penalty += kPrecisionPenalty;
    std::u16string face = FaceNameOf(lf);
    // The default face stands in just when name, pitch and family are all left open. A request for
    // FF_MODERN without a name is judged on family instead.
    if (face.empty() && WantsWeightOrSlantOnly(lf))
        face = defaultFace;
    if (!face.empty() && !FaceMatches(candidate, face))
        penalty += kFacePenalty;
    const BYTE family = lf.lfPitchAndFamily & 0xF0;
    if (family != FF_DONTCARE && family != m.ffFamily)
        penalty += kFamilyPenalty;
    const BYTE pitch = lf.lfPitchAndFamily & 0x03;
    // A pitch left at default matches both kinds.
    if ((pitch == FIXED_PITCH && !m.fixedPitch) || (pitch == VARIABLE_PITCH && m.fixedPitch))
        penalty += kPitchPenalty;
    // The division drops the remainder, so a difference under 10 costs nothing. Asking 700 of a
    // 400 face costs 30 * 3 = 90.
    penalty += static_cast<ULONG>(std::abs(Weight(lf.lfWeight) - static_cast<LONG>(m.weight)) / 10) *
               kWeightPenaltyPer10;
    if ((lf.lfItalic != 0) != m.italic)
        penalty += kItalicPenalty;
    if (!candidate.device)
        penalty += kTrueTypeOnPrinter;
    return penalty;
}

FontChoice ChooseFont(const LOGFONTW& lf, const std::vector<FontCandidate>& candidates, std::u16string_view defaultFace)
{
    FontChoice choice;
    ULONG best = ~0u;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const ULONG penalty = MappingPenalty(lf, candidates[i], defaultFace);
        // Strictly less, so the earlier candidate keeps a tie.
        if (penalty < best) {
            best = penalty;
            choice.index = i;
        }
    }
    // With no candidates the index refers to nothing, so callers must check for an empty list
    // themselves.
    if (!candidates.empty()) {
        const FaceMetrics& m = candidates[choice.index].metrics;
        // Asking 700 of a 400 face simulates bold; asking 900 of a 700 face does not, as it is
        // bold already.
        choice.simBold = Weight(lf.lfWeight) >= FW_SEMIBOLD && m.weight < FW_SEMIBOLD;
        choice.simItalic = lf.lfItalic != 0 && !m.italic;
    }
    return choice;
}

LONG EmHeightFor(LONG lfHeight, const FaceMetrics& metrics, LONG defaultCellHeight)
{
    const LONG cell = metrics.ascent + metrics.descent;
    // A negative height is the em itself, so -16 gives 16. The lowest LONG has no positive
    // counterpart and becomes the highest.
    if (lfHeight < 0)
        return lfHeight == std::numeric_limits<LONG>::min() ? std::numeric_limits<LONG>::max() : -lfHeight;
    const LONG cellHeight = lfHeight > 0 ? lfHeight : defaultCellHeight;
    // A positive height is the whole cell: 16 with 2048 units and a cell of 2288 gives an em of
    // 14. An empty cell scales to 0 and is raised to 1.
    return std::max<LONG>(1, RoundScaled(cellHeight, metrics.unitsPerEm, cell));
}

TEXTMETRICW TextMetricsOf(const RealizedFont& font, LONG dpiX, LONG dpiY)
{
    const FaceMetrics& m = font.font.metrics;
    const LONG em = font.emHeight;
    const LONG upem = m.unitsPerEm > 0 ? m.unitsPerEm : 1;
    const LONG widthEm = font.emWidth > 0 ? font.emWidth : em;
    TEXTMETRICW tm{};
    tm.tmAscent = RoundScaled(m.ascent, em, upem);
    tm.tmDescent = RoundScaled(m.descent, em, upem);
    // Summed from the rounded parts so that ascent and descent add up exactly to the height.
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - em);
    tm.tmExternalLeading = RoundScaled(m.externalLeading, em, upem);
    tm.tmAveCharWidth = RoundScaled(m.avgCharWidth, widthEm, upem);
    tm.tmMaxCharWidth = RoundScaled(m.maxCharWidth, widthEm, upem);
    tm.tmWeight = font.simBold ? FW_BOLD : m.weight;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = dpiX;
    tm.tmDigitizedAspectY = dpiY;
    tm.tmFirstChar = m.firstChar;
    tm.tmLastChar = m.lastChar;
    tm.tmDefaultChar = m.defaultChar;
    tm.tmBreakChar = m.breakChar;
    tm.tmItalic = (m.italic || font.simItalic) ? 1 : 0;
    tm.tmUnderlined = font.lf.lfUnderline != 0 ? 1 : 0;
    tm.tmStruckOut = font.lf.lfStrikeOut != 0 ? 1 : 0;
    // Windows defines TMPF_FIXED_PITCH in reverse: the bit is set for a variable-pitch font.
    tm.tmPitchAndFamily = static_cast<BYTE>(m.ffFamily | (m.fixedPitch ? 0 : TMPF_FIXED_PITCH) |
                                            (font.font.device ? TMPF_DEVICE : (TMPF_VECTOR | TMPF_TRUETYPE)));
    tm.tmCharSet = font.charset;
    return tm;
}

}  // namespace host::internal
