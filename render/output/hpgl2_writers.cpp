// HP-GL/2 instruction writers of the vector path and their value caches. The page frame
// set by the page set-up (IP0,0,1016,1016 and SC with the dpi twice) makes one user unit
// one device pixel with y running upwards; the point writers turn the downward pixel y
// into it against the frame's extent.
#include "render/output/hpgl2_writers.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "render/device/pdev.h"
#include "render/output/commands.h"
#include "render/output/imposition.h"
#include "render/output/soft_fonts.h"
#include "render/output/spool_writer.h"
#include "render/output/text_metrics.h"
#include "render/device/font_resources.h"

namespace {

constexpr LONG kThinnestAdjustedPen = 13;   // 0.051 mm as 24.8

// Asked by the line type, fill type, screened vector and scale writers; the rotation, merge, pen
// width and font caches compare without it.
bool ResendAll(const PDEV* pdev)
{
    return pdev->flow.resendAll != FALSE;
}

// On a rotated job the device y runs along the frame's width, so cx takes the place of cy. Points,
// encoded moves and the page window must flip against this same extent, or they would no longer
// meet.
LONG FrameFlipExtent(const PDEV* pdev)
{
    return HasJobFlag(pdev, JobFlag::Rotated) ? pdev->flow.frameExtent.cx : pdev->flow.frameExtent.cy;
}

// TransformToDevice changes the by-value x and y in place. Margins, flip and page offsets are left
// out: callers either subtract two such points or add what they need themselves.
POINTL DevicePoint(const PDEV* pdev, LONG x, LONG y)
{
    TransformToDevice(*pdev, x, y);
    return POINTL{x, y};
}

SHORT DeviceResolution(const PDEV* pdev)
{
    return pdev->devmode != nullptr ? pdev->devmode->dmYResolution : static_cast<SHORT>(pdev->dpi);
}

// output.penWidth is one DWORD for both pen kinds: the bits of a float for a geometric pen, a
// plain integer for a cosmetic one. penWidthKind tells which reading holds.
DWORD FloatBits(float value)
{
    DWORD bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

float BitsFloat(DWORD bits)
{
    float value = 0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The width goes out as an int in 24.8, which is what %f of Hpgl2Printf is given in these writers,
// not a double. One pixel at 600 dpi without driver scaling is 25.4 / 600 * 256 = 10.8, cut to 10;
// with PenWidthAdjust set it is raised to 13.
void WritePenWidth(PDEV* pdev, float width)
{
    LONG converted = ConvertLineWidth(pdev, width, static_cast<float>(DeviceResolution(pdev)));
    if (GetPdevSetting(pdev, SettingId::PenWidthAdjust) != 0 && converted < kThinnestAdjustedPen)
        converted = kThinnestAdjustedPen;
    Hpgl2Printf(pdev, "PW%f", static_cast<int>(converted));
}

// Maps the GDI pen to the LA codes (ends: 1 butt, 2 square, 4 round; joins: 1 mitred, 4 round, 5
// bevelled), then sends the width, and last the line type.
BOOL GeometricLineAttributes(PDEV* pdev, const LINEATTRS* attrs)
{
    OutputState& o = pdev->output;
    const LONG cap = attrs->iEndCap == ENDCAP_ROUND ? 4 : (attrs->iEndCap == ENDCAP_SQUARE ? 2 : 1);
    const LONG join = attrs->iJoin == JOIN_ROUND ? 4 : (attrs->iJoin == JOIN_BEVEL ? 5 : 1);
    bool changed = false;
    if (cap != o.lineCap) {
        o.lineCap = cap;
        changed = true;
    }
    if (join != o.lineJoin) {
        o.lineJoin = join;
        changed = true;
    }
    const float miter = attrs->eMiterLimit < 1.0f ? 1.0f : attrs->eMiterLimit;
    // LA carries ends, joins and limit together, so a change in one of them sends all three. The
    // limit is held at 1 or more and goes out as 24.8: a limit of 10 is passed as 2560.
    if (miter != o.miterLimit || changed) {
        o.miterLimit = miter;
        Hpgl2Printf(pdev, "LA1,%d,2,%d,3,%f", static_cast<int>(cap), static_cast<int>(join),
                    static_cast<int>(miter * 256.0f));
    }
    const float width = attrs->elWidth.e == 0.0f ? 1.0f : attrs->elWidth.e;
    // The kind is tested first because the stored bits are a float only for a geometric pen. After
    // a cosmetic pen of width 1 they hold the integer 1, which must not be taken for a float
    // width.
    if (o.penWidthKind != kPenWidthGeometric || BitsFloat(o.penWidth) != width) {
        o.penWidthKind = kPenWidthGeometric;
        o.penWidth = FloatBits(width);
        WritePenWidth(pdev, width);
    }
    // The printer draws no styled wide lines; the engine strokes them.
    if (attrs->cstyle != 0 || attrs->elStyleState.l != 0)
        return FALSE;
    // Ends a dash pattern that an earlier cosmetic pen may have left in force.
    return SetLineType(pdev, 0, 0, 0);
}

BOOL CosmeticLineAttributes(PDEV* pdev, const LINEATTRS* attrs)
{
    OutputState& o = pdev->output;
    // A cosmetic pen keeps its width in the integer member of the union, where the geometric
    // branch reads the float. Width 0 means the thinnest line and counts as one pixel.
    const LONG width = attrs->elWidth.l == 0 ? 1 : attrs->elWidth.l;
    if (o.penWidthKind != kPenWidthCosmetic || o.penWidth != static_cast<DWORD>(width)) {
        o.penWidthKind = kPenWidthCosmetic;
        o.penWidth = static_cast<DWORD>(width);
        WritePenWidth(pdev, static_cast<float>(width));
    }
    // LA_ALTERNATE sets every other pixel, so the pattern is one part on and one part off. The
    // length 256 is 1.0 in 24.8, and mode 1 makes it an absolute length in millimetres.
    if ((attrs->fl & LA_ALTERNATE) != 0) {
        Hpgl2Printf(pdev, "UL1,1,1;");
        return SetLineType(pdev, 1, 256, 1);
    }
    if (attrs->cstyle == 0 && attrs->elStyleState.l == 0)
        return SetLineType(pdev, 0, 0, 0);
    // Reached with a style state but no usable style array; the line is drawn solid and the loop
    // below never reads a null pointer.
    if (attrs->pstyle == nullptr || attrs->cstyle == 0)
        return SetLineType(pdev, 0, 0, 0);
    // Style units are pixels / 25 dpi; the pattern length goes out in whole millimetres.
    const LONG unit = pdev->dpi / 25;
    // For the style {3, 1} at 600 dpi the unit is 24, so UL gets 72 and 24 and the sum is 96. That
    // is 96 * 2540 / 600 = 406 hundredths of a millimetre, cut to 4 mm, and LT gets 4 * 256 =
    // 1024.
    DWORD sum = 0;
    Hpgl2Printf(pdev, "UL1");
    for (ULONG i = 0; i < attrs->cstyle; ++i) {
        const LONG value = attrs->pstyle[i].l * unit;
        Hpgl2Printf(pdev, ",%d", static_cast<int>(value));
        sum += static_cast<DWORD>(value);
    }
    Hpgl2Printf(pdev, ";");
    // The WORD cast keeps the division below unsigned; a resolution of 0 gives length 0 instead of
    // a division by zero.
    const DWORD resolution = static_cast<WORD>(DeviceResolution(pdev));
    const DWORD millimetres = resolution != 0 ? (sum * 2540u / resolution) / 100u : 0;
    return SetLineType(pdev, 1, millimetres * 256u, 1);
}

// One coordinate in the encoded form of PE: base 64, low digits first, the last digit
// marked by its range.
DWORD EncodeValue(LONG value, char* out)
{
    // The sign moves into the lowest bit: 5 becomes 10 and -5 becomes 11. The 64-bit type leaves
    // room for negating and doubling the smallest LONG.
    ULONGLONG v = value < 0 ? 2ULL * static_cast<ULONGLONG>(-static_cast<LONGLONG>(value)) + 1
                            : 2ULL * static_cast<ULONGLONG>(value);
    DWORD n = 0;
    // Digits before the last lie in 63..126 and the last in 191..254, so the reader knows where a
    // value ends without a separator. The value 100 is doubled to 200: first 200 % 64 + 63 = 71,
    // then 3 + 191 = 194. A doubled LONG has at most 33 bits, hence at most six bytes, and none of
    // them is 0.
    while (v >= 64) {
        out[n++] = static_cast<char>(v % 64 + 63);
        v >>= 6;
    }
    out[n++] = static_cast<char>(v + 191);
    return n;
}

// The pair 0,0 stands for the default direction in the label direction cache, and goes out as DI
// without parameters.
void WriteLabelDirection(PDEV* pdev, LONG run, LONG rise)
{
    if (run == 0 && rise == 0)
        Hpgl2Printf(pdev, "DI;");
    else
        Hpgl2Printf(pdev, "DI%d,%d;", static_cast<int>(run), static_cast<int>(rise));
}

}  // namespace

// The margins are surface pixels and must be added before the transform; the tile and page origin
// are device units and come after it. The tile's y is subtracted because y has been flipped by
// then: with an extent of 6600, device y 100 gives 6500, and a tile y of 50 makes it 6450.
POINTL MapToHpglPoint(const PDEV* pdev, LONG x, LONG y)
{
    x += pdev->imposition.shiftMargins[0];
    y += pdev->imposition.shiftMargins[1];
    TransformToDevice(*pdev, x, y);
    const POINTL origin = pdev->imposition.hpglOrigin;
    const POINTL tile = pdev->flow.posterTileOffset;
    return POINTL{x + tile.x + origin.x, (FrameFlipExtent(pdev) - y) + origin.y - tile.y};
}

BOOL SetLineAttributes(PDEV* pdev, const LINEATTRS* attrs)
{
    SetHpgl2Mode(pdev, TRUE);
    // Round ends, mitred joins with limit 10, a 0.262 mm pen and a solid line.
    if (attrs == nullptr) {
        Hpgl2Printf(pdev, "LA1,4,2,1,3,10PW0.262");
        SetLineType(pdev, 0, 0, 0);
        return TRUE;
    }
    // The flag also decides which member of the width and style unions is valid, so the two
    // branches must not share their reading of them.
    if ((attrs->fl & LA_GEOMETRIC) != 0)
        return GeometricLineAttributes(pdev, attrs);
    return CosmeticLineAttributes(pdev, attrs);
}

// Works out width * 25.4 / dpi, times scalePermille / 1000 when the driver scales, and cuts the
// result to 24.8. Width 3 at 600 dpi and 500 per mille gives 0.0635 mm, or 16.256, returned as 16.
LONG ConvertLineWidth(const PDEV* pdev, float width, float dpi)
{
    // A resolution of 0 has no width to give.
    if (!(dpi > 0.0f))
        return 0;
    const bool scaled = GetPdevSetting(pdev, SettingId::ScaleByDriver) != 0;
    float w = width * 25.4f;
    if (scaled)
        w = w * static_cast<float>(static_cast<SHORT>(pdev->scalePermille));
    w = w / dpi;
    if (scaled)
        w = w / 1000.0f;
    return static_cast<LONG>(w * 256.0f);
}

// patternLength is 24.8 fixed point. The mode switch stands before the cache test, so the printer
// is in HP-GL/2 afterwards even if no LT was needed.
BOOL SetLineType(PDEV* pdev, SHORT type, DWORD patternLength, WORD mode)
{
    SetHpgl2Mode(pdev, TRUE);
    OutputState& o = pdev->output;
    // All three values are compared although LT; drops the length and mode; callers here pass
    // zeros with type 0 so that repeated solid lines match.
    if (o.lineType == type && o.lineTypeLength == patternLength && o.lineTypeMode == mode && !ResendAll(pdev))
        return TRUE;
    o.lineType = type;
    o.lineTypeLength = patternLength;
    o.lineTypeMode = mode;
    if (type != 0)
        Hpgl2Printf(pdev, "LT%d,%f,%d;", static_cast<int>(type), static_cast<int>(patternLength),
                    static_cast<int>(mode));
    else
        Hpgl2Printf(pdev, "LT;");
    return TRUE;
}

// Points sent from here up to PM2 are collected in the polygon buffer instead of being drawn;
// FillPolygon then paints what was collected.
BOOL EnterPolygonMode(PDEV* pdev)
{
    Hpgl2Printf(pdev, "PM0");
    return TRUE;
}

// PM2 also closes the last subpolygon, so the path need not return to its start itself.
BOOL ClosePolygonMode(PDEV* pdev)
{
    Hpgl2Printf(pdev, "PM2");
    return TRUE;
}

// The number of parameters depends on the type: none for 0 and 1, two for the hatch types 3 and 4
// (line spacing and angle), one for the others. Both options are cached even where they are not
// sent, so a differing unused option sends the FT again.
BOOL SetFillType(PDEV* pdev, DWORD type, DWORD option1, DWORD option2)
{
    DWORD* sent = pdev->output.fillType;
    if (sent[0] == type && sent[1] == option1 && sent[2] == option2 && !ResendAll(pdev))
        return TRUE;
    sent[0] = type;
    sent[1] = option1;
    sent[2] = option2;
    const int t = static_cast<int>(type);
    if (type == 0)
        Hpgl2Printf(pdev, "FT;");
    else if (type == 1)
        Hpgl2Printf(pdev, "FT%d", t);
    else if (type == 3 || type == 4)
        Hpgl2Printf(pdev, "FT%d,%d,%d", t, static_cast<int>(option1), static_cast<int>(option2));
    else
        Hpgl2Printf(pdev, "FT%d,%d", t, static_cast<int>(option1));
    return TRUE;
}

// In HP-GL/2, method 0 fills by the even-odd rule and method 1 by the non-zero winding rule.
BOOL FillPolygon(PDEV* pdev, DWORD fillMethod)
{
    Hpgl2Printf(pdev, "FP%d", static_cast<int>(fillMethod));
    return TRUE;
}

// Type 0 turns screening off and drops the option, though the option still takes part in the
// comparison.
BOOL SetScreenedVectors(PDEV* pdev, DWORD type, DWORD option)
{
    DWORD* sent = pdev->output.screenedVectors;
    if (sent[0] == type && sent[1] == option && !ResendAll(pdev))
        return TRUE;
    sent[0] = type;
    sent[1] = option;
    if (type == 0)
        Hpgl2Printf(pdev, "SV;");
    else
        Hpgl2Printf(pdev, "SV%d,%d", static_cast<int>(type), static_cast<int>(option));
    return TRUE;
}

// IN resets the printer's HP-GL/2 state; colour jobs define pens 0 and 1 first. The
// callers reset the other caches or resend them.
BOOL WriteHpgl2Init(PDEV* pdev)
{
    // The order inside the string matters: IN comes first because it would undo anything set
    // before it, and WU stands before PW because changing the width unit resets the pen widths.
    SetHpgl2Mode(pdev, TRUE);
    const bool colour = GetPdevSetting(pdev, SettingId::ColorMode) != 0;
    Hpgl2Printf(pdev, "%s", colour ? "INPC0,255,255,255PC1,0,0,0SP1PP1SB1LO21WU0PW0.05TR0"
                                   : "INSP1PP1SB1LO21WU0PW0.05TR0");
    // Goes through the cache, so it may send nothing if a solid line is already recorded; IN has
    // made the line solid in that case too.
    SetLineType(pdev, 0, 0, 0);
    SetHpgl2Mode(pdev, FALSE);
    return TRUE;
}

BOOL FillRectangleRelative(PDEV* pdev, LONG dx, LONG dy)
{
    Hpgl2Printf(pdev, "RR%d,%d", static_cast<int>(dx), static_cast<int>(dy));
    return TRUE;
}

// RR measures from the pen position, so the move to the top-left corner must go first. The height
// is top minus bottom because y runs upwards: for (10,20)-(110,70) with an unchanged transform
// this sends RR100,-50.
BOOL FillRectangle(PDEV* pdev, const RECTL* rect)
{
    MovePenTo(pdev, rect->left, rect->top);
    const POINTL a = DevicePoint(pdev, rect->left, rect->top);
    const POINTL b = DevicePoint(pdev, rect->right, rect->bottom);
    return FillRectangleRelative(pdev, b.x - a.x, a.y - b.y);
}

BOOL MovePenTo(PDEV* pdev, LONG x, LONG y)
{
    SetHpgl2Mode(pdev, TRUE);
    // Kept as the unmapped surface pixel, since WriteEncodedPoint transforms the stored point
    // itself.
    pdev->output.currentPoint = POINTL{x, y};
    const POINTL p = MapToHpglPoint(pdev, x, y);
    Hpgl2Printf(pdev, "PU%d,%d", static_cast<int>(p.x), static_cast<int>(p.y));
    return TRUE;
}

// The x argument is ignored and 0 is sent. y goes out unmapped, so the caller gives it in user
// units.
BOOL SetAnchorCorner(PDEV* pdev, LONG /*x*/, LONG y)
{
    Hpgl2Printf(pdev, "AC%d,%d", 0, static_cast<int>(y));
    return TRUE;
}

BOOL WriteBezierPoints(PDEV* pdev, POINTL p1, POINTL p2, POINTL p3)
{
    SetHpgl2Mode(pdev, TRUE);
    pdev->output.currentPoint = p3;
    const POINTL a = MapToHpglPoint(pdev, p1.x, p1.y);
    const POINTL b = MapToHpglPoint(pdev, p2.x, p2.y);
    const POINTL c = MapToHpglPoint(pdev, p3.x, p3.y);
    // BezierFirst must be set before the first triple of a list. That triple goes out without a
    // leading comma and clears the bit; the other bits of pathState stay as they are.
    DWORD& state = pdev->output.pathState;
    const DWORD first = static_cast<DWORD>(PathState::BezierFirst);
    const char* format = (state & first) != 0 ? "%d,%d,%d,%d,%d,%d" : ",%d,%d,%d,%d,%d,%d";
    state &= ~first;
    Hpgl2Printf(pdev, format, static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x),
                static_cast<int>(b.y), static_cast<int>(c.x), static_cast<int>(c.y));
    return TRUE;
}

BOOL WriteEncodedPoint(PDEV* pdev, POINTL point)
{
    SetHpgl2Mode(pdev, TRUE);
    // The old point has to be read before the new one replaces it.
    const POINTL from = pdev->output.currentPoint;
    pdev->output.currentPoint = point;
    // Both ends are transformed and then subtracted, rather than transforming the distance.
    // Rounding therefore does not add up along a path: the moves sum to the last device point
    // minus the first.
    const POINTL a = DevicePoint(pdev, from.x, from.y);
    const POINTL p = DevicePoint(pdev, point.x, point.y);
    const LONGLONG e = FrameFlipExtent(pdev);
    const LONG dx = p.x - a.x;
    // The extent cancels out and leaves a.y - p.y, positive for a move up the page. From device y
    // 200 to 150 dy is 50, encoded as the bytes 99 and 192.
    const LONG dy = static_cast<LONG>((e - p.y) - (e - a.y));
    char bytes[32];
    DWORD n = EncodeValue(dx, bytes);
    n += EncodeValue(dy, bytes + n);
    bytes[n] = 0;
    Hpgl2Printf(pdev, "%s", bytes);
    return TRUE;
}

// One subtraction folds values up to 719, so 450 becomes 90. SetLabelDirection relies on the
// stored value being below 360.
BOOL SetRotation(PDEV* pdev, DWORD degrees)
{
    if (degrees >= 360)
        degrees -= 360;
    if (static_cast<DWORD>(pdev->output.rotation) == degrees)
        return TRUE;
    pdev->output.rotation = static_cast<LONG>(degrees);
    Hpgl2Printf(pdev, "RO%d", static_cast<int>(degrees));
    return TRUE;
}

// A stamp page draws its shape or text over the page with a merge of its own.
BOOL SetMergeControl(PDEV* pdev, DWORD rop3)
{
    if (HasJobFlag(pdev, JobFlag::Stamp) || HasJobFlag(pdev, JobFlag::BitmapTextFallback))
        rop3 = HasJobFlag(pdev, JobFlag::StampShape) ? 160 : 168;
    // Compared after the stamp's replacement, so the cache holds the code really sent and not the
    // one the caller asked for.
    if (pdev->output.mergeControl == rop3)
        return TRUE;
    pdev->output.mergeControl = rop3;
    Hpgl2Printf(pdev, "MC1,%d", static_cast<int>(rop3));
    return TRUE;
}

BOOL FlushRasterData(PDEV* pdev)
{
    SetHpgl2Mode(pdev, FALSE);
    StagingBuffer& staging = pdev->staging;
    char count[12];
    FormatText(count, sizeof(count), "%u", staging.fill);
    // The byte count announces the data, so the staged bytes must follow at once with nothing
    // written between. With an empty buffer the escape still goes out, with count 0.
    WritePclEscape(pdev, "\x1b*b", 'w', count, TRUE);
    if (staging.fill != 0) {
        DWORD accepted = 0;
        WriteSpool(pdev, staging.base, staging.fill, &accepted);
    }
    // Cursor and fill describe the same position and have to be reset together.
    staging.cursor = staging.base;
    staging.fill = 0;
    return TRUE;
}

BOOL SetInputWindow(PDEV* pdev, const RECTL* rect)
{
    // Tells SetClipWindow that a window smaller than the page may be in force and has to be undone
    // later.
    pdev->output.inputWindow = 1;
    const POINTL a = MapToHpglPoint(pdev, rect->left, rect->top);
    const POINTL b = MapToHpglPoint(pdev, rect->right, rect->bottom);
    // IW takes the lower-left corner and then the upper-right one. After the flip the rectangle's
    // bottom has the smaller y, so b.y comes before a.y: with an extent of 1000 and identity
    // mapping, (10,20)-(110,70) becomes IW10,930,110,980.
    Hpgl2Printf(pdev, "IW%d,%d,%d,%d", static_cast<int>(a.x), static_cast<int>(b.y), static_cast<int>(b.x),
                static_cast<int>(a.y));
    return TRUE;
}

BOOL SetClipWindow(PDEV* pdev, const CLIPOBJ* clip)
{
    // A complex clip is not narrowed here; it falls through to the page window like no clip at
    // all.
    if (clip != nullptr && clip->iDComplexity == DC_RECT)
        return SetInputWindow(pdev, &clip->rclBounds);
    if (pdev->output.inputWindow == 0)
        return TRUE;
    // The frame is in device pixels already: no driver scaling for it.
    const LONG* m = pdev->imposition.shiftMargins;
    // The setting is switched off just for the two DevicePoint calls. Nothing may return between
    // here and the restoring call, or later points would lose their scaling.
    const INT scaling = GetPdevSetting(pdev, SettingId::ScaleByDriver);
    SetPdevSetting(pdev, SettingId::ScaleByDriver, 0);
    const POINTL a = DevicePoint(pdev, pdev->flow.frameOrigin.x + m[0], pdev->flow.frameOrigin.y + m[1]);
    const POINTL b = DevicePoint(pdev, pdev->flow.frameExtent.cx + m[0], pdev->flow.frameExtent.cy + m[1]);
    SetPdevSetting(pdev, SettingId::ScaleByDriver, scaling);
    const INT duplex = pdev->devmode != nullptr ? pdev->devmode->dmDuplex : DMDUP_SIMPLEX;
    if (duplex == DMDUP_SIMPLEX) {
        const LONG e = FrameFlipExtent(pdev);
        Hpgl2Printf(pdev, "IW%d,%d,%d,%d", static_cast<int>(a.x), static_cast<int>(e - b.y), static_cast<int>(b.x),
                    static_cast<int>(e - a.y));
    } else {
        // The whole sheet as the orientation sent lays it (before any, as the geometry has
        // it): a window turned against the sheet would clip part of the page away.
        const SIZEL page = pdev->pageDeviceSize;
        const BYTE sent = pdev->output.pageSetupByte;
        const bool landscape = sent != 255 ? (sent & 1) != 0 : pdev->geometry.landscape != FALSE;
        // pageDeviceSize is taken as the portrait size: 5100 by 6600 gives a window of 6600 by
        // 5100 in landscape.
        const LONG p = landscape ? page.cy : page.cx;
        const LONG q = landscape ? page.cx : page.cy;
        Hpgl2Printf(pdev, "IW%d,%d,%d,%d", 0, 0, static_cast<int>(p), static_cast<int>(q));
    }
    // Further calls without a rectangle now return early, until SetInputWindow raises the flag
    // again.
    pdev->output.inputWindow = 0;
    return TRUE;
}

BOOL SetScalingPoints(PDEV* pdev, LONG x1, LONG y1, LONG x2, LONG y2)
{
    Hpgl2Printf(pdev, "IP%d,%d,%d,%d;", static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2),
                static_cast<int>(y2));
    return TRUE;
}

// SC spreads the units over the box set by IP. A box of 1016 plotter units of 0.025 mm is one
// inch, so SC0,600,0,600 makes a unit 1/600 inch.
BOOL SetScale(PDEV* pdev, DWORD x, DWORD y)
{
    DWORD* sent = pdev->output.scale;
    if (sent[0] == x && sent[1] == y && !ResendAll(pdev))
        return TRUE;
    sent[0] = x;
    sent[1] = y;
    Hpgl2Printf(pdev, "SC0,%d,0,%d;", static_cast<int>(x), static_cast<int>(y));
    return TRUE;
}

BOOL SetTransparencyMode(PDEV* pdev, BOOL on)
{
    Hpgl2Printf(pdev, "%s", on ? "TR" : "TR0");
    return TRUE;
}

// --- fonts. The seven values of an SD (symbol set, spacing, pitch, height, style, weight,
// typeface) are cached; a value the instruction leaves out is cached as kUnsentValue.
namespace {

constexpr DWORD kUnsentValue = 0xFFFF;
constexpr WORD kCyrillicSymbolSet = 306;
constexpr DWORD kCourierTypeface = 4099;
constexpr DWORD kTimesTypeface = 4101;
constexpr DWORD kProportionalFont = 0x80;
constexpr DWORD kFixedSizeFont = 0x200;
constexpr DWORD kBoldVariantDoubleByte = 0x80000;
constexpr DWORD kItalicVariantDoubleByte = 0x40000;

// Also serves kStyles, where the weight member holds the style value.
struct StrokeWeightRow {
    DWORD flag;
    LONG weight;
};
// Row order is the priority, as FirstMatch stops at the first flag found: a font with both 0x400
// and 0x40 gets weight 3, not 5.
constexpr StrokeWeightRow kStrokeWeights[] = {{0x400, 3}, {0x1000, 4}, {0x40, 5}, {0x20, 2}, {0x2000, 1}, {0x10, -3}};
constexpr StrokeWeightRow kStyles[] = {{0x200, 1}, {0x4000, 4}, {0x8000, 5}};

// The result 0 for no match is the medium weight or the upright style.
LONG FirstMatch(const StrokeWeightRow* rows, size_t count, DWORD flags)
{
    for (size_t i = 0; i < count; ++i)
        if ((flags & rows[i].flag) != 0)
            return rows[i].weight;
    return 0;
}

// When true, the font writers leave out the PCL selection that otherwise follows SD.
bool LabelsOnly(const PDEV* pdev)
{
    return GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::ControllerVariant) != 0;
}

// Also brings the printer into HP-GL/2 for the SD that its callers send next, even when SB1 is
// already out.
void SendBitmapFontsOnce(PDEV* pdev)
{
    SetHpgl2Mode(pdev, TRUE);
    if (!pdev->textCaches.fontDefinitionValid) {
        Hpgl2Printf(pdev, "SB1;");
        pdev->textCaches.fontDefinitionValid = TRUE;
    }
}

// TRUE when the values differ from the last SD; they are recorded either way.
bool NewDefinition(PDEV* pdev, const DWORD (&values)[7])
{
    // The three font writers share these seven slots, so switching between a device font and a
    // soft font is seen as a change. As the new values are stored here, a caller that gets TRUE
    // must send the SD, or the cache would claim a font the printer does not have.
    DWORD* sent = pdev->textCaches.fontDefinition;
    bool changed = false;
    for (int i = 0; i < 7; ++i) {
        changed = changed || sent[i] != values[i];
        sent[i] = values[i];
    }
    return changed;
}

// With final FALSE the escape stays open and the next call with the same prefix continues it; the
// last one of a run needs TRUE. Twelve characters just hold the longest int with its sign and
// terminator.
void WritePclNumber(PDEV* pdev, const char* prefix, char letter, const char* format, LONG value, BOOL final)
{
    char text[12];
    FormatText(text, sizeof(text), format, static_cast<int>(value));
    WritePclEscape(pdev, prefix, letter, text, final);
}

// ESC( of the symbol set by its value, ESC(s1p<id>T and ESC(<id>X.
void WriteSoftFontSelection(PDEV* pdev, WORD symbolSet, DWORD id)
{
    SetHpgl2Mode(pdev, FALSE);
    char text[12];
    // A symbol set value is its number times 32 plus the letter's code less 64. Thus 277 gives 277
    // >> 5 = 8 and (277 & 31) + 64 = 85, the text 8U.
    FormatText(text, sizeof(text), "%d%c", static_cast<int>(symbolSet >> 5), static_cast<char>((symbolSet & 31) + 64));
    WritePclEscape(pdev, "\x1b(", 0, text, TRUE);
    WritePclNumber(pdev, "\x1b(s", 'p', "%d", 1, FALSE);
    WritePclNumber(pdev, "\x1b(s", 't', "%d", static_cast<LONG>(id), TRUE);
    WritePclNumber(pdev, "\x1b(", 'x', "%d", static_cast<LONG>(id), TRUE);
}

// The width of the space of a fixed-pitch device font in pixels.
LONG FixedPitchWidth(PDEV* pdev, FONTOBJ* font, const DeviceFontSelection* selection)
{
    // A device font is measured by its space glyph, and by the font box width if that has no
    // metrics; other fonts use the average character width. A result of 0 is possible and is
    // raised to 1 by the caller.
    if ((font->flFontType & FO_TYPE_DEVICE) != 0) {
        WORD metrics[3];
        if (GetDeviceGlyphMetrics(pdev, font, selection->metricsIndex, 0x20, metrics))
            return metrics[1];
        return GetFontCellHeight(pdev, font, static_cast<WORD>(pdev->text.fontBoxWidth));
    }
    const IFIMETRICS* ifi = pdev->currentIfi;
    return GetFontCellHeight(pdev, font, static_cast<WORD>(ifi != nullptr ? ifi->fwdAveCharWidth : 0));
}

}  // namespace

BOOL SelectScalableFont(PDEV* pdev, FONTOBJ* font, STROBJ* str, const DeviceFontSelection* selection)
{
    // fontIndex counts from 1 and 0 means no font, hence the inclusive upper bound and the
    // subtraction below.
    if (font == nullptr || selection == nullptr || pdev->currentFonts == nullptr || selection->fontIndex == 0 ||
        selection->fontIndex > pdev->currentFontCount)
        return FALSE;
    const DeviceFontRecord& record = pdev->currentFonts[selection->fontIndex - 1];
    char symbolText[kSymbolSetNameChars] = {};
    std::memcpy(symbolText, record.symbolSet, sizeof(record.symbolSet));
    if (std::strcmp(symbolText, "19U") == 0)
        GetSymbolSetNameForString(str, symbolText, pdev);
    const WORD symbolSet = SymbolSetValue(symbolText, kSymbolSetNameChars - 1);
    const DWORD spacing = (record.fontFlags & kProportionalFont) != 0 ? 1 : 0;
    const bool fixedSize = (record.fontFlags & kFixedSizeFont) != 0;
    LONG pitch = 0;
    LONG height = 0;
    // Pitch and height are 24.8 values: 0x10AB is 16.67 characters per inch and 0x880 is 8.5
    // points. The other fixed size below is 10 pitch and 12 points.
    if (fixedSize && (record.outputFlags & 0x40) != 0) {
        pitch = 0x10AB;
        height = 0x880;
    } else if (fixedSize) {  // output flag 0x20, and the size of a fixed-size font that names none
        pitch = 0xA00;
        height = 0xC00;
    } else {
        height = (record.outputFlags & 0x10) != 0 ? 0x40CC : GetFontPointSize(pdev, font, nullptr);
    }
    // Replaces the pitch set above for any fixed-pitch font. With a space of 60 pixels at 600 dpi
    // and a scale of 1000 it is 600 * 256 / 60 = 2560, or 10.0 characters per inch. The lower
    // limit of 1 for the width prevents a division by zero.
    if (spacing == 0) {
        const LONG scale = static_cast<SHORT>(pdev->scalePermille);
        LONG s = static_cast<SHORT>(static_cast<LONGLONG>(scale) * FixedPitchWidth(pdev, font, selection) / 1000);
        if (s <= 0)
            s = 1;
        pitch = static_cast<LONG>((static_cast<ULONG>(static_cast<WORD>(DeviceResolution(pdev))) * 256u) /
                                  static_cast<ULONG>(s));
    }
    LONG weight;
    LONG style;
    // For double-byte labels a simulated bold or italic is asked for only if the record's output
    // flags offer that variant; the font flags are not consulted.
    if (pdev->labelDoubleByte) {
        weight = selection->simBold != 0 && (record.outputFlags & kBoldVariantDoubleByte) != 0 ? 3 : 0;
        style = selection->simItalic != 0 && (record.outputFlags & kItalicVariantDoubleByte) != 0 ? 1 : 0;
    } else {
        weight = FirstMatch(kStrokeWeights, std::size(kStrokeWeights), record.fontFlags);
        style = FirstMatch(kStyles, std::size(kStyles), record.outputFlags);
    }
    const DWORD typeface = record.typeface;
    SendBitmapFontsOnce(pdev);
    // A scalable fixed-pitch font is sized by its pitch and a proportional one by its height. The
    // unused value is masked here, and the SD forms below must leave out the same parameters.
    const DWORD values[7] = {symbolSet, spacing,
                             fixedSize || spacing == 0 ? static_cast<DWORD>(pitch) : kUnsentValue,
                             fixedSize || spacing != 0 ? static_cast<DWORD>(height) : kUnsentValue,
                             static_cast<DWORD>(style), static_cast<DWORD>(weight), typeface};
    if (NewDefinition(pdev, values)) {
        if (fixedSize)
            Hpgl2Printf(pdev, "SD1,%d,2,%d,3,%f,4,%f,5,%d,6,%d,7,%d;", symbolSet, spacing, pitch, height, style,
                        weight, typeface);
        else if (spacing == 0)
            Hpgl2Printf(pdev, "SD1,%d,2,%d,3,%f,5,%d,6,%d,7,%d;", symbolSet, 0, pitch, style, weight, typeface);
        else
            Hpgl2Printf(pdev, "SD1,%d,2,%d,4,%f,5,%d,6,%d,7,%d;", symbolSet, spacing, height, style, weight,
                        typeface);
        // Repeats the same choice as a PCL selection, ending with the typeface as the closing
        // parameter. The printer is left in PCL afterwards; WriteLabel switches back.
        if (!LabelsOnly(pdev)) {
            SetHpgl2Mode(pdev, FALSE);
            WritePclEscape(pdev, "\x1b(", 0, symbolText, TRUE);
            WritePclNumber(pdev, "\x1b(s", 'p', "%d", static_cast<LONG>(spacing), FALSE);
            if (fixedSize || spacing == 0)
                WritePclNumber(pdev, "\x1b(s", 'h', "%f", pitch, FALSE);
            if (fixedSize || spacing != 0)
                WritePclNumber(pdev, "\x1b(s", 'v', "%f", height, FALSE);
            WritePclNumber(pdev, "\x1b(s", 's', "%d", style, FALSE);
            WritePclNumber(pdev, "\x1b(s", 'b', "%d", weight, FALSE);
            WritePclNumber(pdev, "\x1b(s", 't', "%d", static_cast<LONG>(typeface), TRUE);
        }
    }
    return symbolSet == kCyrillicSymbolSet && typeface != kCourierTypeface && typeface != kTimesTypeface ? FALSE
                                                                                                          : TRUE;
}

BOOL SelectFontById(PDEV* pdev, FONTOBJ* /*font*/, STROBJ* str, const DownloadedFont* softFont)
{
    if (softFont == nullptr)
        return FALSE;
    const WORD symbolSet = GetSymbolSetForString(str, pdev);
    const DWORD id = softFont->softFontId;
    SendBitmapFontsOnce(pdev);
    // The soft font id takes the typeface slot. Size and style are masked, so this form does not
    // react to them.
    const DWORD values[7] = {symbolSet, 1, kUnsentValue, kUnsentValue, kUnsentValue, kUnsentValue, id};
    if (NewDefinition(pdev, values)) {
        Hpgl2Printf(pdev, "SD1,%d,2,%d,7,%d;", symbolSet, 1, id);
        Hpgl2Printf(pdev, "FI%d;", id);
        if (!LabelsOnly(pdev))
            WriteSoftFontSelection(pdev, symbolSet, id);
    }
    return TRUE;
}

BOOL SelectFontByIdScaled(PDEV* pdev, FONTOBJ* font, STROBJ* str, const DownloadedFont* softFont)
{
    if (softFont == nullptr)
        return FALSE;
    const WORD symbolSet = GetSymbolSetForString(str, pdev);
    const DWORD id = softFont->softFontId;
    const LONG height = pdev->text.fontSize;
    const FLONG type = font != nullptr ? font->flFontType : 0;
    const LONG style = (type & FO_SIM_ITALIC) != 0 ? 1 : 0;
    const LONG weight = (type & FO_SIM_BOLD) != 0 ? 3 : 0;
    SendBitmapFontsOnce(pdev);
    const DWORD values[7] = {symbolSet, 1, kUnsentValue, static_cast<DWORD>(height), static_cast<DWORD>(style),
                             static_cast<DWORD>(weight), id};
    if (NewDefinition(pdev, values)) {
        Hpgl2Printf(pdev, "SD1,%d,2,%d,7,%d;", symbolSet, 1, id);
        Hpgl2Printf(pdev, "FI%d;", id);
        // FI names the font without its size, so height, style and weight follow in a second SD.
        Hpgl2Printf(pdev, "SD4,%f,5,%d,6,%d;", height, style, weight);
        if (!LabelsOnly(pdev)) {
            WriteSoftFontSelection(pdev, symbolSet, id);
            // Continues in the PCL mode that WriteSoftFontSelection has left.
            WritePclNumber(pdev, "\x1b(s", 'v', "%f", height, FALSE);
            WritePclNumber(pdev, "\x1b(s", 's', "%d", style, FALSE);
            WritePclNumber(pdev, "\x1b(s", 'b', "%d", weight, TRUE);
        }
    }
    return TRUE;
}

BOOL WriteLabel(PDEV* pdev, const BYTE* text, DWORD length, DWORD* accepted)
{
    SetHpgl2Mode(pdev, TRUE);
    Hpgl2Printf(pdev, "LB");
    DWORD total = 0;
    DWORD taken = 0;
    const bool doubleByte = pdev->labelDoubleByte != FALSE;
    // In double-byte mode a lone byte would be read together with half of the terminator, so it
    // gets a zero lead byte: 0x41 goes out as 00 41.
    if (doubleByte && length == 1) {
        const BYTE pair[2] = {0, text[0]};
        WriteSpool(pdev, pair, sizeof(pair), &taken);
    } else if (length != 0) {
        WriteSpool(pdev, text, length, &taken);
    }
    total += taken;
    // ETX ends a label, as two bytes in double-byte mode. It is counted in *accepted while the LB
    // is not: five single-byte characters report 6 when the spool takes everything.
    static constexpr BYTE kTerminator[2] = {0x00, 0x03};
    taken = 0;
    if (doubleByte)
        WriteSpool(pdev, kTerminator, 2, &taken);
    else
        WriteSpool(pdev, kTerminator + 1, 1, &taken);
    total += taken;
    if (accepted != nullptr)
        *accepted = total;
    return TRUE;
}

BOOL SetLabelDirectionFromXform(PDEV* pdev, FONTOBJ* font)
{
    XFORMOBJ* xo = font != nullptr ? FONTOBJ_pxoGetXform(font) : nullptr;
    XFORML m{};
    if (xo == nullptr || XFORMOBJ_iGetXform(xo, &m) == DDI_ERROR)
        return FALSE;
    pdev->text.fontXform = m;
    float x = m.eM11;
    float y = m.eM21;
    // On a rotated N-up page the vector comes from the transform's second column. An identity font
    // then gives (0,1) at 90 degrees and (0,-1) at 270.
    if ((pdev->geometry.layoutFlags & kLayoutNup) != 0 && pdev->flow.totalRotation == 90) {
        x = m.eM12;
        y = m.eM22;
    } else if ((pdev->geometry.layoutFlags & kLayoutNup) != 0 && pdev->flow.totalRotation == 270) {
        x = -m.eM12;
        y = -m.eM22;
    }
    // The direction of a small font's transform as a unit vector, so that 24.8 keeps its angle.
    const float length = std::sqrt(x * x + y * y);
    // A zero vector is not divided; it ends up as 0,0, the default direction.
    if (length > 0.0f) {
        x /= length;
        y /= length;
    }
    LONG run = static_cast<LONG>(x * 256.0f);
    LONG rise = static_cast<LONG>(y * 256.0f);
    SetHpgl2Mode(pdev, TRUE);
    // An axis-aligned direction goes out in whole units; the default direction as DI;.
    if (rise == 0)
        run = run < 0 ? -1 : 0;
    else if (run == 0)
        rise = rise < 0 ? -1 : 1;
    // Shared with SetLabelDirection. Storing axis-aligned directions as -1, 0 or 1 lets the two
    // writers recognise each other's values.
    LONG* sent = pdev->textCaches.labelDirection;
    if (sent[0] == run && sent[1] == rise)
        return TRUE;
    sent[0] = run;
    sent[1] = rise;
    // Both parts are non-zero only for a slanted baseline, whose values are still 24.8; 30 degrees
    // gives 221 and 128.
    if (run != 0 && rise != 0)
        Hpgl2Printf(pdev, "DI%f,%f;", run, rise);
    else
        WriteLabelDirection(pdev, run, rise);
    return TRUE;
}

BOOL SetLabelDirection(PDEV* pdev, DWORD degrees)
{
    // Starting from 360 keeps the unsigned difference from wrapping. With rotation 90 and degrees
    // 0 the angle is 270, sent as DI0,-1. Angles other than 90, 180 and 270 give the default
    // direction.
    DWORD angle = 360u - static_cast<DWORD>(pdev->output.rotation) + degrees;
    if (angle >= 360)
        angle -= 360;
    LONG run = 0;
    LONG rise = 0;
    if (angle == 90)
        rise = 1;
    else if (angle == 180)
        run = -1;
    else if (angle == 270)
        rise = -1;
    LONG* sent = pdev->textCaches.labelDirection;
    // On these controllers DI goes out on every call, whatever the cache holds.
    if (GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::ControllerVariant) != 0) {
        sent[0] = run;
        sent[1] = rise;
        SetHpgl2Mode(pdev, TRUE);
        WriteLabelDirection(pdev, run, rise);
        return TRUE;
    }
    SetHpgl2Mode(pdev, TRUE);
    if (sent[0] == run && sent[1] == rise)
        return TRUE;
    sent[0] = run;
    sent[1] = rise;
    WriteLabelDirection(pdev, run, rise);
    return TRUE;
}
