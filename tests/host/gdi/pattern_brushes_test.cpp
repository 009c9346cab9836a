// Pattern brushes of packed DIBs and GDI's dithering of solid colours, as a driver meets them:
// DrvRealizeBrush once with the pattern (top row first), no mask and the translation of its
// colours; a solid colour realised through RB_DITHERCOLOR or through DrvDitherColor's pattern.
// Realisation memory is handed out dirty.
#include "host/testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace {

struct Seen {
    bool pattern = false;
    bool mask = false;
    ULONG iHatch = 0;
    SIZEL size{};
    ULONG format = 0;
    std::vector<BYTE> firstRow;   // the first 4 bytes of the top row
    ULONG flXlate = 0;
    ULONG entries = 0;
    std::vector<ULONG> translated;   // iXlate of 0, 1 and 0x123456
    bool dirty = false;              // the memory GDI handed out held no zero byte
};
std::vector<Seen> g_seen;

BOOL APIENTRY Realize(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch)
{
    Seen seen;
    seen.pattern = psoPattern != nullptr;
    seen.mask = psoMask != nullptr;
    seen.iHatch = iHatch;
    if (psoPattern != nullptr) {
        seen.size = psoPattern->sizlBitmap;
        seen.format = psoPattern->iBitmapFormat;
        const auto* top = static_cast<const BYTE*>(psoPattern->pvScan0);
        seen.firstRow.assign(top, top + 4);
    }
    if (pxlo != nullptr) {
        seen.flXlate = pxlo->flXlate;
        seen.entries = pxlo->cEntries;
        for (ULONG color : {0u, 1u, 0x123456u})
            seen.translated.push_back(XLATEOBJ_iXlate(pxlo, color));
    }
    auto* memory = static_cast<BYTE*>(BRUSHOBJ_pvAllocRbrush(pbo, 64));
    seen.dirty = memory != nullptr && std::memchr(memory, 0, 64) == nullptr;
    g_seen.push_back(seen);
    return memory != nullptr;
}

ULONG g_ditherAnswer = DCR_DRIVER;
std::vector<std::pair<ULONG, ULONG>> g_dithers;   // iMode, rgb

ULONG APIENTRY Dither(DHPDEV, ULONG iMode, ULONG rgb, ULONG* pul)
{
    g_dithers.emplace_back(iMode, rgb);
    reinterpret_cast<BYTE*>(pul)[0] = 0xA0;   // the top row's first byte
    return g_ditherAnswer;
}

// A packed DIB: header, colour table, rows as given (bottom-up for a positive height).
std::vector<BYTE> PackedDib(LONG width, LONG height, WORD bits, const std::vector<RGBQUAD>& colors,
                            const std::vector<BYTE>& rows, DWORD compression = BI_RGB, WORD planes = 1)
{
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = planes;
    header.biBitCount = bits;
    header.biCompression = compression;
    header.biClrUsed = static_cast<DWORD>(colors.size());
    const size_t tableBytes = colors.size() * sizeof(RGBQUAD);
    std::vector<BYTE> dib(sizeof(header) + tableBytes + rows.size() + 64);   // room for any stride the header implies
    std::memcpy(dib.data(), &header, sizeof(header));
    if (tableBytes != 0)
        std::memcpy(dib.data() + sizeof(header), colors.data(), tableBytes);
    if (!rows.empty())
        std::memcpy(dib.data() + sizeof(header) + tableBytes, rows.data(), rows.size());
    return dib;
}

class PatternBrushesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetHost();
        g_seen.clear();
        g_dithers.clear();
        g_ditherAnswer = DCR_DRIVER;
        target_ = reinterpret_cast<HSURF>(EngCreateBitmap({16, 16}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
        so_ = EngLockSurface(target_);
    }
    void TearDown() override
    {
        EngUnlockSurface(so_);
        EngDeleteSurface(target_);
        host::ResetHost();
    }
    HSURF target_ = nullptr;
    SURFOBJ* so_ = nullptr;
};

TEST_F(PatternBrushesTest, OnlyPlainDibsMakePatternBrushes)
{
    const std::vector<BYTE> rows(64, 0);
    struct Case {
        std::vector<BYTE> dib;
        UINT usage;
    } const kCases[] = {
        {PackedDib(8, 8, 16, {}, rows), DIB_RGB_COLORS},        // 16 bits
        {PackedDib(8, 8, 8, {}, rows, 1), DIB_RGB_COLORS},      // run-length coded
        {PackedDib(8, 8, 1, {}, rows, BI_RGB, 2), DIB_RGB_COLORS},
        {PackedDib(0, 8, 1, {}, rows), DIB_RGB_COLORS},
        {PackedDib(8, 0, 1, {}, rows), DIB_RGB_COLORS},
        {PackedDib(8, std::numeric_limits<LONG>::min(), 1, {}, rows), DIB_RGB_COLORS},  // no height to turn
        {PackedDib(8, 8, 1, {}, rows), 1},                      // palette indices
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        SetLastError(0);
        EXPECT_EQ(nullptr, CreateDIBPatternBrushPt(kCases[i].dib.data(), kCases[i].usage));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    }
    EXPECT_EQ(nullptr, CreateDIBPatternBrushPt(nullptr, DIB_RGB_COLORS));
}

// A bottom-up 4-bit DIB reaches the driver top row first, with its 16 colours as a table
// translation into the device's colours and no mask; a 24-bit one translates blue-green-red.
TEST_F(PatternBrushesTest, APatternIsRealisedWithItsBitmapAndColours)
{
    std::vector<RGBQUAD> colors(16, RGBQUAD{0, 0, 0, 0});
    colors[1] = RGBQUAD{0x30, 0x20, 0x10, 0};   // blue, green, red
    const std::vector<BYTE> rows = {0x11, 0x10, 0, 0, 0x01, 0x23, 0, 0};   // bottom row first
    HBRUSH indexed = CreateDIBPatternBrushPt(PackedDib(3, 2, 4, colors, rows).data(), DIB_RGB_COLORS);
    ASSERT_NE(nullptr, indexed);
    const std::vector<BYTE> bgr = {0x56, 0x34, 0x12, 0, 0, 0, 0, 0};
    HBRUSH direct = CreateDIBPatternBrushPt(PackedDib(1, -1, 24, {}, bgr).data(), DIB_RGB_COLORS);
    ASSERT_NE(nullptr, direct);
    EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), GetObjectType(direct));

    BRUSHOBJ* pbo = host::CreateBrushForTest(indexed, so_, Realize);
    ASSERT_NE(nullptr, pbo);
    EXPECT_EQ(0xFFFFFFFFu, pbo->iSolidColor);
    ASSERT_NE(nullptr, BRUSHOBJ_pvGetRbrush(pbo));
    ASSERT_NE(nullptr, BRUSHOBJ_pvGetRbrush(pbo));
    ASSERT_EQ(1u, g_seen.size()) << "realised once per brush";
    const Seen& seen = g_seen[0];
    EXPECT_TRUE(seen.pattern);
    EXPECT_FALSE(seen.mask);
    EXPECT_EQ(static_cast<ULONG>(HS_DDI_MAX), seen.iHatch);
    EXPECT_EQ(3, seen.size.cx);
    EXPECT_EQ(2, seen.size.cy);
    EXPECT_EQ(static_cast<ULONG>(BMF_4BPP), seen.format);
    EXPECT_EQ((std::vector<BYTE>{0x01, 0x23, 0, 0}), seen.firstRow);
    EXPECT_EQ(static_cast<ULONG>(XO_TABLE), seen.flXlate & XO_TABLE);
    EXPECT_EQ(16u, seen.entries);
    EXPECT_EQ(0x302010u, seen.translated[1]) << "index 1 as the device's 0x00BBGGRR";
    EXPECT_TRUE(seen.dirty);
    host::DeleteBrushForTest(pbo);

    pbo = host::CreateBrushForTest(direct, so_, Realize);
    ASSERT_NE(nullptr, BRUSHOBJ_pvGetRbrush(pbo));
    ASSERT_EQ(2u, g_seen.size());
    EXPECT_EQ(static_cast<ULONG>(BMF_24BPP), g_seen[1].format);
    EXPECT_EQ(0u, g_seen[1].flXlate & XO_TABLE);
    EXPECT_EQ(0x563412u, g_seen[1].translated[2]) << "0x00RRGGBB pixels to 0x00BBGGRR";
    host::DeleteBrushForTest(pbo);
    DeleteObject(indexed);
    DeleteObject(direct);
}

// A solid colour asked for its realisation: a device that realises its dithers gets RB_DITHERCOLOR
// and the colour; one with DrvDitherColor gets that call, then the pattern it made; DCR_SOLID or
// a device that does not dither leaves the brush solid.
TEST_F(PatternBrushesTest, SolidColoursAreDitheredWhereTheDeviceDithers)
{
    HBRUSH grey = CreateSolidBrush(RGB(0x80, 0x40, 0x20));
    struct Case {
        FLONG caps;
        ULONG format;
        ULONG answer;
        bool realised;
        size_t dithers;
        ULONG iHatch;
    } const kCases[] = {
        {GCAPS_MONO_DITHER | GCAPS_DITHERONREALIZE, BMF_24BPP, DCR_DRIVER, true, 0, RB_DITHERCOLOR | 0x204080},
        {GCAPS_MONO_DITHER, BMF_1BPP, DCR_DRIVER, true, 1, HS_DDI_MAX},
        {GCAPS_COLOR_DITHER, BMF_24BPP, DCR_DRIVER, true, 1, HS_DDI_MAX},
        {GCAPS_MONO_DITHER, BMF_1BPP, DCR_SOLID, false, 1, 0},
        {0, BMF_1BPP, DCR_DRIVER, false, 0, 0},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        const Case& k = kCases[i];
        g_seen.clear();
        g_dithers.clear();
        g_ditherAnswer = k.answer;
        DEVINFO info{};
        info.flGraphicsCaps = k.caps;
        info.cxDither = 8;
        info.cyDither = 8;
        info.iDitherFormat = k.format;
        BRUSHOBJ* pbo = host::CreateBrushForTest(grey, so_, Realize, RGB(255, 255, 255), nullptr, &info, Dither,
                                                 reinterpret_cast<DHPDEV>(0x77));
        ASSERT_NE(nullptr, pbo);
        EXPECT_EQ(k.realised, BRUSHOBJ_pvGetRbrush(pbo) != nullptr);
        ASSERT_EQ(k.dithers, g_dithers.size());
        if (k.dithers != 0) {
            EXPECT_EQ(k.format == BMF_1BPP ? static_cast<ULONG>(DM_MONOCHROME) : static_cast<ULONG>(DM_DEFAULT),
                      g_dithers[0].first);
            EXPECT_EQ(0x204080u, g_dithers[0].second);
        }
        ASSERT_EQ(k.realised ? 1u : 0u, g_seen.size());
        if (k.realised) {
            EXPECT_EQ(k.iHatch, g_seen[0].iHatch);
            EXPECT_EQ(k.dithers != 0, g_seen[0].pattern);
            if (k.dithers != 0) {
                EXPECT_EQ(k.format, g_seen[0].format);
                EXPECT_EQ(0xA0, g_seen[0].firstRow[0]);
            }
        }
        host::DeleteBrushForTest(pbo);
    }
    DeleteObject(grey);
}

}  // namespace

namespace {

// A 1-bit device bitmap's brush: 0 in the text colour (black), 1 in the DC's background colour;
// the brush keeps its bits after the bitmap is deleted. Only 1- and 24-bit bitmaps are made.
TEST_F(PatternBrushesTest, AMonochromeBitmapBrushTakesTheDcColours)
{
    const WORD rows[8] = {0x00F0, 0x000F, 0, 0, 0, 0, 0, 0};   // whole WORDs a row, from the top
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, rows);
    ASSERT_NE(nullptr, bitmap);
    EXPECT_EQ(static_cast<DWORD>(OBJ_BITMAP), GetObjectType(bitmap));
    HBRUSH brush = CreatePatternBrush(bitmap);
    ASSERT_NE(nullptr, brush);
    EXPECT_TRUE(DeleteObject(bitmap));
    BRUSHOBJ* pbo = host::CreateBrushForTest(brush, so_, Realize, RGB(0, 0, 255));
    ASSERT_NE(nullptr, BRUSHOBJ_pvGetRbrush(pbo));
    ASSERT_EQ(1u, g_seen.size());
    EXPECT_EQ(static_cast<ULONG>(BMF_1BPP), g_seen[0].format);
    EXPECT_EQ(0xF0, g_seen[0].firstRow[0]);
    EXPECT_EQ(2u, g_seen[0].entries);
    EXPECT_EQ(0x000000u, g_seen[0].translated[0]);
    EXPECT_EQ(0xFF0000u, g_seen[0].translated[1]) << "the background, 0x00BBGGRR";
    host::DeleteBrushForTest(pbo);
    DeleteObject(brush);

    for (UINT bits : {4u, 8u, 16u, 32u}) {
        SCOPED_TRACE(bits);
        SetLastError(0);
        EXPECT_EQ(nullptr, CreateBitmap(8, 8, 1, bits, nullptr));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    }
    EXPECT_EQ(nullptr, CreateBitmap(8, 8, 2, 1, nullptr));
    EXPECT_EQ(nullptr, CreatePatternBrush(reinterpret_cast<HBITMAP>(brush)));
}

}  // namespace
