// The job-information watermark's drawing: the density pattern, the job-information text and
// the protection text as filled glyph paths, placed and turned as the page stamp is.
#include <cstring>

#include "ui/features/job_info_watermark.h"
#include "ui/features/page_stamp.h"

namespace {

// Draws a protection text as filled glyph paths and, separately, formats job data as one line of
// text. MakeDensityPattern compares a threshold table with a count to get an 8 by 8 pattern, and
// DrawTextWatermark fills the glyphs with a brush made from it, once or for each tile.
// FormatJobInfoText draws nothing; it builds its string through two append helpers that share a
// running length.
constexpr BYTE kOrderedDither[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

// The text's length within the glyphs drawn at most (its end need not come sooner).
int BoundedLength(const WCHAR* text, int room)
{
    int length = 0;
    while (length < room && text[length] != 0)
        ++length;
    return length;
}

// Cuts the text where the room ends: one element is kept for the terminator, so *used stays below
// outChars. outChars must be at least 1; a null text appends nothing.
void AppendText(WCHAR* out, UINT outChars, UINT* used, const WCHAR* text)
{
    for (; text != nullptr && *text != 0 && *used + 1 < outChars; ++text)
        out[(*used)++] = *text;
    out[*used] = 0;
}

// Digits are filled in from the right, so 7 with two digits and '/' gives "07/". At most six
// digits fit if the local text is to keep its closing zero.
void AppendNumber(WCHAR* out, UINT outChars, UINT* used, UINT value, int digits, WCHAR after)
{
    WCHAR text[8] = {};
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = static_cast<WCHAR>(u'0' + value % 10);
        value /= 10;
    }
    text[digits] = after;
    AppendText(out, outChars, used, text);
}

}  // namespace

void MakeDensityPattern(SHORT count, WORD rows[8])
{
    for (int y = 0; y < 8; ++y) {
        BYTE bits = 0;
        for (int x = 0; x < 8; ++x) {
            // In a monochrome pattern brush a clear bit shows the text colour and a set bit the
            // background colour. Count 16 leaves the 16 thresholds below it clear, a quarter of
            // the cells; a count outside 0 to 64 leaves all of them clear.
            const bool set = count >= 0 && count <= 64 && kOrderedDither[y][x] >= count;
            bits = static_cast<BYTE>(bits | (set ? 0x80 >> x : 0));
        }
        rows[y] = bits;
    }
}

void FormatJobInfoText(const JOB_INFO_1W* job, WORD items, WCHAR* out, UINT outChars)
{
    if (out == nullptr || outChars == 0)
        return;
    out[0] = 0;
    if (job == nullptr)
        return;
    SYSTEMTIME local{};
    // Submitted is in UTC; if the conversion to the current time zone fails, the UTC time is used
    // as it is.
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &job->Submitted, &local))
        local = job->Submitted;
    UINT used = 0;
    if ((items & 1) != 0) {
        AppendText(out, outChars, &used, job->pUserName);
        AppendText(out, outChars, &used, u" ");
    }
    if ((items & 2) != 0) {
        AppendText(out, outChars, &used, job->pDocument);
        AppendText(out, outChars, &used, u" ");
    }
    if ((items & 4) != 0) {
        AppendNumber(out, outChars, &used, local.wYear, 4, u'/');
        AppendNumber(out, outChars, &used, local.wMonth, 2, u'/');
        AppendNumber(out, outChars, &used, local.wDay, 2, u' ');
    }
    if ((items & 8) != 0) {
        AppendNumber(out, outChars, &used, local.wHour, 2, u':');
        AppendNumber(out, outChars, &used, local.wMinute, 2, u':');
        AppendNumber(out, outChars, &used, local.wSecond, 2, u' ');
    }
    // Each item ends in a space, so the last one is cut: items 5 gives "ann 2024/03/07".
    if (used > 0 && out[used - 1] == u' ')
        out[used - 1] = 0;
}

void DrawTextWatermark(HDC hdc, const ProtectionInfo* info, int deviceDpi, int marginX, int marginY)
{
    if (hdc == nullptr || info == nullptr || info->text == nullptr || info->text[0] == 0)
        return;
    const WCHAR* text = info->text;
    const int length = BoundedLength(text, static_cast<int>(kProtectionGlyphs));
    const bool tiled = info->position == kTiledPlacement;
    const INT degrees = NormaliseStampAngle(info->angle);

    const StampDcSaved saved = SetStampAttributes(hdc, info->color);
    HFONT font = CreateStampFont(static_cast<LONG>(info->size) * deviceDpi / 72, degrees, info->weight, info->italic,
                                 info->charSet, info->face, kStampFaceChars);
    HGDIOBJ oldFont = font != nullptr ? SelectObject(hdc, font) : nullptr;

    SIZE cell = MeasureStampCell(hdc, text, length, tiled);
    if (tiled) {
        // Negative spacing counts cell heights, -2 giving twice the measured height; positive
        // spacing is in points, so 36 at 600 dpi gives 300 pixels. Zero keeps the measured height.
        if (info->lineSpacing < 0)
            cell.cy = -info->lineSpacing * cell.cy;
        else if (info->lineSpacing > 0)
            cell.cy = info->lineSpacing * deviceDpi / 72;
    }
    const StampTurn turn = TurnOf(degrees);
    const SIZE textBox = TurnedSize(turn, cell.cx, cell.cy);
    const StampCell vectors = CellOf(turn, cell.cx, cell.cy, textBox);
    const StampPage page = ReadStampPage(hdc, ScaledMargin(marginX, deviceDpi), ScaledMargin(marginY, deviceDpi));
    POINT corner{};
    const bool placed = tiled || PlaceStamp(page, PlaceOf(info->position), textBox, info->posX * deviceDpi / 72,
                                            info->posY * deviceDpi / 72, &corner);
    if (placed) {
        WORD rows[8] = {};
        // Density is a percentage: 50 gives a count of 32, which inks half the cells.
        MakeDensityPattern(static_cast<SHORT>(info->density * 64 / 100), rows);
        HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
        HBRUSH brush = pattern != nullptr ? CreatePatternBrush(pattern) : nullptr;
        // The brush keeps its own copy of the pattern, so the bitmap can go at once.
        if (pattern != nullptr)
            DeleteObject(pattern);
        HGDIOBJ oldBrush = brush != nullptr ? SelectObject(hdc, brush) : nullptr;
        const RECT kept = ClipToPage(hdc, page);
        WCHAR glyphs[kProtectionGlyphs] = {};
        const UINT count = StampGlyphs(hdc, text, length, glyphs, kProtectionGlyphs);
        if (tiled) {
            ForEachTiledCell(turn, vectors, page, [&](POINT p) { FillGlyphPath(hdc, p, glyphs, count); });
        } else {
            const POINT p{corner.x + vectors.reference.x, corner.y + vectors.reference.y};
            FillGlyphPath(hdc, p, glyphs, count);
        }
        PutBack(hdc, oldBrush, brush);
        RestoreClipBox(hdc, kept);
    }
    PutBack(hdc, oldFont, font);
    RestoreStampAttributes(hdc, saved);
}
