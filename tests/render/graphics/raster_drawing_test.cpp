// The band drawing bodies of the monochrome raster path on a live PDEV: the device surface
// stands for the 1-bit band, the stamp keeps existing ink, the clip's pieces, what goes to the
// engine (in tiles of the "Division" budget, with the points moved), the band read back as
// black on white, and the stroke colour turned for the band's polarity.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "common/database/setting_ids.h"
#include "host/testing.h"
#include "render/device/pdev.h"
#include "render/graphics/graphics_bodies.h"
#include "render/graphics/text_output.h"
#include "render/output/device_brush.h"
#include "tests/render/graphics/drawing_objects.h"
#include "tests/render/graphics/mono_band_fixture.h"

namespace {

class RasterDrawingTest : public MonoBandTest {
protected:
    void ClearBand(BYTE value = 0)
    {
        for (LONG y = 0; y < kBandHeight; ++y)
            std::memset(BandRow(band_, y), value, kBandWidth / 8);
    }
    bool Ink(LONG x, LONG y) { return ((BandRow(band_, y)[x / 8] >> (7 - x % 8)) & 1) != 0; }
    // Ink pixels inside r, and outside it.
    std::pair<LONG, LONG> InkInside(const RECTL& r)
    {
        LONG inside = 0, outside = 0;
        for (LONG y = 0; y < kBandHeight; ++y)
            for (LONG x = 0; x < kBandWidth; ++x)
                if (Ink(x, y))
                    ++(x >= r.left && x < r.right && y >= r.top && y < r.bottom ? inside : outside);
        return {inside, outside};
    }
    std::vector<host::EngineCall> EngineCallsNamed(const std::string& name)
    {
        std::vector<host::EngineCall> calls;
        for (const host::EngineCall& call : host::EngineCalls())
            if (call.name == name)
                calls.push_back(call);
        return calls;
    }
};

// Under the stamp every blit and device copy keeps the band's ink; without it a white brush
// or source erases.
TEST_F(RasterDrawingTest, StampKeepsExistingInk)
{
    EngineBitmap white(BMF_24BPP, 32, 32);
    for (LONG y = 0; y < 32; ++y)
        std::memset(white.Row(y), 0xFF, 96);
    BRUSHOBJ brush = SolidBrush(0xFFFFFF);
    for (bool stamp : {false, true}) {
        SCOPED_TRACE(stamp ? "stamp" : "no stamp");
        if (stamp)
            SetJobFlag(pdev_, JobFlag::Stamp);
        else
            ClearJobFlag(pdev_, JobFlag::Stamp);
        RECTL target{0, 0, 32, 32};
        POINTL zero{0, 0};
        ClearBand(0xFF);
        ASSERT_TRUE(RasterBitBlt(frontSo_, nullptr, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr,
                                 &brush, &zero, 0xF0F0));
        EXPECT_EQ(stamp ? 32 * 32 : 0, InkInside(target).first) << "BitBlt";
        ClearBand(0xFF);
        ASSERT_TRUE(RasterCopyBits(frontSo_, white.so(), nullptr, nullptr, nullptr, &target, &zero));
        EXPECT_EQ(stamp ? 32 * 32 : 0, InkInside(target).first) << "CopyBits";
    }
    ClearJobFlag(pdev_, JobFlag::Stamp);
}

// The driver's blit draws only the pieces the clip shows; the paint covers the clip's bounds.
TEST_F(RasterDrawingTest, ClipPiecesAndThePaintedBounds)
{
    BRUSHOBJ black = SolidBrush(0);
    POINTL zero{0, 0};
    RECTL target{0, 0, 64, 64};
    TestClip clip({RECTL{0, 0, 8, 8}, RECTL{40, 40, 48, 56}}, target);
    ClearBand();
    ASSERT_TRUE(RasterBitBlt(frontSo_, nullptr, nullptr, clip, nullptr, nullptr, &target, nullptr, nullptr, &black,
                             &zero, 0xF0F0));
    LONG ink = 0;
    for (LONG y = 0; y < 64; ++y)
        for (LONG x = 0; x < 64; ++x) {
            const bool shown = (x < 8 && y < 8) || (x >= 40 && x < 48 && y >= 40 && y < 56);
            ink += Ink(x, y) ? 1 : 0;
            ASSERT_EQ(shown, Ink(x, y)) << x << ", " << y;
        }
    EXPECT_EQ(64 + 128, ink);
    EXPECT_TRUE(EngineCallsNamed("EngBitBlt").empty());

    ClearBand();
    TestClip bounds({RECTL{10, 20, 30, 25}}, RECTL{0, 0, kBandWidth, kBandHeight});
    ASSERT_TRUE(RasterPaint(frontSo_, bounds, &black, &zero, OpaqueMix(R2_COPYPEN)));
    EXPECT_EQ((std::pair<LONG, LONG>{20 * 5, 0}), InkInside(RECTL{10, 20, 30, 25}));
}

// A ROP the driver does not evaluate goes to the engine on the band in tiles within the
// budget, covering the target once, with the source point moved per tile and the brush
// origin taken into band coordinates.
TEST_F(RasterDrawingTest, DeclinedBlitGoesToTheEngineInTiles)
{
    EngineBitmap source(BMF_1BPP, 64, 64);
    BRUSHOBJ black = SolidBrush(0);
    pdev_->division = 100;
    pdev_->surfaces.bandOrigin = POINTL{0, 64};
    RECTL target{3, 5, 43, 35};
    POINTL from{7, 9};
    POINTL brushOrigin{5, 70};
    host::ClearEngineCalls();
    ASSERT_TRUE(RasterBitBlt(frontSo_, source.so(), nullptr, nullptr, nullptr, nullptr, &target, &from, nullptr,
                             &black, &brushOrigin, 0xB8B8));
    const std::vector<host::EngineCall> calls = EngineCallsNamed("EngBitBlt");
    ASSERT_GT(calls.size(), 1u);
    std::vector<int> covered(40 * 30, 0);
    for (const host::EngineCall& call : calls) {
        ASSERT_TRUE(call.dest.has_value());
        const RECTL& tile = *call.dest;
        EXPECT_EQ(band_, call.target);
        EXPECT_LE(static_cast<LONGLONG>(tile.right - tile.left) * (tile.bottom - tile.top), 100);
        ASSERT_TRUE(call.sourcePoint.has_value());
        EXPECT_EQ(from.x + (tile.left - target.left), call.sourcePoint->x);
        EXPECT_EQ(from.y + (tile.top - target.top), call.sourcePoint->y);
        ASSERT_TRUE(call.brushOrigin.has_value());
        EXPECT_EQ(5, call.brushOrigin->x);
        EXPECT_EQ(6, call.brushOrigin->y);
        EXPECT_EQ(0xB8B8u, call.rop);
        for (LONG y = tile.top; y < tile.bottom; ++y)
            for (LONG x = tile.left; x < tile.right; ++x)
                ++covered[static_cast<size_t>(y - target.top) * 40 + (x - target.left)];
    }
    EXPECT_EQ(std::vector<int>(40 * 30, 1), covered);
}

// A pattern brush the band does not enlarge (scale 1) and a hatch are the engine's to paint.
TEST_F(RasterDrawingTest, UnscaledPatternsAndHatchesAreTheEngines)
{
    std::vector<BYTE> record = PatternBrushRecord(8, 8, false, band_);
    BRUSHOBJ pattern = PatternBrush(record);
    auto* brush = reinterpret_cast<DeviceBrush*>(record.data());
    RECTL target{0, 0, 16, 16};
    POINTL zero{0, 0};
    struct Case {
        const char* what;
        INT scale;
        ULONG hatch;
        bool engine;
    };
    const Case cases[] = {
        {"scale 1", 1, 6, true},
        {"scale 2", 2, 6, false},
        {"a hatch at scale 2", 2, HS_DIAGCROSS, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPdev(SettingId::RasterPatternScale, c.scale);
        brush->iHatch = c.hatch;
        host::ClearEngineCalls();
        RasterBitBlt(frontSo_, nullptr, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, &pattern,
                     &zero, 0xF0F0);
        EXPECT_EQ(c.engine, !EngineCallsNamed("EngBitBlt").empty());
    }
}

// The band read back into a 24-bit bitmap is black where it has ink and white elsewhere.
TEST_F(RasterDrawingTest, BandReadBackIsBlackOnWhite)
{
    ClearBand();
    for (LONG y = 0; y < 8; ++y)
        BandRow(band_, y)[0] = static_cast<BYTE>(0xF0 >> (y % 4));
    EngineBitmap copy(BMF_24BPP, 8, 8);
    for (LONG y = 0; y < 8; ++y)
        std::memset(copy.Row(y), 0x55, 24);
    RECTL dest{0, 0, 8, 8};
    POINTL from{0, 0};
    ASSERT_TRUE(RasterCopyBits(copy.so(), frontSo_, nullptr, nullptr, nullptr, &dest, &from));
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 8; ++x) {
            const BYTE expected = Ink(x, y) ? 0x00 : 0xFF;
            for (LONG c = 0; c < 3; ++c)
                ASSERT_EQ(expected, copy.Row(y)[3 * x + c]) << x << ", " << y;
        }
}

// The engine strokes on the band with the colour turned for its polarity; the caller's
// brush has its colour back afterwards.
TEST_F(RasterDrawingTest, StrokeColourIsTurnedForTheBand)
{
    TestPath path({Lines({Px(2, 2), Px(60, 2)})});
    LINEATTRS line = CosmeticLine();
    POINTL zero{0, 0};
    struct Case {
        ULONG color;
        ULONG engineSees;
    };
    const Case cases[] = {{0x000000, 0xFFFFFF}, {0xFFFFFF, 0x000000}, {0x808080, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        BRUSHOBJ brush = SolidBrush(c.color);
        host::ClearEngineCalls();
        RasterStrokePath(frontSo_, path, nullptr, nullptr, &brush, &zero, &line, OpaqueMix(R2_COPYPEN));
        const std::vector<host::EngineCall> calls = EngineCallsNamed("EngStrokePath");
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(band_, calls[0].target);
        EXPECT_EQ(c.engineSees, calls[0].brushColor);
        EXPECT_EQ(c.color, brush.iSolidColor);
    }
}

// What the driver leaves to the engine on the device surface (a wide pen GDI strokes itself,
// a fill, a paint, a text's opaque box) reaches the band: the engine reads the touched area
// back through DrvCopyBits, draws there and writes it back, ink exactly where it drew.
TEST_F(RasterDrawingTest, EngineDrawsOnTheDeviceSurfaceThroughItsReadBack)
{
    BRUSHOBJ black = SolidBrush(0x000000);
    POINTL zero{0, 0};
    const MIX mix = OpaqueMix(R2_COPYPEN);
    struct Case {
        const char* what;
        RECTL drawn;   // where the call puts ink
        std::function<BOOL()> call;
    };
    TestPath stroke({Lines({Px(12, 20), Px(88, 20)})});
    TestPath box({Lines({Px(20, 30), Px(60, 30), Px(60, 50), Px(20, 50)}, true)});
    TestClip paintClip({{30, 4, 50, 14}}, RECTL{0, 0, kBandWidth, kBandHeight});
    RECTL opaque{70, 40, 90, 60};
    LINEATTRS wide = GeometricLine(8.0f);
    const Case cases[] = {
        {"a wide pen", RECTL{8, 16, 92, 24},
         [&] { return EngStrokePath(frontSo_, stroke, nullptr, nullptr, &black, &zero, &wide, mix); }},
        {"a fill", RECTL{20, 30, 60, 50},
         [&] { return EngFillPath(frontSo_, box, nullptr, &black, &zero, mix, FP_ALTERNATEMODE); }},
        {"a paint", RECTL{30, 4, 50, 14}, [&] { return EngPaint(frontSo_, paintClip, &black, &zero, mix); }},
        {"a text's opaque box", opaque,
         [&] {
             return EngTextOut(frontSo_, nullptr, nullptr, nullptr, nullptr, &opaque, &black, &black, &zero, mix);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearBand();
        EXPECT_TRUE(c.call());
        const auto [inside, outside] = InkInside(c.drawn);
        EXPECT_EQ((c.drawn.right - c.drawn.left) * (c.drawn.bottom - c.drawn.top), inside);
        EXPECT_EQ(0, outside);
    }
}

// Band text: each glyph's bits take the fore brush into the band and leave the band as it was
// around them; the opaque rectangle is painted in any colour; under the stamp a white fore
// colour leaves the ink under the glyph.
TEST_F(RasterDrawingTest, GlyphsTakeTheForeBrushIntoTheBand)
{
    // An 8 x 4 glyph: rows 11110000, 00001111, 11111111, 10000001; drawn with its origin at (16, 8).
    std::vector<BYTE> block(sizeof(GLYPHBITS) + 4, 0);
    auto* bits = reinterpret_cast<GLYPHBITS*>(block.data());
    bits->ptlOrigin = POINTL{0, -4};
    bits->sizlBitmap = SIZEL{8, 4};
    const BYTE rows[4] = {0xF0, 0x0F, 0xFF, 0x81};
    std::memcpy(bits->aj, rows, sizeof(rows));
    GLYPHDEF def{};
    def.pgb = bits;
    GLYPHPOS glyph{1, &def, POINTL{16, 8}};
    STROBJ str{};
    str.cGlyphs = 1;
    str.flAccel = SO_HORIZONTAL;
    str.rclBkGround = RECTL{12, 2, 30, 12};
    str.pgp = &glyph;
    auto row = [&](LONG y) { return BandRow(band_, y)[2]; };   // pixels 16..23
    struct Case {
        const char* what;
        ULONG fore;
        bool stamp;
        BYTE under;              // the band's byte before
        const BYTE expected[4];  // rows 4..7 after
    };
    const Case cases[] = {
        {"black on white", 0x000000, false, 0x00, {0xF0, 0x0F, 0xFF, 0x81}},
        {"white on black", 0xFFFFFF, false, 0xFF, {0x0F, 0xF0, 0x00, 0x7E}},
        {"white stamped on black", 0xFFFFFF, true, 0xFF, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearBand(c.under);
        if (c.stamp)
            SetJobFlag(pdev_, JobFlag::Stamp);
        BRUSHOBJ fore = SolidBrush(c.fore);
        ASSERT_TRUE(RasterTextOut(frontSo_, &str, nullptr, nullptr, nullptr, nullptr, &fore, nullptr, nullptr,
                                  OpaqueMix(R2_COPYPEN)));
        ClearJobFlag(pdev_, JobFlag::Stamp);
        for (LONG y = 0; y < 4; ++y)
            EXPECT_EQ(c.expected[y], row(4 + y)) << "row " << y;
        EXPECT_EQ(c.under, BandRow(band_, 3)[2]) << "above the glyph";
        EXPECT_EQ(c.under, BandRow(band_, 4)[1]) << "left of the glyph";
    }
    // A black opaque rectangle is painted under the string.
    ClearBand();
    BRUSHOBJ white = SolidBrush(0xFFFFFF), black = SolidBrush(0);
    RECTL opaque{12, 2, 30, 12};
    ASSERT_TRUE(RasterTextOut(frontSo_, &str, nullptr, nullptr, nullptr, &opaque, &white, &black, nullptr,
                              OpaqueMix(R2_COPYPEN)));
    EXPECT_EQ(18 * 10 - 18, InkInside(opaque).first);   // the glyph's 18 bits white
    EXPECT_EQ(0, InkInside(opaque).second);
}

}  // namespace
