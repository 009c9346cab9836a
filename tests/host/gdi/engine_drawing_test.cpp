// The engine draws paths, paints and text into bitmaps as a driver that punts them sees it: the
// pixels a fill or stroke covers under the clip take the MIX with the brush, on 1-, 8-, 24- and
// 32-bit bitmaps.
#include "host/testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Side of each square test bitmap in pixels. The checks scan whole bitmaps, so a stray pixel far
// from the shape is caught too.
constexpr LONG kSize = 24;

using Shape = std::function<bool(LONG x, LONG y)>;

// Keeps the handle beside the locked surface because TearDown needs both, one to unlock and one to
// delete.
struct Bitmap {
    HSURF handle = nullptr;
    SURFOBJ* so = nullptr;
};

// Formats not listed count as 24-bit, which matches the default branch of Pixel.
ULONG Bits(ULONG format)
{
    switch (format) {
    case BMF_1BPP: return 1;
    case BMF_8BPP: return 8;
    case BMF_32BPP: return 32;
    default: return 24;
    }
}

// Reads a pixel straight from the bitmap's memory, so the checks do not lean on the engine's own
// drawing. At 1 bit the leftmost pixel is the highest bit: x = 10 is byte 1 shifted right by 5.
// Deeper formats store the low byte first, so bytes CC 66 33 read as 0x3366CC.
ULONG Pixel(SURFOBJ* so, LONG x, LONG y)
{
    const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + y * so->lDelta;
    switch (so->iBitmapFormat) {
    case BMF_1BPP: return (row[x / 8] >> (7 - x % 8)) & 1;
    case BMF_8BPP: return row[x];
    // The top byte is widened to ULONG before its shift, since shifting it as an int could run
    // into the sign bit.
    case BMF_32BPP: return row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) | (ULONG(row[4 * x + 3]) << 24);
    default: return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    }
}

// The inverse of Pixel, used to lay down pages and sources before the engine draws.
void SetPixel(SURFOBJ* so, LONG x, LONG y, ULONG value)
{
    BYTE* row = static_cast<BYTE*>(so->pvScan0) + y * so->lDelta;
    const ULONG bytes = Bits(so->iBitmapFormat) / 8;
    // One bit divided by 8 gives 0 bytes, which singles out the 1-bit format. Its pixels share a
    // byte, so the other seven have to be preserved, and bit 0 of value decides.
    if (bytes == 0) {
        const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
        row[x / 8] = static_cast<BYTE>((value & 1) != 0 ? row[x / 8] | bit : row[x / 8] & ~bit);
        return;
    }
    for (ULONG i = 0; i < bytes; ++i)
        row[bytes * x + i] = static_cast<BYTE>(value >> (8 * i));
}

// A ROP2 by its truth table over (pen, page), bit by bit: the reference the engine must meet.
ULONG ApplyRop2(int rop2, ULONG pen, ULONG page, ULONG bits)
{
    // ROP2 codes start at 1; less one, they are a four-entry truth table indexed by pen * 2 +
    // page. R2_COPYPEN is 13, so 12 = 1100 binary, set where the pen is 1. R2_NOT is 6, so 5 =
    // 0101 binary, set where the page is 0.
    const ULONG code = static_cast<ULONG>(rop2 - 1);
    ULONG result = 0;
    for (ULONG bit = 0; bit < bits; ++bit) {
        const ULONG p = (pen >> bit) & 1;
        const ULONG d = (page >> bit) & 1;
        result |= ((code >> ((p << 1) | d)) & 1) << bit;
    }
    return result;
}

// The page before drawing: a pattern that has both values in every bit.
ULONG Page(ULONG format, LONG x, LONG y)
{
    // One pixel in three is set, in diagonals that shift from row to row, so a drawing that is off
    // by a row or column meets a different page.
    if (format == BMF_1BPP)
        return static_cast<ULONG>((x + y) % 3 == 0);
    const ULONG bits = Bits(format);
    // The multiplier spreads the position over the four bytes with different factors: at (1, 0)
    // the value is 0x254A6FB9, cut to 0x4A6FB9 at 24 bits and 0xB9 at 8.
    const ULONG value = static_cast<ULONG>(x * 37 + y * 11) * 0x01020305u;
    // The 32-bit case is split off because shifting a 32-bit 1 by 32 is undefined.
    return bits >= 32 ? value : value & ((1u << bits) - 1);
}

// Converts pixels to the 28.4 fixed point of paths, 16 units to a pixel: 2.5 becomes 40. It rounds
// to the nearest sixteenth, which matters for the star and circle points.
POINTFIX Fix(double x, double y)
{
    return POINTFIX{static_cast<FIX>(std::lround(x * 16)), static_cast<FIX>(std::lround(y * 16))};
}

// A path of one figure through the points (pixel units), closed when asked.
PATHOBJ* Polygon(const std::vector<std::pair<double, double>>& points, bool close)
{
    // The caller owns the returned path and deletes it with EngDeletePath. At least one point is
    // required, since the first is read without a check.
    PATHOBJ* path = EngCreatePath();
    PATHOBJ_bMoveTo(path, Fix(points[0].first, points[0].second));
    for (size_t i = 1; i < points.size(); ++i) {
        POINTFIX to = Fix(points[i].first, points[i].second);
        PATHOBJ_bPolyLineTo(path, &to, 1);
    }
    // An open figure gets no closing side when stroked, which the line cases rely on.
    if (close)
        PATHOBJ_bCloseFigure(path);
    return path;
}

// A circle of four Beziers.
PATHOBJ* Circle(double cx, double cy, double r)
{
    // The usual control-point distance for a quarter circle, 4/3 * (sqrt(2) - 1) of the radius.
    constexpr double k = 0.5522847498;
    PATHOBJ* path = EngCreatePath();
    PATHOBJ_bMoveTo(path, Fix(cx + r, cy));
    // Each row is one quarter: two control points, then the end point where the next quarter
    // starts. The figure runs from (cx + r, cy) through (cx, cy + r), (cx - r, cy) and (cx, cy -
    // r) back to its start.
    const double quarter[4][6] = {
        {cx + r, cy + k * r, cx + k * r, cy + r, cx, cy + r}, {cx - k * r, cy + r, cx - r, cy + k * r, cx - r, cy},
        {cx - r, cy - k * r, cx - k * r, cy - r, cx, cy - r}, {cx + k * r, cy - r, cx + r, cy - k * r, cx + r, cy}};
    for (const auto& q : quarter) {
        POINTFIX points[3] = {Fix(q[0], q[1]), Fix(q[2], q[3]), Fix(q[4], q[5])};
        PATHOBJ_bPolyBezierTo(path, points, 3);
    }
    PATHOBJ_bCloseFigure(path);
    return path;
}

// Fill goes to EngFillPath. The other two both go to EngStrokePath, where the LINEATTRS decide
// between them.
enum class Pen { Fill, Cosmetic, Geometric };

// One shape with its expected pixels. path is a factory because each run deletes the path it used.
// style is held apart from line because LINEATTRS carries just a pointer and a length, filled in
// before the call. covered ignores clipping, which the test adds from its clip case.
struct ExactCase {
    const char* name;
    std::function<PATHOBJ*()> path;
    Pen pen;
    LINEATTRS line;
    std::vector<FLOAT_LONG> style;
    Shape covered;
};

// A cosmetic width is a whole number and goes in the union's l; Geometric puts a float in e.
// Mixing them up would reinterpret the bits.
LINEATTRS Cosmetic(FLONG fl = 0)
{
    LINEATTRS line{};
    line.fl = fl;
    line.elWidth.l = 1;
    return line;
}

LINEATTRS Geometric(float width, ULONG cap, ULONG join = JOIN_MITER)
{
    LINEATTRS line{};
    line.fl = LA_GEOMETRIC;
    line.iJoin = join;
    line.iEndCap = cap;
    line.elWidth.e = width;
    // A right-angled corner needs a miter ratio of about 1.41, so a limit of 10 keeps it pointed
    // rather than bevelled.
    line.eMiterLimit = 10.0f;
    return line;
}

// Cosmetic style lengths are whole pixels and need the l member. Brace initialisation, as in
// FLOAT_LONG{4.0f}, sets the float e instead, which suits the geometric styles.
FLOAT_LONG Steps(LONG n)
{
    FLOAT_LONG value;
    value.l = n;
    return value;
}

// Built once and kept for the whole run, so the names and style arrays that the tests point into
// stay valid.
const std::vector<ExactCase>& ExactCases()
{
    // Pixel centres lie on whole coordinates, and left and top edges count while right and bottom
    // do not: 2.5 to 7.5 covers x = 3 to 7. Styles are measured along the whole path: in the
    // corner case, 3 on and 3 off light distances 0 to 2 and 6 to 8, and with the corner at
    // distance 4 the second dash falls on y = 3 to 5.
    static const std::vector<ExactCase> cases = {
        {"rectangle fill: pixel centres, right and bottom edges out",
         [] { return Polygon({{2, 3}, {12, 3}, {12, 9}, {2, 9}}, true); }, Pen::Fill, {}, {},
         [](LONG x, LONG y) { return x >= 2 && x < 12 && y >= 3 && y < 9; }},
        {"a half-pixel rectangle takes the centres it holds",
         [] { return Polygon({{2.5, 3.5}, {7.5, 3.5}, {7.5, 5.5}, {2.5, 5.5}}, true); }, Pen::Fill, {}, {},
         [](LONG x, LONG y) { return x >= 3 && x < 8 && y >= 4 && y < 6; }},
        {"cosmetic line: the start pixel in, the end pixel out", [] { return Polygon({{1, 2}, {15, 2}}, false); },
         Pen::Cosmetic, Cosmetic(), {}, [](LONG x, LONG y) { return y == 2 && x >= 1 && x < 15; }},
        {"a cosmetic line drawn backwards leaves out its own end",
         [] { return Polygon({{15, 4}, {1, 4}}, false); }, Pen::Cosmetic, Cosmetic(), {},
         [](LONG x, LONG y) { return y == 4 && x > 1 && x <= 15; }},
        {"a vertical cosmetic line", [] { return Polygon({{5, 1}, {5, 20}}, false); }, Pen::Cosmetic, Cosmetic(),
         {}, [](LONG x, LONG y) { return x == 5 && y >= 1 && y < 20; }},
        {"a diagonal cosmetic line lights one pixel per column", [] { return Polygon({{0, 0}, {16, 16}}, false); },
         Pen::Cosmetic, Cosmetic(), {}, [](LONG x, LONG y) { return x == y && x < 16; }},
        {"a closed cosmetic figure draws its closing side",
         [] { return Polygon({{2, 2}, {10, 2}, {10, 8}, {2, 8}}, true); }, Pen::Cosmetic, Cosmetic(), {},
         [](LONG x, LONG y) {
             // Each side leaves out its own last pixel, but the next side starts there, and the
             // closing side ends on the first side's start. So all four corners are lit.
             return ((y == 2 || y == 8) && x >= 2 && x <= 10) || ((x == 2 || x == 10) && y >= 2 && y <= 8);
         }},
        {"LA_ALTERNATE lights every other pixel", [] { return Polygon({{0, 6}, {20, 6}}, false); }, Pen::Cosmetic,
         Cosmetic(LA_ALTERNATE), {}, [](LONG x, LONG y) { return y == 6 && x < 20 && x % 2 == 0; }},
        {"a cosmetic style of 3 on, 2 off", [] { return Polygon({{0, 7}, {20, 7}}, false); }, Pen::Cosmetic,
         Cosmetic(LA_STYLED), {Steps(3), Steps(2)}, [](LONG x, LONG y) { return y == 7 && x < 20 && x % 5 < 3; }},
        {"LA_STARTGAP begins with the gap", [] { return Polygon({{0, 7}, {20, 7}}, false); }, Pen::Cosmetic,
         Cosmetic(LA_STYLED | LA_STARTGAP), {Steps(3), Steps(2)},
         [](LONG x, LONG y) { return y == 7 && x < 20 && x % 5 >= 3; }},
        {"the style runs on round a corner", [] { return Polygon({{0, 1}, {4, 1}, {4, 9}}, false); }, Pen::Cosmetic,
         Cosmetic(LA_STYLED), {Steps(3), Steps(3)},
         [](LONG x, LONG y) { return (y == 1 && x < 3) || (x == 4 && (y == 3 || y == 4 || y == 5)); }},
        {"a wide pen with butt ends", [] { return Polygon({{4, 10}, {20, 10}}, false); }, Pen::Geometric,
         Geometric(4, ENDCAP_BUTT), {}, [](LONG x, LONG y) { return x >= 4 && x < 20 && y >= 8 && y < 12; }},
        {"a wide pen with square ends reaches half its width further",
         [] { return Polygon({{4, 10}, {18, 10}}, false); }, Pen::Geometric, Geometric(4, ENDCAP_SQUARE), {},
         [](LONG x, LONG y) { return x >= 2 && x < 20 && y >= 8 && y < 12; }},
        {"a mitered corner is square", [] { return Polygon({{2, 4}, {16, 4}, {16, 20}}, false); }, Pen::Geometric,
         Geometric(4, ENDCAP_BUTT, JOIN_MITER),
         {}, [](LONG x, LONG y) { return (y >= 2 && y < 6 && x >= 2 && x < 18) || (x >= 14 && x < 18 && y >= 2 && y < 20); }},
        {"a dashed wide pen in device units", [] { return Polygon({{0, 10}, {20, 10}}, false); }, Pen::Geometric,
         [] {
             // The styled flag is added to LA_GEOMETRIC rather than replacing it. The pen is 2
             // wide around y = 10 and covers rows 9 and 10; dashes of 4 light x = 0 to 3, 8 to 11
             // and 16 to 19, and the path ends at 20 just as a gap begins.
             LINEATTRS line = Geometric(2, ENDCAP_BUTT);
             line.fl |= LA_STYLED;
             return line;
         }(),
         {FLOAT_LONG{4.0f}, FLOAT_LONG{4.0f}}, [](LONG x, LONG y) { return (y == 9 || y == 10) && x % 8 < 4; }},
        {"a dashed wide pen starting with its gap", [] { return Polygon({{0, 10}, {20, 10}}, false); }, Pen::Geometric,
         [] {
             // LA_STARTGAP leaves the lengths in order but swaps their roles: the first 3 are gap
             // and the next 5 are dash. That lights x = 3 to 7, 11 to 15 and 19. The expected
             // shape needs x < 20, because the path ends inside a dash.
             LINEATTRS line = Geometric(2, ENDCAP_BUTT);
             line.fl |= LA_STYLED | LA_STARTGAP;
             return line;
         }(),
         {FLOAT_LONG{3.0f}, FLOAT_LONG{5.0f}},
         [](LONG x, LONG y) { return (y == 9 || y == 10) && x < 20 && x % 8 >= 3; }},
    };
    return cases;
}

// None passes a null CLIPOBJ, while Trivial passes a real one whose region is the whole bitmap;
// both must draw the same pixels.
enum class ClipKind { None, Trivial, Rect, Complex };

// inside is the expected result of the clip that MakeClip builds for the same kind. The two are
// written separately, so changing a region there means changing its predicate here.
struct Clip {
    ClipKind kind;
    Shape inside;
};

// The order matters: the paint test takes kClips[3] as the complex clip.
const Clip kClips[] = {
    {ClipKind::None, [](LONG, LONG) { return true; }},
    {ClipKind::Trivial, [](LONG, LONG) { return true; }},
    {ClipKind::Rect, [](LONG x, LONG y) { return x >= 3 && x < 9 && y < 20; }},
    {ClipKind::Complex, [](LONG x, LONG y) { return (x < 6 && y < 5) || (x >= 8 && y >= 7 && y < 12); }},
};

class EngineDrawingTest : public ::testing::Test {
protected:
    void SetUp() override { host::ResetHost(); }
    // Frees what Make and MakeClip registered, so a failed assertion leaves no surface locked.
    // Clips, paths and brushes are not registered; the tests delete those themselves.
    void TearDown() override
    {
        for (HRGN region : regions_)
            DeleteObject(region);
        for (Bitmap& bitmap : bitmaps_) {
            EngUnlockSurface(bitmap.so);
            EngDeleteSurface(bitmap.handle);
        }
        host::ResetHost();
    }
    // Returns a locked bitmap already holding the page, owned by the fixture until TearDown.
    SURFOBJ* Make(ULONG format)
    {
        Bitmap bitmap;
        bitmap.handle = reinterpret_cast<HSURF>(EngCreateBitmap({kSize, kSize}, 0, format, BMF_TOPDOWN, nullptr));
        bitmap.so = EngLockSurface(bitmap.handle);
        bitmaps_.push_back(bitmap);
        for (LONG y = 0; y < kSize; ++y)
            for (LONG x = 0; x < kSize; ++x)
                SetPixel(bitmap.so, x, y, Page(format, x, y));
        return bitmap.so;
    }
    CLIPOBJ* MakeClip(ClipKind kind)
    {
        HRGN region = nullptr;
        switch (kind) {
        // Leaves before the region is registered, so there is nothing to delete for this kind.
        case ClipKind::None: return nullptr;
        case ClipKind::Trivial: region = CreateRectRgn(0, 0, kSize, kSize); break;
        case ClipKind::Rect: region = CreateRectRgn(3, 0, 9, 20); break;
        case ClipKind::Complex: {
            // Two separate rectangles, 6 by 5 at the corner and 16 by 5 from (8, 7), leave a gap
            // that the drawing must not touch. CombineRgn may write to one of its own sources, so
            // region takes in second.
            region = CreateRectRgn(0, 0, 6, 5);
            HRGN second = CreateRectRgn(8, 7, kSize, 12);
            CombineRgn(region, region, second, RGN_OR);
            DeleteObject(second);
            break;
        }
        }
        regions_.push_back(region);
        CLIPOBJ* clip = host::CreateClipForTest(region, RECTL{0, 0, kSize, kSize});
        if (kind == ClipKind::Trivial)
            clip->iDComplexity = DC_TRIVIAL;
        return clip;
    }
    std::vector<Bitmap> bitmaps_;
    std::vector<HRGN> regions_;
};

// Every exact shape under every clip and mix, on both depths: covered pixels inside the clip
// take the ROP2 of brush and page, every other pixel keeps the page.
TEST_F(EngineDrawingTest, PathsTakeTheMixExactlyWhereTheyCoverUnderTheClip)
{
    // R2_COPYPEN ignores the page, R2_NOT and R2_BLACK ignore the brush, and the other three need
    // both, so swapping or losing an operand shows up in at least one of them.
    const int mixes[] = {R2_COPYPEN, R2_NOT, R2_XORPEN, R2_MASKPEN, R2_MERGENOTPEN, R2_BLACK};
    for (ULONG format : {BMF_1BPP, BMF_8BPP, BMF_24BPP, BMF_32BPP}) {
        // The colour fits the depth, since ApplyRop2 takes bits up to the pixel's size. At 32 bits
        // its top byte is 0, and that byte goes through the ROP2 and is compared as well.
        const ULONG color = format == BMF_1BPP ? 1 : format == BMF_8BPP ? 0x5A : 0x3366CC;
        for (const ExactCase& c : ExactCases()) {
            for (const Clip& clipCase : kClips) {
                for (int rop2 : mixes) {
                    SCOPED_TRACE(std::string(c.name) + " / format " + std::to_string(format) + " / clip " +
                                 std::to_string(static_cast<int>(clipCase.kind)) + " / rop2 " + std::to_string(rop2));
                    // A fresh bitmap for each combination, because the expected value is worked
                    // out from an untouched page.
                    SURFOBJ* so = Make(format);
                    CLIPOBJ* clip = MakeClip(clipCase.kind);
                    PATHOBJ* path = c.path();
                    BRUSHOBJ brush{};
                    brush.iSolidColor = color;
                    // A copy, because the table is const and the style pointer has to be filled
                    // in.
                    LINEATTRS line = c.line;
                    if (!c.style.empty()) {
                        line.pstyle = const_cast<FLOAT_LONG*>(c.style.data());
                        line.cstyle = static_cast<ULONG>(c.style.size());
                    }
                    // The low byte is the foreground mix and the high byte the background. Both
                    // are the same here, so R2_COPYPEN becomes 0x0D0D and the background mix
                    // cannot change the result.
                    const MIX mix = static_cast<MIX>(rop2 | (rop2 << 8));
                    const BOOL drawn = c.pen == Pen::Fill
                                           ? EngFillPath(so, path, clip, &brush, nullptr, mix, FP_ALTERNATEMODE)
                                           : EngStrokePath(so, path, clip, nullptr, &brush, nullptr, &line, mix);
                    ASSERT_TRUE(drawn);
                    int wrong = 0;
                    std::string first;
                    for (LONG y = 0; y < kSize; ++y) {
                        for (LONG x = 0; x < kSize; ++x) {
                            const ULONG page = Page(format, x, y);
                            const bool hit = c.covered(x, y) && clipCase.inside(x, y);
                            const ULONG want = hit ? ApplyRop2(rop2, color, page, Bits(format)) : page;
                            // Mismatches are counted rather than asserted one by one; the first
                            // also leaves its position for the message.
                            if (Pixel(so, x, y) != want && wrong++ == 0)
                                first = std::to_string(x) + "," + std::to_string(y);
                        }
                    }
                    EXPECT_EQ(0, wrong) << "first wrong pixel " << first;
                    EngDeletePath(path);
                    if (clip != nullptr)
                        host::DeleteClipForTest(clip);
                    // Path and clip are already deleted at this point and the fixture frees the
                    // bitmap, so leaving early leaks nothing.
                    if (wrong != 0)
                        return;  // one failing case tells enough
                }
            }
        }
    }
}

// A five-pointed star drawn in one stroke: alternate leaves its centre pentagon open, winding fills it.
TEST_F(EngineDrawingTest, AlternateAndWindingDifferOnlyInTheStarsCentre)
{
    // Each corner lies 144 degrees on from the last, so the outline goes round twice. The centre
    // is enclosed twice and the points once: an even count stays open under alternate, while both
    // are non-zero for winding. With y pointing down, -90 degrees puts the first corner at the
    // top, (12, 1.5).
    std::vector<std::pair<double, double>> star;
    for (int i = 0; i < 5; ++i) {
        const double angle = -M_PI / 2 + i * 4 * M_PI / 5;
        star.push_back({12 + 11 * std::cos(angle), 12.5 + 11 * std::sin(angle)});
    }
    for (ULONG format : {BMF_1BPP, BMF_24BPP}) {
        SCOPED_TRACE(format);
        // Index 0 counts the pixels filled in alternate mode, index 1 those in winding mode.
        int counts[2] = {};
        for (int winding = 0; winding < 2; ++winding) {
            SURFOBJ* so = Make(format);
            PATHOBJ* path = Polygon(star, true);
            BRUSHOBJ brush{};
            brush.iSolidColor = format == BMF_1BPP ? 1 : 0xFFFFFF;
            // R2_NOT shows coverage whatever the page held.
            ASSERT_TRUE(EngFillPath(so, path, nullptr, &brush, nullptr, R2_NOT | (R2_NOT << 8),
                                    winding != 0 ? FP_WINDINGMODE : FP_ALTERNATEMODE));
            for (LONG y = 0; y < kSize; ++y)
                for (LONG x = 0; x < kSize; ++x)
                    counts[winding] += Pixel(so, x, y) != Page(format, x, y);
            const bool centre = Pixel(so, 12, 12) != Page(format, 12, 12);
            EXPECT_EQ(winding != 0, centre);
            EXPECT_NE(Pixel(so, 12, 3), Page(format, 12, 3)) << "the top point is filled either way";
            EXPECT_EQ(Pixel(so, 2, 20), Page(format, 2, 20)) << "outside the star";
            EngDeletePath(path);
        }
        // A pentagram of radius R covers 1.12257 R squared, its centre pentagon 0.34689 R squared.
        const double starArea = 1.12257 * 11 * 11;
        // For R = 11 the star covers about 135.8 pixels and its centre 42.0. The tolerances below
        // allow about 10.9 and 6.3 pixels for edges that cut through pixels.
        const double pentagonArea = 0.34689 * 11 * 11;
        EXPECT_NEAR(starArea, counts[1], starArea * 0.08);
        // Both modes fill the same points, so the difference in counts is the centre alone.
        EXPECT_NEAR(pentagonArea, counts[1] - counts[0], pentagonArea * 0.15) << "the centre pentagon";
    }
}

// Curves and round pens: the covered area within a small tolerance of the geometry's.
TEST_F(EngineDrawingTest, CurvesAndRoundPensCoverTheirArea)
{
    // area is the expected number of covered pixels; line is used when stroke is true.
    struct Case {
        const char* name;
        std::function<PATHOBJ*()> path;
        bool stroke;
        LINEATTRS line;
        double area;
    };
    // The two round ends make one full circle of radius 3, so the wide line covers 84 + 28.3 =
    // 112.3. A cosmetic line lights one pixel per step along its longer axis, not per unit of
    // length. Over a circle of radius 9 that is about 8 * 9 * cos 45 = 50.9, which the factor 0.9
    // on the circumference gives.
    const Case cases[] = {
        {"a Bezier circle filled", [] { return Circle(12, 12, 9); }, false, {}, M_PI * 81},
        {"a round-capped wide line", [] { return Polygon({{5, 12}, {19, 12}}, false); }, true,
         Geometric(6, ENDCAP_ROUND, JOIN_ROUND), 14 * 6 + M_PI * 9},
        {"a cosmetic circle: about its circumference", [] { return Circle(12, 12, 9); }, true, Cosmetic(),
         2 * M_PI * 9 * 0.9},
    };
    for (const Case& c : cases) {
        for (ULONG format : {BMF_1BPP, BMF_24BPP}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(format));
            SURFOBJ* so = Make(format);
            PATHOBJ* path = c.path();
            BRUSHOBJ brush{};
            brush.iSolidColor = 0xFFFFFF;
            LINEATTRS line = c.line;
            // R2_NOT flips every bit whatever the brush, so a covered pixel differs from the page.
            // A pixel drawn twice would flip back and drop out of the count, so overdrawing shows
            // as missing area.
            const MIX mix = R2_NOT | (R2_NOT << 8);
            ASSERT_TRUE(c.stroke ? EngStrokePath(so, path, nullptr, nullptr, &brush, nullptr, &line, mix)
                                 : EngFillPath(so, path, nullptr, &brush, nullptr, mix, FP_WINDINGMODE));
            int count = 0;
            for (LONG y = 0; y < kSize; ++y)
                for (LONG x = 0; x < kSize; ++x)
                    count += Pixel(so, x, y) != Page(format, x, y);
            EXPECT_NEAR(c.area, count, c.area * 0.12);
            EngDeletePath(path);
        }
    }
}

// EngPaint fills the clip; EngStrokeAndFillPath fills, then strokes the edge with its own brush.
TEST_F(EngineDrawingTest, PaintFillsTheClipAndStrokeAndFillDrawsBoth)
{
    SURFOBJ* so = Make(BMF_24BPP);
    CLIPOBJ* clip = MakeClip(ClipKind::Complex);
    BRUSHOBJ brush{};
    brush.iSolidColor = 0x00FF00;
    // With this brush XOR changes the green byte alone, so red and blue must keep the page even
    // inside the clip.
    ASSERT_TRUE(EngPaint(so, clip, &brush, nullptr, R2_XORPEN | (R2_XORPEN << 8)));
    for (LONG y = 0; y < kSize; ++y)
        for (LONG x = 0; x < kSize; ++x)
            ASSERT_EQ(kClips[3].inside(x, y) ? Page(BMF_24BPP, x, y) ^ 0x00FF00 : Page(BMF_24BPP, x, y),
                      Pixel(so, x, y))
                << x << "," << y;
    SURFOBJ* inverted = Make(BMF_1BPP);
    // The clip is not tied to the surface it was first used on; here it serves a bitmap of another
    // depth and the same size.
    ASSERT_TRUE(EngPaint(inverted, clip, nullptr, nullptr, R2_NOT | (R2_NOT << 8))) << "R2_NOT needs no brush";
    // The predicate gives 1 inside the clip, and XOR with it flips the page's single bit there and
    // leaves the rest.
    for (LONG y = 0; y < kSize; ++y)
        for (LONG x = 0; x < kSize; ++x)
            ASSERT_EQ(Page(BMF_1BPP, x, y) ^ ULONG{kClips[3].inside(x, y)}, Pixel(inverted, x, y)) << x << "," << y;
    host::DeleteClipForTest(clip);

    SURFOBJ* both = Make(BMF_24BPP);
    PATHOBJ* path = Polygon({{4, 4}, {14, 4}, {14, 12}, {4, 12}}, true);
    BRUSHOBJ fill{};
    fill.iSolidColor = 0x0000FF;
    BRUSHOBJ edge{};
    edge.iSolidColor = 0x000000;
    LINEATTRS line = Cosmetic();
    // The stroke's brush and line come before the fill's brush. The mix and the fill mode are
    // shared by the one call.
    ASSERT_TRUE(EngStrokeAndFillPath(both, path, nullptr, nullptr, &edge, &line, &fill, nullptr,
                                     R2_COPYPEN | (R2_COPYPEN << 8), FP_ALTERNATEMODE));
    EXPECT_EQ(0x0000FFu, Pixel(both, 8, 8)) << "inside";
    // The fill covers x = 4 as well, so black here shows that the edge was drawn after it.
    EXPECT_EQ(0u, Pixel(both, 4, 8)) << "the left edge";
    // The fill leaves out its right and bottom edges, so the black at this corner comes from the
    // stroke.
    EXPECT_EQ(0u, Pixel(both, 14, 12)) << "the closing corner";
    EXPECT_EQ(Page(BMF_24BPP, 15, 8), Pixel(both, 15, 8)) << "outside";
    EngDeletePath(path);
}

// A failed answer draws nothing; a path wholly outside the bitmap draws nothing and succeeds.
TEST_F(EngineDrawingTest, AFailedCallOrAFarPathLeavesThePage)
{
    SURFOBJ* so = Make(BMF_1BPP);
    BRUSHOBJ brush{};
    brush.iSolidColor = 1;
    PATHOBJ* path = Polygon({{2, 2}, {10, 2}, {10, 10}, {2, 10}}, true);
    // Makes the engine call answer FALSE until it is set back, which has to happen before the far
    // path is tried.
    host::SetEngineResult(FALSE);
    EXPECT_FALSE(EngFillPath(so, path, nullptr, &brush, nullptr, R2_NOT | (R2_NOT << 8), FP_ALTERNATEMODE));
    host::SetEngineResult(TRUE);
    // Its rows overlap the bitmap's and just its x lies far to the right, so the drawing has to be
    // dropped by column.
    PATHOBJ* far = Polygon({{2000, 2}, {2010, 2}, {2010, 10}}, true);
    EXPECT_TRUE(EngFillPath(so, far, nullptr, &brush, nullptr, R2_NOT | (R2_NOT << 8), FP_ALTERNATEMODE));
    // One scan serves both calls, since R2_NOT by either would have changed the page.
    for (LONG y = 0; y < kSize; ++y)
        for (LONG x = 0; x < kSize; ++x)
            ASSERT_EQ(Page(BMF_1BPP, x, y), Pixel(so, x, y)) << x << "," << y;
    EngDeletePath(path);
    EngDeletePath(far);
}

}  // namespace

namespace {

// On 1-bit bitmaps every ROP3 works on the bits themselves: the result bit of pixel i is the
// code's bit (P << 2 | S << 1 | D) of its brush, source and page bits (drivers that keep ink as
// 1 compare their own blitters against this).
TEST_F(EngineDrawingTest, EveryRop3OnOneBitBitmapsWorksBitByBit)
{
    SURFOBJ* target = Make(BMF_1BPP);
    SURFOBJ* source = Make(BMF_1BPP);
    // The source runs 0 0 1 1 and the page 0 1 0 1, so any four neighbouring pixels hold every
    // pair of source and page bits. The brush loop adds the third operand and completes the eight
    // combinations.
    auto sourceBit = [](LONG x) { return static_cast<ULONG>((x / 2) % 2); };
    auto pageBit = [](LONG x) { return static_cast<ULONG>(x % 2); };
    for (LONG x = 0; x < 8; ++x)
        SetPixel(source, x, 0, sourceBit(x));
    for (ULONG brushBit = 0; brushBit < 2; ++brushBit) {
        for (ULONG rop3 = 0; rop3 < 256; ++rop3) {
            // The previous ROP3 overwrote these pixels, so the page is laid again; the source is
            // read and not written, and is laid once.
            for (LONG x = 0; x < 8; ++x)
                SetPixel(target, x, 0, pageBit(x));
            BRUSHOBJ brush{};
            brush.iSolidColor = brushBit;
            RECTL rect{0, 0, 8, 1};
            POINTL at{0, 0};
            // Both halves of the ROP4 hold the same ROP3, and there is no mask to choose between
            // them.
            ASSERT_TRUE(EngBitBlt(target, source, nullptr, nullptr, nullptr, &rect, &at, nullptr, &brush, nullptr,
                                  static_cast<ROP4>(rop3 | (rop3 << 8))));
            // The three bits form the index into the code. For 0xCC the set bits are 2, 3, 6 and
            // 7, the indexes whose source bit is 1, so the result is a copy of the source.
            for (LONG x = 0; x < 8; ++x)
                ASSERT_EQ((rop3 >> ((brushBit << 2) | (sourceBit(x) << 1) | pageBit(x))) & 1, Pixel(target, x, 0))
                    << "rop3 " << rop3 << " brush " << brushBit << " pixel " << x;
            // Pixel 8 opens the next byte, so a blit that runs past its eight pixels shows here
            // under the codes that yield 1.
            EXPECT_EQ(Page(BMF_1BPP, 8, 0), Pixel(target, 8, 0)) << "past the rectangle";
        }
    }
}

}  // namespace

namespace {

// A hatch brush fills with its lines under the foreground ROP2, its gaps under the background
// one: R2_NOP there leaves the page (a transparent background), R2_COPYPEN paints the gaps.
TEST_F(EngineDrawingTest, AHatchsGapsTakeTheBackgroundMix)
{
    // Black lines, with the white background given when the brush is created, so a line, a painted
    // gap and the page can be told apart.
    HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, RGB(0, 0, 0));
    for (int background : {R2_NOP, R2_COPYPEN}) {
        SCOPED_TRACE(background);
        SURFOBJ* so = Make(BMF_24BPP);
        BRUSHOBJ* brush = host::CreateBrushForTest(hatch, so, nullptr, RGB(255, 255, 255));
        ASSERT_NE(nullptr, brush);
        PATHOBJ* path = Polygon({{0, 0}, {16, 0}, {16, 16}, {0, 16}}, true);
        // The foreground mix sits in the low byte and the background mix in the high one: with
        // R2_NOP for the gaps the value is 0x0B0D.
        ASSERT_TRUE(EngFillPath(so, path, nullptr, brush, nullptr, static_cast<MIX>(R2_COPYPEN | (background << 8)),
                                FP_ALTERNATEMODE));
        int lineRows = 0;
        for (LONG y = 0; y < 16; ++y) {
            // The lines are horizontal, so column 0 speaks for its whole row. The page is 0 there
            // in row 0 alone, and the loop over x then requires the rest of that row to be black
            // too.
            const bool line = Pixel(so, 0, y) == 0;
            lineRows += line;
            for (LONG x = 0; x < 16; ++x) {
                const ULONG gap = background == R2_NOP ? Page(BMF_24BPP, x, y) : 0xFFFFFF;
                ASSERT_EQ(line ? 0u : gap, Pixel(so, x, y)) << x << "," << y;
            }
        }
        // The hatch repeats every 8 rows, so 16 rows hold two lines. Without this count, a fill
        // that drew no lines but handled the gaps correctly could pass more easily.
        EXPECT_EQ(2, lineRows) << "one line in each 8 rows";
        EXPECT_EQ(Page(BMF_24BPP, 16, 3), Pixel(so, 16, 3)) << "outside the path";
        host::DeleteBrushForTest(brush);
        EngDeletePath(path);
    }
    // Deleted after the loop, because both passes create their BRUSHOBJ from the same hatch.
    DeleteObject(hatch);
}

}  // namespace
