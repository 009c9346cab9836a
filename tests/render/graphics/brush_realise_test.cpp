// DrvRealizeBrush's body on the PDEV behind a printer DC's device surface: the record's
// geometry and magnification, the stored pixel formats, the dither area, the mask, the
// colour table, the pattern numbers and the scratch record of calls without a BRUSHOBJ.
// GDI's realisation memory is handed out dirty, so every zero below was written.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/device/ddi_doors.h"
#include "render/device/page_geometry.h"
#include "render/graphics/graphics_bodies.h"
#include "render/output/device_brush.h"
#include "tests/support/live_pdev_fixture.h"

namespace {

// A bitmap as GDI describes it; bottom-up bitmaps start their scan at the last row in memory.
struct Bitmap {
    std::vector<BYTE> bits;
    SURFOBJ so{};
    Bitmap(ULONG format, LONG width, LONG height, LONG stride, std::vector<BYTE> rows, bool bottomUp = false)
        : bits(std::move(rows))
    {
        bits.resize(static_cast<size_t>(stride) * (height > 0 ? height : 1));
        so.iType = STYPE_BITMAP;
        so.iBitmapFormat = format;
        so.sizlBitmap = SIZEL{width, height};
        so.lDelta = bottomUp ? -stride : stride;
        so.pvScan0 = bottomUp && height > 0 ? bits.data() + static_cast<size_t>(stride) * (height - 1) : bits.data();
        so.pvBits = bits.data();
        so.fjBitmap = bottomUp ? 0 : BMF_TOPDOWN;
    }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
};

std::vector<BYTE> Bytes(const DeviceBrush* brush, DWORD offset, size_t count)
{
    const BYTE* at = reinterpret_cast<const BYTE*>(brush) + offset;
    return std::vector<BYTE>(at, at + count);
}

constexpr DWORD kBits = sizeof(DeviceBrush);

class BrushRealiseTest : public LivePdevTest {
protected:
    void SetUp() override
    {
        LivePdevTest::SetUp();
        ASSERT_NE(nullptr, OpenDc());
        hatch_ = CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
    }
    void TearDown() override
    {
        for (BRUSHOBJ* pbo : brushes_)
            host::DeleteBrushForTest(pbo);
        DeleteObject(hatch_);
        LivePdevTest::TearDown();
    }
    // A fresh BRUSHOBJ of GDI's for the device surface.
    BRUSHOBJ* Brush()
    {
        BRUSHOBJ* pbo = host::CreateBrushForTest(hatch_, pso_, nullptr);
        brushes_.push_back(pbo);
        return pbo;
    }
    const DeviceBrush* Realise(SURFOBJ* pattern, SURFOBJ* mask = nullptr, XLATEOBJ* pxlo = nullptr, ULONG iHatch = 6,
                               SURFOBJ* target = nullptr)
    {
        BRUSHOBJ* pbo = Brush();
        if (DoRealizeBrush(pbo, target != nullptr ? target : pso_, pattern, mask, pxlo, iHatch) != TRUE)
            return nullptr;
        return static_cast<const DeviceBrush*>(pbo->pvRbrush);
    }
    void PlantMatrix(DWORD width, DWORD height, BYTE threshold)
    {
        FreeHalftoneMatrix(pdev_);
        if (width == 0)
            return;
        pdev_->matrix = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, width * height));
        for (DWORD i = 0; i < width * height; ++i)
            pdev_->matrix[i] = threshold;
        pdev_->matrixWidth = width;
        pdev_->matrixHeight = height;
    }

    HBRUSH hatch_ = nullptr;
    std::vector<BRUSHOBJ*> brushes_;
};

// 8 x 8 at 1 bit: magnified by 334 only for a pattern brush and only without the job-information
// watermark; each source pixel becomes an m x m block.
TEST_F(BrushRealiseTest, MagnificationSizesThePattern)
{
    struct Case {
        INT magnification;
        DWORD watermark;
        ULONG iHatch;
        LONG size;
        DWORD stride;
        std::vector<BYTE> row;   // the first stored row of source rows 0xAA
    } const kCases[] = {
        {3, 0, 6, 24, 4, {0xE3, 0x8E, 0x38, 0x00}},
        {2, 0, 6, 16, 4, {0xCC, 0xCC, 0x00, 0x00}},
        {4, 0, 7, 32, 4, {0xF0, 0xF0, 0xF0, 0xF0}},
        {3, 1, 6, 8, 4, {0xAA, 0x00, 0x00, 0x00}},
        {1, 0, 6, 8, 4, {0xAA, 0x00, 0x00, 0x00}},
        {3, 0, HS_CROSS, 8, 4, {0xAA, 0x00, 0x00, 0x00}},   // a hatch is never magnified
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        const Case& k = kCases[i];
        SetPdev(SettingId::PatternMagnification, k.magnification);
        pdev_->jobInfoWatermark = k.watermark;
        Bitmap pattern(BMF_1BPP, 8, 8, 4, std::vector<BYTE>(32, 0xAA));
        const DeviceBrush* brush = Realise(&pattern.so, nullptr, nullptr, k.iHatch);
        ASSERT_NE(nullptr, brush);
        EXPECT_EQ(k.size, brush->width);
        EXPECT_EQ(k.size, brush->height);
        EXPECT_EQ(k.stride, brush->rowStride);
        EXPECT_EQ(kBits + k.stride * k.size, brush->paletteOffset);
        EXPECT_EQ(static_cast<DWORD>(BMF_1BPP), brush->format);
        EXPECT_EQ(static_cast<DWORD>(BMF_TOPDOWN), brush->bitmapFlags);
        for (LONG r = 0; r < k.size; ++r)
            EXPECT_EQ(k.row, Bytes(brush, kBits + r * k.stride, 4)) << "row " << r;
    }
}

// Stored formats: 16 and 32 bits through the translation as three bytes, 4-bit pixels repeated
// by nibble, 24-bit rows at their DWORD stride with a zero pad, bottom-up sources from the top.
TEST_F(BrushRealiseTest, PixelsAreStoredInTheReadersForms)
{
    SetPdev(SettingId::PatternMagnification, 2);
    Bitmap nibbles(BMF_4BPP, 3, 1, 4, {0x12, 0x30});
    const DeviceBrush* brush = Realise(&nibbles.so);
    ASSERT_NE(nullptr, brush);
    EXPECT_EQ(4u, brush->rowStride);
    EXPECT_EQ((std::vector<BYTE>{0x11, 0x22, 0x33, 0x00}), Bytes(brush, kBits, 4));
    EXPECT_EQ((std::vector<BYTE>{0x11, 0x22, 0x33, 0x00}), Bytes(brush, kBits + 4, 4));

    SetPdev(SettingId::PatternMagnification, 1);
    Bitmap wide(BMF_24BPP, 5, 2, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xEE, 21, 22, 23},
                /*bottomUp=*/true);
    brush = Realise(&wide.so);
    ASSERT_NE(nullptr, brush);
    EXPECT_EQ(16u, brush->rowStride);
    EXPECT_EQ(21, Bytes(brush, kBits, 1)[0]) << "the top row first";
    EXPECT_EQ(0, Bytes(brush, kBits + 15, 1)[0]) << "the byte past 5 pixels is written 0";
    EXPECT_EQ((std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}), Bytes(brush, kBits + 16, 16));
    EXPECT_EQ(static_cast<DWORD>(BMF_TOPDOWN), brush->bitmapFlags);

    HPALETTE from = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
    HPALETTE to = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    XLATEOBJ* pxlo = host::CreateXlateForTest(from, to);
    ASSERT_NE(nullptr, pxlo);
    std::vector<BYTE> pixels(8 * 16, 0);
    pixels[0] = 0x00, pixels[1] = 0xF8;   // red
    pixels[2] = 0x1F, pixels[3] = 0x00;   // blue
    Bitmap high(BMF_16BPP, 8, 8, 16, pixels);
    brush = Realise(&high.so, nullptr, pxlo);
    ASSERT_NE(nullptr, brush);
    EXPECT_EQ(24u, brush->rowStride);
    EXPECT_EQ(static_cast<DWORD>(BMF_24BPP), brush->format);
    EXPECT_EQ((std::vector<BYTE>{0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0}), Bytes(brush, kBits, 9));
    host::DeleteXlateForTest(pxlo);
    EngDeletePalette(from);
    EngDeletePalette(to);
}

// Only the six formats are stored; the check falls on the first pixel, so an empty pattern of
// any format is accepted. A refused brush stores nothing but still uses up its number.
TEST_F(BrushRealiseTest, UnknownFormatsAreRefusedUnlessEmpty)
{
    const DWORD before = pdev_->nextBrush;
    Bitmap rle(BMF_8RLE, 8, 8, 8, {});
    BRUSHOBJ* pbo = Brush();
    EXPECT_EQ(0u, DoRealizeBrush(pbo, pso_, &rle.so, nullptr, nullptr, 6));
    EXPECT_EQ(nullptr, pbo->pvRbrush);
    EXPECT_EQ(before + 1, pdev_->nextBrush);
    Bitmap empty(BMF_8RLE, 8, 0, 8, {});
    const DeviceBrush* brush = Realise(&empty.so);
    ASSERT_NE(nullptr, brush);
    EXPECT_EQ(0, brush->height);
    EXPECT_EQ(static_cast<DWORD>(BMF_8RLE), brush->format);
}

// Dither area: whole matrix rows side by side until they fill whole bytes; ink where the grey of
// iHatch's colour is below the threshold. A dither brush has no pattern and takes no number.
TEST_F(BrushRealiseTest, DitherAreaRepeatsMatrixRowsToWholeBytes)
{
    struct Case {
        DWORD width;
        BYTE threshold;
        DWORD rowBytes;
        BYTE fill;
    } const kCases[] = {
        {16, 129, 2, 0xFF}, {16, 128, 2, 0x00}, {12, 200, 3, 0xFF}, {10, 200, 1, 0xFF}, {0, 200, 0, 0},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        const Case& k = kCases[i];
        PlantMatrix(k.width, k.width, k.threshold);
        const DWORD number = pdev_->nextBrush;
        const DeviceBrush* brush = Realise(nullptr, nullptr, nullptr, RB_DITHERCOLOR | 0x808080);
        ASSERT_NE(nullptr, brush);
        EXPECT_EQ(0u, brush->patternNumber);
        EXPECT_EQ(number, pdev_->nextBrush);
        EXPECT_EQ(0u, brush->rowStride);
        EXPECT_EQ(kBits, brush->ditherOffset);
        EXPECT_EQ(kBits + k.rowBytes * k.width, brush->maskOffset);
        EXPECT_EQ(std::vector<BYTE>(k.rowBytes * k.width, k.fill), Bytes(brush, kBits, k.rowBytes * k.width));
    }
}

// A 16-pixel mask at m = 4: stride 8, each bit four times along the row and four rows deep.
TEST_F(BrushRealiseTest, MaskIsMagnifiedWithThePattern)
{
    SetPdev(SettingId::PatternMagnification, 4);
    PlantMatrix(0, 0, 0);
    Bitmap pattern(BMF_1BPP, 16, 2, 4, {});
    Bitmap mask(BMF_1BPP, 16, 2, 4, {0x80, 0x01, 0, 0, 0xFF, 0xFF, 0, 0});
    const DeviceBrush* brush = Realise(&pattern.so, &mask.so);
    ASSERT_NE(nullptr, brush);
    EXPECT_EQ(8u, brush->maskStride);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ((std::vector<BYTE>{0xF0, 0, 0, 0, 0, 0, 0, 0x0F}), Bytes(brush, brush->maskOffset + 8 * r, 8));
    for (int r = 4; r < 8; ++r)
        EXPECT_EQ(std::vector<BYTE>(8, 0xFF), Bytes(brush, brush->maskOffset + 8 * r, 8));
}

// The colour table is the translation's table when it has one, else empty.
TEST_F(BrushRealiseTest, ColourTableComesFromATableTranslation)
{
    std::vector<ULONG> colors(256);
    for (ULONG i = 0; i < 256; ++i)
        colors[i] = i * 0x010101;
    HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 256, colors.data(), 0, 0, 0);
    HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    XLATEOBJ* table = host::CreateXlateForTest(indexed, rgb);
    XLATEOBJ* trivial = host::CreateXlateForTest(rgb, rgb);
    ASSERT_NE(nullptr, table);
    ASSERT_NE(nullptr, trivial);
    Bitmap pattern(BMF_8BPP, 8, 8, 8, {});
    const DeviceBrush* brush = Realise(&pattern.so, nullptr, table);
    ASSERT_NE(nullptr, brush);
    EXPECT_EQ(256u, brush->paletteCount);
    EXPECT_EQ(0x7F7F7Fu, DeviceBrushPalette(brush)[0x7F]);
    EXPECT_EQ(brush->paletteOffset + 1024, brush->ditherOffset);
    for (XLATEOBJ* none : {trivial, static_cast<XLATEOBJ*>(nullptr)}) {
        brush = Realise(&pattern.so, nullptr, none);
        ASSERT_NE(nullptr, brush);
        EXPECT_EQ(0u, brush->paletteCount);
    }
    host::DeleteXlateForTest(table);
    host::DeleteXlateForTest(trivial);
    EngDeletePalette(indexed);
    EngDeletePalette(rgb);
}

// Numbers run 256, 257, ...; past 0x7FFFFFFF they start again at 256 and the downloaded
// pattern's number is forgotten. An engine bitmap target knows no PDEV: no number, no dither.
TEST_F(BrushRealiseTest, PatternNumbersWrapAndForgetTheDownload)
{
    Bitmap pattern(BMF_1BPP, 8, 8, 4, {});
    pdev_->nextBrush = kFirstBrushNumber;
    EXPECT_EQ(256u, Realise(&pattern.so)->patternNumber);
    EXPECT_EQ(257u, Realise(&pattern.so)->patternNumber);
    pdev_->nextBrush = 0x7FFFFFFF;
    pdev_->output.brushPattern = 0x7FFFFFFE;
    EXPECT_EQ(0x7FFFFFFFu, Realise(&pattern.so)->patternNumber);
    EXPECT_EQ(0x7FFFFFFEu, pdev_->output.brushPattern);
    EXPECT_EQ(256u, Realise(&pattern.so)->patternNumber);
    EXPECT_EQ(0u, pdev_->output.brushPattern);

    PlantMatrix(16, 16, 255);
    SetPdev(SettingId::PatternMagnification, 3);
    Bitmap target(BMF_24BPP, 8, 8, 24, {});
    const DeviceBrush* engine = Realise(&pattern.so, nullptr, nullptr, 6, &target.so);
    ASSERT_NE(nullptr, engine);
    EXPECT_EQ(0u, engine->patternNumber);
    EXPECT_EQ(8, engine->width);
    EXPECT_EQ(engine->ditherOffset, engine->maskOffset);
}

// Without a BRUSHOBJ the band surface's PDEV holds the record: each call frees the one before.
TEST_F(BrushRealiseTest, ScratchRecordIsReplacedByTheNextCall)
{
    PlantMatrix(16, 16, 200);
    Bitmap band(BMF_1BPP, 64, 8, 8, {});
    band.so.dhpdev = reinterpret_cast<DHPDEV>(pdev_);
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        const ULONG_PTR made = DoRealizeBrush(nullptr, &band.so, nullptr, nullptr, nullptr, RB_DITHERCOLOR | 0x000000);
        ASSERT_NE(0u, made);
        const auto* brush = reinterpret_cast<const DeviceBrush*>(made);
        EXPECT_EQ(nullptr, brush->brush);
        EXPECT_EQ(std::vector<BYTE>(32, 0xFF), Bytes(brush, brush->ditherOffset, 32));
        pdev_->surfaces.brushScratch = reinterpret_cast<PVOID>(made);   // as the band blitter keeps it
    }
    band.so.dhpdev = nullptr;
    EXPECT_EQ(0u, DoRealizeBrush(nullptr, &band.so, nullptr, nullptr, nullptr, RB_DITHERCOLOR));
    MemFree(pdev_->surfaces.brushScratch);
    pdev_->surfaces.brushScratch = nullptr;
}

}  // namespace

namespace {

// GDI's dithering of a solid grey on the raster path, through the library's own doors: the DEVINFO
// it announces has GDI realise the colour directly; a device without GCAPS_DITHERONREALIZE gets
// DrvDitherColor's 1-bit pattern realised as a pattern brush.
class DitherThroughGdiTest : public LivePdevTest {};

TEST_F(DitherThroughGdiTest, GreyBrushesCarryTheMatrixDither)
{
    Set(SettingId::RasterMode, 1);
    PDEV* pdev = EnablePdev();
    ASSERT_NE(nullptr, pdev);
    ASSERT_EQ(16u, pdev->matrixWidth);
    DEVINFO info{};
    ASSERT_TRUE(FillRasterDevInfo(*pdev, sizeof(info), &info));
    if (info.hpalDefault != nullptr)
        EngDeletePalette(info.hpalDefault);
    ASSERT_NE(0u, info.flGraphicsCaps & GCAPS_DITHERONREALIZE);
    HSURF surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), SIZEL{64, 64}, BMF_24BPP);
    SURFOBJ* so = EngLockSurface(surface);
    ASSERT_NE(nullptr, so);
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    const BYTE level = 128;
    std::vector<BYTE> expected;   // the matrix's 16 x 16 bits for grey 128, two bytes a row
    for (DWORD y = 0; y < 16; ++y) {
        for (DWORD byte = 0; byte < 2; ++byte) {
            BYTE bits = 0;
            for (DWORD x = 0; x < 8; ++x)
                bits |= level < pdev->matrix[y * 16 + byte * 8 + x] ? static_cast<BYTE>(0x80 >> x) : 0;
            expected.push_back(bits);
        }
    }

    DEVINFO withoutRealize = info;
    withoutRealize.flGraphicsCaps = GCAPS_MONO_DITHER;
    withoutRealize.iDitherFormat = BMF_1BPP;
    for (const DEVINFO* device : {&info, &withoutRealize}) {
        const bool realizedColour = device == &info;
        SCOPED_TRACE(realizedColour ? "dither on realize" : "DrvDitherColor");
        BRUSHOBJ* pbo = host::CreateBrushForTest(grey, so, DrvRealizeBrush, RGB(255, 255, 255), nullptr, device,
                                                 DrvDitherColor, reinterpret_cast<DHPDEV>(pdev));
        ASSERT_NE(nullptr, pbo);
        const auto* brush = static_cast<const DeviceBrush*>(BRUSHOBJ_pvGetRbrush(pbo));
        ASSERT_NE(nullptr, brush);
        if (realizedColour) {
            EXPECT_EQ(RB_DITHERCOLOR | 0x808080u, brush->iHatch);
            EXPECT_EQ(nullptr, brush->pattern);
            EXPECT_EQ(expected, Bytes(brush, brush->ditherOffset, expected.size()));
        } else {
            EXPECT_EQ(static_cast<ULONG>(HS_DDI_MAX), brush->iHatch);
            EXPECT_EQ(static_cast<DWORD>(BMF_1BPP), brush->format);
            EXPECT_EQ(16, brush->width);
            EXPECT_GE(brush->patternNumber, kFirstBrushNumber);
            for (DWORD y = 0; y < 16; ++y)
                EXPECT_EQ(std::vector<BYTE>(expected.begin() + 2 * y, expected.begin() + 2 * y + 2),
                          Bytes(brush, sizeof(DeviceBrush) + y * brush->rowStride, 2))
                    << "row " << y;
        }
        host::DeleteBrushForTest(pbo);
    }
    DeleteObject(grey);
    EngUnlockSurface(so);
    EngDeleteSurface(surface);
}

}  // namespace
