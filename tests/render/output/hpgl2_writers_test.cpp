// The HP-GL/2 instruction writers on a live PDEV: the exact bytes of each instruction,
// what the value caches leave out (and what resendAll sends again), the point mapping
// against the page frame, the encoded coordinates of PE and the window resets.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "render/output/commands.h"
#include "render/output/hpgl2_writers.h"
#include "render/output/output_state.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/stream_splitter.h"

namespace {

// Runs the HP-GL/2 writers inside Capture() and compares the bytes that come back. The writers
// change language themselves, so an expected text starts with this switch when the stream was in
// PCL before. Caches and language live in the PDEV and carry over from one Capture() to the next
// until Fresh() resets them; several tests depend on that and leave Fresh() out on purpose.
// Settings, device mode, page geometry and scaling are outside Fresh(), so a test that changes
// them puts them back at its end.
const std::string kToHpgl2 = "\x1b%0B";
// Expected where a writer leaves HP-GL/2 on its own: at the end of WriteHpgl2Init, and before the
// raster escape of FlushRasterData.
const std::string kToPcl = "\x1b%0A";

using Writes = std::function<void(PDEV*)>;

struct WriterCase {
    const char* name;
    Writes writes;
    std::string expected;   // after the switch into HP-GL/2
};

// Builds a solid pen, since the style count and pointer stay zero. A geometric width is the float
// member of the elWidth union; a cosmetic one is the integer member, so the two builders must not
// be mixed up.
LINEATTRS Geometric(float width, ULONG join = JOIN_ROUND, ULONG cap = ENDCAP_ROUND, float miter = 10.0f)
{
    LINEATTRS a{};
    a.fl = LA_GEOMETRIC;
    a.iJoin = join;
    a.iEndCap = cap;
    a.elWidth.e = width;
    a.eMiterLimit = miter;
    return a;
}

// Join, cap and miter stay zero because a cosmetic pen sends no LA instruction, as the expected
// texts show.
LINEATTRS Cosmetic(LONG width, FLONG flags = 0)
{
    LINEATTRS a{};
    a.fl = flags;
    a.elWidth.l = width;
    return a;
}

class Hpgl2WritersTest : public LivePdevTest {
protected:
    void SetUp() override
    {
        LivePdevTest::SetUp();
        ASSERT_NE(nullptr, OpenDc());
        // A frame of its own, so that the mapped points show each step.
        pdev_->flow.frameExtent = SIZEL{4000, 6000};
        pdev_->geometry.physicalPageWidth = 4000;
        pdev_->geometry.physicalPageHeight = 6000;
    }
    // The state a job starts with: caches reset, the stream in PCL, no frame offsets.
    void Fresh()
    {
        // Rows run one after another on the same PDEV, so whatever a former row cached or planted
        // has to go before the next one is measured.
        FreeDownloadedFontList(pdev_);
        ResetOutputState(&pdev_->output);
        pdev_->flow.resendAll = FALSE;
        pdev_->imposition = ImpositionState{};
        pdev_->flow.posterTileOffset = POINTL{0, 0};
        pdev_->flow.frameOrigin = POINTL{0, 0};
        // Drops Stamp, Rotated and the other flags of a former row. The angle in totalRotation is
        // not touched here, so the test that plants it clears it itself.
        pdev_->jobFlags = 0;
    }
    void ExpectCases(const std::vector<WriterCase>& cases)
    {
        for (const WriterCase& row : cases) {
            SCOPED_TRACE(row.name);
            Fresh();
            // Fresh() has put the stream back in PCL, so the switch is added here once for all
            // rows.
            EXPECT_STREAM(kToHpgl2 + row.expected, Capture(row.writes));
        }
    }
};

TEST_F(Hpgl2WritersTest, LineAttributesAndTheirCache)
{
    // Static, so that the lambdas below can use it without a capture. The integer members are set
    // because the pens that send this pattern are cosmetic.
    static const FLOAT_LONG kDots[] = {{.l = 1}, {.l = 1}};
    ExpectCases({
        {"no attributes: the default pen, LT left out while solid is in force",
         [](PDEV* p) { EXPECT_TRUE(SetLineAttributes(p, nullptr)); }, "LA1,4,2,1,3,10PW0.262"},
        {"a geometric pen of width 0.0 goes out as 1.0: 0.0423 mm at 600 dpi",
         [](PDEV* p) {
             // 25.4 / 600 = 0.0423 mm is 10.8 in 1/256 units. The fraction is cut, and 10 / 256
             // prints as 0.039.
             const LINEATTRS a = Geometric(0.0f);
             EXPECT_TRUE(SetLineAttributes(p, &a));
         },
         "LA1,4,2,4,3,10PW0.039"},
        {"the same ends, join and miter again: only the new width",
         [](PDEV* p) {
             // LA carries pairs of kind and value: 1 for line ends, 2 for joins, 3 for the miter
             // limit. Square ends become 2, a bevel join 5, and the miter limit of 0.5 is raised
             // to 1. A width of 12 pixels is 0.508 mm.
             LINEATTRS a = Geometric(12.0f, JOIN_BEVEL, ENDCAP_SQUARE, 0.5f);
             SetLineAttributes(p, &a);
             SetLineAttributes(p, &a);
             a.elWidth.e = 24.0f;
             SetLineAttributes(p, &a);
         },
         "LA1,2,2,5,3,1PW0.508PW1.016"},
        {"a changed join sends all three values",
         [](PDEV* p) {
             // Ends, join and miter form one cached group, so a new join repeats the other two;
             // the width has a cache of its own and is not sent again.
             LINEATTRS a = Geometric(12.0f, JOIN_MITER, ENDCAP_BUTT, 4.5f);
             SetLineAttributes(p, &a);
             a.iJoin = JOIN_ROUND;
             SetLineAttributes(p, &a);
         },
         "LA1,1,2,1,3,4.5PW0.508LA1,1,2,4,3,4.5"},
        {"a styled geometric pen is left to the engine after its LA and PW",
         [](PDEV* p) {
             // FALSE tells the caller that the pen was not taken over completely, yet LA and PW
             // have already gone out by then.
             LINEATTRS a = Geometric(12.0f);
             a.cstyle = 2;
             a.pstyle = const_cast<FLOAT_LONG*>(kDots);
             EXPECT_FALSE(SetLineAttributes(p, &a));
         },
         "LA1,4,2,4,3,10PW0.508"},
        {"a cosmetic style {1, 1} at 600 dpi: 48 pixels, 2 whole millimetres",
         [](PDEV* p) {
             // The two entries become 24 pixels each, so the pattern is 48 x 25.4 / 600 = 2.03 mm
             // long and LT gets 2.
             LINEATTRS a = Cosmetic(1);
             a.cstyle = 2;
             a.pstyle = const_cast<FLOAT_LONG*>(kDots);
             EXPECT_TRUE(SetLineAttributes(p, &a));
             EXPECT_TRUE(SetLineAttributes(p, &a));   // UL every time; PW and LT in force
         },
         "PW0.039UL1,24,24;LT1,2,1;UL1,24,24;"},
        {"an alternate cosmetic pen, then a solid one of the same width",
         [](PDEV* p) {
             // The alternate pen has width 0 but is sent as one pixel. The solid pen of width 1
             // therefore finds its PW in force and needs just LT; to end the pattern.
             LINEATTRS a = Cosmetic(0, LA_ALTERNATE);
             SetLineAttributes(p, &a);
             a.fl = 0;
             a.elWidth.l = 1;
             SetLineAttributes(p, &a);
         },
         "PW0.039UL1,1,1;LT1,1,1;LT;"},
        {"a cosmetic width after a geometric one of equal value still goes out",
         [](PDEV* p) {
             // The cache compares the kind of width as well as the number, so equal millimetres
             // from another kind of pen are sent again.
             const LINEATTRS g = Geometric(2.0f);
             const LINEATTRS c = Cosmetic(2);
             SetLineAttributes(p, &g);
             SetLineAttributes(p, &c);
         },
         "LA1,4,2,4,3,10PW0.082PW0.082"},
    });
}

TEST_F(Hpgl2WritersTest, DefaultPenLeavesTheCacheAndResendsTheLineType)
{
    Fresh();
    // Set after Fresh(), which clears it. With the flag on, LT; goes out although the solid line
    // is already in force.
    pdev_->flow.resendAll = TRUE;
    EXPECT_STREAM(kToHpgl2 + "LA1,4,2,1,3,10PW0.262LT;", Capture([](PDEV* p) { SetLineAttributes(p, nullptr); }));
    EXPECT_EQ(512, pdev_->output.lineCap);
    EXPECT_EQ(8192, pdev_->output.lineJoin);
    // The 0.262 mm of the default pen is sent but not recorded as a geometric or cosmetic width.
    EXPECT_EQ(kPenWidthNone, pdev_->output.penWidthKind);
}

// Covers the width conversion from both ends: first through a pen in the stream, then by direct
// calls that return 1/256 mm. With PenWidthAdjust on, one pixel at 1200 dpi goes out as 13 / 256 =
// 0.051 mm, where the plain conversion gives 5 / 256.
TEST_F(Hpgl2WritersTest, PenWidthAdjustAndDriverScaling)
{
    Fresh();
    SetPdev(SettingId::PenWidthAdjust, 1);
    pdev_->devmode->dmYResolution = 1200;
    const LINEATTRS thin = Cosmetic(1);
    EXPECT_STREAM(kToHpgl2 + "PW0.051", Capture([&](PDEV* p) { SetLineAttributes(p, &thin); }));
    SetPdev(SettingId::PenWidthAdjust, 0);
    pdev_->devmode->dmYResolution = 600;

    // 25.4 / 600 x 256 = 10.8 and 25.4 / 1200 x 256 = 5.4; both are cut, not rounded.
    EXPECT_EQ(10, ConvertLineWidth(pdev_, 1.0f, 600.0f));
    EXPECT_EQ(5, ConvertLineWidth(pdev_, 1.0f, 1200.0f));
    EXPECT_EQ(0, ConvertLineWidth(pdev_, 1.0f, 0.0f));   // no resolution, no width
    SetPdev(SettingId::ScaleByDriver, 1);
    pdev_->scalePermille = 500;
    EXPECT_EQ(5, ConvertLineWidth(pdev_, 1.0f, 600.0f));   // 25.4 x 500 / 600 / 1000 x 256 = 5.4
    SetPdev(SettingId::ScaleByDriver, 0);
    pdev_->scalePermille = 1000;
}

TEST_F(Hpgl2WritersTest, CachedValueWriters)
{
    ExpectCases({
        {"line types: type 0 as LT;, equal values left out",
         [](PDEV* p) {
             // The pattern length is in 1/256 units: 10 x 256 + 128 prints as 10.5. The repeated
             // call sends nothing.
             SetLineType(p, 2, 5 * 256, 1);
             SetLineType(p, 2, 5 * 256, 1);
             SetLineType(p, 6, 10 * 256 + 128, 1);
             SetLineType(p, 0, 0, 0);
         },
         "LT2,5,1;LT6,10.5,1;LT;"},
        {"fill types by their parameter count; FT; after a reset is in force",
         [](PDEV* p) {
             // The type decides how many parameters are written: type 1 none, types 10 and 22 one,
             // type 3 both. The 9 passed with type 22 is dropped.
             SetFillType(p, 0, 0, 0);
             SetFillType(p, 10, 50, 0);
             SetFillType(p, 10, 50, 0);
             SetFillType(p, 3, 20, 45);
             SetFillType(p, 1, 0, 0);
             SetFillType(p, 22, 256, 9);
             SetFillType(p, 0, 0, 0);
         },
         "FT10,50FT3,20,45FT1FT22,256FT;"},
        {"screened vectors", [](PDEV* p) {
             SetScreenedVectors(p, 0, 0);
             SetScreenedVectors(p, 1, 50);
             SetScreenedVectors(p, 1, 50);
             SetScreenedVectors(p, 0, 0);
         },
         "SV1,50SV;"},
        {"rotation: 450 is 90, then left out; 360 is 0",
         [](PDEV* p) {
             // Angles are reduced to one turn before the comparison, so 450 and 90 count as equal.
             // RO0 must still go out, as 90 is in force by then.
             SetRotation(p, 450);
             SetRotation(p, 90);
             SetRotation(p, 360);
         },
         "RO90RO0"},
        {"scale", [](PDEV* p) {
             // The two values are cached as a pair; a change in one sends the full SC again.
             SetScale(p, 600, 600);
             SetScale(p, 600, 600);
             SetScale(p, 1200, 600);
         },
         "SC0,600,0,600;SC0,1200,0,600;"},
        {"merge control", [](PDEV* p) {
             SetMergeControl(p, 252);
             SetMergeControl(p, 252);
             SetMergeControl(p, 0);
         },
         "MC1,252MC1,0"},
    });
}

// The same six calls run twice without Fresh() in between. The second time the flag overrides the
// caches of line type, fill type, screened vectors and scale, while rotation and merge control
// still leave out their equal values. The language is in force as well, so no switch leads the
// second text.
TEST_F(Hpgl2WritersTest, ResendAllSendsOnlyTheMarkedCaches)
{
    Fresh();
    const Writes all = [](PDEV* p) {
        SetLineType(p, 2, 512, 1);
        SetFillType(p, 10, 50, 0);
        SetScreenedVectors(p, 1, 50);
        SetScale(p, 600, 600);
        SetRotation(p, 90);
        SetMergeControl(p, 252);
    };
    EXPECT_STREAM(kToHpgl2 + "LT2,2,1;FT10,50SV1,50SC0,600,0,600;RO90MC1,252", Capture(all));
    pdev_->flow.resendAll = TRUE;
    EXPECT_STREAM("LT2,2,1;FT10,50SV1,50SC0,600,0,600;", Capture(all));
}

// Stamp and BitmapTextFallback replace the requested 252 with 168, and StampShape lowers that to
// 160 when it comes together with Stamp.
TEST_F(Hpgl2WritersTest, StampPagesMergeWithTheirOwnRule)
{
    const struct {
        std::vector<JobFlag> flags;
        const char* expected;
    } rows[] = {
        {{JobFlag::Stamp}, "MC1,168"},
        {{JobFlag::Stamp, JobFlag::StampShape}, "MC1,160"},
        {{JobFlag::BitmapTextFallback}, "MC1,168"},
        {{JobFlag::StampShape}, "MC1,252"},   // the shape flag alone changes nothing
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        Fresh();
        for (JobFlag flag : row.flags)
            SetJobFlag(pdev_, flag);
        EXPECT_STREAM(kToHpgl2 + row.expected, Capture([](PDEV* p) {
                          // The second call must send nothing, even though the value asked for and
                          // the value sent differ in the stamp rows.
                          SetMergeControl(p, 252);
                          SetMergeControl(p, 252);
                      }));
    }
}

TEST_F(Hpgl2WritersTest, UncachedInstructions)
{
    ExpectCases({
        {"polygon mode and fill", [](PDEV* p) {
             // Nothing is remembered for these instructions, so two equal FP calls give two FP
             // instructions.
             EnterPolygonMode(p);
             ClosePolygonMode(p);
             FillPolygon(p, 1);
             FillPolygon(p, 1);
         },
         "PM0PM2FP1FP1"},
        {"rectangle, scaling points, anchor corner", [](PDEV* p) {
             FillRectangleRelative(p, 100, -50);
             SetScalingPoints(p, 0, 0, 1016, 1016);
             SetAnchorCorner(p, 99, 17);   // the x given is not the corner's
         },
         "RR100,-50IP0,0,1016,1016;AC0,17"},
        {"transparency", [](PDEV* p) {
             // Turning the mode on is written without a parameter, and turning it off as TR0 each
             // time.
             SetTransparencyMode(p, TRUE);
             SetTransparencyMode(p, FALSE);
             SetTransparencyMode(p, FALSE);
         },
         "TRTR0TR0"},
    });
}

// Surface pixels to user units: shift margins, the page rotation, the y flip against the
// frame, the HP-GL/2 origin and the poster tile.
TEST_F(Hpgl2WritersTest, PenMovesMapThePoint)
{
    // The same point (100, 200) goes through every row. Plain, y is 6000 - 200 = 5800. The shift
    // is added before the flip, so -7 gives 6000 - 193 = 5807. The origin is added after it and
    // the tile moves y the other way: 5800 + 40 - 4 = 5836. Rotated by 180 the point becomes
    // (3900, 5800), and 4000 - 5800 gives -1800.
    const struct {
        const char* name;
        POINTL shift;      // m1, m2
        POINTL origin;     // hpglOrigin
        POINTL tile;       // posterTileOffset
        DWORD rotation;    // with JobFlag::Rotated; 0: not rotated
        const char* expected;
    } rows[] = {
        {"plain: y flipped against the frame height", {0, 0}, {0, 0}, {0, 0}, 0, "PU100,5800"},
        {"shift margins first", {5, -7}, {0, 0}, {0, 0}, 0, "PU105,5807"},
        {"origin and tile", {0, 0}, {30, 40}, {3, 4}, 0, "PU133,5836"},
        // 90: (y, pw - x) and the flip against the frame width
        {"rotated 90", {0, 0}, {0, 0}, {0, 0}, 90, "PU200,100"},
        {"rotated 180: flipped against the frame width too", {0, 0}, {0, 0}, {0, 0}, 180, "PU3900,-1800"},
        {"rotated 270", {0, 0}, {0, 0}, {0, 0}, 270, "PU5800,3900"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();
        pdev_->imposition.shiftMargins[0] = row.shift.x;
        pdev_->imposition.shiftMargins[1] = row.shift.y;
        pdev_->imposition.hpglOrigin = row.origin;
        pdev_->flow.posterTileOffset = row.tile;
        // Rotation needs both the job flag and the angle; the row's 0 leaves both off.
        if (row.rotation != 0) {
            SetJobFlag(pdev_, JobFlag::Rotated);
            pdev_->flow.totalRotation = row.rotation;
        }
        EXPECT_STREAM(kToHpgl2 + row.expected, Capture([](PDEV* p) { MovePenTo(p, 100, 200); }));
        // The stored point is the surface pixel before any mapping. Relative output works from it,
        // so a mapped value here would spoil the next distance.
        EXPECT_EQ(100, pdev_->output.currentPoint.x);
        EXPECT_EQ(200, pdev_->output.currentPoint.y);
    }
    ClearJobFlag(pdev_, JobFlag::Rotated);
    pdev_->flow.totalRotation = 0;
}

TEST_F(Hpgl2WritersTest, RectanglesAndBezierTriples)
{
    ExpectCases({
        {"a rectangle: PU to its top-left corner and RR of its size, y up",
         [](PDEV* p) {
             // The right and bottom edges are exclusive: 110 - 10 and 70 - 20 give 100 by 50
             // without adding one. The height is negative because RR counts y upwards from the
             // top-left corner.
             const RECTL r = {10, 20, 110, 70};
             FillRectangle(p, &r);
         },
         "PU10,5980RR100,-50"},
        {"a BZ list: the first triple without its comma",
         [](PDEV* p) {
             // Whoever opens the list has to set both bits. The first triple clears BezierFirst
             // and keeps InBezier, and from then on each triple starts with a comma.
             p->output.pathState = static_cast<DWORD>(PathState::BezierFirst) | static_cast<DWORD>(PathState::InBezier);
             WriteBezierPoints(p, {0, 0}, {10, 0}, {10, 10});
             EXPECT_EQ(static_cast<DWORD>(PathState::InBezier), p->output.pathState);
             WriteBezierPoints(p, {20, 10}, {20, 20}, {30, 30});
             EXPECT_EQ(30, p->output.currentPoint.x);
         },
         "0,6000,10,6000,10,5990,20,5990,20,5980,30,5970"},
    });
}

// PE digits: 2|v| (+1 when negative) in base 64, low digits first at 63 + d, the last at 191 + d.
TEST_F(Hpgl2WritersTest, EncodedPointsAreRelativeAndBase64)
{
    // 100 becomes 200 = 3 x 64 + 8: the low digit 8 is sent as 63 + 8 = 0x47, the last digit 3 as
    // 191 + 3 = 0xC2. Zero still takes one byte, 0xBF. The rows with 32 and 100000 cover a low
    // digit of zero, which must not be dropped.
    const struct {
        POINTL to;   // from (1000, 1000)
        std::string bytes;
    } rows[] = {
        {{999, 1000}, "\xC2\xBF"},            // (-1, 0)
        {{1005, 1000}, "\xC9\xBF"},           // 5
        {{995, 1000}, "\xCA\xBF"},            // -5
        {{1100, 1000}, "\x47\xC2\xBF"},       // 100
        {{1000, 1005}, "\xBF\xCA"},           // 5 pixels down is -5 in y
        {{1000, 1000 - 32}, "\xBF\x3F\xC0"},  // 32 up: 64, a low digit 0 and the last digit 1
        {{1000 + 100000, 1000}, "\x3F\x74\xEF\xBF"},   // 200000 = 48 x 4096 + 53 x 64
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.to.x);
        Fresh();
        // Stands for the end of a previous move; the encoded pair is the distance from here.
        pdev_->output.currentPoint = POINTL{1000, 1000};
        EXPECT_STREAM(kToHpgl2 + row.bytes, Capture([&](PDEV* p) { WriteEncodedPoint(p, row.to); }));
        EXPECT_EQ(row.to.x, pdev_->output.currentPoint.x);
        EXPECT_EQ(row.to.y, pdev_->output.currentPoint.y);
    }
}

TEST_F(Hpgl2WritersTest, InputAndClipWindows)
{
    Fresh();
    const RECTL r = {10, 20, 110, 70};
    // IW takes the lower-left corner first and then the upper-right one, so the bottom edge leads:
    // 6000 - 70 = 5930, then 6000 - 20 = 5980.
    EXPECT_STREAM(kToHpgl2 + "IW10,5930,110,5980", Capture([&](PDEV* p) { SetInputWindow(p, &r); }));
    EXPECT_EQ(1, pdev_->output.inputWindow);

    // Without a rectangle clip the window returns to the page once.
    EXPECT_STREAM("IW0,0,4000,6000", Capture([](PDEV* p) {
                      // The flag left at 1 by the capture before makes the first call send the
                      // page window. It is 0 afterwards, so the second call sends nothing.
                      SetClipWindow(p, nullptr);
                      SetClipWindow(p, nullptr);
                  }));
    EXPECT_EQ(0, pdev_->output.inputWindow);

    HRGN region = CreateRectRgn(10, 20, 110, 70);
    CLIPOBJ* rect = host::CreateClipForTest(region, RECTL{0, 0, 4000, 6000});
    ASSERT_NE(nullptr, rect);
    // The window case depends on a clip that is a plain rectangle, so this is a condition of the
    // test, not its result.
    ASSERT_EQ(DC_RECT, rect->iDComplexity);
    EXPECT_STREAM("IW10,5930,110,5980", Capture([&](PDEV* p) { SetClipWindow(p, rect); }));
    EXPECT_EQ(1, pdev_->output.inputWindow);
    host::DeleteClipForTest(rect);
    DeleteObject(region);

    // The page window ignores the driver's scaling (and keeps the setting); shift margins move it.
    SetPdev(SettingId::ScaleByDriver, 1);
    pdev_->scalePermille = 500;
    pdev_->imposition.shiftMargins[0] = 8;
    pdev_->imposition.shiftMargins[1] = 6;
    // The clip window before left the flag set, so the page window is due again. With a shift of
    // (8, 6) the corners are 0 + 8 and 6000 - 6006 = -6, then 4008 and 5994; halving by the scale
    // would show in the extent.
    EXPECT_STREAM("IW8,-6,4008,5994", Capture([](PDEV* p) { SetClipWindow(p, nullptr); }));
    EXPECT_EQ(1, GetPdevSetting(pdev_, SettingId::ScaleByDriver));
    SetPdev(SettingId::ScaleByDriver, 0);
    pdev_->scalePermille = 1000;

    // A duplex page: the window of the whole sheet as the orientation sent lays it (a
    // window turned against the sheet would clip part of the page away); before any
    // orientation went out, as the page geometry lays it.
    struct DuplexRow {
        BYTE sent;
        BOOL geometryLandscape;
        const char* window;
    };
    // The lowest bit of the byte sent picks the layout: 0x81 and 0x03 turn the sheet, 0x80 and
    // 0x02 do not, whatever the geometry says. 255 means that nothing was sent yet. Its lowest bit
    // is set too, so it has to be told apart before the bit is read.
    const DuplexRow rows[] = {{0x80, FALSE, "IW0,0,4960,7015"}, {0x81, FALSE, "IW0,0,7015,4960"},
                              {0x03, FALSE, "IW0,0,7015,4960"}, {0x02, TRUE, "IW0,0,4960,7015"},
                              {255, FALSE, "IW0,0,4960,7015"},  {255, TRUE, "IW0,0,7015,4960"}};
    for (const DuplexRow& row : rows) {
        Fresh();
        pdev_->devmode->dmDuplex = DMDUP_VERTICAL;
        // Planted after Fresh(), which resets the output state this byte belongs to.
        pdev_->output.pageSetupByte = row.sent;
        pdev_->geometry.landscape = row.geometryLandscape;
        pdev_->pageDeviceSize = SIZEL{4960, 7015};
        EXPECT_STREAM(kToHpgl2 + row.window, Capture([](PDEV* p) { SetClipWindow(p, nullptr); }));
    }
    pdev_->devmode->dmDuplex = DMDUP_SIMPLEX;
    pdev_->geometry.landscape = FALSE;
}

TEST_F(Hpgl2WritersTest, InitialisationEndsInPclWithTheSolidLineType)
{
    Fresh();
    // The initialisation text depends on the colour setting in force, so the test reads it instead
    // of assuming one.
    const bool colour = GetPdevSetting(pdev_, SettingId::ColorMode) != 0;
    const std::string init = colour ? "INPC0,255,255,255PC1,0,0,0SP1PP1SB1LO21WU0PW0.05TR0"
                                    : "INSP1PP1SB1LO21WU0PW0.05TR0";
    EXPECT_STREAM(kToHpgl2 + init + kToPcl, Capture([](PDEV* p) { WriteHpgl2Init(p); }));
    Fresh();
    // A line type left over from earlier drawing is ended with LT; before the return to PCL. In
    // the first capture the solid type is in force already, so that part is missing.
    EXPECT_STREAM(kToHpgl2 + "LT1,1,1;" + init + "LT;" + kToPcl, Capture([](PDEV* p) {
                      SetLineType(p, 1, 256, 1);
                      WriteHpgl2Init(p);
                  }));
}

TEST_F(Hpgl2WritersTest, RasterDataFlushEmptiesTheStagingBuffer)
{
    Fresh();
    // An empty buffer still sends the escape, with a count of 0. The stream is in PCL, so no
    // switch comes first.
    EXPECT_STREAM("\x1b*b0W", Capture([](PDEV* p) { FlushRasterData(p); }));
    // The data holds a zero byte, so the string needs an explicit length; a plain literal would
    // end after the first byte.
    EXPECT_STREAM(kToHpgl2 + "PM0" + kToPcl + "\x1b*b3W" + std::string("\x01\x00\x1b", 3), Capture([](PDEV* p) {
                      EnterPolygonMode(p);
                      const BYTE rows[] = {1, 0, 0x1b};
                      std::memcpy(p->staging.cursor, rows, sizeof(rows));
                      // Cursor and fill describe the same position and must move together; the
                      // fill supplies the count in the escape.
                      p->staging.cursor += sizeof(rows);
                      p->staging.fill += sizeof(rows);
                      FlushRasterData(p);
                  }));
    EXPECT_EQ(0u, pdev_->staging.fill);
    EXPECT_EQ(pdev_->staging.base, pdev_->staging.cursor);
}

TEST_F(Hpgl2WritersTest, LabelsAndTheirDirection)
{
    Fresh();
    DWORD accepted = 0;
    // The accepted count covers the text and the closing 0x03 but not the LB: 2 + 1 = 3.
    EXPECT_STREAM(kToHpgl2 + "LBAB\x03", Capture([&](PDEV* p) { WriteLabel(p, reinterpret_cast<const BYTE*>("AB"), 2, &accepted); }));
    EXPECT_EQ(3u, accepted);
    pdev_->labelDoubleByte = TRUE;
    // In double-byte mode each character gets a zero byte in front, and so does the terminator,
    // which makes 4 accepted bytes for one letter. HP-GL/2 is still in force from the capture
    // before.
    EXPECT_STREAM(std::string("LB\x00\x41\x00\x03", 6),
                  Capture([&](PDEV* p) { WriteLabel(p, reinterpret_cast<const BYTE*>("A"), 1, &accepted); }));
    EXPECT_EQ(4u, accepted);
    pdev_->labelDoubleByte = FALSE;

    Fresh();
    // The direction is cached with the text caches, outside the output state that Fresh() resets,
    // so the default is planted here.
    pdev_->textCaches.labelDirection[0] = 0;
    pdev_->textCaches.labelDirection[1] = 0;
    EXPECT_STREAM(kToHpgl2 + "RO0DI0,1;DI-1,0;DI0,-1;DI;RO90DI0,1;", Capture([](PDEV* p) {
                      SetRotation(p, 0);
                      SetLabelDirection(p, 0);     // the default is in force
                      SetLabelDirection(p, 90);
                      SetLabelDirection(p, 90);
                      SetLabelDirection(p, 180);
                      SetLabelDirection(p, 270);
                      SetLabelDirection(p, 45);    // not a quarter turn: the default
                      SetRotation(p, 90);
                      // DI is sent relative to the rotation: 180 - 90 = 90 gives 0,1, the cosine
                      // and sine of a quarter turn.
                      SetLabelDirection(p, 180);   // against RO90 a quarter turn
                  }));
}

// With null arguments the font writers return FALSE before anything is sent; even the switch into
// HP-GL/2 must be absent.
TEST_F(Hpgl2WritersTest, FontWritersWaitForTextOutput)
{
    Fresh();
    EXPECT_STREAM("", Capture([](PDEV* p) {
                      EXPECT_FALSE(SelectScalableFont(p, nullptr, nullptr, nullptr));
                      EXPECT_FALSE(SelectFontById(p, nullptr, nullptr, nullptr));
                      EXPECT_FALSE(SelectFontByIdScaled(p, nullptr, nullptr, nullptr));
                      EXPECT_FALSE(SetLabelDirectionFromXform(p, nullptr));
                  }));
}

}  // namespace
