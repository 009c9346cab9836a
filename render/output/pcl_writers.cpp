// PCL colour, pattern and raster writers with their value caches (output_state.h).
#include "render/output/pcl_writers.h"

#include <cstring>

#include "common/database/definition_views.h"
#include "common/services/memory.h"
#include "render/device/pdev.h"
#include "render/output/adaptive_rows.h"
#include "render/output/commands.h"
#include "render/output/device_brush.h"
#include "render/output/hpgl2_writers.h"
#include "render/output/imposition.h"
#include "render/output/spool_writer.h"

namespace {

constexpr DWORD kWhite = 0xFFFFFF;
// Sits just above the range of the grey patterns, whose id is a grey level of 0 to 255, so a brush
// download cannot replace one of them.
constexpr DWORD kBrushPatternId = 256;
constexpr DWORD kPaletteCount = 7;
constexpr DWORD kGreyPalette = 4;
// Cannot equal a 0x00BBGGRR colour, whose top byte is 0, so storing it in a cache field makes the
// next comparison with a real colour fail.
constexpr DWORD kUnknown = 0xFFFFFFFF;

// The caching writers that ask this share one pattern: compare the wanted value with the copy in
// the output state, return early on a match, else store the value and send it. With resendAll set,
// a match no longer suppresses the command, but the stored copy is still updated, so the caches
// stay in step.
bool Resend(const PDEV* pdev)
{
    return pdev->flow.resendAll != FALSE;
}

// With `final` FALSE the escape is left open, so that a following command with the same prefix
// joins it, as in ESC*p100x200Y. The last command of such a run must pass TRUE. The 16 bytes hold
// the longest LONG, 11 characters with its sign, and the terminator.
void Number(PDEV* pdev, const char* prefix, char letter, LONG value, BOOL final)
{
    char text[16];
    FormatText(text, sizeof(text), "%d", static_cast<int>(value));
    WritePclEscape(pdev, prefix, letter, text, final);
}

// For bytes that must go out unformatted, such as the binary data behind a W command. `length` has
// to agree with the count that command announced, because the printer takes that many bytes as
// data.
void Raw(PDEV* pdev, const void* data, DWORD length)
{
    DWORD accepted = 0;
    WriteSpool(pdev, static_cast<const BYTE*>(data), length, &accepted);
}

BOOL WriteCursor(PDEV* pdev, LONG x, LONG y)
{
    SetHpgl2Mode(pdev, FALSE);
    // PCL reads a signed number here as a move relative to the cursor, so a negative coordinate is
    // clamped to 0 to keep the position absolute.
    Number(pdev, "\x1b*p", 'x', x < 0 ? 0 : x, FALSE);
    Number(pdev, "\x1b*p", 'y', y < 0 ? 0 : y, TRUE);
    return TRUE;
}

// Red (bits 0..7), green and blue of a 0x00BBGGRR colour.
DWORD Red(DWORD c) { return c & 0xFF; }
DWORD Green(DWORD c) { return (c >> 8) & 0xFF; }
DWORD Blue(DWORD c) { return (c >> 16) & 0xFF; }
DWORD Grey(DWORD c)
{
    // The weights add up to 256, so the shift by 8 keeps the result in 0 to 255: white gives 255,
    // and pure red gives 77 * 255 >> 8 = 76.
    return (151 * Green(c) + 28 * Blue(c) + 77 * Red(c)) >> 8;
}

// The colour cache of the palette in force, shared by the HP-GL/2 pens (SetPenColor) and the PCL
// indices (AssignColorIndex). A palette number outside the table, such as a negative one, falls
// back to slot 0, so the returned row can be indexed.
DWORD* CurrentPalette(PDEV* pdev)
{
    const LONG slot = pdev->output.palette;
    return pdev->output.penColors[slot < 0 || slot >= static_cast<LONG>(kPenPalettes) ? 0 : slot];
}

bool ColourObject(PDEV* pdev, const DeviceBrush* brush, const DWORD* solid, DWORD color)
{
    return GetObjectColorMode(*pdev, brush, solid, color) == static_cast<SHORT>(ColorMode::Color);
}

// Callers take coordinates modulo both sides of the matrix, so a zero side counts as having no
// matrix.
bool HasMatrix(const PDEV* pdev)
{
    return pdev->matrix != nullptr && pdev->matrixWidth != 0 && pdev->matrixHeight != 0;
}

bool ColourJob(PDEV* pdev)
{
    return GetPdevSetting(pdev, SettingId::ColorMode) != 0;
}

// Formats 1 to 6 map to 1, 4, 8, 16, 24 and 32 bits; format 0 and anything above 6 give 0.
// DownloadBrushPattern turns a brush with 0 away before BrushPixel is reached, which leaves 32
// bits as the default case there.
DWORD BitsOfFormat(DWORD format)
{
    constexpr DWORD kBits[7] = {0, 1, 4, 8, 16, 24, 32};
    return format < 7 ? kBits[format] : 0;
}

// The pixel at (x, y) of the brush's stored pattern, through its colour table.
DWORD BrushPixel(const DeviceBrush* brush, LONG x, LONG y)
{
    const BYTE* row = DeviceBrushBits(brush) + static_cast<SIZE_T>(y) * brush->rowStride;
    DWORD value = 0;
    switch (BitsOfFormat(brush->format)) {
    case 1:
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it right by 5.
        value = (row[x >> 3] >> (7 - (x & 7))) & 1;
        break;
    case 4:
        // An even x is the high half of the byte, an odd x the low half.
        value = (row[x >> 1] >> ((x & 1) != 0 ? 0 : 4)) & 0xF;
        break;
    case 8:
        value = row[x];
        break;
    case 16:
        value = static_cast<DWORD>(row[2 * x]) | static_cast<DWORD>(row[2 * x + 1]) << 8;
        break;
    case 24:
        value = static_cast<DWORD>(row[3 * x]) | static_cast<DWORD>(row[3 * x + 1]) << 8 |
                static_cast<DWORD>(row[3 * x + 2]) << 16;
        break;
    default:
        std::memcpy(&value, row + 4 * x, 4);
        break;
    }
    // A value below paletteCount is replaced by its table entry. With a count of 0 the stored
    // value is itself the result, as for pixels that hold a colour directly.
    if (value < brush->paletteCount)
        value = DeviceBrushPalette(brush)[value];
    return value;
}

bool MaskBit(const DeviceBrush* brush, LONG x, LONG y)
{
    // maskOffset is counted in bytes from the start of the brush itself. The mask has one bit per
    // pixel and a row stride of its own, separate from rowStride.
    const BYTE* mask = reinterpret_cast<const BYTE*>(brush) + brush->maskOffset;
    return ((mask[static_cast<SIZE_T>(y) * brush->maskStride + (x >> 3)] >> (7 - (x & 7))) & 1) != 0;
}

void SetBit(BYTE* bits, ULONGLONG index)
{
    // Bit 0 is the top bit of byte 0, so index 10 sets 0x20 in byte 1. Bits are only ever added,
    // so the buffer has to start zeroed.
    bits[index >> 3] |= static_cast<BYTE>(0x80 >> (index & 7));
}

// The pattern's size; FALSE when a side or the byte count is beyond what a download holds.
bool PatternSize(ULONGLONG w, ULONGLONG h, DWORD* width, DWORD* height, DWORD* bytes)
{
    // The sides are bounded before they are multiplied, so the 64-bit product cannot wrap. A zero
    // side, which Lcm returns when one of its arguments is 0, is refused here too.
    if (w == 0 || h == 0 || w > kMaxPatternSide || h > kMaxPatternSide)
        return false;
    const ULONGLONG count = (w * h + 7) / 8;
    if (count > 0x7FFFFFFF)
        return false;
    *width = static_cast<DWORD>(w);
    *height = static_cast<DWORD>(h);
    *bytes = static_cast<DWORD>(count);
    return true;
}

// lcm of two positive sides in 64 bits.
ULONGLONG Lcm(ULONGLONG a, ULONGLONG b)
{
    // Euclid's algorithm leaves the greatest common divisor in x. For 8 and 12 that is 4, and 8 /
    // 4 * 12 = 24. Dividing before multiplying keeps the intermediate value small.
    ULONGLONG x = a;
    ULONGLONG y = b;
    while (y != 0) {
        const ULONGLONG t = x % y;
        x = y;
        y = t;
    }
    return x == 0 ? 0 : a / x * b;
}

}  // namespace

// --- cursor

BOOL SetCursorPosition(PDEV* pdev, POINTL point)
{
    // The caller's point is kept as given, before the shift and the transform. The image shift is
    // then added ahead of TransformToDevice and so is transformed with the point, while the cell
    // origin and the tile offset are added afterwards, in device units.
    pdev->output.currentPoint = point;
    LONG x = point.x + pdev->imposition.shiftOffset.x;
    LONG y = point.y + pdev->imposition.shiftOffset.y;
    TransformToDevice(*pdev, x, y);
    x += pdev->flow.cellOrigin.x + pdev->flow.posterTileOffset.x;
    y += pdev->flow.cellOrigin.y + pdev->flow.posterTileOffset.y;
    return WriteCursor(pdev, x, y);
}

BOOL SetRotatedCursorPosition(PDEV* pdev, POINTL point)
{
    pdev->output.currentPoint = point;
    const LONG rx = pdev->imposition.shiftOffset.x;
    const LONG ry = pdev->imposition.shiftOffset.y;
    LONG x = point.x + rx;
    LONG y = point.y + ry;
    if (HasJobFlag(pdev, JobFlag::Rotated)) {
        // The shift is turned, not the point. With point (100, 200) and shift (10, 0), 90 degrees
        // gives (100, 190), 180 gives (90, 200) and 270 gives (100, 210). Other angles keep the
        // plain sum, as does a job without the Rotated flag.
        switch (pdev->flow.totalRotation) {
        case 90:
            x = point.x + ry;
            y = point.y - rx;
            break;
        case 180:
            x = point.x - rx;
            y = point.y - ry;
            break;
        case 270:
            x = point.x - ry;
            y = point.y + rx;
            break;
        default:
            break;
        }
    }
    return WriteCursor(pdev, x + pdev->flow.cellOrigin.x, y + pdev->flow.cellOrigin.y);
}

// --- raster images

BOOL BeginRasterImage(PDEV* pdev, DWORD height, DWORD width, DWORD startMode, DWORD bitsPerPixel)
{
    SetHpgl2Mode(pdev, FALSE);
    SetPrintDirection(pdev, static_cast<INT>(pdev->flow.totalRotation));
    OutputState& state = pdev->output;
    // Height and width have to precede the start command, since the printer ignores them once
    // raster graphics has begun. They leave the escape open and the start command closes it,
    // giving for example ESC*r600t800s1A.
    if (static_cast<DWORD>(state.rasterHeight) != height) {
        state.rasterHeight = static_cast<LONG>(height);
        Number(pdev, "\x1b*r", 't', static_cast<LONG>(height), FALSE);
    }
    if (static_cast<DWORD>(state.rasterWidth) != width) {
        state.rasterWidth = static_cast<LONG>(width);
        Number(pdev, "\x1b*r", 's', static_cast<LONG>(width), FALSE);
    }
    Number(pdev, "\x1b*r", 'a', static_cast<LONG>(startMode), TRUE);
    const bool pixels = GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::PixelRowPackBits) != 0 &&
                        bitsPerPixel >= 16 && bitsPerPixel <= 32;
    WritePclEscape(pdev, pixels ? "\x1b/b" : "\x1b*b", 'm', "5", TRUE);
    return TRUE;
}

BOOL EndRasterImage(PDEV* pdev)
{
    // FlushPendingRasterRecord does not test for room itself, so a staging buffer too full for one
    // more record header is emptied first. The record is then added and flushed, so that the
    // duplicate rows reach the printer before ESC*rC ends the image.
    if (pdev->output.pendingRowRecord != 0 && pdev->staging.fill + kRecordHeaderBytes > pdev->staging.capacity)
        FlushRasterData(pdev);
    FlushPendingRasterRecord(pdev);
    FlushRasterData(pdev);
    WritePclEscape(pdev, "\x1b*r", 'c', nullptr, TRUE);
    SetPrintDirection(pdev, static_cast<INT>(pdev->flow.baseRotation));
    return TRUE;
}

// The sizes are kept in tenths of a decipoint; ESC*t#V/#H take decipoints, so one decimal.
static void Decipoints(PDEV* pdev, char letter, DWORD tenths, BOOL final)
{
    // The whole and tenth parts are printed as integers, so 1234 goes out as 123.4 without
    // floating-point formatting.
    char text[24];
    FormatText(text, sizeof(text), "%u.%u", static_cast<unsigned>(tenths / 10), static_cast<unsigned>(tenths % 10));
    WritePclEscape(pdev, "\x1b*t", letter, text, final);
}

BOOL SetRasterDestinationSize(PDEV* pdev, DWORD height, DWORD width)
{
    SetHpgl2Mode(pdev, FALSE);
    OutputState& state = pdev->output;
    // Both decisions are made before either command is written, because the height has to know
    // whether the width follows: it closes the escape itself when it is the last one.
    const bool h = state.destinationHeight != height || Resend(pdev);
    const bool w = state.destinationWidth != width || Resend(pdev);
    if (h) {
        state.destinationHeight = height;
        Decipoints(pdev, 'v', height, !w);
    }
    if (w) {
        state.destinationWidth = width;
        Decipoints(pdev, 'h', width, TRUE);
    }
    return TRUE;
}

BOOL FlushPendingRasterRecord(PDEV* pdev)
{
    // `count` refers to the pending counter, so clearing it below marks the record as written. The
    // caller must have left room for kRecordHeaderBytes in the buffer.
    DWORD& count = pdev->output.pendingRowRecord;
    StagingBuffer& staging = pdev->staging;
    if (count == 0 || staging.base == nullptr)
        return FALSE;
    staging.cursor[0] = kRecordDuplicateRows;
    // The repeat count goes high byte first: 300 rows become 1 and 44.
    staging.cursor[1] = static_cast<BYTE>(count >> 8);
    staging.cursor[2] = static_cast<BYTE>(count & 0xFF);
    staging.cursor += kRecordHeaderBytes;
    staging.fill += kRecordHeaderBytes;
    count = 0;
    return TRUE;
}

// --- patterns

BOOL SelectPattern(PDEV* pdev, DWORD pattern)
{
    SetHpgl2Mode(pdev, FALSE);
    // The pattern downloads set the cached value to -1, so the first selection after a new
    // download is sent even if it names the same pattern type as before.
    if (static_cast<DWORD>(pdev->output.pattern) == pattern && !Resend(pdev))
        return TRUE;
    pdev->output.pattern = static_cast<LONG>(pattern);
    Number(pdev, "\x1b*v", 't', static_cast<LONG>(pattern), TRUE);
    return TRUE;
}

BOOL ResetSourceTransparency(PDEV* pdev)
{
    SetHpgl2Mode(pdev, FALSE);
    // The cached 0 means transparency off, while the command's own value for opaque is 1; the two
    // numbers are not the same scale.
    if (pdev->output.sourceTransparency == 0 && !Resend(pdev))
        return TRUE;
    pdev->output.sourceTransparency = 0;
    WritePclEscape(pdev, "\x1b*v", 'n', "1", TRUE);
    return TRUE;
}

BOOL ResetPatternTransparency(PDEV* pdev)
{
    SetHpgl2Mode(pdev, FALSE);
    if (pdev->output.patternTransparency == 0 && !Resend(pdev))
        return TRUE;
    pdev->output.patternTransparency = 0;
    WritePclEscape(pdev, "\x1b*v", 'o', "1", TRUE);
    return TRUE;
}

// Has to come before DownloadUserPattern, since the printer stores a download under the id set
// last. The id is also kept in userPattern, which SelectSolidBrushPattern compares with the grey
// level it needs.
BOOL SetPatternId(PDEV* pdev, DWORD id)
{
    SetHpgl2Mode(pdev, FALSE);
    pdev->output.userPattern = static_cast<LONG>(id);
    Number(pdev, "\x1b*c", 'g', static_cast<LONG>(id), TRUE);
    return TRUE;
}

BOOL DownloadUserPattern(PDEV* pdev, const DeviceBrush* brush, BYTE* bits, DWORD width, DWORD height,
                         DWORD byteCount, DWORD continuation)
{
    SetHpgl2Mode(pdev, FALSE);
    const WORD dpi = pdev->devmode->dmYResolution;
    // Brush patterns are declared as 300 dpi in the header below, so a hatch is halved once, or
    // twice at 1200 dpi: 32 by 32 becomes 16 by 16 and then 8 by 8. Halving stops once both sides
    // are 8 or less.
    if (brush != nullptr && brush->iHatch < 6 && dpi != 300) {
        for (int pass = 0; pass < (dpi == 1200 ? 2 : 1); ++pass) {
            if (width <= 8 && height <= 8)
                break;
            DWORD rowBytes = 0;
            // The call needs the old width, so the width is halved after it, rounding up (9
            // becomes 5). The byte count is rebuilt from the new row size because the count
            // announced to the printer must match the reduced bits.
            height = HalveBitmap1bpp(width, bits, height, &rowBytes);
            width = (width + 1) / 2;
            byteCount = rowBytes * height;
        }
    }
    pdev->output.fillType[0] = kUnknown;   // the next FT goes out again
    const bool colour = brush != nullptr && ColourObject(pdev, brush, nullptr, 0);
    const WORD resolution = brush != nullptr ? 300 : dpi;
    // Height, width and resolution are 16-bit fields, high byte first, which is why PatternSize
    // limits a side to 65535. The resolution appears twice, once per axis.
    const BYTE header[kPatternHeaderBytes] = {
        static_cast<BYTE>(colour ? 21 : 20), static_cast<BYTE>(continuation), 1, 0,
        static_cast<BYTE>(height >> 8), static_cast<BYTE>(height),
        static_cast<BYTE>(width >> 8), static_cast<BYTE>(width),
        static_cast<BYTE>(resolution >> 8), static_cast<BYTE>(resolution),
        static_cast<BYTE>(resolution >> 8), static_cast<BYTE>(resolution)};
    // The announced count covers the header as well as the bits: a full block of 32755 bytes gives
    // 32767, the largest value a PCL command takes.
    Number(pdev, "\x1b*c", 'w', static_cast<LONG>(byteCount + kPatternHeaderBytes), TRUE);
    Raw(pdev, header, sizeof(header));
    Raw(pdev, bits, byteCount);
    return TRUE;
}

BOOL SelectSolidBrushPattern(PDEV* pdev, DWORD color, BOOL select)
{
    // A colour object needs no pattern, since the pens carry its colour. What follows is the grey
    // path: the colour is reduced to a level and drawn as a black and white dither from the device
    // matrix.
    if (ColourObject(pdev, nullptr, &color, color))
        return SetSolidColorPen(pdev, color, select);
    // In a colour job the pens may still hold the colours of an earlier object, so the dither gets
    // white and black back first. This comes before the cache test because the pens can have
    // changed while the pattern is still in place.
    if (ColourJob(pdev)) {
        SetPenColor(pdev, kWhite, 0);
        SetPenColor(pdev, 0, 1);
    }
    // The all-ones value is not a colour and is drawn as mid grey, level 127.
    const DWORD c = color == 0xFFFFFFFF ? 0x7F7F7F : color;
    const DWORD g = Grey(c);
    if (static_cast<DWORD>(pdev->output.userPattern) == g && !Resend(pdev))
        return TRUE;
    const DWORD mw = pdev->matrixWidth;
    const DWORD mh = pdev->matrixHeight;
    DWORD width = 0, height = 0, bytes = 0;
    // The width is a common multiple of 8 and the matrix width, so rows end on whole bytes and the
    // matrix repeats without a seam: a 12-wide matrix gives 24 columns. One matrix height is
    // enough vertically.
    if (pdev->matrix == nullptr || mw == 0 || !PatternSize(Lcm(8, mw), mh, &width, &height, &bytes))
        return FALSE;
    BYTE* bits = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, bytes));
    if (bits == nullptr)
        return FALSE;
    // Recorded only after the allocation succeeded, so a failed call is not mistaken for a
    // downloaded pattern the next time.
    pdev->output.userPattern = static_cast<LONG>(g);
    pdev->output.pattern = -1;
    for (DWORD y = 0; y < height; ++y) {
        for (DWORD x = 0; x < width; ++x) {
            // A set bit prints black where the level lies below the matrix cell: at level 100 a
            // cell of 128 is set and a cell of 100 stays white. Darker levels therefore set more
            // bits.
            if (g < pdev->matrix[y * mw + x % mw])
                SetBit(bits, static_cast<ULONGLONG>(y) * width + x);
        }
    }
    SetPatternId(pdev, g);
    DownloadUserPattern(pdev, nullptr, bits, width, height, bytes, 0);
    MemFree(bits);
    return TRUE;
}

BOOL DownloadBrushPattern(PDEV* pdev, const DeviceBrush* brush, BOOL useMask, BOOL twoColor)
{
    if (brush == nullptr || brush->width <= 0 || brush->height <= 0 || BitsOfFormat(brush->format) == 0)
        return FALSE;
    DWORD c1 = 0, c2 = 0;
    DWORD indexes[2] = {1, 1};
    // c1 becomes the background (pen 0) and c2 the foreground (pen 1) of a colour brush. `found`
    // matters later, for pixels outside the mask.
    const BOOL found = twoColor ? IsTwoColorBrush(*pdev, brush, &c1, &c2, indexes)
                                : FindBrushColors(*pdev, brush, &c1, &c2);
    const bool colour = ColourObject(pdev, brush, nullptr, 0);
    bool equalMark = false;
    if (!colour) {
        if (ColourJob(pdev)) {
            SetPenColor(pdev, kWhite, 0);
            SetPenColor(pdev, 0, 1);
        }
    } else {
        SetPenColor(pdev, c1, 0);
        SetPenColor(pdev, c2, 1);
        // With two equal colours no pixel lies below c1, so the pattern would come out empty. This
        // flag lets pixels equal to c1 count as set.
        equalMark = twoColor && c1 == c2;
    }
    OutputState& state = pdev->output;
    // The printer may already hold this pattern: a hatch is recognised by its kind and both
    // colours, the bitmap brush below by its pattern number. The pens were set before these tests
    // since they can differ even when the pattern itself need not be sent again.
    if (static_cast<ULONG>(state.brushKind) == brush->iHatch && brush->iHatch <= 5 && state.brushColors[0] == c1 &&
        state.brushColors[1] == c2 && !Resend(pdev))
        return TRUE;
    if (brush->pattern != nullptr && state.brushPattern == brush->patternNumber && !Resend(pdev))
        return TRUE;
    // Size: sides bounded to what the header holds, the byte count in 64 bits.
    const bool greyDither = !colour && c1 != 0 && c1 != 0xFF && HasMatrix(pdev);
    const ULONGLONG bw = static_cast<ULONGLONG>(brush->width);
    const ULONGLONG bh = static_cast<ULONGLONG>(brush->height);
    // The tile has to hold whole repeats of the brush and, when dithered, of the matrix too, or a
    // seam would show at its edge. A 12-wide brush with a 16-wide matrix needs 48 columns; without
    // dithering, 24.
    const ULONGLONG w = greyDither ? Lcm(pdev->matrixWidth, bw) : Lcm(8, bw);
    const ULONGLONG h = greyDither ? Lcm(pdev->matrixHeight, bh) : bh;
    DWORD width = 0, height = 0, bytes = 0;
    if (!PatternSize(w, h, &width, &height, &bytes))
        return FALSE;
    BYTE* bits = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, bytes));
    if (bits == nullptr)
        return FALSE;
    state.brushPattern = brush->patternNumber;
    state.brushKind = static_cast<LONG>(brush->iHatch);
    state.brushColors[0] = c1;
    state.brushColors[1] = c2;
    state.pattern = -1;
    const bool mask = useMask && brush->mask != nullptr && brush->maskOffset != 0;
    const bool grey = !colour;
    for (DWORD y = 0; y < height; ++y) {
        for (DWORD x = 0; x < width; ++x) {
            const LONG px = static_cast<LONG>(x % bw);
            const LONG py = static_cast<LONG>(y % bh);
            const DWORD pixel = BrushPixel(brush, px, py);
            DWORD value = pixel;
            DWORD limit = c1;
            if (grey) {
                // In grey, each pixel's level is compared with the matrix cell at its place in the
                // tile, or with 128 where there is no matrix. In colour the raw value is compared
                // with c1 as a number, so with c1 white a red pixel, 0x0000FF, is set.
                value = Grey(pixel);
                limit = HasMatrix(pdev) ? pdev->matrix[(y % pdev->matrixHeight) * pdev->matrixWidth +
                                                       x % pdev->matrixWidth]
                                        : 128;
            }
            bool on = value < limit || (equalMark && value == limit);
            // For a pixel whose mask bit is 0 the result depends on `found`: if the colours were
            // found, it is set when below the limit, and equality no longer counts; if not, it is
            // set whatever its value.
            if (mask && !MaskBit(brush, px, py))
                on = !(value >= limit && found);
            if (on)
                SetBit(bits, static_cast<ULONGLONG>(y) * width + x);
        }
    }
    SetPatternId(pdev, kBrushPatternId);
    // Larger patterns go out in blocks, each with a header and the full tile size, and the
    // continuation byte is 1 from the second on. For example, 40000 bytes become 32755 and 7245.
    for (DWORD offset = 0, part = 0; offset < bytes; offset += kPatternBlockBytes, ++part) {
        const DWORD block = bytes - offset < kPatternBlockBytes ? bytes - offset : kPatternBlockBytes;
        DownloadUserPattern(pdev, brush, bits + offset, width, height, block, part == 0 ? 0 : 1);
    }
    MemFree(bits);
    return TRUE;
}

// --- pens and colours

BOOL SetPenColor(PDEV* pdev, DWORD color, DWORD pen)
{
    if (pen >= kPenPaletteEntries)
        return TRUE;
    DWORD& cached = CurrentPalette(pdev)[pen];
    if (cached == color && !Resend(pdev))
        return TRUE;
    // Returns before the cache is touched, so pen 0 keeps its recorded colour and white is
    // compared afresh on the next call.
    if (pdev->imagePaletteLoaded != 0 &&
        GetPdevSetting(pdev, SettingId::ColorMode) == static_cast<INT>(ColorMode::Gray) && pen == 0 &&
        color == kWhite)
        return TRUE;
    // Switched only now, after the early returns, so a pen that needs no change does not cost a
    // change of language in the stream.
    SetHpgl2Mode(pdev, TRUE);
    cached = color;
    Hpgl2Printf(pdev, "PC%d,%d,%d,%d", static_cast<int>(pen), static_cast<int>(Red(color)),
                static_cast<int>(Green(color)), static_cast<int>(Blue(color)));
    return TRUE;
}

BOOL SetForegroundColor(PDEV* pdev)
{
    SetHpgl2Mode(pdev, FALSE);
    // The printer fixes the foreground when it is selected, and a later change of index 1 does not
    // alter it. The cache therefore holds the colour rather than the index, and this must run
    // after index 1 has been assigned.
    const DWORD colour = CurrentPalette(pdev)[1];
    if (static_cast<DWORD>(pdev->output.foreground) == colour && !Resend(pdev))
        return TRUE;
    pdev->output.foreground = static_cast<LONG>(colour);
    WritePclEscape(pdev, "\x1b*v", 's', "1", TRUE);
    return TRUE;
}

BOOL SetSolidColorPen(PDEV* pdev, DWORD color, BOOL select)
{
    SetPenColor(pdev, kWhite, 0);
    SetPenColor(pdev, color, 1);
    if (select)
        SetForegroundColor(pdev);
    return TRUE;
}

BOOL AssignColorIndex(PDEV* pdev, DWORD color, DWORD index, BOOL useCache)
{
    SetHpgl2Mode(pdev, FALSE);
    if (index >= kPenPaletteEntries)
        return TRUE;
    DWORD& cached = CurrentPalette(pdev)[index];
    // With `useCache` FALSE the entry is sent even on a match, for callers that have just changed
    // the palette and cannot rely on the recorded colour.
    if (useCache && cached == color && !Resend(pdev))
        return TRUE;
    cached = color;
    Number(pdev, "\x1b*v", 'a', static_cast<LONG>(Red(color)), FALSE);
    Number(pdev, "\x1b*v", 'b', static_cast<LONG>(Green(color)), FALSE);
    Number(pdev, "\x1b*v", 'c', static_cast<LONG>(Blue(color)), FALSE);
    Number(pdev, "\x1b*v", 'i', static_cast<LONG>(index), TRUE);
    return TRUE;
}

// --- palettes

BOOL SelectPclPalette(PDEV* pdev, INT paletteId)
{
    SetHpgl2Mode(pdev, FALSE);
    if (pdev->output.palette == paletteId && !Resend(pdev))
        return TRUE;
    // Set before the two assignments, because AssignColorIndex records its colour in the palette
    // this field names.
    pdev->output.palette = paletteId;
    Number(pdev, "\x1b&p", 's', paletteId, TRUE);
    AssignColorIndex(pdev, kWhite, 0, FALSE);
    AssignColorIndex(pdev, 0, 1, FALSE);
    return TRUE;
}

BOOL WritePaletteEntries(PDEV* pdev)
{
    SetHpgl2Mode(pdev, FALSE);
    OutputState& state = pdev->output;
    // Selects the palette directly, since SelectPclPalette would also put white at index 0 and
    // black at index 1, while the ramp starts with black at 0.
    if (state.palette != static_cast<LONG>(kGreyPalette) || Resend(pdev)) {
        state.palette = static_cast<LONG>(kGreyPalette);
        WritePclEscape(pdev, "\x1b&p", 's', "4", TRUE);
    }
    char* text = static_cast<char*>(MemAlloc(GMEM_ZEROINIT, kPaletteWriteBytes));
    if (text == nullptr)
        return FALSE;
    DWORD* entries = state.penColors[kGreyPalette];
    DWORD length = 0;
    DWORD last = kUnknown;
    for (DWORD v = 0; v < kPenPaletteEntries; ++v) {
        const DWORD grey = v * 0x010101;
        if (entries[v] == grey)
            continue;
        const char* format = length == 0 ? "\x1b*v%ua%ub%uc%u" : "i%ua%ub%uc%u";
        const int n = FormatText(text + length, kPaletteWriteBytes - 1 - length, format, v, v, v, v);
        length += static_cast<DWORD>(n);
        entries[v] = grey;
        last = grey;
    }
    if (length != 0) {
        text[length++] = 'I';
        Raw(pdev, text, length);
        state.userPattern = static_cast<LONG>(last);
        // The text went out through Raw, not WritePclEscape, so the record that no escape is left
        // open has to be set by hand.
        state.lastEscapeClosed = 1;
    }
    MemFree(text);
    return TRUE;
}

BOOL CopyPaletteToId(PDEV* pdev, INT paletteId)
{
    SetHpgl2Mode(pdev, FALSE);
    // The id must be set first, as it names the target to which ESC&p6C copies the active palette.
    // Selecting the copy then makes it the one that later commands change.
    Number(pdev, "\x1b&p", 'i', paletteId, TRUE);
    WritePclEscape(pdev, "\x1b&p", 'c', "6", TRUE);
    return SelectPclPalette(pdev, paletteId);
}

BOOL ConfigureImageData(PDEV* pdev, DWORD code, DWORD renderAlgorithm, DWORD pixelEncoding)
{
    SetHpgl2Mode(pdev, FALSE);
    const DWORD space = (code >> 16) & 0xFF;
    const DWORD indexBits = (code >> 8) & 0xFF;
    const DWORD function = code & 0xFF;
    BYTE block[6] = {static_cast<BYTE>(space == 0 ? 2 : 0), static_cast<BYTE>(pixelEncoding), 0, 8, 8, 8};
    // Space 2 is sent with one bit per index and per primary, whatever the index bits of `code`
    // say. Otherwise the index size comes from `code` and the primaries have 8 bits.
    if (space == 2) {
        block[2] = 1;
        block[3] = block[4] = block[5] = 1;
    } else {
        block[2] = static_cast<BYTE>(indexBits);
    }
    WritePclEscape(pdev, "\x1b*v", 'w', "6", TRUE);
    Raw(pdev, block, sizeof(block));
    pdev->output.pixelEncoding = pixelEncoding;
    pdev->output.imageCode = code;
    auto driverFunction = [&](BYTE a, BYTE b) {
        WritePclEscape(pdev, "\x1b*o", 'w', "3", TRUE);
        const BYTE bytes[3] = {6, a, b};
        Raw(pdev, bytes, sizeof(bytes));
    };
    // 0xFF means that `code` carries no function value, as in the 0x201FF of palette 0, and the
    // command is left out.
    if (function != 0xFF)
        driverFunction(4, static_cast<BYTE>(function));
    Number(pdev, "\x1b*t", 'j', static_cast<LONG>(renderAlgorithm), TRUE);
    const bool gray = GetPdevSetting(pdev, SettingId::ColorMode) == static_cast<INT>(ColorMode::Gray);
    // Grey jobs take the general brightness and colour jobs their own, except that with colour
    // adjustment off and office mode on a fixed 20 is used. The value is sent as one byte, so -5
    // would go out as 0xFB.
    INT lightness = GetPdevSetting(pdev, SettingId::ColorBrightness);
    if (gray)
        lightness = GetPdevSetting(pdev, SettingId::Brightness);
    else if (GetPdevSetting(pdev, SettingId::ColorAdjustOn) == 0 && GetPdevSetting(pdev, SettingId::OfficeMode) != 0)
        lightness = 20;
    driverFunction(0, static_cast<BYTE>(lightness));
    const INT contrast = GetPdevSetting(pdev, gray ? SettingId::Contrast : SettingId::ColorContrast);
    driverFunction(1, static_cast<BYTE>(contrast));
    return TRUE;
}

BOOL SetupColorPalettes(PDEV* pdev)
{
    constexpr PrinterInfoId kAlgorithms[kPaletteCount] = {
        PrinterInfoId::RenderAlgorithmPalette0, PrinterInfoId::RenderAlgorithmPalette1,
        PrinterInfoId::RenderAlgorithmPalette2, PrinterInfoId::RenderAlgorithmPalette3,
        PrinterInfoId::RenderAlgorithmPalette4, PrinterInfoId::RenderAlgorithmPalette5,
        PrinterInfoId::RenderAlgorithmPalette6};
    // CopyPaletteToId makes palette k the active one, so the configuration and colours that follow
    // apply to it. The loop ends with palette 6 selected.
    for (DWORD k = 0; k < kPaletteCount; ++k) {
        const DWORD algorithm = static_cast<DWORD>(GetPrinterInfoInt(pdev->printerInfoView, kAlgorithms[k]));
        if (k == 6) {
            SetHpgl2Mode(pdev, TRUE);
            Hpgl2Printf(pdev, "PW0.05");
            SetHpgl2Mode(pdev, FALSE);
        }
        CopyPaletteToId(pdev, static_cast<INT>(k));
        if (k == 0) {
            ConfigureImageData(pdev, 0x201FF, algorithm, 1);
            continue;
        }
        DWORD code = 0;
        GetColorModeCode(*pdev, static_cast<BYTE>(k), &code);
        ConfigureImageData(pdev, code, algorithm, k == 1 ? 3 : 1);
        // Configuring the image data gives the active palette new contents, so white and black are
        // assigned again without trusting the cache.
        AssignColorIndex(pdev, kWhite, 0, FALSE);
        AssignColorIndex(pdev, 0, 1, FALSE);
        SetForegroundColor(pdev);
    }
    return TRUE;
}

// --- other

BOOL SetPrintDirection(PDEV* pdev, INT degrees)
{
    SetHpgl2Mode(pdev, FALSE);
    // Reduced before the comparison, so 360 matches a cached 0 and a sum of rotations such as 450
    // is sent as 90.
    if (degrees >= 360)
        degrees -= 360;
    if (pdev->output.printDirection == degrees && !Resend(pdev))
        return TRUE;
    pdev->output.printDirection = degrees;
    Number(pdev, "\x1b&a", 'p', degrees, TRUE);
    return TRUE;
}

BOOL AssignFontId(PDEV* pdev, DWORD id)
{
    SetHpgl2Mode(pdev, FALSE);
    if (static_cast<DWORD>(pdev->output.fontId) == id && !Resend(pdev))
        return FALSE;
    pdev->output.fontId = static_cast<LONG>(id);
    Number(pdev, "\x1b*c", 'd', static_cast<LONG>(id), TRUE);
    return TRUE;
}

BOOL SetMediaType(PDEV* pdev, const char* name)
{
    SetHpgl2Mode(pdev, FALSE);
    char text[kFormattedLineBytes];
    const DWORD nameLength = static_cast<DWORD>(std::strlen(name));
    // The count includes the letter d before the name: "Plain" is sent as ESC&n6WdPlain. The name
    // must be a valid terminated string, as its length is measured here.
    const int n = FormatText(text, sizeof(text), "\x1b&n%uWd%s", nameLength + 1, name);
    Raw(pdev, text, static_cast<DWORD>(n));
    pdev->output.lastEscapeClosed = 1;
    return TRUE;
}

BOOL SetTextParsing(PDEV* pdev, DWORD mode, BOOL twoByte)
{
    SetHpgl2Mode(pdev, FALSE);
    TextCaches& caches = pdev->textCaches;
    // The mode combines two choices: 2 and 3 select the vertical text path (-1), while 1 and 3
    // select a multi-byte parsing method below. Mode 3 therefore changes both, and mode 0 returns
    // both to 0.
    const LONG path = mode == 2 || mode == 3 ? -1 : 0;
    if (caches.textPath != path) {
        caches.textPath = path;
        Number(pdev, "\x1b&c", 't', path, TRUE);
    }
    LONG method = 0;
    if (mode == 1 || mode == 3)
        method = twoByte ? 21 : (GetACP() == 932 ? 31 : 38);
    if (caches.textParsing != method) {
        caches.textParsing = method;
        Number(pdev, "\x1b&t", 'p', method, TRUE);
    }
    return TRUE;
}
