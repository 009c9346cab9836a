// The hooked drawing calls on a live PDEV of the installed package: which routine serves
// each call on each output path and colour mode, the page-trimmed clip of the blits, the
// clip clamp of driver scaling, the engine stretching in tiles and the rectangle cut.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/database/printer_info_ids.h"
#include "common/database/setting_ids.h"
#include "host/testing.h"
#include "render/device/pdev.h"
#include "render/graphics/blit_clip.h"
#include "render/graphics/graphics_bodies.h"
#include "render/graphics/mix_rop.h"
#include "render/graphics/tiled_stretch.h"
#include "tests/render/graphics/drawing_objects.h"
#include "tests/support/live_pdev_fixture.h"

namespace {

// Puts calls to the driver's Do… routines on a live PDEV and compares the results with what the
// host recorded of the engine calls made underneath. The fixture gives a test a document already
// open, a page frame as large as the surface and an empty call record; a test then chooses a
// route, draws, and reads back names, clips and rectangles. The clip tests call the set-up routine
// directly, twice per blit, once to make the clip and once to undo it. The tiling tests build on
// the same fixture with a small pixel budget, while the arithmetic of tile counts, rectangle cuts
// and mix codes is checked from tables without a PDEV.
class DrawingDispatchTest : public VectorPdevTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base set-up or in OpenDocument returns from that function alone,
        // so the failure is asked for after both; otherwise pso_ would be read below without a
        // usable document behind it.
        VectorPdevTest::SetUp();
        if (HasFatalFailure())
            return;
        OpenDocument();
        if (HasFatalFailure())
            return;
        // The printable frame as the page set-up leaves it: the whole surface.
        pdev_->flow.frameExtent = pso_->sizlBitmap;
        // Must come last: engine calls recorded up to here would otherwise be counted as the
        // test's own.
        host::ClearEngineCalls();
    }
    void TearDown() override
    {
        // The record, the engine result and the injected faults belong to the host, not to the
        // fixture, so they would carry over into the next test. They are reset before the base
        // tears down, so that closing the PDEV does not run into a leftover fault.
        host::ClearEngineCalls();
        host::SetEngineResult(TRUE);
        host::ClearFaults();
        LivePdevTest::TearDown();
    }

    // Switches the route of a PDEV that is already open by rewriting two settings. The table test
    // relies on the drawing routines seeing the change at their next call, since it goes through
    // its rows on one PDEV.
    void Route(OutputPath path, ColorMode mode)
    {
        SetPdev(SettingId::RasterMode, path == OutputPath::Raster ? 1 : 0);
        SetPdev(SettingId::ColorMode, static_cast<INT>(mode));
    }
    // Returns copies of the names in the order of the calls, so a comparison checks order and
    // repetition as well as which calls were made.
    static std::vector<std::string> EngineNames()
    {
        std::vector<std::string> names;
        for (const host::EngineCall& call : host::EngineCalls())
            names.push_back(call.name);
        return names;
    }
};

// --- which routine serves which call

struct RouteRow {
    // Matched by text against the branches in the test below; a new name here needs a branch
    // there, or nothing is called and the result stays FALSE.
    const char* call;
    OutputPath path;
    ColorMode mode;
    // Names separated by spaces, in call order. A repeated name stands for a repeated call, so the
    // read-back and the write-back of a raster drawing appear as two EngCopyBits.
    const char* engine;   // the engine call it became, or "" for none
    BOOL result;
};

// The vector colour blits print (a copy from the page itself has no bits to send: FALSE); the monochrome ones
// reach the least image sender (FALSE, nothing drawn); a band drawing without a band is the engine's.
constexpr RouteRow kRoutes[] = {
    {"BitBlt", OutputPath::Vector, ColorMode::Color, "", TRUE},
    // The engine draws on the device surface through the raster route's DrvCopyBits (the engine's),
    // its blits, paths and paints alike.
    {"BitBlt", OutputPath::Raster, ColorMode::Color, "EngBitBlt EngCopyBits EngCopyBits", TRUE},
    {"BitBlt", OutputPath::Raster, ColorMode::Mono, "EngBitBlt EngCopyBits EngCopyBits", TRUE},
    {"CopyBits", OutputPath::Vector, ColorMode::Mono, "", FALSE},   // a source without bits: nothing to halftone
    {"CopyBits", OutputPath::Raster, ColorMode::Color, "EngCopyBits", TRUE},
    {"CopyBits", OutputPath::Raster, ColorMode::Mono, "EngCopyBits", TRUE},
    {"StretchBlt", OutputPath::Vector, ColorMode::Color, "", FALSE},
    {"StretchBlt", OutputPath::Vector, ColorMode::Mono, "EngStretchBlt", TRUE},
    {"StretchBlt", OutputPath::Raster, ColorMode::Color, "EngStretchBlt", TRUE},
    {"StretchBlt", OutputPath::Raster, ColorMode::Mono, "EngStretchBlt", TRUE},
    {"StretchBltROP", OutputPath::Vector, ColorMode::Color, "", FALSE},
    {"StretchBltROP", OutputPath::Vector, ColorMode::Mono, "EngStretchBltROP", TRUE},
    {"StretchBltROP", OutputPath::Raster, ColorMode::Color, "EngStretchBltROP", TRUE},
    {"StretchBltROP", OutputPath::Raster, ColorMode::Mono, "EngStretchBltROP", TRUE},
    {"StrokePath", OutputPath::Vector, ColorMode::Color, "", TRUE},
    {"StrokePath", OutputPath::Raster, ColorMode::Color, "EngStrokePath EngCopyBits EngCopyBits", TRUE},
    {"StrokePath", OutputPath::Raster, ColorMode::Mono, "EngStrokePath EngCopyBits EngCopyBits", TRUE},
    {"FillPath", OutputPath::Vector, ColorMode::Mono, "", TRUE},
    {"FillPath", OutputPath::Raster, ColorMode::Color, "EngFillPath EngCopyBits EngCopyBits", TRUE},
    {"FillPath", OutputPath::Raster, ColorMode::Mono, "", FALSE},
    {"StrokeAndFillPath", OutputPath::Vector, ColorMode::Color, "", TRUE},
    // The fill and the stroke over it, each through its own read-back.
    {"StrokeAndFillPath", OutputPath::Raster, ColorMode::Color,
     "EngStrokeAndFillPath EngCopyBits EngCopyBits EngCopyBits EngCopyBits", TRUE},
    {"StrokeAndFillPath", OutputPath::Raster, ColorMode::Mono, "", FALSE},
    {"Paint", OutputPath::Vector, ColorMode::Color, "", TRUE},
    {"Paint", OutputPath::Raster, ColorMode::Color, "EngPaint EngCopyBits EngCopyBits", TRUE},
    // The band paint is a brush blit of the clip's bounds; without a band the engine draws it.
    {"Paint", OutputPath::Raster, ColorMode::Mono, "EngBitBlt EngCopyBits EngCopyBits", TRUE},
};

TEST_F(DrawingDispatchTest, EachCallGoesToTheRoutineOfItsPathAndColourMode)
{
    // One path serves the stroke and fill rows alike; it is an open line, which encloses no area,
    // and the fills are still expected to be routed and to report their result.
    TestPath path({Lines({Px(10, 10), Px(40, 30)})});
    BRUSHOBJ brush = SolidBrush(0);
    LINEATTRS line = CosmeticLine();
    const MIX mix = OpaqueMix(R2_COPYPEN);
    for (const RouteRow& row : kRoutes) {
        SCOPED_TRACE(std::string(row.call) + (row.path == OutputPath::Vector ? " vector " : " raster ") +
                     (row.mode == ColorMode::Mono ? "mono" : "colour"));
        Route(row.path, row.mode);
        // Cleared after the route is set and before the call, so that the names compared below
        // come from this row alone.
        host::ClearEngineCalls();
        // Made afresh for each row because the calls take the rectangles by pointer, and a stretch
        // in tiles leaves its last tile in them.
        RECTL target{10, 10, 50, 50};
        RECTL source{0, 0, 40, 40};
        POINTL origin{0, 0};
        const std::string call = row.call;
        BOOL result = FALSE;
        if (call == "BitBlt")
            result = DoBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, &brush, &origin,
                              0xF0F0);
        else if (call == "CopyBits")
            result = DoCopyBits(pso_, pso_, nullptr, nullptr, &target, &origin);
        else if (call == "StretchBlt")
            result = DoStretchBlt(pso_, pso_, nullptr, nullptr, nullptr, nullptr, &origin, &target, &source, nullptr,
                                  HALFTONE);
        else if (call == "StretchBltROP")
            result = DoStretchBltROP(pso_, pso_, nullptr, nullptr, nullptr, nullptr, &origin, &target, &source,
                                     nullptr, HALFTONE, &brush, 0xCCCC);
        else if (call == "StrokePath")
            result = DoStrokePath(pso_, path, nullptr, nullptr, &brush, &origin, &line, mix);
        else if (call == "FillPath")
            result = DoFillPath(pso_, path, nullptr, &brush, &origin, mix, FP_ALTERNATEMODE);
        else if (call == "StrokeAndFillPath")
            result = DoStrokeAndFillPath(pso_, path, nullptr, nullptr, &brush, &line, &brush, &origin, mix,
                                         FP_ALTERNATEMODE);
        else if (call == "Paint")
            result = DoPaint(pso_, nullptr, &brush, &origin, mix);
        EXPECT_EQ(row.result, result);
        std::vector<std::string> expected;
        // Reading words from the stream splits the list at its spaces; "" yields no word, so the
        // expected list is empty and a stray engine call fails the row.
        std::istringstream names(row.engine);
        for (std::string name; names >> name;)
            expected.push_back(name);
        EXPECT_EQ(expected, EngineNames());
    }
}

TEST_F(DrawingDispatchTest, AComplexWindingFillIsLeftToSimplerCalls)
{
    Route(OutputPath::Raster, ColorMode::Color);
    TestPath path({Lines({Px(0, 0), Px(90, 0), Px(90, 90)}, true)});
    // Five separate rectangles are one more than FC_RECT4 covers, which makes the clip FC_COMPLEX.
    // The ASSERT on iFComplexity guards this, because with a simpler clip the refusal below would
    // not be put to the test.
    TestClip complex({{0, 0, 20, 20}, {40, 40, 60, 60}, {70, 0, 90, 10}, {0, 70, 10, 90}, {30, 0, 35, 5}},
                     RECTL{0, 0, 91, 91});
    ASSERT_NE(nullptr, complex.get());
    ASSERT_EQ(FC_COMPLEX, complex.get()->iFComplexity);
    BRUSHOBJ brush = SolidBrush(0);
    POINTL origin{};
    const MIX mix = OpaqueMix(R2_COPYPEN);
    // It takes both the complex clip and the winding mode to be refused. FALSE without an engine
    // call hands the fill back to GDI; the two calls that follow change one condition each and are
    // drawn.
    EXPECT_FALSE(DoFillPath(pso_, path, complex, &brush, &origin, mix, FP_WINDINGMODE));
    EXPECT_TRUE(EngineNames().empty());
    EXPECT_TRUE(DoFillPath(pso_, path, complex, &brush, &origin, mix, FP_ALTERNATEMODE));
    // A missing clip is no complex one.
    EXPECT_TRUE(DoFillPath(pso_, path, nullptr, &brush, &origin, mix, FP_WINDINGMODE));
    // Two groups of three names for the two accepted fills; the refused one adds nothing.
    EXPECT_EQ((std::vector<std::string>{"EngFillPath", "EngCopyBits", "EngCopyBits", "EngFillPath", "EngCopyBits",
                                        "EngCopyBits"}),
              EngineNames());
}

// --- the page-trimmed clip of a blit

struct ClipRow {
    const char* name;
    // 1000 is life size. The page limit is divided by the scale, so a smaller scale lets the blit
    // reach further: at 500 the frame of 1000 x 800 allows 2000 x 1600.
    SHORT scale;         // per mille
    SIZEL frame;
    POINTL poster;
    POINTL correction;   // the shift margins the point writers add
    POINTL shift;        // image shift
    // Goes into the surface size of the geometry, which limits the clip in place of the frame when
    // the image is shifted.
    SIZEL cell;
    RECTL target;
    // False means that SetUpBlitClip returns null and leaves no object behind; bounds is not
    // looked at then.
    bool inside;
    RECTL bounds;        // the clip's bounds when inside
};

constexpr SIZEL kFrame{1000, 800};
// The limits are rounded up: at 1500, 1000 * 1000 / 1500 = 666.7 gives 667 and 800 * 1000 / 1500 =
// 533.3 gives 534. A poster offset of -200 moves the left limit to 200, and a correction of 30
// lowers the bottom limit from 800 to 770. The image shift of 5 does not move the edge itself: the
// right side lands on the cell's 500. The edge tests differ by side: a right or bottom edge at 0
// is outside, while a left edge exactly at 1000 is still inside, with a clip of no width.
constexpr ClipRow kClipRows[] = {
    {"left and right put in order", 1000, kFrame, {}, {}, {}, kFrame, {50, 10, 20, 40}, true, {20, 10, 50, 40}},
    {"top and bottom kept", 1000, kFrame, {}, {}, {}, kFrame, {20, 40, 50, 10}, true, {20, 40, 50, 10}},
    {"right edge at 0 is outside", 1000, kFrame, {}, {}, {}, kFrame, {-30, 10, 0, 40}, false, {}},
    {"bottom edge at 0 is outside", 1000, kFrame, {}, {}, {}, kFrame, {10, -30, 40, 0}, false, {}},
    {"left edge at the frame is inside", 1000, kFrame, {}, {}, {}, kFrame, {1000, 10, 1020, 40}, true,
     {1000, 10, 1000, 40}},
    {"left edge past the frame", 1000, kFrame, {}, {}, {}, kFrame, {1001, 10, 1020, 40}, false, {}},
    {"top edge past the frame", 1000, kFrame, {}, {}, {}, kFrame, {0, 801, 20, 900}, false, {}},
    {"half scale trims the top left", 500, kFrame, {}, {}, {}, kFrame, {-100, -40, 100, 40}, true, {0, 0, 100, 40}},
    {"one and a half trims the right", 1500, kFrame, {}, {}, {}, kFrame, {0, 0, 800, 100}, true, {0, 0, 667, 100}},
    {"one and a half trims the bottom", 1500, kFrame, {}, {}, {}, kFrame, {0, 500, 10, 700}, true,
     {0, 500, 10, 534}},
    {"poster tile offset", 1000, kFrame, {-200, 0}, {}, {}, kFrame, {100, 0, 300, 50}, true, {200, 0, 300, 50}},
    {"shift correction", 1000, kFrame, {}, {0, 30}, {}, kFrame, {0, 700, 50, 790}, true, {0, 700, 50, 770}},
    {"an image shift trims to the cell", 1000, kFrame, {}, {}, {5, 0}, {500, 400}, {0, 0, 800, 50}, true,
     {0, 0, 500, 50}},
    {"without a shift the frame", 1000, kFrame, {}, {}, {}, {500, 400}, {0, 0, 800, 50}, true, {0, 0, 800, 50}},
};

TEST_F(DrawingDispatchTest, TheBlitClipIsTrimmedToThePageAndUndone)
{
    for (const ClipRow& row : kClipRows) {
        SCOPED_TRACE(row.name);
        // Each row writes every value the table varies, so nothing of the row before it stays in
        // force.
        pdev_->scalePermille = static_cast<WORD>(row.scale);
        pdev_->flow.frameExtent = row.frame;
        pdev_->flow.posterTileOffset = row.poster;
        pdev_->imposition.shiftMargins[0] = row.correction.x;
        pdev_->imposition.shiftMargins[1] = row.correction.y;
        pdev_->imageShiftX = row.shift.x;
        pdev_->imageShiftY = row.shift.y;
        pdev_->geometry.surfaceWidth = row.cell.cx;
        pdev_->geometry.surfaceHeight = row.cell.cy;
        // Counted before the clip is made, so that both the rejected and the undone clip can be
        // shown to leave the count unchanged.
        const size_t objectsBefore = host::LiveGdiObjects();
        RECTL save{};
        CLIPOBJ* clip = SetUpBlitClip(pdev_, &row.target, nullptr, nullptr, &save);
        // Has to be an ASSERT: past this point the clip is dereferenced, and an unexpected null
        // would crash the run instead of failing the row.
        ASSERT_EQ(row.inside, clip != nullptr);
        if (clip == nullptr) {
            EXPECT_EQ(objectsBefore, host::LiveGdiObjects()) << "the clip made is deleted";
            continue;
        }
        EXPECT_EQ(DC_RECT, clip->iDComplexity);
        EXPECT_EQ(row.bounds.left, clip->rclBounds.left);
        EXPECT_EQ(row.bounds.top, clip->rclBounds.top);
        EXPECT_EQ(row.bounds.right, clip->rclBounds.right);
        EXPECT_EQ(row.bounds.bottom, clip->rclBounds.bottom);
        // The same routine undoes its work when it is handed the clip from the first call: it
        // returns null and deletes the clip it made. A caller therefore has to pair the two calls,
        // or a GDI object is leaked per blit.
        EXPECT_EQ(nullptr, SetUpBlitClip(pdev_, &row.target, nullptr, clip, &save));
        EXPECT_EQ(objectsBefore, host::LiveGdiObjects()) << "the clip made is deleted after the blit";
    }
}

TEST_F(DrawingDispatchTest, ACallersClipIsTrimmedInPlaceAndGetsItsBoundsBack)
{
    pdev_->flow.frameExtent = kFrame;
    RECTL target{0, 0, 2000, 2000};
    // The region covers the whole drawing bounds, so nothing is cut away and the clip counts as
    // trivial; the two separate rectangles of the next clip make it DC_COMPLEX.
    TestClip trivial({{0, 0, 3000, 3000}}, RECTL{0, 0, 2000, 2000});
    ASSERT_EQ(DC_TRIVIAL, trivial.get()->iDComplexity);
    TestClip complex({{0, 0, 1500, 100}, {0, 200, 1200, 900}}, RECTL{0, 0, 2000, 2000});
    ASSERT_EQ(DC_COMPLEX, complex.get()->iDComplexity);
    // Copied by value, because the first call changes the bounds in the clip itself.
    const RECTL callers = complex.get()->rclBounds;

    // A trivial clip is no clip: one of its own is made and deleted.
    const size_t objectsBefore = host::LiveGdiObjects();
    // Carries the caller's bounds from the first call to the second, so both calls of a pair must
    // be given the same variable.
    RECTL save{};
    CLIPOBJ* made = SetUpBlitClip(pdev_, &target, trivial, nullptr, &save);
    ASSERT_NE(nullptr, made);
    EXPECT_NE(trivial.get(), made);
    EXPECT_EQ(DC_TRIVIAL, trivial.get()->iDComplexity);
    SetUpBlitClip(pdev_, &target, trivial, made, &save);
    EXPECT_EQ(objectsBefore, host::LiveGdiObjects());

    // Here the caller's own clip comes back, trimmed to 1000 x 800. The undoing call must then put
    // the bounds back and not delete the clip, which still belongs to the caller.
    CLIPOBJ* used = SetUpBlitClip(pdev_, &target, complex, nullptr, &save);
    ASSERT_EQ(complex.get(), used);
    EXPECT_EQ(1000, used->rclBounds.right);
    EXPECT_EQ(800, used->rclBounds.bottom);
    SetUpBlitClip(pdev_, &target, complex, used, &save);
    EXPECT_EQ(callers.right, complex.get()->rclBounds.right);
    EXPECT_EQ(callers.bottom, complex.get()->rclBounds.bottom);
    EXPECT_EQ(objectsBefore, host::LiveGdiObjects());
}

TEST_F(DrawingDispatchTest, ABlitOffThePageDrawsNothingAndAFailedClipIsAFailure)
{
    Route(OutputPath::Raster, ColorMode::Color);
    BRUSHOBJ brush = SolidBrush(0);
    POINTL origin{};
    // The right edge is at 0, which the page test counts as outside.
    RECTL off{-40, 10, 0, 40};
    EXPECT_FALSE(DoBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &off, nullptr, nullptr, &brush, &origin, 0xF0F0));
    // The shifted page may leave it off on purpose.
    pdev_->imageShiftX = 12;
    // With an image shift the same rectangle reports TRUE and is still not drawn, so an empty
    // result is no error to the caller.
    EXPECT_TRUE(DoBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &off, nullptr, nullptr, &brush, &origin, 0xF0F0));
    EXPECT_TRUE(EngineNames().empty());

    // No clip to draw through is a failure, with or without a shift.
    RECTL on{10, 10, 40, 40};
    // The shift of 12 comes first because it is the case that turns an off-page blit into TRUE; a
    // failure to make the clip must not be mistaken for that. The fault is injected in each pass
    // since one call uses it up, which is also why the blit further down gets its clip.
    for (LONG shift : {12, 0}) {
        pdev_->imageShiftX = shift;
        host::InjectFailure("EngCreateClip");
        EXPECT_FALSE(
            DoBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &on, nullptr, nullptr, &brush, &origin, 0xF0F0))
            << "shift " << shift;
    }
    EXPECT_TRUE(EngineNames().empty());

    // On the page the engine gets the page-trimmed clip, which is gone afterwards.
    const size_t objectsBefore = host::LiveGdiObjects();
    // The left edge lies 20 pixels off the page, so the clip is expected to start at 0 while its
    // right edge stays at 40.
    RECTL wide{-20, 10, 40, 40};
    EXPECT_TRUE(DoBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &wide, nullptr, nullptr, &brush, &origin, 0xF0F0));
    const std::vector<host::EngineCall> calls = host::EngineCalls();
    ASSERT_EQ(3u, calls.size()) << "the blit, its read-back and its write-back";
    EXPECT_EQ("EngBitBlt", calls[0].name);
    // Complexity and bounds are read from the record and not through a clip pointer, since the
    // clip made for the blit is deleted by the time DoBitBlt returns.
    EXPECT_EQ(DC_RECT, calls[0].clipComplexity);
    EXPECT_EQ(0, calls[0].clipBounds.left);
    EXPECT_EQ(40, calls[0].clipBounds.right);
    EXPECT_EQ(objectsBefore, host::LiveGdiObjects());
}

TEST_F(DrawingDispatchTest, DriverScalingLimitsTheClipToTheSurface)
{
    // The printer's information and the user's setting are both switched on before the clamp is
    // tested.
    PlantInfo(PrinterInfoId::DriverScaling, 1);
    SetPdev(SettingId::ScaleByDriver, 1);
    Route(OutputPath::Raster, ColorMode::Color);
    const SIZEL size = pso_->sizlBitmap;
    TestClip clip({{0, 0, size.cx + 500, size.cy + 500}}, RECTL{10, 10, size.cx + 400, size.cy + 400});
    ASSERT_EQ(DC_TRIVIAL, clip.get()->iDComplexity);
    // Written over by hand after the clip is made, so that all four edges lie beyond the surface.
    // Left at cx + 10 and right at cx + 400 both come down to cx, and the clip is left empty, yet
    // the stroke reports TRUE.
    clip.get()->rclBounds = RECTL{size.cx + 10, size.cy + 20, size.cx + 400, size.cy + 400};
    TestPath path({Lines({Px(10, 10), Px(40, 30)})});
    BRUSHOBJ brush = SolidBrush(0);
    LINEATTRS line = CosmeticLine();
    POINTL origin{};
    EXPECT_TRUE(DoStrokePath(pso_, path, clip, nullptr, &brush, &origin, &line, OpaqueMix(R2_COPYPEN)));
    // Limited in place, and left so.
    EXPECT_EQ(size.cx, clip.get()->rclBounds.left);
    EXPECT_EQ(size.cx, clip.get()->rclBounds.right);
    EXPECT_EQ(size.cy, clip.get()->rclBounds.top);
    EXPECT_EQ(size.cy, clip.get()->rclBounds.bottom);

    // A stretch wholly off the surface is done with; the same blit fails the page test.
    host::ClearEngineCalls();
    // Starts 10 pixels to the right of the surface. The stretch answers TRUE without an engine
    // call, so GDI has nothing left to do.
    RECTL offStretch{size.cx + 10, 0, size.cx + 50, 40};
    RECTL source{0, 0, 40, 40};
    EXPECT_TRUE(DoStretchBlt(pso_, pso_, nullptr, nullptr, nullptr, nullptr, &origin, &offStretch, &source, nullptr,
                             HALFTONE));
    // The same rectangle as the stretch. The frame equals the surface, so its left edge is past
    // the frame and the page-trimmed clip of the blit comes back null, which is FALSE.
    RECTL offBlit{size.cx + 10, 0, size.cx + 50, 40};
    EXPECT_FALSE(
        DoBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &offBlit, nullptr, nullptr, &brush, &origin, 0xF0F0));
    EXPECT_TRUE(EngineNames().empty());
}

// --- engine stretching in tiles

TEST(CountTiles, RowsGrowFirstOnASquare)
{
    // The counts start at 1 x 1, and the longer side of the tile is cut once more until a tile's
    // area is within the budget.
    struct Row {
        ULONGLONG width, height, budget;
        ULONG cx, cy;
    };
    // For 2048 x 2048 the counts go 1 x 2, 2 x 2, 2 x 3 and 3 x 3: 1024 x 682 is still above
    // 0x80000 (524288), 682 x 682 = 465124 is below it. For 70000 squared the area of 4.9 billion
    // does not fit in 32 bits, and 97 is the first count at which 721 x 721 = 519841 fits.
    constexpr Row kRows[] = {
        {1024, 1024, 0x80000, 1, 2},   // W / cx = H / cy: a row more; 1024 x 1024 / 2 meets the budget
        {512, 1024, 0x80000, 1, 1},    // exactly the budget
        {2048, 512, 0x80000, 2, 1},
        {2048, 2048, 0x80000, 3, 3},
        {0, 100000, 0x80000, 1, 1},
        {70000, 70000, 0x80000, 97, 97},   // beyond 32 bits the product still counts
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
        const TileCounts counts = CountTiles(row.width, row.height, row.budget);
        EXPECT_EQ(row.cx, counts.cx);
        EXPECT_EQ(row.cy, counts.cy);
        // Checks the purpose apart from the listed counts: a tile is within the budget. The
        // division by counts that are at least 1 also holds for the row of width 0.
        EXPECT_LE(row.width / counts.cx * row.height / counts.cy, row.budget);
    }
}

class TiledStretchTest : public DrawingDispatchTest {
protected:
    void SetUp() override
    {
        DrawingDispatchTest::SetUp();
        if (HasFatalFailure())
            return;
        // The pixel budget of one tile, 524288, the same as in the CountTiles table, so the cuts
        // expected below can be read off from there.
        pdev_->division = 0x80000;
    }
    // Gives the destination or source rectangles in call order. A call recorded without one yields
    // an empty rectangle and is not skipped, so an index here still matches the index of the call.
    static std::vector<RECTL> Rects(bool source)
    {
        std::vector<RECTL> rects;
        for (const host::EngineCall& call : host::EngineCalls())
            rects.push_back(source ? call.sourceRect.value_or(RECTL{}) : call.dest.value_or(RECTL{}));
        return rects;
    }
};

bool SameRect(const RECTL& a, const RECTL& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(TiledStretchTest, ASquareStretchIsCutIntoTwoRows)
{
    RECTL dest{0, 0, 1024, 1024};
    RECTL source{0, 0, 100, 100};
    POINTL mask{5, 7};
    TestClip callers({{0, 0, 2000, 2000}}, RECTL{0, 0, 1024, 1024});
    // HALFTONE is asked for, but the tiles are expected in COLORONCOLOR, and with the caller's
    // clip, as the target is the device surface.
    EXPECT_TRUE(TiledStretchBlt(pso_, pso_, pso_, nullptr, callers, nullptr, nullptr, nullptr, &dest, &source, &mask,
                                HALFTONE));
    const std::vector<host::EngineCall> calls = host::EngineCalls();
    ASSERT_EQ(2u, calls.size());
    for (const host::EngineCall& call : calls) {
        EXPECT_EQ(static_cast<ULONG>(COLORONCOLOR), call.mode);
        EXPECT_EQ(callers.get(), call.clip);
    }
    // The source is enlarged, so it is cut in equal steps and the destination follows.
    EXPECT_TRUE(SameRect(RECTL{0, 0, 100, 50}, *calls[0].sourceRect));
    EXPECT_TRUE(SameRect(RECTL{0, 0, 1024, 512}, *calls[0].dest));
    EXPECT_TRUE(SameRect(RECTL{0, 50, 100, 100}, *calls[1].sourceRect));
    EXPECT_TRUE(SameRect(RECTL{0, 512, 1024, 1024}, *calls[1].dest));
    // The mask point moves with the source cut: the second tile starts 50 rows down, so 7 becomes
    // 57, while x stays at 5 because there is one column.
    EXPECT_EQ(5, calls[1].maskPoint->x);
    EXPECT_EQ(57, calls[1].maskPoint->y);
    // The caller's rectangles are left as the last tile's.
    EXPECT_TRUE(SameRect(RECTL{0, 512, 1024, 1024}, dest));
}

TEST_F(TiledStretchTest, OneCallWhenTheBudgetHoldsItOrTheSourceIsTooNarrow)
{
    RECTL clipBounds{0, 0, 10, 10};
    TestClip callers({{0, 0, 3000, 3000}}, clipBounds);
    // Two clips are passed side by side, the page-trimmed one and the caller's, so that the
    // recorded pointer tells which was used: the caller's on the device, the trimmed one on an
    // engine bitmap.
    CLIPOBJ* blit = EngCreateClip();
    RECTL dest{0, 0, 2048, 512};
    // 2048 x 512 would be cut into two columns, but a source one pixel wide cannot give a pixel to
    // each, so the stretch stays whole even though it is over the budget.
    RECTL narrow{0, 0, 1, 512};
    EXPECT_TRUE(TiledStretchBlt(pso_, pso_, nullptr, blit, callers, nullptr, nullptr, nullptr, &dest, &narrow, nullptr,
                                HALFTONE));
    std::vector<host::EngineCall> calls = host::EngineCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(callers.get(), calls[0].clip);
    EXPECT_EQ(static_cast<ULONG>(COLORONCOLOR), calls[0].mode);
    EXPECT_TRUE(SameRect(RECTL{0, 0, 2048, 512}, *calls[0].dest));

    // Not the device: one engine stretch through the page-trimmed clip in the caller's mode.
    host::ClearEngineCalls();
    // An engine bitmap in place of the device surface. 4000 x 4000 is far above the budget, so the
    // single call shows that the tiling is kept to the device.
    HSURF bitmap = reinterpret_cast<HSURF>(EngCreateBitmap({64, 64}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
    SURFOBJ* engine = EngLockSurface(bitmap);
    RECTL big{0, 0, 4000, 4000};
    RECTL source{0, 0, 4000, 4000};
    EXPECT_TRUE(TiledStretchBltROP(engine, pso_, nullptr, blit, callers, nullptr, nullptr, nullptr, &big, &source,
                                   nullptr, HALFTONE, nullptr, 0xCCCC));
    calls = host::EngineCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("EngStretchBltROP", calls[0].name);
    EXPECT_EQ(blit, calls[0].clip);
    EXPECT_EQ(static_cast<ULONG>(HALFTONE), calls[0].mode);
    EXPECT_EQ(0xCCCCu, calls[0].rop);
    // The surface is unlocked before its bitmap is deleted, and the clip goes last, as the
    // stretches above still used it.
    EngUnlockSurface(engine);
    EngDeleteSurface(bitmap);
    EngDeleteClip(blit);
}

TEST_F(TiledStretchTest, ABackwardsDestinationRoundsBackwardsInThePlainStretchOnly)
{
    // 1024 x 1000 takes two columns; the three source columns are cut at 1.
    for (const bool withRop : {false, true}) {
        SCOPED_TRACE(withRop ? "StretchBltROP" : "StretchBlt");
        host::ClearEngineCalls();
        // Left is greater than right, a mirrored stretch, so the width in the calculation is
        // -1024.
        RECTL dest{1024, 0, 0, 1000};
        RECTL source{0, 0, 3, 1000};
        if (withRop)
            EXPECT_TRUE(TiledStretchBltROP(pso_, pso_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &dest,
                                           &source, nullptr, HALFTONE, nullptr, 0xCCCC));
        else
            EXPECT_TRUE(TiledStretchBlt(pso_, pso_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &dest,
                                        &source, nullptr, HALFTONE));
        const std::vector<RECTL> dests = Rects(false);
        const std::vector<RECTL> sources = Rects(true);
        ASSERT_EQ(2u, dests.size());
        // 1024 - (1024 + 2) / 3, or 1024 - (1024 - 2) / 3 when the rounding keeps its sign.
        const LONG edge = withRop ? 684 : 682;
        EXPECT_TRUE(SameRect(RECTL{1024, 0, edge, 1000}, dests[0]));
        EXPECT_TRUE(SameRect(RECTL{0, 0, 1, 1000}, sources[0]));
        // The second tile begins on the very edge where the first one ended, in the destination
        // and the source alike, so the rounding leaves neither a gap nor an overlap.
        EXPECT_EQ(edge, dests[1].left);
        EXPECT_EQ(1, sources[1].left);
        EXPECT_EQ(3, sources[1].right);
    }
}

TEST_F(TiledStretchTest, AFailedTileEndsItsRowAndTheStretchReportsIt)
{
    RECTL dest{0, 0, 2048, 2048};
    RECTL source{0, 0, 4096, 4096};
    // Just one tile fails. The result must remember it, although the tiles drawn afterwards
    // succeed.
    host::InjectFailure("EngStretchBlt", 1);
    EXPECT_FALSE(TiledStretchBlt(pso_, pso_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &source,
                                 nullptr, HALFTONE));
    // Three rows of three: the first row stops at its failed tile, the other two are drawn.
    const std::vector<RECTL> dests = Rects(false);
    // One call from the broken row and three from each of the other two. The source is reduced
    // here, so the destination is cut in equal steps: 2048 / 3 = 682 is the top of the second row,
    // and the last tile runs on to 2048 to take up the remainder.
    ASSERT_EQ(7u, dests.size());
    EXPECT_EQ(0, dests[0].top);
    EXPECT_EQ(682, dests[1].top);
    EXPECT_EQ(0, dests[1].left);
    EXPECT_EQ(2048, dests[6].bottom);
    EXPECT_EQ(2048, dests[6].right);
}

// --- the rectangle cut of the per-clip loops

TEST(IntersectRectWithOffset, CutsAndMovesThePointsByTheCut)
{
    struct Row {
        RECTL a, b;
        BOOL any;
        RECTL out;
        POINTL moved;   // the point (100, 200) afterwards
    };
    // The points move by the distance from a's top left to the greater of the two top lefts: in
    // the first row 10 and 20, so (100, 200) becomes (110, 220). Without an overlap the result
    // collapses onto its right and bottom edges, as in {10, 10, 10, 10}, yet the points still move
    // by the full distance, 20 and 30 in the fourth row. The last row only touches at y = 10,
    // which counts as no overlap and empties the result in both directions.
    constexpr Row kRows[] = {
        {{0, 0, 50, 50}, {10, 20, 40, 80}, TRUE, {10, 20, 40, 50}, {110, 220}},
        {{10, 20, 50, 50}, {0, 0, 40, 40}, TRUE, {10, 20, 40, 40}, {100, 200}},
        {{10, 10, 50, 50}, {10, 10, 50, 50}, TRUE, {10, 10, 50, 50}, {100, 200}},
        {{0, 0, 10, 10}, {20, 30, 40, 40}, FALSE, {10, 10, 10, 10}, {120, 230}},
        {{0, 0, 10, 10}, {0, 10, 10, 20}, FALSE, {10, 10, 10, 10}, {100, 210}},
    };
    for (size_t i = 0; i < std::size(kRows); ++i) {
        SCOPED_TRACE(i);
        const Row& row = kRows[i];
        RECTL out{};
        POINTL point{100, 200};
        // Starts at zero, so that afterwards it holds the bare distance and shows that both points
        // are moved alike.
        POINTL second{0, 0};
        EXPECT_EQ(row.any, IntersectRectWithOffset(&out, &row.a, &row.b, &point, &second));
        EXPECT_TRUE(SameRect(row.out, out));
        EXPECT_EQ(row.moved.x, point.x);
        EXPECT_EQ(row.moved.y, point.y);
        EXPECT_EQ(row.moved.x - 100, second.x);
        // The result may be written over either input.
        RECTL inPlace = row.a;
        // Null is accepted for both points, for a caller that wants the rectangle alone.
        EXPECT_EQ(row.any, IntersectRectWithOffset(&inPlace, &inPlace, &row.b, nullptr, nullptr));
        EXPECT_TRUE(SameRect(row.out, inPlace));
    }
}

// --- mix codes as raster operations

TEST(MixToRop3, BinaryRopsBecomeThePatternRopsOfThePrinter)
{
    struct Row {
        MIX mix;
        BYTE rop3;
    };
    // The codes can be worked out from pattern 0xF0 and destination 0xAA: XOR gives 0x5A, AND
    // gives 0xA0, OR gives 0xFA and NOT of the destination 0x55. The R2 codes run from 1 to 16, so
    // R2_WHITE has 0 in its low four bits and takes the first place of a table of 16.
    constexpr Row kRows[] = {
        {R2_BLACK, 0x00},     // BLACKNESS
        {R2_NOT, 0x55},       // DSTINVERT
        {R2_XORPEN, 0x5A},    // PATINVERT
        {R2_MASKPEN, 0xA0},
        {R2_NOP, 0xAA},
        {R2_COPYPEN, 0xF0},   // PATCOPY
        {R2_MERGEPEN, 0xFA},
        {R2_WHITE, 0xFF},     // WHITENESS, at index 0
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.mix);
        EXPECT_EQ(row.rop3, Rop3OfMix(row.mix));
    }
    // Background in the high byte.
    EXPECT_EQ(0xAAF0u, Rop4OfMix(R2_COPYPEN | R2_NOP << 8));
    EXPECT_EQ(0xF0F0u, Rop4OfMix(OpaqueMix(R2_COPYPEN)));
}

}  // namespace
