// The 1-bit band blitters on the band of a live monochrome raster PDEV: every ROP3 they
// evaluate against the host engine's rendering of the same ROP3 (in colour terms, white = 1,
// on a bitmap of the band's bits inverted), the mask's choice of the two codes, the dither at
// the page position across bands, the pattern enlargement and what they decline.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/database/setting_ids.h"
#include "render/device/pdev.h"
#include "render/graphics/band_blit.h"
#include "render/output/device_brush.h"
#include "tests/render/graphics/drawing_objects.h"
#include "tests/render/graphics/mono_band_fixture.h"

namespace {

using BandBlitTest = MonoBandTest;

// Every d, s (or brush) and mask combination meets in a 16 x 2 block: d = 1100..., s = 1010...
// in colour terms, the mask 11110000.
constexpr BYTE kDestColour = 0xCC;
constexpr BYTE kSourceColour = 0xAA;
constexpr BYTE kMaskBits = 0xF0;
constexpr LONG kBlockWidth = 16;
constexpr LONG kBlockRows = 2;

struct Operands {
    bool brush;        // the operand is a solid brush, else the source
    ULONG brushColor;  // 0 black, 0xFFFFFF white
    bool mask;
};

// The engine on the colour-terms picture; its result turned back into ink.
std::vector<BYTE> EngineReference(ROP4 rop4, const Operands& op)
{
    EngineBitmap dest(BMF_1BPP, kBlockWidth, kBlockRows), source(BMF_1BPP, kBlockWidth, kBlockRows),
        mask(BMF_1BPP, kBlockWidth, kBlockRows);
    for (LONG y = 0; y < kBlockRows; ++y) {
        std::memset(dest.Row(y), kDestColour, 2);
        std::memset(source.Row(y), kSourceColour, 2);
        std::memset(mask.Row(y), kMaskBits, 2);
    }
    RECTL rect{0, 0, kBlockWidth, kBlockRows};
    POINTL zero{0, 0};
    BRUSHOBJ brush = SolidBrush(op.brushColor);
    EXPECT_TRUE(EngBitBlt(dest.so(), op.brush ? nullptr : source.so(), op.mask ? mask.so() : nullptr, nullptr,
                          nullptr, &rect, op.brush ? nullptr : &zero, op.mask ? &zero : nullptr,
                          op.brush ? &brush : nullptr, &zero, rop4));
    std::vector<BYTE> ink;
    for (LONG y = 0; y < kBlockRows; ++y)
        for (LONG b = 0; b < 2; ++b)
            ink.push_back(static_cast<BYTE>(~dest.Row(y)[b]));
    return ink;
}

TEST_F(BandBlitTest, EveryEvaluatedRopMatchesTheEngine)
{
    EngineBitmap source(BMF_1BPP, kBlockWidth, kBlockRows), mask(BMF_1BPP, kBlockWidth, kBlockRows);
    for (LONG y = 0; y < kBlockRows; ++y) {
        std::memset(source.Row(y), kSourceColour, 2);
        std::memset(mask.Row(y), kMaskBits, 2);
    }
    UINT evaluated = 0;
    for (UINT rop = 0; rop < 256; ++rop) {
        const BYTE code = RopCodeOf(static_cast<BYTE>(rop));
        if (code == 0)
            continue;
        ++evaluated;
        const bool brushOperand = (code & RopBits::Brush) != 0;
        // The no-operand codes are evaluated by both blitters.
        std::vector<Operands> runs;
        if (!brushOperand)
            runs.push_back({false, 0, false});
        if (brushOperand || (code & RopBits::NoOperand) != 0) {
            runs.push_back({true, 0x000000, false});
            runs.push_back({true, 0xFFFFFF, false});
        }
        for (const Operands& op : runs) {
            SCOPED_TRACE(::testing::Message() << "ROP3 0x" << std::hex << rop << (op.brush ? " brush " : " source ")
                                              << op.brushColor);
            PlantBand(std::vector<BYTE>(4, static_cast<BYTE>(~kDestColour)));
            const ROP4 rop4 = rop | rop << 8;
            RECTL rect{0, 0, kBlockWidth, kBlockRows};
            POINTL zero{0, 0};
            BRUSHOBJ brush = SolidBrush(op.brushColor);
            ASSERT_TRUE(Blt1bpp(band_, op.brush ? nullptr : source.so(), nullptr, xlate_, &rect, &zero, nullptr,
                                op.brush ? &brush : nullptr, &zero, RopCodeOfRop4(rop4)));
            EXPECT_EQ(EngineReference(rop4, op), BandBytes(4));
        }
    }
    EXPECT_EQ(28u, evaluated);
}

// With a mask the foreground code draws where its bit is set, the background code elsewhere.
TEST_F(BandBlitTest, TheMaskPicksTheForegroundOrBackgroundCode)
{
    struct Case {
        ROP4 rop4;
        bool brush;
    };
    const Case cases[] = {
        {0xAACC, false},   // source through the mask, the page elsewhere
        {0x8866, false},   // SRCINVERT where set, SRCAND elsewhere
        {0x33EE, false},
        {0xAAF0, true},    // brush through the mask
        {0x5AA0, true},
    };
    EngineBitmap source(BMF_1BPP, kBlockWidth, kBlockRows), mask(BMF_1BPP, kBlockWidth, kBlockRows);
    for (LONG y = 0; y < kBlockRows; ++y) {
        std::memset(source.Row(y), kSourceColour, 2);
        std::memset(mask.Row(y), kMaskBits, 2);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "ROP4 0x" << std::hex << c.rop4);
        PlantBand(std::vector<BYTE>(4, static_cast<BYTE>(~kDestColour)));
        RECTL rect{0, 0, kBlockWidth, kBlockRows};
        POINTL zero{0, 0};
        BRUSHOBJ black = SolidBrush(0);
        ASSERT_TRUE(Blt1bpp(band_, c.brush ? nullptr : source.so(), mask.so(), xlate_, &rect, &zero, &zero,
                            c.brush ? &black : nullptr, &zero, RopCodeOfRop4(c.rop4)));
        EXPECT_EQ(EngineReference(c.rop4, {c.brush, 0, true}), BandBytes(4));
    }
    // Two codes and no mask: the engine's call.
    RECTL rect{0, 0, kBlockWidth, kBlockRows};
    POINTL zero{0, 0};
    EXPECT_FALSE(Blt1bpp(band_, source.so(), nullptr, xlate_, &rect, &zero, nullptr, nullptr, &zero,
                         RopCodeOfRop4(0xAACC)));
}

// Bits outside the rectangle stay as they were, at both edges of a row.
TEST_F(BandBlitTest, EdgeBitsOutsideTheRectangleStay)
{
    EngineBitmap source(BMF_1BPP, 32, 1);   // all black: ink everywhere it lands
    PlantBand({0x00, 0x00});
    RECTL rect{3, 0, 13, 1};
    POINTL zero{0, 0};
    ASSERT_TRUE(Blt1bpp(band_, source.so(), nullptr, xlate_, &rect, &zero, nullptr, nullptr, &zero, 0x0404));
    EXPECT_EQ((std::vector<BYTE>{0x1F, 0xF8}), BandBytes(2));
    PlantBand({0xFF, 0xFF});
    BRUSHOBJ white = SolidBrush(0xFFFFFF);
    ASSERT_TRUE(Blt1bpp(band_, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, &white, &zero, 0x8484));
    EXPECT_EQ((std::vector<BYTE>{0xE0, 0x07}), BandBytes(2));
}

// A grey ramp copied as one band and as two bands whose origins follow the walk gives the
// same dither, down a portrait page and across a landscape one.
TEST_F(BandBlitTest, DitherRunsOnAcrossBands)
{
    constexpr LONG kSize = 64;
    EngineBitmap ramp(BMF_24BPP, kSize, kSize);
    for (LONG y = 0; y < kSize; ++y)
        for (LONG x = 0; x < kSize; ++x)
            std::memset(ramp.Row(y) + 3 * x, static_cast<int>((x * 7 + y * 3) % 256), 3);
    auto draw = [&](POINTL origin, RECTL rect, POINTL from, WORD code) {
        pdev_->surfaces.bandOrigin = origin;
        ASSERT_TRUE(Blt1bpp(band_, ramp.so(), nullptr, nullptr, &rect, &from, nullptr, nullptr, nullptr, code));
    };
    auto picture = [&](LONG width, LONG height) {
        std::vector<BYTE> bits;
        for (LONG y = 0; y < height; ++y)
            bits.insert(bits.end(), BandRow(band_, y), BandRow(band_, y) + width / 8);
        return bits;
    };
    struct Case {
        const char* walk;
        bool across;
        WORD code;
    };
    const Case cases[] = {{"down", false, 0x0404}, {"across", true, 0x0404}, {"down, inverted", false, 0x4444}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.walk);
        RECTL whole{0, 0, kSize, kSize};
        for (LONG y = 0; y < kSize; ++y)
            std::memset(BandRow(band_, y), 0, kSize / 8);
        draw(POINTL{0, 0}, whole, POINTL{0, 0}, c.code);
        const std::vector<BYTE> oneBand = picture(kSize, kSize);
        std::vector<BYTE> twoBands;
        // A split that is no multiple of the matrix's period shows where the band origin is used.
        const LONG period = static_cast<LONG>(c.across ? pdev_->matrixWidth : pdev_->matrixHeight);
        const LONG kHalf = kSize / 2 + (kSize / 2 % period == 0 ? 8 : 0);
        ASSERT_NE(0, kHalf % period);
        if (!c.across) {
            for (LONG part = 0; part < 2; ++part) {
                const LONG from = part * kHalf, rows = part == 0 ? kHalf : kSize - kHalf;
                draw(POINTL{0, from}, RECTL{0, 0, kSize, rows}, POINTL{0, from}, c.code);
                const std::vector<BYTE> bits = picture(kSize, rows);
                twoBands.insert(twoBands.end(), bits.begin(), bits.end());
            }
        } else {
            std::vector<std::vector<BYTE>> halves;
            for (LONG part = 0; part < 2; ++part) {
                const LONG from = part * kHalf, columns = part == 0 ? kHalf : kSize - kHalf;
                draw(POINTL{from, 0}, RECTL{0, 0, columns, kSize}, POINTL{from, 0}, c.code);
                halves.push_back(picture(columns, kSize));
            }
            for (LONG y = 0; y < kSize; ++y)
                for (LONG part = 0; part < 2; ++part) {
                    const LONG bytes = (part == 0 ? kHalf : kSize - kHalf) / 8;
                    twoBands.insert(twoBands.end(), halves[part].begin() + y * bytes,
                                    halves[part].begin() + (y + 1) * bytes);
                }
        }
        EXPECT_EQ(oneBand, twoBands);
        // A ramp from black to light grey is neither blank nor solid.
        size_t ink = 0;
        for (BYTE b : oneBand)
            ink += static_cast<size_t>(__builtin_popcount(b));
        EXPECT_GT(ink, 0u);
        EXPECT_LT(ink, oneBand.size() * 8);
    }
}

// A solid brush dithers as the realised dither brush of its colour, by page position, and the
// PDEV keeps one dither brush for the last colour.
TEST_F(BandBlitTest, SolidBrushDithersByPagePositionAndIsCached)
{
    BRUSHOBJ grey = SolidBrush(0x808080);
    RECTL rect{0, 0, 64, 16};
    POINTL zero{0, 0};
    ASSERT_TRUE(Blt1bpp(band_, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, &grey, &zero, 0x8484));
    const void* cached = pdev_->surfaces.brushScratch;
    ASSERT_NE(nullptr, cached);
    for (LONG y = 0; y < 16; ++y)
        for (LONG x = 0; x < 64; ++x) {
            const BYTE threshold = pdev_->matrix[(y % pdev_->matrixHeight) * pdev_->matrixWidth +
                                                 x % pdev_->matrixWidth];
            const bool ink = ((BandRow(band_, y)[x / 8] >> (7 - x % 8)) & 1) != 0;
            ASSERT_EQ(DitherGrey(0x808080) < threshold, ink) << x << ", " << y;
        }
    ASSERT_TRUE(Blt1bpp(band_, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, &grey, &zero, 0x8484));
    EXPECT_EQ(cached, pdev_->surfaces.brushScratch);
}

// A pattern brush at RasterPatternScale 3 paints each pattern pixel as a 3 x 3 block; at 1,
// and for a hatch, the blitters decline.
TEST_F(BandBlitTest, PatternBrushesAreEnlargedByTheScale)
{
    // A 2 x 2 checker, black at (0, 0) and (1, 1), through a two-colour table.
    std::vector<BYTE> record = PatternBrushRecord(2, 2, false, band_);
    record.resize(record.size() + 8);
    auto* brush = reinterpret_cast<DeviceBrush*>(record.data());
    BYTE* rows = record.data() + sizeof(DeviceBrush);
    rows[0] = 0x40;                  // row 0: black, white
    rows[brush->rowStride] = 0x80;   // row 1: white, black
    brush->paletteCount = 2;
    const DWORD palette[2] = {0x000000, 0xFFFFFF};
    std::memcpy(record.data() + brush->paletteOffset, palette, sizeof(palette));
    BRUSHOBJ pattern = PatternBrush(record);
    RECTL rect{0, 0, 12, 6};
    POINTL zero{0, 0};

    SetPdev(SettingId::RasterPatternScale, 1);
    EXPECT_FALSE(Blt1bpp(band_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &pattern, &zero, 0x8484));
    SetPdev(SettingId::RasterPatternScale, 3);
    for (LONG y = 0; y < 6; ++y)
        std::memset(BandRow(band_, y), 0, 2);
    ASSERT_TRUE(Blt1bpp(band_, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, &pattern, &zero, 0x8484));
    for (LONG y = 0; y < 6; ++y)
        for (LONG x = 0; x < 12; ++x) {
            const bool black = ((x / 3) % 2) == ((y / 3) % 2);
            ASSERT_EQ(black, ((BandRow(band_, y)[x / 8] >> (7 - x % 8)) & 1) != 0) << x << ", " << y;
        }
    brush->iHatch = HS_CROSS;
    EXPECT_FALSE(Blt1bpp(band_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &pattern, &zero, 0x8484));
}

// What the blitters leave to the engine.
TEST_F(BandBlitTest, DeclinedCalls)
{
    EngineBitmap source(BMF_1BPP, 16, 2), eightBit(BMF_8BPP, 16, 2);
    BRUSHOBJ black = SolidBrush(0);
    struct Case {
        const char* what;
        SURFOBJ* target;
        SURFOBJ* source;
        BRUSHOBJ* brush;
        WORD code;
    };
    const Case cases[] = {
        {"a ROP3 without a code", band_, source.so(), nullptr, RopCodeOfRop4(0xB8B8)},
        {"a brush code with a source", band_, source.so(), &black, RopCodeOfRop4(0xF0F0)},
        {"a source code with a brush only", band_, nullptr, &black, RopCodeOfRop4(0xCCCC)},
        {"no source and no brush", band_, nullptr, nullptr, RopCodeOfRop4(0xCCCC)},
        {"a target that is not 1-bit", eightBit.so(), source.so(), nullptr, RopCodeOfRop4(0xCCCC)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Blt1bpp(c.target, c.source, nullptr, nullptr, nullptr, nullptr, nullptr, c.brush, nullptr,
                             c.code));
    }
}

}  // namespace
