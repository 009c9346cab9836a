// The blit rules of the vector path on a live PDEV: which ROPs the printer takes and which
// go to the engine, brush fills through complex clips, the SRCINVERT record, the answer to
// the engine's read-back, and printer-side stretching with its raster destination size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/database/setting_ids.h"
#include "host/testing.h"
#include "render/device/pdev.h"
#include "render/graphics/graphics_bodies.h"
#include "tests/render/graphics/drawing_objects.h"
#include "tests/support/live_pdev_fixture.h"

namespace {

class VectorBlitsTest : public VectorPdevTest {
protected:
    void SetUp() override
    {
        VectorPdevTest::SetUp();
        if (HasFatalFailure())
            return;
        OpenDocument();
        if (HasFatalFailure())
            return;
        pdev_->flow.frameExtent = pso_->sizlBitmap;
        SetPdev(SettingId::ColorMode, static_cast<INT>(ColorMode::Color));
        host::ClearEngineCalls();
    }
    void TearDown() override
    {
        UnlockAll();
        for (HSURF bitmap : bitmaps_) {
            EngDeleteSurface(bitmap);
        }
        host::ClearEngineCalls();
        host::SetEngineResult(TRUE);
        LivePdevTest::TearDown();
    }
    std::string Sent() { return JobBytes() + Pending(); }
    static std::vector<std::string> EngineNames()
    {
        std::vector<std::string> names;
        for (const host::EngineCall& call : host::EngineCalls())
            names.push_back(call.name);
        return names;
    }
    SURFOBJ* Bitmap(LONG cx, LONG cy, ULONG format)
    {
        HSURF bitmap = reinterpret_cast<HSURF>(EngCreateBitmap({cx, cy}, 0, format, BMF_TOPDOWN, nullptr));
        EXPECT_NE(nullptr, bitmap);
        bitmaps_.push_back(bitmap);
        SURFOBJ* pso = EngLockSurface(bitmap);
        locked_.push_back(pso);
        return pso;
    }
    void UnlockAll()
    {
        for (SURFOBJ* pso : locked_)
            EngUnlockSurface(pso);
        locked_.clear();
    }
    std::vector<HSURF> bitmaps_;
    std::vector<SURFOBJ*> locked_;
};

// --- the ROP4 filter

struct RopRow {
    ROP4 rop4;
    bool mask;
    bool brush;
    bool source;          // a source bitmap, as GDI gives one to a ROP that reads it
    const char* engine;   // "" when the printer side answered
    BOOL result;
};

constexpr RopRow kRops[] = {
    {0xCCAA, false, false, false, "", TRUE},    // source through no mask: nothing to draw
    {0xCCAA, true, false, true, "EngBitBlt", TRUE},
    {0xAAF5, true, true, false, "EngBitBlt", TRUE},   // differing bytes, not a masked pattern
    {0xAAF0, true, true, false, "", TRUE},      // pattern through a mask: the printer's
    {0xAAFA, true, true, false, "", TRUE},
    {0xAAA0, true, true, false, "", TRUE},
    {0xFFFF, false, false, false, "EngBitBlt", TRUE},  // destination-only: the engine's
    {0x5555, false, false, false, "EngBitBlt", TRUE},
};

TEST_F(VectorBlitsTest, EachRop4GoesToThePrinterOrTheEngine)
{
    SURFOBJ* mask = Bitmap(40, 40, BMF_1BPP);
    SURFOBJ* source = Bitmap(40, 40, BMF_24BPP);
    BRUSHOBJ brush = SolidBrush(0);
    for (const RopRow& row : kRops) {
        SCOPED_TRACE(row.rop4);
        host::ClearEngineCalls();
        RECTL target{10, 10, 50, 50};
        POINTL origin{0, 0};
        const BOOL result = VectorBitBlt(pso_, row.source ? source : nullptr, row.mask ? mask : nullptr, nullptr, nullptr, nullptr,
                                         &target, &origin, &origin, row.brush ? &brush : nullptr, &origin, row.rop4);
        EXPECT_EQ(row.result, result);
        const std::vector<std::string> expected =
            std::string(row.engine).empty() ? std::vector<std::string>{} : std::vector<std::string>{row.engine};
        EXPECT_EQ(expected, EngineNames());
    }
    UnlockAll();
}

TEST_F(VectorBlitsTest, ADestinationOnlyRopSetsTheMergeControlAndIsTheEnginesEvenAfterAWriteFailure)
{
    RECTL target{10, 10, 50, 50};
    POINTL origin{0, 0};
    const std::string before = Sent();
    EXPECT_TRUE(VectorBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, nullptr, &target, &origin, &origin, nullptr,
                             &origin, 0xFFFF));
    EXPECT_NE(std::string::npos, Sent().substr(before.size()).find("MC1,255"));
    ASSERT_EQ(1u, host::EngineCalls().size());
    EXPECT_EQ(0xFFFFu, host::EngineCalls()[0].rop);
    EXPECT_EQ(nullptr, host::EngineCalls()[0].brush);
    EXPECT_EQ(0u, pdev_->blit.engineRopActive);

    // After a failed write the engine still gets it; its drawing cannot be written back onto the
    // page (the driver's DrvCopyBits refuses), so the call fails.
    SetJobFlag(pdev_, JobFlag::WriteFailed);
    host::ClearEngineCalls();
    EXPECT_FALSE(VectorBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, nullptr, &target, &origin, &origin, nullptr,
                              &origin, 0x5555));
    EXPECT_EQ(std::vector<std::string>{"EngBitBlt"}, EngineNames());
    BRUSHOBJ brush = SolidBrush(0);
    EXPECT_FALSE(VectorBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, nullptr, &target, &origin, &origin, &brush,
                              &origin, 0xF0F0));
    ClearJobFlag(pdev_, JobFlag::WriteFailed);
}

// --- brush fills through a complex clip

struct ClipFillRow {
    RECTL target;
    LONG pattern;          // side of a pattern brush; 0 for BLACKNESS without a brush
    const char* command;   // what shows how it was filled; "" for the image senders
};

constexpr ClipFillRow kClipFills[] = {
    {{100, 100, 115, 300}, 0, "RR"},       // narrower than 16: rectangle by rectangle
    {{100, 100, 116, 116}, 0, "FP"},       // the clip's outline as a polygon
    {{100, 100, 300, 300}, 64, "FP"},      // 64 x 64 x 3 fits one pattern download
    {{100, 100, 300, 300}, 128, ""},       // 128 x 128 x 3 does not: an image
};

TEST_F(VectorBlitsTest, BrushFillsOnAComplexClipGoByTheirSizes)
{
    for (const ClipFillRow& row : kClipFills) {
        SCOPED_TRACE(row.target.right - row.target.left);
        RECTL target = row.target;
        TestClip clip({{100, 100, 108, 300}, {110, 100, 300, 300}}, target);
        ASSERT_EQ(DC_COMPLEX, clip.get()->iDComplexity);
        std::vector<BYTE> record = PatternBrushRecord(row.pattern, row.pattern, false, pso_);
        BRUSHOBJ brush = PatternBrush(record);
        POINTL origin{0, 0};
        const std::string before = Sent();
        const BOOL result = VectorBitBlt(pso_, nullptr, nullptr, clip, clip, nullptr, &target, nullptr, nullptr,
                                         row.pattern != 0 ? &brush : nullptr, &origin, row.pattern != 0 ? 0xF0F0 : 0);
        const std::string added = Sent().substr(before.size());
        if (std::string(row.command).empty()) {
            EXPECT_FALSE(result);
            EXPECT_EQ("", added);
        } else {
            EXPECT_TRUE(result);
            EXPECT_NE(std::string::npos, added.find(row.command)) << added;
        }
        EXPECT_TRUE(host::EngineCalls().empty());
    }
}

// --- what the vector blits remember

TEST_F(VectorBlitsTest, ImageBlitsRecordTheirRopAndTheLastSrcInvertCorner)
{
    SURFOBJ* source = Bitmap(40, 40, BMF_24BPP);
    POINTL origin{0, 0};
    RECTL first{100, 100, 140, 140};
    VectorBitBlt(pso_, source, nullptr, nullptr, nullptr, nullptr, &first, &origin, nullptr, nullptr, nullptr, 0x8888);
    EXPECT_EQ(0x8888u, pdev_->blit.lastBlitRop4);
    EXPECT_EQ(0, pdev_->blit.lastXorOrigin.x);
    EXPECT_EQ(1u, pdev_->blit.destinationSize.set);
    EXPECT_EQ(40, pdev_->blit.destinationSize.width);
    VectorBitBlt(pso_, source, nullptr, nullptr, nullptr, nullptr, &first, &origin, nullptr, nullptr, nullptr, 0x6666);
    EXPECT_EQ(0x6666u, pdev_->blit.lastBlitRop4);
    EXPECT_EQ(100, pdev_->blit.lastXorOrigin.x);
    EXPECT_EQ(100, pdev_->blit.lastXorOrigin.y);
    RECTL dest{5, 7, 45, 47};
    RECTL src{0, 0, 40, 40};
    VectorStretchBltROP(pso_, source, nullptr, nullptr, nullptr, nullptr, nullptr, &origin, &dest, &src, nullptr,
                        COLORONCOLOR, nullptr, 0x6666);
    EXPECT_EQ(5, pdev_->blit.lastXorOrigin.x);
    EXPECT_EQ(7, pdev_->blit.lastXorOrigin.y);
    UnlockAll();
}

// --- the engine's read-back of the page

TEST_F(VectorBlitsTest, AReadBackTurnsBlackToWhiteAndEverythingElseToBlack)
{
    SURFOBJ* bitmap = Bitmap(2, 1, BMF_24BPP);
    auto* bits = static_cast<BYTE*>(bitmap->pvScan0);
    const BYTE pixels[6] = {0, 0, 0, 1, 0, 0};
    std::copy(std::begin(pixels), std::end(pixels), bits);
    RECTL rect{0, 0, 2, 1};
    POINTL origin{0, 0};
    const std::string before = Sent();
    EXPECT_TRUE(VectorCopyBits(bitmap, pso_, nullptr, nullptr, nullptr, &rect, &origin));
    EXPECT_EQ((std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0, 0, 0}), std::vector<BYTE>(bits, bits + 6));
    EXPECT_EQ(before, Sent());
    // A rectangle larger than the bitmap is answered within it (ASan watches).
    RECTL large{0, 0, 5000, 5000};
    EXPECT_TRUE(VectorCopyBits(bitmap, pso_, nullptr, nullptr, nullptr, &large, &origin));
    // Other formats, clipped read-backs and copies between two engine bitmaps fail.
    SURFOBJ* grey = Bitmap(2, 1, BMF_8BPP);
    EXPECT_FALSE(VectorCopyBits(grey, pso_, nullptr, nullptr, nullptr, &rect, &origin));
    TestClip clip({{0, 0, 1, 1}}, rect);
    EXPECT_FALSE(VectorCopyBits(bitmap, pso_, nullptr, clip, nullptr, &rect, &origin));
    EXPECT_FALSE(VectorCopyBits(bitmap, grey, nullptr, nullptr, nullptr, &rect, &origin));
    UnlockAll();
}

// --- printer-side stretching

TEST_F(VectorBlitsTest, AnEnlargementWritesTheRasterDestinationSizeInDecipoints)
{
    SetPdev(SettingId::ScaleByDriver, 0);
    ASSERT_EQ(600, pdev_->devmode->dmYResolution);
    SURFOBJ* source = Bitmap(100, 100, BMF_24BPP);
    RECTL dest{100, 100, 300, 300};
    RECTL src{0, 0, 100, 100};
    POINTL origin{0, 0};
    const std::string before = Sent();
    VectorStretchBlt(pso_, source, nullptr, nullptr, nullptr, nullptr, nullptr, &origin, &dest, &src, nullptr,
                     COLORONCOLOR);
    const std::string added = Sent().substr(before.size());
    EXPECT_NE(std::string::npos, added.find("\x1b*t240.0v240.0H")) << added;
    EXPECT_TRUE(host::EngineCalls().empty());
    EXPECT_EQ(200, pdev_->blit.destinationSize.width);
    // Left of the page the visible size is still measured from the destination's own left.
    RECTL left{-100, 0, 100, 100};
    RECTL half{0, 0, 100, 50};
    const std::string mid = Sent();
    VectorStretchBlt(pso_, source, nullptr, nullptr, nullptr, nullptr, nullptr, &origin, &left, &half, nullptr,
                     COLORONCOLOR);
    // The width (2400 as before) is not written again.
    EXPECT_NE(std::string::npos, Sent().substr(mid.size()).find("\x1b*t120.0V")) << Sent().substr(mid.size());
    EXPECT_EQ(2400u, pdev_->output.destinationWidth);
    UnlockAll();
}

struct StretchRow {
    ULONG format;
    RECTL dest;
    const char* engine;
};

constexpr StretchRow kStretches[] = {
    {BMF_24BPP, {0, 0, 50, 50}, "EngStretchBlt"},    // a colour reduction: the engine's tiles
    {BMF_1BPP, {0, 0, 50, 50}, ""},                  // a 1-bit one: the printer's
    {BMF_24BPP, {50, 0, 0, 100}, "EngStretchBlt"},   // backwards
};

TEST_F(VectorBlitsTest, ReductionsAndBackwardsStretchesAreTheEnginesExceptForOneBitSources)
{
    for (const StretchRow& row : kStretches) {
        SCOPED_TRACE(row.format);
        host::ClearEngineCalls();
        SURFOBJ* source = Bitmap(100, 100, row.format);
        RECTL dest = row.dest;
        RECTL src{0, 0, 100, 100};
        POINTL origin{0, 0};
        VectorStretchBlt(pso_, source, nullptr, nullptr, nullptr, nullptr, nullptr, &origin, &dest, &src, nullptr,
                         COLORONCOLOR);
        const std::vector<std::string> expected =
            std::string(row.engine).empty() ? std::vector<std::string>{} : std::vector<std::string>{row.engine};
        EXPECT_EQ(expected, EngineNames());
    }
    UnlockAll();
}

TEST_F(VectorBlitsTest, NothingVisibleOrASizeOfNoTenthsDrawsNothing)
{
    SURFOBJ* source = Bitmap(4, 4, BMF_24BPP);
    POINTL origin{0, 0};
    // A clip beside the destination: nothing visible, checked before any unsigned size.
    RECTL dest{100, 100, 104, 104};
    RECTL src{0, 0, 4, 4};
    CLIPOBJ* beside = EngCreateClip();
    ASSERT_NE(nullptr, beside);
    beside->iDComplexity = DC_RECT;
    beside->rclBounds = {500, 500, 600, 600};
    const std::string before = Sent();
    EXPECT_TRUE(VectorStretchBlt(pso_, source, nullptr, beside, nullptr, nullptr, nullptr, &origin, &dest, &src,
                                 nullptr, COLORONCOLOR));
    EngDeleteClip(beside);
    EXPECT_EQ(before, Sent());
    // One pixel at 5 % rounds to no tenths.
    SetPdev(SettingId::ScaleByDriver, 1);
    pdev_->scalePermille = 50;
    RECTL thin{10, 10, 11, 30};
    RECTL one{0, 0, 1, 1};
    EXPECT_TRUE(VectorStretchBlt(pso_, source, nullptr, nullptr, nullptr, nullptr, nullptr, &origin, &thin, &one,
                                 nullptr, COLORONCOLOR));
    EXPECT_EQ(before, Sent());
    EXPECT_TRUE(host::EngineCalls().empty());
    UnlockAll();
}

TEST_F(VectorBlitsTest, AFailedWriteFailsEveryPrinterPathBeforeAnyCommand)
{
    SURFOBJ* source = Bitmap(4, 4, BMF_24BPP);
    SetJobFlag(pdev_, JobFlag::WriteFailed);
    POINTL origin{0, 0};
    RECTL dest{100, 100, 108, 108};
    RECTL src{0, 0, 4, 4};
    const std::string before = Sent();
    EXPECT_FALSE(VectorCopyBits(pso_, source, nullptr, nullptr, nullptr, &dest, &origin));
    EXPECT_FALSE(VectorStretchBlt(pso_, source, nullptr, nullptr, nullptr, nullptr, nullptr, &origin, &dest, &src,
                                  nullptr, COLORONCOLOR));
    EXPECT_FALSE(VectorStretchBltROP(pso_, source, nullptr, nullptr, nullptr, nullptr, nullptr, &origin, &dest, &src,
                                     nullptr, COLORONCOLOR, nullptr, 0xCCCC));
    EXPECT_EQ(before, Sent());
    ClearJobFlag(pdev_, JobFlag::WriteFailed);
    UnlockAll();
}

}  // namespace
