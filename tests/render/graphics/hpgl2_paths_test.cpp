// The HP-GL/2 path and fill bodies driven directly with test-made GDI objects on a live
// PDEV of the installed package, after the page set-up of an A4 sheet at 600 dpi (frame
// 4760 x 6816 pixels: HP-GL/2 y = 6816 - pixel y). What is refused writes nothing; the
// polygon, fill, window, transparency and ellipse forms are compared byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/database/setting_ids.h"
#include "host/testing.h"
#include "render/device/pdev.h"
#include "render/graphics/graphics_bodies.h"
#include "render/graphics/region_fills.h"
#include "render/output/page_setup.h"
#include "tests/render/graphics/drawing_objects.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/stream_splitter.h"

namespace {

const std::string kResetWindow = "IW0,0,4760,6816";
const std::string kThinPen = "PW0.039";
const std::string kCopyPen = "MC1,240";
const std::string kToPcl = "\x1b%0A";
const std::string kToHpgl2 = "\x1b%0B";
// The 8 x 8 test brushes as user pattern 256: colour format 21, 300 dpi; all clear, or all
// set where the mask leaves the pattern out.
const std::string kPatternHeader = std::string("\x1b*c256G\x1b*c20W\x15\x00\x01\x00\x00\x08\x00\x08\x01,\x01,", 25);
const std::string kBlankPattern = kPatternHeader + std::string(8, '\x00');
const std::string kMaskPattern = kPatternHeader + std::string(8, '\xFF');
const MIX kCopy = OpaqueMix(R2_COPYPEN);

class Hpgl2PathsTest : public VectorPdevTest {
protected:
    void SetUp() override
    {
        VectorPdevTest::SetUp();
        if (HasFatalFailure())
            return;
        OpenDocument();
        if (HasFatalFailure())
            return;
        WritePageSetup(pdev_);
        ASSERT_EQ(4760, pdev_->flow.frameExtent.cx);
        ASSERT_EQ(6816, pdev_->flow.frameExtent.cy);
        ASSERT_EQ(600, pdev_->devmode->dmYResolution);
        // The object palette in force, as the page's first object leaves it (its bytes:
        // PclWritersTest), so that each case shows its own commands.
        pdev_->output.palette = 5;
        pdev_->output.penColors[5][0] = 0xFFFFFF;
        pdev_->output.penColors[5][1] = 0;
    }
    void TearDown() override
    {
        for (CLIPOBJ* clip : rectClips_)
            EngDeleteClip(clip);
        host::ClearFaults();
        LivePdevTest::TearDown();
    }

    std::string Sent() { return JobBytes() + Pending(); }
    // The bytes `draw` adds (from where the stream first differs: its first HP-GL/2 may take
    // back the switch to PCL that ended the page set-up); its result in *result.
    std::string Drawn(const std::function<BOOL()>& draw, BOOL* result = nullptr)
    {
        const std::string before = Sent();
        const BOOL drawn = draw();
        if (result != nullptr)
            *result = drawn;
        const std::string after = Sent();
        size_t same = 0;
        while (same < before.size() && same < after.size() && before[same] == after[same])
            ++same;
        EXPECT_EQ(0u, pdev_->output.pathState & static_cast<DWORD>(PathState::Polygon)) << "polygon left open";
        return after.substr(same);
    }
    // The writers' caches as a new page leaves them (the language context kept), so that
    // each case shows its whole form; every screen goes out.
    void ForgetCaches()
    {
        OutputState& o = pdev_->output;
        o.mergeControl = 0;
        o.fillType[0] = o.fillType[1] = o.fillType[2] = 0;
        o.screenedVectors[0] = 99;
        o.inputWindow = 1;
        o.penWidthKind = kPenWidthNone;
        o.penWidth = 0;
    }
    // A rectangle clip as the blit rules make one.
    CLIPOBJ* RectClip(const RECTL& bounds)
    {
        CLIPOBJ* clip = EngCreateClip();
        clip->iDComplexity = DC_RECT;
        clip->rclBounds = bounds;
        rectClips_.push_back(clip);
        return clip;
    }
    BOOL Stroke(PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ brush, LINEATTRS line, XFORMOBJ* xform = nullptr,
                MIX mix = kCopy)
    {
        POINTL origin{};
        return VectorStrokePath(pso_, path, clip, xform, &brush, &origin, &line, mix);
    }
    BOOL Fill(PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ brush, MIX mix = kCopy, FLONG options = FP_ALTERNATEMODE)
    {
        POINTL origin{};
        return VectorFillPath(pso_, path, clip, &brush, &origin, mix, options);
    }

    std::vector<CLIPOBJ*> rectClips_;
};

// Three small triangles of 10 pixels.
Figure Triangle(LONG x)
{
    return Lines({Px(x, 10), Px(x + 10, 10), Px(x + 10, 20)}, true);
}
// The encoded moves of Triangle after its PU: right 10, down 10, back to the start.
const std::string kTriangleMoves = "\xD3\xBF\xBF\xD4\xD4\xD3;";

TEST_F(Hpgl2PathsTest, WhatIsRefusedWritesNothing)
{
    TestPath line({Lines({Px(10, 10), Px(100, 50)})});
    TestPath curve({Curves({Px(10, 10), Px(20, 0), Px(30, 20), Px(40, 10)})});
    TestClip complex({{0, 0, 50, 50}, {60, 0, 120, 50}}, RECTL{0, 0, 120, 60});
    ASSERT_EQ(DC_COMPLEX, complex.get()->iDComplexity);
    FLOAT_LONG dash[2];
    dash[0].e = 3.0f;
    dash[1].e = 1.0f;
    LINEATTRS styledWide = GeometricLine(3.0f);
    styledWide.cstyle = 2;
    styledWide.pstyle = dash;
    XFORMOBJ* scaling = host::CreateXformForTest(XFORML{2, 0, 0, 2, 0, 0});
    XFORMOBJ* turning = host::CreateXformForTest(XFORML{0, 1, -1, 0, 0, 0});
    std::vector<BYTE> tooLarge = PatternBrushRecord(61, 179, false, pso_);   // 61 x 179 x 3 = 32757 bytes
    const BRUSHOBJ black = SolidBrush(0);
    const BRUSHOBJ patternPen = SolidBrush(0xFFFFFFFF);
    POINTL origin{};

    struct Row {
        const char* name;
        std::function<BOOL()> draw;
    };
    const Row rows[] = {
        {"a pattern pen", [&] { return Stroke(line, nullptr, patternPen, CosmeticLine()); }},
        {"a wide line on a complex clip", [&] { return Stroke(line, complex, black, GeometricLine(3.0f)); }},
        {"a styled wide line", [&] { return Stroke(line, nullptr, black, styledWide); }},
        {"a wide line through a scale", [&] { return Stroke(line, nullptr, black, GeometricLine(3.0f), scaling); }},
        {"a 2-pixel line through a turn", [&] { return Stroke(line, nullptr, black, CosmeticLine(2), turning); }},
        {"curves on a complex clip", [&] { return Stroke(curve, complex, black, CosmeticLine()); }},
        {"a fill whose background is drawn differently",
         [&] { return Fill(line, nullptr, black, R2_XORPEN | R2_COPYPEN << 8); }},
        {"a pattern too large for one user pattern", [&] { return Fill(line, nullptr, PatternBrush(tooLarge)); }},
        {"a stroke and fill on a complex clip", [&] {
             BRUSHOBJ stroke = black;
             BRUSHOBJ fill = black;
             LINEATTRS thin = CosmeticLine();
             return VectorStrokeAndFillPath(pso_, line, complex, nullptr, &stroke, &thin, &fill, &origin, kCopy,
                                            FP_ALTERNATEMODE);
         }},
        {"a clip fill through a complex rectangle clip", [&] {
             BRUSHOBJ fill = black;
             RECTL target{0, 0, 120, 60};
             return FillClipPath(pso_, &target, line, complex, &fill, &origin, kCopy);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BOOL result = TRUE;
        EXPECT_EQ("", VisibleBytes(Drawn(row.draw, &result)));
        EXPECT_FALSE(result);
    }

    // After a failed write every call stops at its first check.
    SetJobFlag(pdev_, JobFlag::WriteFailed);
    BOOL result = TRUE;
    EXPECT_EQ("", Drawn([&] { return Stroke(line, nullptr, black, CosmeticLine()); }, &result));
    EXPECT_FALSE(result);
    EXPECT_EQ("", Drawn([&] { return Fill(line, nullptr, black); }, &result));
    EXPECT_FALSE(result);
    ClearJobFlag(pdev_, JobFlag::WriteFailed);
    host::DeleteXformForTest(scaling);
    host::DeleteXformForTest(turning);
}

TEST_F(Hpgl2PathsTest, PolygonModeSeparatesFiguresOnlyWhileMoreFollow)
{
    TestPath triangles({Triangle(10), Triangle(30), Triangle(50)});
    const BRUSHOBJ black = SolidBrush(0);
    EXPECT_STREAM(kResetWindow + "PU10,6806PM0PE" + kTriangleMoves + "PM1;PU30,6806PE" + kTriangleMoves +
                      "PM1;PU50,6806PE" + kTriangleMoves + "PM2" + kCopyPen + "FT1FP1",
                  Drawn([&] { return Fill(triangles, nullptr, black, kCopy, FP_WINDINGMODE); }));
    // A stroke draws its figures directly, outside the polygon buffer.
    EXPECT_STREAM(kThinPen + "PU10,6806PE" + kTriangleMoves + "PU30,6806PE" + kTriangleMoves + "PU50,6806PE" +
                      kTriangleMoves,
                  Drawn([&] { return Stroke(triangles, nullptr, black, CosmeticLine()); }));
}

TEST_F(Hpgl2PathsTest, TransparentFillsLeaveTheBackgroundAlone)
{
    TestPath triangle({Triangle(10)});
    const std::string polygon = kResetWindow + "PU10,6806PM0PE" + kTriangleMoves + "PM2";
    std::vector<BYTE> masked = PatternBrushRecord(8, 8, true, pso_);
    std::vector<BYTE> plain = PatternBrushRecord(8, 8, false, pso_);
    std::vector<BYTE> largest = PatternBrushRecord(106, 103, false, pso_);   // 32754 bytes: still one pattern
    struct Row {
        const char* name;
        BRUSHOBJ brush;
        MIX mix;
        std::string tail;
    };
    const Row rows[] = {
        {"pen over nothing", SolidBrush(0), R2_COPYPEN | R2_NOP << 8, "MC1,240FT1TRFP0TR0"},
        {"mask pen over nothing", SolidBrush(0), R2_MASKPEN | R2_NOP << 8, "MC1,160FT1TRFP0TR0"},
        {"merge pen over nothing", SolidBrush(0), R2_MERGEPEN | R2_NOP << 8, "MC1,250FT1TRFP0TR0"},
        {"an opaque pattern", PatternBrush(plain), kCopy,
         "MC1,240PC0,0,0,0PC1,255,255,255" + kToPcl + kBlankPattern + kToHpgl2 + "FT22,256FP0"},
        {"a transparent pattern", PatternBrush(plain), R2_COPYPEN | R2_NOP << 8, "MC1,240FT22,256TRFP0TR0"},
        // The mask goes first, then the pattern over it.
        {"a transparent masked pattern", PatternBrush(masked), R2_COPYPEN | R2_NOP << 8,
         "MC1,240FT22,256TRFP0TR0TRFP0TR0"},
        {"the largest pattern", PatternBrush(largest), kCopy, "MC1,240FT22,256FP0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ForgetCaches();
        BOOL result = FALSE;
        EXPECT_STREAM(polygon + row.tail, Drawn([&] { return Fill(triangle, nullptr, row.brush, row.mix); }, &result));
        EXPECT_TRUE(result);
    }
}

TEST_F(Hpgl2PathsTest, AnEllipseIsACircleInAFrameOfItsBox)
{
    // Wholly at negative coordinates: the box is the path's own.
    TestPath ellipse({Lines({Px(-300, -200), Px(-100, -200), Px(-100, -50), Px(-300, -50)}, true)}, PO_ELLIPSE);
    const std::string frame = "IP-508,11626,-169,11880;SC0,2,0,2;PU1,1PM0CI1PM2IP0,0,1016,1016;SC0,600,0,600;";
    const BRUSHOBJ black = SolidBrush(0);
    EXPECT_STREAM(kResetWindow + frame + kCopyPen + "FT1FP0", Drawn([&] { return Fill(ellipse, nullptr, black); }));
    // A stroke edges the same polygon.
    EXPECT_STREAM(kThinPen + frame + "EP", Drawn([&] { return Stroke(ellipse, nullptr, black, CosmeticLine()); }));
}

TEST_F(Hpgl2PathsTest, AnEllipseOnAComplexClipStaysClipped)
{
    // Its lines go round once and back, edged in each clip rectangle.
    TestPath ellipse({Lines({Px(10, 10), Px(100, 10), Px(100, 40)}, true)}, PO_ELLIPSE);
    TestClip complex({{0, 0, 50, 50}, {60, 0, 120, 50}}, RECTL{0, 0, 120, 60});
    const BRUSHOBJ black = SolidBrush(0);
    // Right 90, down 30, and back the same way (no closing line of its own).
    const std::string there = "s\xC1\xBF\xBF\xFC";
    const std::string back = "\xBF\xFBt\xC1\xBF";
    EXPECT_STREAM(kCopyPen + kResetWindow + kThinPen + "PU10,6806PM0PE" + there + back + ";PM2" +
                      "IW0,6766,50,6816EPIW60,6766,120,6816EP",
                  Drawn([&] { return Stroke(ellipse, complex, black, CosmeticLine()); }));
}

TEST_F(Hpgl2PathsTest, AFigureLongerThanThePathPromisesIsRefused)
{
    TestPath line({Lines({Px(10, 10), Px(50, 10), Px(50, 40)})});
    TestClip complex({{0, 0, 30, 50}, {40, 0, 120, 50}}, RECTL{0, 0, 120, 60});
    line.get()->cCurves = 0;   // room for one point only
    const BRUSHOBJ black = SolidBrush(0);
    BOOL result = TRUE;
    // The polygon it opened is closed again.
    EXPECT_STREAM(kCopyPen + kResetWindow + kThinPen + "PU10,6806PM0PEPM2",
                  Drawn([&] { return Stroke(line, complex, black, CosmeticLine()); }, &result));
    EXPECT_FALSE(result);
}

TEST_F(Hpgl2PathsTest, AThinRectangleBecomesFourBars)
{
    TestPath rectangle({Lines({Px(10, 10), Px(40, 10), Px(40, 30), Px(10, 30)}, true)});
    const BRUSHOBJ black = SolidBrush(0);
    const std::string bars = "PU10,6806RR31,-1PU40,6806RR1,-21PU10,6786RR31,-1PU10,6806RR1,-21";
    const std::string traced = "PU10,6806PE\xFB\xBF\xBF\xE8\xFC\xBF\xBF\xE7;";
    EXPECT_STREAM(kCopyPen + kResetWindow + kThinPen + bars,
                  Drawn([&] { return Stroke(rectangle, nullptr, black, CosmeticLine()); }));
    // A fill type in force comes back after the solid bars.
    pdev_->output.fillType[0] = 1;
    EXPECT_STREAM("FT;" + bars + "FT1", Drawn([&] { return Stroke(rectangle, nullptr, black, CosmeticLine()); }));
    // A wide pen, or widened thin lines, trace the outline.
    EXPECT_STREAM("LA1,2,2,1,3,10PW0.125" + traced,
                  Drawn([&] { return Stroke(rectangle, nullptr, black, GeometricLine(3.0f)); }));
    SetPdev(SettingId::PenWidthAdjust, 1);
    EXPECT_STREAM("PW0.051" + traced, Drawn([&] { return Stroke(rectangle, nullptr, black, CosmeticLine()); }));
}

TEST_F(Hpgl2PathsTest, ARegionOutlineLeavesOutWhatCannotReachTheTarget)
{
    // From inside the box out to the right, along outside, and back in.
    TestPath outline({Lines({Px(150, 150), Px(160, 150), Px(500, 150), Px(600, 150), Px(600, 160), Px(160, 160)},
                            true)});
    RECTL target{100, 100, 200, 200};
    CLIPOBJ* rect = RectClip(target);
    BRUSHOBJ black = SolidBrush(0);
    POINTL origin{};
    const std::string moves = std::string("\xD3\xBF") +   // right 10
                              "\xBF\xBF" "g\xC9\xBF" +    // the last point again, then out 340
                              "G\xC2\xD4" "p\xCC\xBF" +   // the last point left out (100, down 10), in 440
                              "\xBF\xBF\xD4\xD3\xBF\xBF" + // closing: the last point, the start, where the pen went down
                              ";";
    EXPECT_STREAM("IW100,6616,200,6716PU150,6666PM0PE" + moves + "PM2" + kCopyPen + "FT1FP0",
                  Drawn([&] { return FillClipPath(pso_, &target, outline, rect, &black, &origin, kCopy); }));
}

TEST_F(Hpgl2PathsTest, RegionRectanglesFillUnderThePageRotation)
{
    TestClip complex({{0, 0, 20, 20}, {40, 40, 60, 60}}, RECTL{0, 0, 70, 70});
    RECTL target{0, 0, 70, 70};
    CLIPOBJ* rect = RectClip(target);
    BRUSHOBJ black = SolidBrush(0);
    POINTL origin{};
    const std::string rects = "PU0,6816RR20,-20PU40,6776RR20,-20";   // rotation 0 in force
    EXPECT_STREAM("IW0,6746,70,6816" + kCopyPen + "FT1" + rects,
                  Drawn([&] { return FillClipRects(pso_, &target, complex, rect, &black, &origin, kCopy); }));
    // A transparent masked pattern: the mask as the fill type, in transparency mode.
    std::vector<BYTE> masked = PatternBrushRecord(8, 8, true, pso_);
    BRUSHOBJ pattern = PatternBrush(masked);
    EXPECT_STREAM("IW0,6746,70,6816PC0,0,0,0PC1,255,255,255" + kToPcl + kMaskPattern + kToHpgl2 +
                      "FT22,256TRPU0,6816RR20,-20PU40,6776RR20,-20TR0",
                  Drawn([&] {
                      return FillClipRects(pso_, &target, complex, rect, &pattern, &origin,
                                           R2_COPYPEN | R2_NOP << 8);
                  }));
}

TEST_F(Hpgl2PathsTest, RectangleFillsGiveRRTheWidthFirst)
{
    RECTL rect{100, 100, 300, 200};
    POINTL corner{100, 100};
    // HP-GL/2 RR takes the x increment first: 200 across, 100 down.
    EXPECT_STREAM("PU100,6716RR200,-100", Drawn([&] { return FillRectangleOfSize(pso_, &corner, -100, 200); }));
    EXPECT_STREAM("PU100,6716RR200,-100", Drawn([&] { return FillColorRectangle(pso_, &rect); }));
    EXPECT_STREAM("PU100,6716RR200,-100", Drawn([&] { return FillPatternRectangle(pso_, &rect, FALSE); }));
    EXPECT_STREAM("PU100,6716TRRR200,-100TR0", Drawn([&] { return FillPatternRectangle(pso_, &rect, TRUE); }));
    // Scaled by the driver to nothing, a side keeps one pixel of its direction.
    SetPdev(SettingId::ScaleByDriver, 1);
    pdev_->scalePermille = 1;
    EXPECT_STREAM("PU0,6816RR1,-1", Drawn([&] { return FillPatternRectangle(pso_, &rect, FALSE); }));
}

TEST_F(Hpgl2PathsTest, BlackOverprintsGraphicsWhenAsked)
{
    SetPdev(SettingId::BlackOverprint, 2);
    TestPath triangle({Triangle(10)});
    const BRUSHOBJ black = SolidBrush(0);
    const BRUSHOBJ red = SolidBrush(0x0000FF);
    EXPECT_STREAM("MC1,168" + kResetWindow + kThinPen + "PU10,6806PE" + kTriangleMoves,
                  Drawn([&] { return Stroke(triangle, nullptr, black, CosmeticLine()); }));
    EXPECT_STREAM("PU10,6806PM0PE" + kTriangleMoves + "PM2FT1FP0", Drawn([&] { return Fill(triangle, nullptr, black); }));
    EXPECT_STREAM("PU10,6806PM0PE" + kTriangleMoves + "PM2MC1,240PC1,255,0,0FP0",
                  Drawn([&] { return Fill(triangle, nullptr, red); }));
    // Not the region fills of the blits.
    RECTL target{0, 0, 70, 70};
    CLIPOBJ* rect = RectClip(target);
    BRUSHOBJ fill = black;
    POINTL origin{};
    // The outline closes through the last point, the start and where the pen went down.
    EXPECT_STREAM("IW0,6746,70,6816PU10,6806PM0PE\xD3\xBF\xBF\xD4\xBF\xBF\xD4\xD3\xBF\xBF;PM2PC1,0,0,0FP0",
                  Drawn([&] { return FillClipPath(pso_, &target, triangle, rect, &fill, &origin, kCopy); }));
}

TEST_F(Hpgl2PathsTest, GreyObjectsFillWithShadingsAndGreyPatterns)
{
    // A job whose colour mode reads 0: no object is a colour object.
    SetPdev(SettingId::ColorMode, 0);
    TestPath line({Lines({Px(10, 10), Px(20, 10)})});
    TestPath triangle({Triangle(10)});
    struct Row {
        ULONG color;
        std::string screen;   // of a stroke
        std::string fill;
    };
    const Row rows[] = {
        {0xFFFFFF, "SV1,0", "FT10,0"},
        {0x000000, "SV;", "FT10,100"},
        {0x808080, "SV22,128", "FT22,128"},
        {0x0000FF, "SV22,76", "FT22,76"},   // red: (77 x 255) >> 8
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.color);
        ForgetCaches();
        EXPECT_STREAM(kCopyPen + kResetWindow + kThinPen + row.screen + "PU10,6806PE\xD3\xBF;",
                      Drawn([&] { return Stroke(line, nullptr, SolidBrush(row.color), CosmeticLine()); }));
        EXPECT_STREAM("PU10,6806PM0PE" + kTriangleMoves + "PM2" + row.fill + "FP0",
                      Drawn([&] { return Fill(triangle, nullptr, SolidBrush(row.color)); }));
    }
    // A pattern brush GDI could not realise fills middle grey.
    ForgetCaches();
    EXPECT_STREAM(kResetWindow + "PU10,6806PM0PE" + kTriangleMoves + "PM2" + kCopyPen + "FT22,127FP0",
                  Drawn([&] { return Fill(triangle, nullptr, SolidBrush(0xFFFFFFFF)); }));
}

}  // namespace
