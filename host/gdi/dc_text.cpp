// The font side of a printer DC: logical fonts, the text attributes, the queries GDI answers from
// the mapped font (metrics, extents, face, enumeration), and TextOutW/ExtTextOutW laid out into a
// TextRun that ddi_text.cpp hands to the driver.
#include "host/base/fault_site.h"
#include "host/gdi/dc_text.h"
#include "host/gdi/drawing_log.h"
#include "host/gdi/gdi_object_table.h"
#include "host/gdi/printer_dc.h"
#include "host/gdi/screen_dc.h"
#include "host/kernel32/sandbox.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace host::internal {

// Falls back to 300 when the driver reports no resolution, so that sizes worked out from it do not
// come to zero.
LONG DpiX(const PrinterDc& dc)
{
    return dc.pdev.gdiInfo.ulLogPixelsX != 0 ? static_cast<LONG>(dc.pdev.gdiInfo.ulLogPixelsX) : 300;
}

LONG DpiY(const PrinterDc& dc)
{
    return dc.pdev.gdiInfo.ulLogPixelsY != 0 ? static_cast<LONG>(dc.pdev.gdiInfo.ulLogPixelsY) : 300;
}

namespace {

// The height an lfHeight of 0 stands for: the device's default font, else 12 points.
LONG DefaultHeight(const PrinterDc& dc)
{
    // Without a device height, 12 points at 300 dpi give 12 * 300 / 72 = 50, returned as -50: in a
    // LOGFONT a negative height means the em height, a positive one the cell height.
    const LONG height = dc.pdev.devInfo.lfDefaultFont.lfHeight;
    return height != 0 ? height : -static_cast<LONG>(std::lround(12.0 * DpiY(dc) / 72.0));
}

// Brings an angle in tenths of a degree into 0 to 3599. The remainder keeps the sign in C++, so
// -450 stays -450 and then becomes 3150, and 3600 becomes 0.
LONG NormalisedAngle(LONG tenths)
{
    const LONG angle = tenths % 3600;
    return angle < 0 ? angle + 3600 : angle;
}

}  // namespace

// Device fonts come first, then installed faces. RealizeFont uses the position in this list as the
// result of the choice, so it must choose from and index the same list.
std::vector<FontCandidate> FontCandidatesOf(PrinterDc& dc)
{
    std::vector<FontCandidate> candidates = DeviceFontsOf(dc);
    std::vector<FontCandidate> faces = InstalledFontCandidates();
    candidates.insert(candidates.end(), faces.begin(), faces.end());
    return candidates;
}

// Maps a logical font to a candidate and fills in what drawing needs: sizes, charset, angle,
// metrics and the driver's font object. NULL when there is no candidate or no font object could be
// made.
std::shared_ptr<const RealizedFont> RealizeFont(PrinterDc& dc, const LOGFONTW& lf)
{
    const std::vector<FontCandidate> candidates = FontCandidatesOf(dc);
    if (candidates.empty())
        return nullptr;
    std::u16string defaultFace = FaceNameOf(dc.pdev.devInfo.lfDefaultFont);
    if (defaultFace.empty())
        defaultFace = u"Arial";
    const FontChoice choice = ChooseFont(lf, candidates, defaultFace);
    auto font = std::make_shared<RealizedFont>();
    font->lf = lf;
    font->font = candidates[choice.index];
    font->simBold = choice.simBold;
    font->simItalic = choice.simItalic;
    const FaceMetrics& m = font->font.metrics;
    // The requested charset is kept only if the chosen face covers it; otherwise the face's first
    // one is reported, or ANSI_CHARSET if it lists none.
    const bool covered = std::find(m.charsets.begin(), m.charsets.end(), lf.lfCharSet) != m.charsets.end();
    font->charset = covered ? lf.lfCharSet : (m.charsets.empty() ? ANSI_CHARSET : m.charsets.front());
    const LONG height = lf.lfHeight != 0 ? lf.lfHeight : DefaultHeight(dc);
    font->emHeight = EmHeightFor(height, m, 0);
    // Kept at 1 or more, so a tiny request still gives a font with a size.
    font->emHeight = std::clamp<LONG>(font->emHeight, 1, 0x7FFF);
    if (lf.lfWidth != 0 && m.avgCharWidth > 0) {
        // lfWidth asks for an average character width, which is scaled up to the em: 20 with 2048
        // units per em and an average of 1024 gives 40. The sign is ignored.
        const double width = std::abs(static_cast<double>(lf.lfWidth)) * m.unitsPerEm / m.avgCharWidth;
        font->emWidth = std::clamp<LONG>(static_cast<LONG>(std::lround(width)), 1, 0x7FFF);
    }
    font->escapement = NormalisedAngle(lf.lfEscapement);
    // Comes after the sizes, charset and angle, because it is handed the font as filled in so far;
    // the same goes for MakeFontObject below.
    font->tm = TextMetricsOf(*font, DpiX(dc), DpiY(dc));
    // Only faces that are not the device's get an instance. DrawText relies on this to tell which
    // text can give outlines.
    if (!font->font.device)
        font->instance = std::make_shared<FontInstance>(font->font.file, font->emHeight, font->emWidth,
                                                        font->escapement);
    font->object = MakeFontObject(dc, *font);
    return font->object != nullptr ? font : nullptr;
}

// The realised form of the DC's current font, kept in the state between calls. The caller holds
// the DC's lock, since the cache is written here.
std::shared_ptr<const RealizedFont> SelectedFont(PrinterDc& dc)
{
    DrawingState& state = dc.draw;
    // The cached font holds for one font handle and one device: another selection or a new dhpdev
    // makes a new one. A failed realisation leaves NULL in the cache, so the next call tries
    // again.
    if (state.realized != nullptr && state.realizedFont == state.font && state.realizedPdev == dc.pdev.dhpdev)
        return state.realized;
    const std::optional<FontObject> object = FontObjectOf(state.font);
    if (!object)
        return nullptr;
    state.realized = RealizeFont(dc, object->lf);
    state.realizedFont = state.font;
    state.realizedPdev = dc.pdev.dhpdev;
    return state.realized;
}

// Turns characters into glyph handles, through the driver for device fonts and through the font
// instance for others. With glyphIndex set the characters are already glyph numbers and are only
// widened.
std::vector<HGLYPH> GlyphsOf(PrinterDc& dc, const RealizedFont& font, const std::vector<WCHAR>& chars,
                             bool glyphIndex)
{
    if (glyphIndex)
        return std::vector<HGLYPH>(chars.begin(), chars.end());
    if (font.font.device)
        return DeviceGlyphsOf(dc, font, chars);
    std::vector<HGLYPH> glyphs;
    glyphs.reserve(chars.size());
    for (WCHAR c : chars)
        glyphs.push_back(font.instance != nullptr ? font.instance->GlyphIndex(c) : 0);
    return glyphs;
}

// The width of each glyph in the same order, from the same source as GlyphsOf, so the two must be
// given the same font.
std::vector<LONG> AdvancesOf(PrinterDc& dc, const RealizedFont& font, const std::vector<HGLYPH>& glyphs)
{
    if (font.font.device)
        return DeviceAdvancesOf(dc, font, glyphs);
    std::vector<LONG> advances;
    advances.reserve(glyphs.size());
    for (HGLYPH glyph : glyphs)
        advances.push_back(font.instance != nullptr ? font.instance->Advance(glyph) : 0);
    return advances;
}

}  // namespace host::internal

using namespace host::internal;

namespace {

// The string of a text call; false (ERROR_INVALID_PARAMETER) for a NULL string with characters.
bool ReadString(LPCWSTR text, long long count, std::vector<WCHAR>* chars)
{
    // The count is 64 bits wide, so both the int of TextOutW and the UINT of ExtTextOutW arrive
    // with their values unchanged.
    if (count < 0 || (count > 0 && text == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // With a NULL string the count is 0 here, and the range is empty.
    chars->assign(text, text + count);
    return true;
}

// A unit step along the baseline and one down across it, on the page (y down).
struct Direction {
    // ux and uy lead from one glyph to the next.
    double ux;
    double uy;
    // dx and dy lead from the baseline towards the descent, so the ascent is reached by
    // subtracting them.
    double dx;
    double dy;
};

// The angle runs counterclockwise while y grows downwards, hence the minus on the sine. At 900
// tenths the text runs up the page, (0, -1), and its lower side faces right, (1, 0).
Direction DirectionOf(LONG escapement)
{
    const double angle = escapement * M_PI / 1800.0;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return Direction{c, -s, s, c};
}

LONG Round(double value)
{
    return static_cast<LONG>(std::lround(value));
}

// The upright rectangle round a text box that may be turned: takes the four corners and keeps
// their extremes. Unturned, at (100, 200) with length 60, 40 above and 10 below, it is (100, 160)
// to (160, 210).
RECTL BoxOf(double x, double y, const Direction& d, double length, double above, double below)
{
    const double xs[4] = {x - d.dx * above, x - d.dx * above + d.ux * length, x + d.dx * below,
                          x + d.dx * below + d.ux * length};
    const double ys[4] = {y - d.dy * above, y - d.dy * above + d.uy * length, y + d.dy * below,
                          y + d.dy * below + d.uy * length};
    return RECTL{Round(*std::min_element(xs, xs + 4)), Round(*std::min_element(ys, ys + 4)),
                 Round(*std::max_element(xs, xs + 4)), Round(*std::max_element(ys, ys + 4))};
}

// Puts the edges in order, so a rectangle given from right to left or from bottom to top covers
// the same area.
RECTL Ordered(const RECT& r)
{
    return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom)};
}

// Lays the string out from the reference point (x, y) by the DC's alignment.
std::shared_ptr<TextRun> LayOut(PrinterDc& dc, std::shared_ptr<const RealizedFont> font, POINT reference, UINT options,
                                const RECT* rect, std::vector<WCHAR> chars, const INT* dx, POINT* nextPosition)
{
    DrawingState& state = dc.draw;
    auto run = std::make_shared<TextRun>();
    run->glyphIndex = (options & ETO_GLYPH_INDEX) != 0;
    run->options = options;
    // Needs the characters before they are moved into the run below.
    run->glyphs = GlyphsOf(dc, *font, chars, run->glyphIndex);
    run->advances = AdvancesOf(dc, *font, run->glyphs);
    run->dxGiven = dx != nullptr;
    // The caller's spacing replaces the font's own, so dx must have an entry for each glyph.
    if (dx != nullptr)
        for (size_t i = 0; i < run->advances.size(); ++i)
            run->advances[i] = dx[i];
    run->chars = std::move(chars);
    run->textColor = state.textColor;
    run->bkColor = state.bkColor;
    double total = 0;
    for (LONG advance : run->advances)
        total += advance;
    const Direction d = DirectionOf(font->escapement);
    const TEXTMETRICW& tm = font->tm;
    double along = 0;
    // TA_CENTER contains the bit of TA_RIGHT, so it serves as the mask for the horizontal choice.
    // A total of 60 starts the text 60 before the reference point when right aligned and 30 before
    // it when centred.
    switch (state.textAlign & TA_CENTER) {
    case TA_RIGHT: along = -total; break;
    case TA_CENTER: along = -total / 2; break;
    default: break;
    }
    double across = 0;
    // TA_BASELINE is the mask in the same way. With the reference at y 200, ascent 40 and descent
    // 10, the baseline falls at 240 for top alignment, 190 for bottom and 200 for baseline.
    switch (state.textAlign & TA_BASELINE) {
    case TA_BOTTOM: across = -tm.tmDescent; break;
    case TA_BASELINE: break;
    default: across = tm.tmAscent; break;
    }
    const double x = reference.x + d.ux * along + d.dx * across;
    const double y = reference.y + d.uy * along + d.dy * across;
    double pen = 0;
    for (LONG advance : run->advances) {
        // Each position is rounded from the exact running sum, so errors do not add up. At 45
        // degrees with advances of 10 the ninth glyph lies 56.57 along each axis and lands on 57;
        // eight rounded steps of 7 would give 56.
        run->positions.push_back(POINTL{Round(x + d.ux * pen), Round(y + d.uy * pen)});
        pen += advance;
    }
    run->background = BoxOf(x, y, d, total, tm.tmAscent, tm.tmDescent);
    const bool equal = !run->advances.empty() &&
                       std::all_of(run->advances.begin(), run->advances.end(),
                                   [&](LONG a) { return a == run->advances.front(); });
    // A fixed pitch is given only for level text whose advances are all the same and positive;
    // otherwise charInc keeps its initial value and the positions say where glyphs go.
    if (equal && font->escapement == 0 && run->advances.front() > 0)
        run->charInc = static_cast<ULONG>(run->advances.front());
    // The caller's rectangle takes precedence; without it an opaque background mode fills the
    // text's own box.
    if (rect != nullptr && (options & ETO_OPAQUE) != 0)
        run->opaque = Ordered(*rect);
    else if (state.bkMode == OPAQUE)
        run->opaque = run->background;
    if (rect != nullptr && (options & ETO_CLIPPED) != 0)
        run->clipRect = Ordered(*rect);
    // Counted from the reference point, not from the baseline, so the next string lines up under
    // the same alignment: from (100, 200) a level run of 60 leads to (160, 200). Only left-aligned
    // text moves the position.
    if (nextPosition != nullptr && (state.textAlign & TA_UPDATECP) != 0 && (state.textAlign & TA_CENTER) == 0)
        *nextPosition = POINT{Round(reference.x + d.ux * total), Round(reference.y + d.uy * total)};
    // Moved last, since the steps above still read the font through this pointer.
    run->font = std::move(font);
    return run;
}

// The common body of TextOutW and ExtTextOutW: checks the string, finds the realised font, lays
// out the run, moves the position, and then either adds outlines to the open path or submits the
// run.
BOOL DrawText(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, long long count, const INT* dx)
{
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return FALSE;
    std::vector<WCHAR> chars;
    if (!ReadString(text, count, &chars))
        return FALSE;
    if ((options & (ETO_OPAQUE | ETO_CLIPPED)) != 0 && rect == nullptr)
        options &= ~static_cast<UINT>(ETO_OPAQUE | ETO_CLIPPED);  // the flags ask for a rectangle
    PrinterDc& dc = *locked.dc;
    // Submit makes the same test, but font realisation comes before it and the bracket branch
    // never gets there.
    if (!dc.enabled) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::shared_ptr<const RealizedFont> font = SelectedFont(dc);
    if (font == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DrawingState& state = *locked.state;
    POINT reference{x, y};
    // Under TA_UPDATECP the text starts at the DC's position, and the x and y of the call are
    // ignored.
    if ((state.textAlign & TA_UPDATECP) != 0)
        reference = state.position;
    // An empty string still has work to do when an opaque rectangle is to be filled.
    if (chars.empty() && (options & ETO_OPAQUE) == 0)
        return TRUE;
    // Starts as the present position, so the assignment after LayOut changes nothing when the
    // alignment does not move it.
    POINT next = state.position;
    DrawOp op = MakeDrawOp(state, DrawKind::Text, PathShape{});
    op.text = LayOut(dc, std::move(font), reference, options, rect, std::move(chars), dx, &next);
    state.position = next;
    // A device font has no instance to take outlines from, so its text goes on to Submit even with
    // the bracket open.
    if (state.bracket == PathBracket::Open && op.text->font->instance != nullptr) {
        // Inside a path bracket a TrueType run adds its glyphs' outlines to the path; nothing is drawn.
        const TextRun& run = *op.text;
        for (size_t i = 0; i < run.glyphs.size() && i < run.positions.size(); ++i) {
            // FIX coordinates have four fraction bits: pixel 100 becomes 1600.
            const POINTFIX origin{run.positions[i].x * 16, run.positions[i].y * 16};
            run.font->instance->Outline(static_cast<ULONG>(run.glyphs[i]), origin, &state.path);
        }
        // The path now ends on a glyph's outline, so the next LineTo must start from the position
        // again.
        state.pathAtPosition = false;
        return TRUE;
    }
    return Submit(dc, std::move(op));
}

// Reads one value from the DC's realised font under the lock and returns a copy, usable after the
// lock is gone. Callers name Value explicitly, because it cannot be deduced from a lambda.
template <typename Value>
std::optional<Value> WithFont(HDC hdc, Value (*read)(PrinterDc&, const RealizedFont&))
{
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return std::nullopt;
    std::shared_ptr<const RealizedFont> font = SelectedFont(*locked.dc);
    if (font == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return std::nullopt;
    }
    return read(*locked.dc, *font);
}

}  // namespace

WINHOSTAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf)
{
    HOST_FAULT_SITE("CreateFontIndirectW");
    if (lplf == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    FontObject font;
    font.lf = *lplf;
    font.lf.lfFaceName[LF_FACESIZE - 1] = 0;  // a face is at most 31 characters
    // Only the request is stored. It is mapped to a real face when a DC that has it selected first
    // needs it, so the same handle can give different faces on different devices.
    return static_cast<HFONT>(AddFont(font));
}

WINHOSTAPI HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                                    DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                                    DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                                    LPCWSTR pszFaceName)
{
    HOST_FAULT_SITE("CreateFontW");
    LOGFONTW lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    // Compared with 0 instead of just cut to a byte: 256 would otherwise become 0 and lose the
    // flag.
    lf.lfItalic = static_cast<BYTE>(bItalic != 0);
    lf.lfUnderline = static_cast<BYTE>(bUnderline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut != 0);
    lf.lfCharSet = static_cast<BYTE>(iCharSet);
    lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
    lf.lfQuality = static_cast<BYTE>(iQuality);
    lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
    // Stops at 31 characters, the last index written being 30. The structure was zeroed, so the
    // name is terminated without a further write.
    for (size_t i = 0; pszFaceName != nullptr && i + 1 < LF_FACESIZE && pszFaceName[i] != 0; ++i)
        lf.lfFaceName[i] = pszFaceName[i];
    return CreateFontIndirectW(&lf);
}

// A font's LOGFONTW (stock fonts included), or its size for a NULL buffer; other objects' records
// come from GetObjectInfo.
WINHOSTAPI int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv)
{
    HOST_FAULT_SITE("GetObjectW");
    const std::optional<FontObject> font = FontObjectOf(h);
    if (!font)
        return GetObjectInfo(h, c, pv);  // pens, brushes, bitmaps, palettes
    if (pv == nullptr)
        return static_cast<int>(sizeof(LOGFONTW));
    // A short buffer is refused as a whole and nothing is written to it.
    if (c < static_cast<int>(sizeof(LOGFONTW))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    *static_cast<LOGFONTW*>(pv) = font->lf;
    return static_cast<int>(sizeof(LOGFONTW));
}

WINHOSTAPI COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color)
{
    HOST_FAULT_SITE("SetTextColor");
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return CLR_INVALID;
    // Affects later calls only, since a run takes its own copy of the colour when it is laid out.
    return std::exchange(locked.state->textColor, color & 0xFFFFFF);
}

WINHOSTAPI UINT WINAPI SetTextAlign(HDC hdc, UINT align)
{
    HOST_FAULT_SITE("SetTextAlign");
    DrawingDc locked = LockDrawingDc(hdc);
    // 0 would not do as the failure value: it is the alignment TA_LEFT | TA_TOP.
    if (!locked)
        return GDI_ERROR;
    // Keeps only the bits LayOut and DrawText act on, so other flags do not come back as the
    // previous alignment.
    return std::exchange(locked.state->textAlign, align & (TA_UPDATECP | TA_CENTER | TA_BASELINE));
}

WINHOSTAPI BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm)
{
    HOST_FAULT_SITE("GetTextMetricsW");
    if (lptm == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::optional<TEXTMETRICW> tm =
        WithFont<TEXTMETRICW>(hdc, [](PrinterDc&, const RealizedFont& font) { return font.tm; });
    if (!tm)
        return FALSE;
    *lptm = *tm;
    return TRUE;
}

// Measures the string as LayOut would without dx: the sum of the advances by the font's height.
// The angle plays no part, and an empty string has width 0 but the full height.
WINHOSTAPI BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, SIZE* psizl)
{
    HOST_FAULT_SITE("GetTextExtentPoint32W");
    std::vector<WCHAR> chars;
    if (psizl == nullptr || !ReadString(lpString, c, &chars)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return FALSE;
    std::shared_ptr<const RealizedFont> font = SelectedFont(*locked.dc);
    if (font == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    LONG width = 0;
    for (LONG advance : AdvancesOf(*locked.dc, *font, GlyphsOf(*locked.dc, *font, chars, false)))
        width += advance;
    psizl->cx = width;
    psizl->cy = font->tm.tmHeight;
    return TRUE;
}

// Gives the family of the face the font was mapped to, which may differ from the name asked for.
// Screen DCs are answered separately, as WithFont would refuse them.
WINHOSTAPI int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName)
{
    HOST_FAULT_SITE("GetTextFaceW");
    const std::shared_ptr<ScreenDc> screen = ScreenDcOf(hdc);
    const std::optional<std::u16string> face =
        screen != nullptr ? ScreenFaceOf(*screen)
                          : WithFont<std::u16string>(
                                hdc, [](PrinterDc&, const RealizedFont& font) { return font.font.metrics.family; });
    if (!face)
        return 0;
    // The length needed, with the terminator: 6 for Arial.
    if (lpName == nullptr)
        return static_cast<int>(face->size() + 1);
    if (c <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Leaves room for the terminator: a buffer of 4 gets the first three characters of Arial and a
    // zero, and 4 is returned.
    const size_t copied = std::min(face->size(), static_cast<size_t>(c) - 1);
    std::copy_n(face->begin(), copied, lpName);
    lpName[copied] = 0;
    return static_cast<int>(copied + 1);
}

WINHOSTAPI BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c)
{
    HOST_FAULT_SITE("TextOutW");
    DrawingCall log(hdc, host::DrawingKind::TextOut);
    if (log && lpString != nullptr && c > 0)
        log->text.assign(lpString, static_cast<size_t>(c));
    if (log)
        log->points = {POINT{x, y}}, log->rect = PointBounds(log->points.data(), 1);
    return DrawText(hdc, x, y, 0, nullptr, lpString, c, nullptr);
}

WINHOSTAPI BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                                   const INT* lpDx)
{
    HOST_FAULT_SITE("ExtTextOutW");
    DrawingCall log(hdc, host::DrawingKind::ExtTextOut);
    if (log && lpString != nullptr && c > 0)
        log->text.assign(lpString, c);
    // Without a rectangle the log falls back to the bounds of the reference point.
    if (log)
        log->points = {POINT{x, y}}, log->options = options,
        log->rect = lprect != nullptr ? *lprect : PointBounds(log->points.data(), 1);
    return DrawText(hdc, x, y, options, lprect, lpString, c, lpDx);
}

// The plain layout of the string: one glyph per character with its advance; the results that
// fit the caller's arrays (nGlyphs of them) are written, nGlyphs and nMaxFit say how many.
WINHOSTAPI DWORD WINAPI GetCharacterPlacementW(HDC hdc, LPCWSTR lpString, int nCount, int, GCP_RESULTSW* lpResults,
                                               DWORD)
{
    HOST_FAULT_SITE("GetCharacterPlacementW");
    std::vector<WCHAR> chars;
    if (nCount < 0 || !ReadString(lpString, nCount, &chars) ||
        (lpResults != nullptr && lpResults->lStructSize < sizeof(GCP_RESULTSW))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return 0;
    std::shared_ptr<const RealizedFont> font = SelectedFont(*locked.dc);
    if (font == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const std::vector<HGLYPH> glyphs = GlyphsOf(*locked.dc, *font, chars, false);
    const std::vector<LONG> advances = AdvancesOf(*locked.dc, *font, glyphs);
    LONG width = 0;
    for (LONG advance : advances)
        width += advance;
    if (lpResults != nullptr) {
        // nGlyphs is the size of the caller's arrays on entry: 3 for a string of five glyphs
        // limits the writing to three.
        const size_t room = lpResults->lpGlyphs != nullptr || lpResults->lpDx != nullptr ||
                                    lpResults->lpOutString != nullptr || lpResults->lpCaretPos != nullptr
                                ? std::min<size_t>(lpResults->nGlyphs, glyphs.size())
                                : glyphs.size();
        // The caret stands before its character, at the sum of the earlier advances: widths 10, 12
        // and 8 give 0, 10 and 22.
        LONG at = 0;
        for (size_t i = 0; i < room; ++i) {
            if (lpResults->lpGlyphs != nullptr)
                lpResults->lpGlyphs[i] = static_cast<WCHAR>(glyphs[i]);
            if (lpResults->lpDx != nullptr)
                lpResults->lpDx[i] = advances[i];
            if (lpResults->lpCaretPos != nullptr)
                lpResults->lpCaretPos[i] = at;
            if (lpResults->lpOutString != nullptr)
                lpResults->lpOutString[i] = chars[i];
            // Characters stay in their given order, so each index maps to itself.
            if (lpResults->lpOrder != nullptr)
                lpResults->lpOrder[i] = static_cast<UINT>(i);
            at += advances[i];
        }
        lpResults->nGlyphs = static_cast<UINT>(room);
        lpResults->nMaxFit = static_cast<int>(room);
    }
    // The width of the whole string, even if fewer glyphs were written, goes in the low word and
    // the height in the high one. Both are capped, so 70000 reads 65535 and does not wrap to 4464.
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(std::min<LONG>(width, 0xFFFF)),
                                       static_cast<WORD>(std::min<LONG>(font->tm.tmHeight, 0xFFFF))));
}
