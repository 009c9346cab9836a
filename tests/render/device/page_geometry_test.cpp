// The page geometry and device description of a PDEV over the installed package:
// GDIINFO/DEVINFO for paper x orientation x resolution x path x layout, poster growth,
// custom areas, the halftone size, journaling caps, fonts and the caller's byte counts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/paper/paper_info.h"
#include "host/testing.h"
#include "render/device/ddi_bodies.h"
#include "render/device/page_geometry.h"
#include "render/device/pdev.h"
#include "tests/support/driver_fixture.h"

namespace {

enum class Layout { OneUp, TwoUp, FourUp, Booklet, Poster4 };

// A PDEV holding only what the geometry reads, built on the installed printer.
class PageGeometryTest : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        InstallPackage();
        ASSERT_NE(nullptr, printer_);
        pdev_ = new PDEV{};
        pdev_->printer = printer_;
        pdev_->printerInfo2 = info_;
        pdev_->holder = new DevmodeHolder;
        ASSERT_TRUE(pdev_->holder->Init(printer_, info_, nullptr));
        ASSERT_NE(nullptr, pdev_->holder->devmode);
        pdev_->devmode = pdev_->holder->devmode;
        pdev_->printerInfoView = new PrinterInfoView(printer_, info_);
        pdev_->infoView = pdev_->printerInfoView;
        pdev_->papers = new PaperInfo(printer_, info_);
        pdev_->fixedSet12 = new FixedDataView(FixedDataView::ForSet(printer_, info_, 12));
        SetDpi(600);
        Dm()->dmFields |= DM_SCALE | DM_ORIENTATION;
        Dm()->dmScale = 100;
        Dm()->dmOrientation = DMORIENT_PORTRAIT;
    }
    void TearDown() override
    {
        if (pdev_ != nullptr) {
            if (pdev_->palette != nullptr)
                EngDeletePalette(pdev_->palette);
            delete pdev_->fixedSet12;
            delete pdev_->papers;
            delete pdev_->printerInfoView;
            delete pdev_->holder;
            delete pdev_;
        }
        DriverTest::TearDown();
    }

    DEVMODEW* Dm() { return pdev_->holder->devmode; }
    void SetDpi(WORD dpi)
    {
        pdev_->dpi = dpi;
        Dm()->dmYResolution = static_cast<short>(dpi);
    }
    void Set(SettingId id, INT value)
    {
        ASSERT_NE(0, pdev_->holder->SetInt(static_cast<INT>(id), value)) << "setting " << static_cast<UINT>(id);
    }
    INT Get(SettingId id) { return pdev_->holder->accessor->GetInt(static_cast<INT>(id)); }
    // The settings InitPdev leaves for a layout.
    void ApplyLayout(Layout layout)
    {
        switch (layout) {
        case Layout::OneUp: break;
        case Layout::TwoUp: Set(SettingId::NupColumns, 1); Set(SettingId::NupRows, 2); break;
        case Layout::FourUp: Set(SettingId::NupColumns, 2); Set(SettingId::NupRows, 2); break;
        case Layout::Booklet:
            Set(SettingId::LayoutKind, 1);
            Set(SettingId::NupColumns, 1);
            Set(SettingId::NupRows, 2);
            break;
        case Layout::Poster4:
            Set(SettingId::LayoutKind, 2);
            Set(SettingId::PosterTiles, 4);
            break;
        }
    }
    void Page(short paper, short orientation)
    {
        Dm()->dmPaperSize = paper;
        Dm()->dmOrientation = orientation;
    }

    PDEV* pdev_ = nullptr;
};

struct GdiRow {
    short paper;
    short orientation;
    WORD dpi;
    OutputPath path;
    Layout layout;
    ULONG horzRes, vertRes, horzSize, vertSize;
    LONG physOffsetX, physSizeX, physSizeY;
    ULONG logPixels;
};

// Expected values from the formulas, with the package's papers: A4 2380 x 3408,
// Letter 2450 x 3200, Envelope #10 1138 x 2750 (1/300 inch, 50 margin each edge);
// the paper's dots at 300 dpi as the table gives them (A4 2480 x 3508). The landscape
// area of the package describes the turned sheet, so a landscape page is the portrait
// one exchanged (A4 at 600 dpi: 6816 x 4760, offset 100, physical 7016 x 4960).
const GdiRow kGdiRows[] = {
    {9, 1, 300, OutputPath::Raster, Layout::OneUp, 2380, 3408, 201, 288, 50, 2480, 3508, 300},
    {9, 1, 300, OutputPath::Raster, Layout::TwoUp, 1656, 2372, 201, 288, 34, 1726, 2441, 208},
    {9, 1, 300, OutputPath::Raster, Layout::FourUp, 1186, 1698, 201, 288, 24, 1235, 1747, 149},
    {9, 1, 300, OutputPath::Raster, Layout::Booklet, 1662, 2380, 201, 288, 34, 1731, 2449, 209},
    {9, 1, 300, OutputPath::Raster, Layout::Poster4, 4759, 6815, 201, 288, 99, 4959, 7014, 599},
    {9, 1, 600, OutputPath::Vector, Layout::OneUp, 4760, 6816, 201, 288, 100, 4960, 7016, 600},
    {9, 1, 600, OutputPath::Vector, Layout::TwoUp, 3313, 4744, 201, 288, 69, 3452, 4883, 417},
    {9, 1, 600, OutputPath::Vector, Layout::FourUp, 2372, 3396, 201, 288, 49, 2471, 3495, 299},
    {9, 1, 600, OutputPath::Vector, Layout::Booklet, 3324, 4760, 201, 288, 69, 3463, 4899, 419},
    {9, 1, 600, OutputPath::Vector, Layout::Poster4, 9518, 13630, 201, 288, 199, 9918, 14029, 1199},
    {9, 1, 600, OutputPath::Raster, Layout::OneUp, 4760, 6816, 201, 288, 100, 4960, 7016, 600},
    {9, 1, 600, OutputPath::Raster, Layout::TwoUp, 3313, 4744, 201, 288, 69, 3452, 4883, 417},
    {9, 1, 600, OutputPath::Raster, Layout::FourUp, 2372, 3396, 201, 288, 49, 2471, 3495, 299},
    {9, 1, 600, OutputPath::Raster, Layout::Booklet, 3324, 4760, 201, 288, 69, 3463, 4899, 419},
    {9, 1, 600, OutputPath::Raster, Layout::Poster4, 9518, 13630, 201, 288, 199, 9918, 14029, 1199},
    {9, 1, 1200, OutputPath::Vector, Layout::OneUp, 9520, 13632, 201, 288, 200, 9920, 14032, 1200},
    {9, 1, 1200, OutputPath::Raster, Layout::OneUp, 9520, 13632, 201, 288, 200, 9920, 14032, 1200},
    {9, 2, 300, OutputPath::Raster, Layout::OneUp, 3408, 2380, 288, 201, 50, 3508, 2480, 300},
    {9, 2, 300, OutputPath::Raster, Layout::TwoUp, 2372, 1656, 288, 201, 34, 2440, 1725, 208},
    {9, 2, 300, OutputPath::Raster, Layout::FourUp, 1700, 1187, 288, 201, 24, 1749, 1236, 149},
    {9, 2, 300, OutputPath::Raster, Layout::Booklet, 2380, 1662, 288, 201, 34, 2449, 1731, 209},
    {9, 2, 300, OutputPath::Raster, Layout::Poster4, 6815, 4759, 288, 201, 99, 7014, 4958, 599},
    {9, 2, 600, OutputPath::Vector, Layout::OneUp, 6816, 4760, 288, 201, 100, 7016, 4960, 600},
    {9, 2, 600, OutputPath::Vector, Layout::TwoUp, 4744, 3313, 288, 201, 69, 4883, 3452, 417},
    {9, 2, 600, OutputPath::Vector, Layout::FourUp, 3400, 2374, 288, 201, 49, 3499, 2473, 299},
    {9, 2, 600, OutputPath::Vector, Layout::Booklet, 4760, 3324, 288, 201, 69, 4899, 3463, 419},
    {9, 2, 600, OutputPath::Vector, Layout::Poster4, 13630, 9518, 288, 201, 199, 14029, 9917, 1199},
    {9, 2, 600, OutputPath::Raster, Layout::OneUp, 6816, 4760, 288, 201, 100, 7016, 4960, 600},
    {9, 2, 600, OutputPath::Raster, Layout::TwoUp, 4744, 3313, 288, 201, 69, 4883, 3452, 417},
    {9, 2, 600, OutputPath::Raster, Layout::FourUp, 3400, 2374, 288, 201, 49, 3499, 2473, 299},
    {9, 2, 600, OutputPath::Raster, Layout::Booklet, 4760, 3324, 288, 201, 69, 4899, 3463, 419},
    {9, 2, 600, OutputPath::Raster, Layout::Poster4, 13630, 9518, 288, 201, 199, 14029, 9917, 1199},
    {9, 2, 1200, OutputPath::Vector, Layout::OneUp, 13632, 9520, 288, 201, 200, 14032, 9920, 1200},
    {9, 2, 1200, OutputPath::Raster, Layout::OneUp, 13632, 9520, 288, 201, 200, 14032, 9920, 1200},
    {1, 1, 300, OutputPath::Raster, Layout::OneUp, 2450, 3200, 207, 270, 50, 2550, 3300, 300},
    {1, 1, 300, OutputPath::Raster, Layout::TwoUp, 1596, 2084, 207, 270, 32, 1660, 2149, 195},
    {1, 1, 600, OutputPath::Vector, Layout::OneUp, 4900, 6400, 207, 270, 100, 5100, 6600, 600},
    {1, 1, 600, OutputPath::Vector, Layout::TwoUp, 3192, 4169, 207, 270, 65, 3322, 4299, 390},
    {1, 1, 600, OutputPath::Raster, Layout::OneUp, 4900, 6400, 207, 270, 100, 5100, 6600, 600},
    {1, 1, 600, OutputPath::Raster, Layout::TwoUp, 3192, 4169, 207, 270, 65, 3322, 4299, 390},
    {1, 1, 1200, OutputPath::Vector, Layout::OneUp, 9800, 12800, 207, 270, 200, 10200, 13200, 1200},
    {1, 1, 1200, OutputPath::Raster, Layout::OneUp, 9800, 12800, 207, 270, 200, 10200, 13200, 1200},
    {1, 2, 300, OutputPath::Raster, Layout::OneUp, 3200, 2450, 270, 207, 50, 3300, 2550, 300},
    {1, 2, 300, OutputPath::Raster, Layout::TwoUp, 2084, 1596, 270, 207, 32, 2149, 1661, 195},
    {1, 2, 600, OutputPath::Vector, Layout::OneUp, 6400, 4900, 270, 207, 100, 6600, 5100, 600},
    {1, 2, 600, OutputPath::Vector, Layout::TwoUp, 4169, 3192, 270, 207, 65, 4299, 3322, 390},
    {1, 2, 600, OutputPath::Raster, Layout::OneUp, 6400, 4900, 270, 207, 100, 6600, 5100, 600},
    {1, 2, 600, OutputPath::Raster, Layout::TwoUp, 4169, 3192, 270, 207, 65, 4299, 3322, 390},
    {1, 2, 1200, OutputPath::Vector, Layout::OneUp, 12800, 9800, 270, 207, 200, 13200, 10200, 1200},
    {1, 2, 1200, OutputPath::Raster, Layout::OneUp, 12800, 9800, 270, 207, 200, 13200, 10200, 1200},
    {20, 1, 300, OutputPath::Raster, Layout::OneUp, 1138, 2750, 96, 232, 50, 1238, 2850, 300},
    {20, 1, 300, OutputPath::Raster, Layout::TwoUp, 467, 1130, 96, 232, 20, 508, 1171, 123},
    {20, 1, 600, OutputPath::Vector, Layout::OneUp, 2276, 5500, 96, 232, 100, 2476, 5700, 600},
    {20, 1, 600, OutputPath::Vector, Layout::TwoUp, 935, 2260, 96, 232, 41, 1017, 2342, 246},
    {20, 1, 600, OutputPath::Raster, Layout::OneUp, 2276, 5500, 96, 232, 100, 2476, 5700, 600},
    {20, 1, 600, OutputPath::Raster, Layout::TwoUp, 935, 2260, 96, 232, 41, 1017, 2342, 246},
    {20, 1, 1200, OutputPath::Vector, Layout::OneUp, 4552, 11000, 96, 232, 200, 4952, 11400, 1200},
    {20, 1, 1200, OutputPath::Raster, Layout::OneUp, 4552, 11000, 96, 232, 200, 4952, 11400, 1200},
    {20, 2, 300, OutputPath::Raster, Layout::OneUp, 2750, 1138, 232, 96, 50, 2850, 1238, 300},
    {20, 2, 300, OutputPath::Raster, Layout::TwoUp, 1130, 467, 232, 96, 20, 1169, 508, 123},
    {20, 2, 600, OutputPath::Vector, Layout::OneUp, 5500, 2276, 232, 96, 100, 5700, 2476, 600},
    {20, 2, 600, OutputPath::Vector, Layout::TwoUp, 2260, 935, 232, 96, 41, 2341, 1017, 246},
    {20, 2, 600, OutputPath::Raster, Layout::OneUp, 5500, 2276, 232, 96, 100, 5700, 2476, 600},
    {20, 2, 600, OutputPath::Raster, Layout::TwoUp, 2260, 935, 232, 96, 41, 2341, 1017, 246},
    {20, 2, 1200, OutputPath::Vector, Layout::OneUp, 11000, 4552, 232, 96, 200, 11400, 4952, 1200},
    {20, 2, 1200, OutputPath::Raster, Layout::OneUp, 11000, 4552, 232, 96, 200, 11400, 4952, 1200},
};

TEST_F(PageGeometryTest, GdiInfoFollowsTheFormulasForEveryRow)
{
    for (const GdiRow& row : kGdiRows) {
        SCOPED_TRACE(testing::Message() << "paper " << row.paper << " orientation " << row.orientation << " dpi "
                                        << row.dpi << " raster " << (row.path == OutputPath::Raster) << " layout "
                                        << static_cast<int>(row.layout));
        TearDown();
        SetUp();
        SetDpi(row.dpi);
        Page(row.paper, row.orientation);
        Set(SettingId::RasterMode, row.path == OutputPath::Raster ? 1 : 0);
        ApplyLayout(row.layout);
        ASSERT_TRUE(SetupPageGeometry(*pdev_));
        GDIINFO info;
        std::memset(&info, 0xCC, sizeof(info));
        if (row.path == OutputPath::Raster)
            FillRasterGdiInfo(*pdev_, sizeof(info), &info);
        else
            FillVectorGdiInfo(*pdev_, sizeof(info), &info);
        EXPECT_EQ(row.horzRes, info.ulHorzRes);
        EXPECT_EQ(row.vertRes, info.ulVertRes);
        EXPECT_EQ(row.horzSize, info.ulHorzSize);
        EXPECT_EQ(row.vertSize, info.ulVertSize);
        EXPECT_EQ(row.physOffsetX, info.ptlPhysOffset.x);
        EXPECT_EQ(row.physOffsetX, info.ptlPhysOffset.y);   // equal margins on both edges
        EXPECT_EQ(row.physSizeX, info.szlPhysSize.cx);
        EXPECT_EQ(row.physSizeY, info.szlPhysSize.cy);
        EXPECT_EQ(row.logPixels, info.ulLogPixelsX);
        EXPECT_EQ(info.ulLogPixelsX, info.ulLogPixelsY);
        EXPECT_EQ(0x500u, info.ulVersion);
        EXPECT_EQ(static_cast<ULONG>(DT_RASPRINTER), info.ulTechnology);
        EXPECT_EQ(24u, info.cBitsPixel);
        EXPECT_EQ(row.dpi / 25, info.denStyleStep);
        EXPECT_EQ(707u, info.ulAspectXY);
        EXPECT_EQ(6380, info.ciDevice.Red.x);
        EXPECT_EQ(10000, info.ciDevice.MagentaInYellowDye);
        EXPECT_EQ(0, info.ciDevice.CyanInYellowDye);
        EXPECT_EQ(static_cast<ULONG>(HT_FORMAT_24BPP), info.ulHTOutputFormat);
        if (row.path == OutputPath::Vector) {
            EXPECT_EQ(0x1817u, info.flTextCaps);
            EXPECT_EQ(5u, info.ulHTPatternSize);
            EXPECT_EQ(static_cast<ULONG>(HT_FLAG_HAS_BLACK_DYE), info.flHTFlags);
        } else {
            EXPECT_EQ(0u, info.flHTFlags);
            EXPECT_EQ(Get(SettingId::ColorMode) != 0 ? 4u : 0u, info.ulPrimaryOrder);
        }
        EXPECT_EQ(static_cast<LONG>(info.ulHorzRes), pdev_->geometry.surfaceWidth);
        EXPECT_EQ(static_cast<LONG>(info.ulVertRes), pdev_->geometry.surfaceHeight);
    }
}

// 2-up portrait A4 at 600 dpi, by hand:
//   sheet = 600 x (2380, 3408) / 300 = 4760 x 6816; columns 1 != rows 2, so the cells are
//   turned and the landscape flag is set; frame f = 600 x 8 / 300 = 16.
//   cell = ((6816 - 16) / 2, (4760 - 16) / 1) = 3400 x 4744 (the sheet's halves, seen turned).
//   fit 2380 x 3408: 3400 x 100 / 2380 = 142 > 4744 x 100 / 3408 = 139, so by height:
//   (2380 x 4744 / 3408, 4744) = 3313 x 4744.
//   ptlPhysOffset = 50 x 4744 / 3408 = 69; page size 20150 x 28854 (0.01 mm) -> 201 x 288 mm;
//   logical pixels = 100 x 3313 x 254 / 20150 / 10 = 417.
TEST_F(PageGeometryTest, TwoUpPortraitA4At600DpiWorkedByHand)
{
    Page(9, DMORIENT_PORTRAIT);
    ApplyLayout(Layout::TwoUp);
    ASSERT_TRUE(SetupPageGeometry(*pdev_));
    const PdevGeometry& g = pdev_->geometry;
    EXPECT_EQ(4760, g.sheetWidth);
    EXPECT_EQ(6816, g.sheetHeight);
    EXPECT_EQ(kLayoutNup | kLayoutCellsTurned, g.layoutFlags);
    EXPECT_TRUE(g.landscape);
    EXPECT_EQ(20150u, g.pageSize.width);   // turned and landscape: no exchange
    GDIINFO info{};
    FillRasterGdiInfo(*pdev_, sizeof(info), &info);
    EXPECT_EQ(3313u, info.ulHorzRes);
    EXPECT_EQ(4744u, info.ulVertRes);
    EXPECT_EQ(201u, info.ulHorzSize);
    EXPECT_EQ(288u, info.ulVertSize);
    EXPECT_EQ(69, info.ptlPhysOffset.x);
    EXPECT_EQ(417u, info.ulLogPixelsX);
}

// The sheet extent of a grid follows the cell's axes: with 2 columns and 3 rows on portrait
// A4 the cells are turned (landscape layout), a cell is ((6816 - 16) / 3, (4760 - 16) / 2) =
// 2266 x 2372, and the sheet it makes is 2266 x 3 across, 2372 x 2 down: the sheet turned,
// less the frame. The image-shift extent is the physical page, as the cells lie.
TEST_F(PageGeometryTest, GridSheetExtentFollowsTheCellsAxes)
{
    Page(9, DMORIENT_PORTRAIT);
    Set(SettingId::NupColumns, 2);
    Set(SettingId::NupRows, 3);
    ASSERT_TRUE(SetupPageGeometry(*pdev_));
    GDIINFO info{};
    FillVectorGdiInfo(*pdev_, sizeof(info), &info);
    const PdevGeometry& g = pdev_->geometry;
    ASSERT_TRUE(g.landscape);
    EXPECT_EQ(6798, g.nupSheetExtent.cx);
    EXPECT_EQ(4744, g.nupSheetExtent.cy);
    EXPECT_EQ(g.physicalPageWidth, pdev_->imposition.shiftExtent.cx);
    EXPECT_EQ(g.physicalPageHeight, pdev_->imposition.shiftExtent.cy);
    // Upright (no N-up, portrait): no grid, the physical page's height first.
    Set(SettingId::NupColumns, 1);
    Set(SettingId::NupRows, 1);
    ASSERT_TRUE(SetupPageGeometry(*pdev_));
    FillVectorGdiInfo(*pdev_, sizeof(info), &info);
    EXPECT_EQ(0, g.nupSheetExtent.cx);
    EXPECT_EQ(g.physicalPageHeight, pdev_->imposition.shiftExtent.cx);
    EXPECT_EQ(g.physicalPageWidth, pdev_->imposition.shiftExtent.cy);
}

// 4 tiles: each dimension doubles less the overlap o (1/300 inch).
//   off: o = 1 -> (2 x 2380 - 1, 2 x 3408 - 1) = 4759 x 6815; sheet 9518 x 13630; device overlap 600 x 1 / 300 = 2.
//   on, 10 mm: o = 100 x 300 / 254 = 118 -> 4642 x 6698; sheet 9284 x 13396; device overlap 236.
//   2 tiles turn the area: (3408, 2 x 2380 - 1) = 3408 x 4759.
//   a 3 x 2 grid: width and length exchanged unless the sheets keep the page's orientation:
//   (3 x 3408 - 2, 2 x 2380 - 1) = 10222 x 4759 turned; (3 x 2380 - 2, 2 x 3408 - 1) = 7138 x 6815 kept.
TEST_F(PageGeometryTest, PosterAreasGrowByTheTilesLessTheOverlap)
{
    struct Row {
        INT tiles;
        BOOL overlap;
        BOOL sameOrientation;
        LONG areaX, areaY, sheetW, sheetH, deviceOverlap;
        DWORD rotation;
    };
    const Row rows[] = {
        {4, FALSE, FALSE, 4759, 6815, 9518, 13630, 2, 0},
        {4, TRUE, FALSE, 4642, 6698, 9284, 13396, 236, 0},
        {9, FALSE, FALSE, 7138, 10222, 14276, 20444, 2, 0},
        {2, FALSE, FALSE, 3408, 4759, 6816, 9518, 2, kImpositionTileRotation},
        {-1, FALSE, FALSE, 10222, 4759, 20444, 9518, 2, kImpositionTileRotation},
        {-1, FALSE, TRUE, 7138, 6815, 14276, 13630, 2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "tiles " << row.tiles << " overlap " << row.overlap << " same "
                                        << row.sameOrientation);
        TearDown();
        SetUp();
        Page(9, DMORIENT_PORTRAIT);
        Set(SettingId::LayoutKind, 2);
        Set(SettingId::PosterTiles, row.tiles);
        Set(SettingId::PosterOverlap, row.overlap);
        Set(SettingId::PosterOverlapWidth, 100);
        Set(SettingId::PosterColumns, 3);
        Set(SettingId::PosterRows, 2);
        Set(SettingId::PosterSameOrientation, row.sameOrientation);
        ASSERT_TRUE(SetupPageGeometry(*pdev_));
        const PdevGeometry& g = pdev_->geometry;
        EXPECT_EQ(row.areaX, g.output.portrait.pageX);
        EXPECT_EQ(row.areaY, g.output.portrait.pageY);
        EXPECT_EQ(row.sheetW, g.sheetWidth);
        EXPECT_EQ(row.sheetH, g.sheetHeight);
        EXPECT_EQ(row.sheetW, g.posterPageWidth);
        EXPECT_EQ(row.sheetH, g.posterPageHeight);
        EXPECT_EQ(row.deviceOverlap, g.posterOverlap);
        EXPECT_EQ(row.rotation, g.impositionFlags);
        EXPECT_EQ(0u, g.layoutFlags);
        EXPECT_EQ(2380, g.page.portrait.pageX);   // the document's page is not grown
    }
}

// Custom paper 278 (a description filled by hand: the package has none): 100 x 200 mm
// gives dots 1000 x 300 / 254 = 1181 and 2362; less twice the 50 margins 1081 x 2262,
// and turned (2262 x 1081) in the landscape slot; page size 1081 x 2540 / 300 = 9152 and
// 19151 (0.01 mm); the record's former area 2380 x 3408 less the new one is the
// difference pair (1299, 1146).
TEST_F(PageGeometryTest, CustomPaperAreaIsTheDevmodeSizeLessTwiceTheMargins)
{
    Paper paper{};
    paper.dmPaperId = 278;
    paper.portrait = PaperArea{2380, 3408, 50, 60, 0, {}};
    paper.landscape = PaperArea{3408, 2380, 70, 70, 0, {}};
    Dm()->dmPaperWidth = 1000;
    Dm()->dmPaperLength = 2000;
    PaperSizeHundredths size{};
    ASSERT_TRUE(SetupCustomPaperArea(*pdev_, &paper, &size));
    EXPECT_EQ(1181, paper.widthDots);
    EXPECT_EQ(2362, paper.lengthDots);
    EXPECT_EQ(1081, paper.portrait.pageX);
    EXPECT_EQ(2242, paper.portrait.pageY);
    const PaperArea turned{2242, 1081, 60, 50, 0, {}};
    EXPECT_EQ(0, std::memcmp(&turned, &paper.landscape, sizeof(PaperArea)));
    EXPECT_EQ(9152u, size.width);
    EXPECT_EQ(18982u, size.height);
    EXPECT_EQ(1299, pdev_->geometry.customAreaDifference.x);
    EXPECT_EQ(1166, pdev_->geometry.customAreaDifference.y);
}

// A 200 x 300 mm user size in landscape at 600 dpi is landscape-shaped throughout: the
// page's area, the sheet, the surface GDI is told of and the physical page.
TEST_F(PageGeometryTest, LandscapeUserSizeIsLandscapeShaped)
{
    Page(256, DMORIENT_LANDSCAPE);
    Set(SettingId::PaperWidth, 2000);
    Set(SettingId::PaperLength, 3000);
    Dm()->dmPaperWidth = 2000;
    Dm()->dmPaperLength = 3000;
    ASSERT_TRUE(SetupPageGeometry(*pdev_));
    const PdevGeometry& g = pdev_->geometry;
    EXPECT_GT(g.page.portrait.pageX, g.page.portrait.pageY);
    EXPECT_GT(g.page.landscape.pageX, g.page.landscape.pageY);
    // The sheet is kept as the paper lies in the tray and turned for the landscape page.
    EXPECT_GT(g.sheetHeight, g.sheetWidth);
    GDIINFO info{};
    FillVectorGdiInfo(*pdev_, sizeof(info), &info);
    EXPECT_EQ(static_cast<ULONG>(g.sheetHeight), info.ulHorzRes);
    EXPECT_EQ(static_cast<ULONG>(g.sheetWidth), info.ulVertRes);
    EXPECT_GT(info.szlPhysSize.cx, info.szlPhysSize.cy);
    EXPECT_GT(g.surfaceWidth, g.surfaceHeight);
    EXPECT_EQ(g.surfaceWidth, g.physicalPageWidth);
    EXPECT_EQ(g.surfaceHeight, g.physicalPageHeight);
}

// The user size (256, PaperTypeFlag bit 0) takes the same rule through the set-up.
TEST_F(PageGeometryTest, UserSizeTakesItsAreaFromTheDevmodeSize)
{
    Page(256, DMORIENT_PORTRAIT);
    Set(SettingId::PaperWidth, 1000);
    Set(SettingId::PaperLength, 2000);
    Dm()->dmPaperWidth = 1000;
    Dm()->dmPaperLength = 2000;
    ASSERT_TRUE(SetupPageGeometry(*pdev_));
    const PdevGeometry& g = pdev_->geometry;
    EXPECT_EQ(1081, g.page.portrait.pageX);
    EXPECT_EQ(2262, g.page.portrait.pageY);
    EXPECT_EQ(1081, g.page.landscape.pageX);
    EXPECT_EQ(9152u, g.pageSize.width);
    EXPECT_EQ(600 * 1081 / 300, g.sheetWidth);
}

// An id outside the table is described as the default paper; with no paper
// description at all the set-up fails.
TEST_F(PageGeometryTest, PaperWithoutDescriptionFailsTheSetUp)
{
    Page(4321, DMORIENT_PORTRAIT);
    ASSERT_TRUE(SetupPageGeometry(*pdev_));
    EXPECT_EQ(pdev_->papers->DefaultPaper(), pdev_->geometry.page.dmPaperId);
    delete pdev_->papers;
    pdev_->papers = nullptr;
    EXPECT_FALSE(SetupPageGeometry(*pdev_));
}

// Envelope #10 has PaperTypeFlag bit 1: a portrait raster page inverts both mirror settings.
TEST_F(PageGeometryTest, RasterEnvelopeInPortraitInvertsTheMirrorSettings)
{
    const struct {
        short paper;
        INT raster;
        INT expected;
    } rows[] = {{20, 1, 1}, {20, 0, 0}, {9, 1, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "paper " << row.paper << " raster " << row.raster);
        TearDown();
        SetUp();
        Page(row.paper, DMORIENT_PORTRAIT);
        Set(SettingId::RasterMode, row.raster);
        ASSERT_TRUE(SetupPageGeometry(*pdev_));
        EXPECT_EQ(row.expected, Get(SettingId::MirrorPortrait));
        EXPECT_EQ(row.expected, Get(SettingId::MirrorLandscape));
    }
}

TEST_F(PageGeometryTest, LandscapeExchangesDotsAndPageSize)
{
    Page(9, DMORIENT_LANDSCAPE);
    Dm()->dmPaperWidth = 2100;
    Dm()->dmPaperLength = 2970;
    ASSERT_TRUE(SetupPageGeometry(*pdev_));
    const PdevGeometry& g = pdev_->geometry;
    EXPECT_TRUE(g.landscape);
    EXPECT_EQ(28854u, g.pageSize.width);
    EXPECT_EQ(20150u, g.pageSize.height);
    EXPECT_EQ(2970, Dm()->dmPaperWidth);
    EXPECT_EQ(g.page.lengthDots, g.output.lengthDots);
    EXPECT_GT(g.page.widthDots, g.page.lengthDots);
}

// ulHTPatternSize from the threshold matrix width: 8 -> 7, 12 -> 11, 16 -> 15, 24 and 32 -> 18, others 17.
TEST_F(PageGeometryTest, HalftonePatternSizeFollowsTheMatrixWidth)
{
    const struct {
        DWORD width;
        ULONG size;
    } rows[] = {{8, 7}, {12, 11}, {16, 15}, {24, 18}, {32, 18}, {10, 17}, {0, 17}, {7, 17}};
    Page(9, DMORIENT_PORTRAIT);
    ASSERT_TRUE(SetupPageGeometry(*pdev_));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        pdev_->matrixWidth = row.width;
        pdev_->matrixHeight = row.width;
        GDIINFO info{};
        FillRasterGdiInfo(*pdev_, sizeof(info), &info);
        EXPECT_EQ(row.size, info.ulHTPatternSize);
        DEVINFO devInfo{};
        ASSERT_TRUE(FillRasterDevInfo(*pdev_, sizeof(devInfo), &devInfo));
        EXPECT_EQ(row.width, devInfo.cxDither);
        EXPECT_EQ(row.width, devInfo.cyDither);
        EXPECT_EQ(0x200430u, devInfo.flGraphicsCaps);
        EXPECT_EQ(static_cast<ULONG>(BMF_24BPP), devInfo.iDitherFormat);
        EXPECT_EQ(pdev_->palette, devInfo.hpalDefault);
    }
}

// GCAPS_DONTJOURNAL: (a) not booklet or poster and none of watermark, manual duplex,
// helper program; (b) a secure job on a printer with a server name; (c) a booklet in subsets.
TEST_F(PageGeometryTest, DontJournalByItsThreeConditions)
{
    const struct {
        INT layout;
        INT watermark;
        INT secure;
        const char16_t* server;
        INT subsetPages;
        bool expected;
    } rows[] = {
        {0, 0, 0, nullptr, 0, true},        // (a)
        {0, 100, 0, nullptr, 0, false},     // a watermark journals
        {2, 0, 0, nullptr, 0, false},       // a poster journals
        {2, 0, 1, u"\\\\server", 0, true},  // (b)
        {2, 0, 1, u"", 0, false},           // no server name
        {1, 0, 0, nullptr, 4, true},        // (c)
        {1, 0, 0, nullptr, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "layout " << row.layout << " watermark " << row.watermark << " secure "
                                        << row.secure << " subset " << row.subsetPages);
        TearDown();
        SetUp();
        Set(SettingId::LayoutKind, row.layout);
        if (row.watermark != 0)
            Set(SettingId::WatermarkSelection, row.watermark);
        if (row.secure != 0)
            Set(SettingId::SecureMode, row.secure);
        if (row.subsetPages != 0)
            Set(SettingId::BookletSubsetPages, row.subsetPages);
        std::u16string server = row.server != nullptr ? row.server : u"";
        WCHAR* savedServer = info_->pServerName;
        info_->pServerName = row.server != nullptr ? server.data() : nullptr;
        DEVINFO devInfo{};
        ASSERT_TRUE(FillVectorDevInfo(*pdev_, sizeof(devInfo), &devInfo));
        info_->pServerName = savedServer;
        EXPECT_EQ(row.expected, (devInfo.flGraphicsCaps & GCAPS_DONTJOURNAL) != 0);
        EXPECT_EQ(0x2000011Fu, devInfo.flGraphicsCaps & ~static_cast<FLONG>(GCAPS_DONTJOURNAL));
    }
}

// 10 points at 600 dpi: -((6000 + 36) / 72) = -83.
TEST_F(PageGeometryTest, VectorFontsAreTenPointsWithTheDefaultFace)
{
    EXPECT_EQ(-83, DefaultFontHeight(600));
    EXPECT_EQ(-42, DefaultFontHeight(300));
    EXPECT_EQ(-167, DefaultFontHeight(1200));
    pdev_->fontCount = 5;
    pdev_->fontCount2 = 2;
    std::memcpy(pdev_->defaultFont, u"Times New Roman", 16 * sizeof(WCHAR));
    DEVINFO devInfo;
    std::memset(&devInfo, 0xCC, sizeof(devInfo));
    ASSERT_TRUE(FillVectorDevInfo(*pdev_, sizeof(devInfo), &devInfo));
    EXPECT_EQ(-83, devInfo.lfDefaultFont.lfHeight);
    EXPECT_EQ(400, devInfo.lfDefaultFont.lfWeight);
    EXPECT_EQ(0x31, devInfo.lfDefaultFont.lfPitchAndFamily);
    EXPECT_EQ(1, devInfo.lfDefaultFont.lfCharSet);
    EXPECT_EQ(std::u16string(u"Times New Roman"), std::u16string(devInfo.lfDefaultFont.lfFaceName));
    EXPECT_EQ(std::u16string(u"Helvetica"), std::u16string(devInfo.lfAnsiVarFont.lfFaceName));
    EXPECT_EQ(0x22, devInfo.lfAnsiVarFont.lfPitchAndFamily);
    EXPECT_EQ(0, devInfo.lfAnsiVarFont.lfCharSet);
    EXPECT_EQ(std::u16string(u"Courier"), std::u16string(devInfo.lfAnsiFixFont.lfFaceName));
    EXPECT_EQ(-83, devInfo.lfAnsiFixFont.lfHeight);
    EXPECT_EQ(3u, devInfo.cFonts);
    EXPECT_EQ(0, devInfo.cxDither);
    EXPECT_NE(nullptr, devInfo.hpalDefault);
}

// GDI's buffers may be shorter than the structures: only cjCaps / cjDevInfo bytes are
// written, and never more than the 320 bytes of a GDIINFO.
TEST_F(PageGeometryTest, FillersWriteOnlyTheCallersByteCount)
{
    Page(9, DMORIENT_PORTRAIT);
    ASSERT_TRUE(SetupPageGeometry(*pdev_));
    const ULONG counts[] = {0, 4, 20, 97, 319, 320, 400};
    for (ULONG count : counts) {
        SCOPED_TRACE(count);
        for (int path = 0; path < 2; ++path) {
            std::vector<BYTE> caps(512, 0xCC);
            if (path == 0)
                FillVectorGdiInfo(*pdev_, count, reinterpret_cast<GDIINFO*>(caps.data()));
            else
                FillRasterGdiInfo(*pdev_, count, reinterpret_cast<GDIINFO*>(caps.data()));
            ULONG written = std::min<ULONG>(count, sizeof(GDIINFO));
            for (size_t i = written; i < caps.size(); ++i)
                ASSERT_EQ(0xCC, caps[i]) << "byte " << i;
            if (written >= 4) {
                EXPECT_EQ(0x500u, reinterpret_cast<GDIINFO*>(caps.data())->ulVersion);
            }

            std::vector<BYTE> dev(512, 0xCC);
            BOOL made = path == 0 ? FillVectorDevInfo(*pdev_, count, reinterpret_cast<DEVINFO*>(dev.data()))
                                  : FillRasterDevInfo(*pdev_, count, reinterpret_cast<DEVINFO*>(dev.data()));
            EXPECT_TRUE(made);
            written = std::min<ULONG>(count, sizeof(DEVINFO));
            for (size_t i = written; i < dev.size(); ++i)
                ASSERT_EQ(0xCC, dev[i]) << "byte " << i;
        }
    }
    FillRasterGdiInfo(*pdev_, sizeof(GDIINFO), nullptr);   // no buffer: nothing written, no fault
    EXPECT_TRUE(FillRasterDevInfo(*pdev_, sizeof(DEVINFO), nullptr));
}

TEST_F(PageGeometryTest, PaletteFailureFailsTheDevInfoAndKeepsNoOldPalette)
{
    DEVINFO devInfo{};
    ASSERT_TRUE(FillRasterDevInfo(*pdev_, sizeof(devInfo), &devInfo));
    ASSERT_NE(nullptr, pdev_->palette);
    host::InjectFailure("EngCreatePalette");
    EXPECT_FALSE(FillVectorDevInfo(*pdev_, sizeof(devInfo), &devInfo));
    EXPECT_EQ(nullptr, pdev_->palette);
    EXPECT_EQ(nullptr, devInfo.hpalDefault);
}

// Divisors that slipped past the set-up (dmScale 0, no printable area, no page width,
// a zero N-up count) give an empty page, never a fault.
TEST_F(PageGeometryTest, ZeroDivisorsGiveAnEmptyPageWithoutFault)
{
    Page(9, DMORIENT_PORTRAIT);
    ASSERT_TRUE(SetupPageGeometry(*pdev_));
    Dm()->dmScale = 0;
    GDIINFO info{};
    FillRasterGdiInfo(*pdev_, sizeof(info), &info);
    EXPECT_EQ(0u, info.ulHorzSize);
    EXPECT_EQ(0u, info.ulLogPixelsX);

    PdevGeometry empty{};
    empty.layoutFlags = kLayoutNup;
    empty.sheetWidth = 4760;
    Dm()->dmScale = 100;
    FillGdiInfo(*pdev_, &info, empty, FALSE);
    EXPECT_EQ(0u, info.ulHorzRes);
    EXPECT_EQ(0u, info.ulVertRes);
    EXPECT_EQ(0, info.ptlPhysOffset.x);
    empty.layoutFlags = 0;
    FillGdiInfo(*pdev_, &info, empty, TRUE);
    EXPECT_EQ(0u, info.ulLogPixelsX);
    GDIINFO scaled{};
    GDIINFO physical{};
    EXPECT_EQ(0, ComputeFitScale(*pdev_, empty, &scaled, &physical, 0));
    EXPECT_EQ(0u, pdev_->scalePermille);
}

// Driver scaling (printer info 80 is 0 in the package): the scaled GDIINFO is the whole
// page, the physical one the fitted cell; ScalePermille the smaller ratio.
TEST_F(PageGeometryTest, FitScaleIsTheSmallerRatioOfPhysicalToScaled)
{
    Page(9, DMORIENT_PORTRAIT);
    ApplyLayout(Layout::TwoUp);
    Set(SettingId::ScaleByDriver, 1);
    ASSERT_TRUE(SetupPageGeometry(*pdev_));
    GDIINFO scaled{};
    GDIINFO physical{};
    EXPECT_EQ(0, ComputeFitScale(*pdev_, pdev_->geometry, &scaled, &physical, pdev_->geometry.sheetHeight));
    EXPECT_EQ(4760u, scaled.ulHorzRes);     // w0 x h0
    EXPECT_EQ(6816u, scaled.ulVertRes);
    EXPECT_EQ(3313u, physical.ulHorzRes);   // the 2-up cell
    // min(3313 x 1000 / 4760, 4744 x 1000 / 6816) = min(696, 696)
    EXPECT_EQ(696u, pdev_->scalePermille);
}

// Booklet, portrait A4 at 600 dpi, single: cell 3408 x 4760 (no frame), page 3324 x 4760;
// R = ulHorzRes 3324, offset = (6816 - 2 x 3324) / 2 = 84. The booklet sheet is laid
// landscape (its cells turned), so its halves divide the sheet's long side: pair
// (42, 3408 + 42).
TEST_F(PageGeometryTest, BookletOffsetCentresThePagesOnTheSheet)
{
    Page(9, DMORIENT_PORTRAIT);
    ApplyLayout(Layout::Booklet);
    ASSERT_TRUE(SetupPageGeometry(*pdev_));
    GDIINFO info{};
    FillVectorGdiInfo(*pdev_, sizeof(info), &info);
    EXPECT_EQ(3324u, info.ulHorzRes);
    EXPECT_EQ(42, pdev_->geometry.bookletOffset.x);
    EXPECT_EQ(3450, pdev_->geometry.bookletOffset.y);
    EXPECT_EQ(3324, pdev_->geometry.physicalPageWidth);
    EXPECT_EQ(4760, pdev_->geometry.unrotatedSheetWidth);
}

}  // namespace

namespace {

// Through the PDEV set-up: the GDIINFO GDI gets for 2-up A4 on the raster path is the
// table's, and a DEVMODE with dmScale 0 still gives a whole page.
class EnabledGeometryTest : public DriverTest {
protected:
    DHPDEV Enable(DEVMODEW* devmode, GDIINFO* caps, DEVINFO* devInfo)
    {
        WCHAR device[] = u"Office Colour";
        return DoEnablePDEV(devmode, nullptr, 0, nullptr, sizeof(GDIINFO), reinterpret_cast<ULONG*>(caps),
                            sizeof(DEVINFO), devInfo, reinterpret_cast<HDEV>(0x1000), device, printer_);
    }
};

TEST_F(EnabledGeometryTest, RasterTwoUpThroughThePdevSetUp)
{
    InstallPackage();
    DevmodeHolder holder;
    ASSERT_TRUE(holder.Init(printer_, info_, nullptr));
    ASSERT_NE(0, holder.SetInt(static_cast<INT>(SettingId::RasterMode), 1));
    ASSERT_NE(0, holder.SetInt(static_cast<INT>(SettingId::NupRows), 2));
    holder.devmode->dmPaperSize = 9;
    holder.devmode->dmOrientation = DMORIENT_PORTRAIT;
    GDIINFO caps{};
    DEVINFO devInfo{};
    DHPDEV dhpdev = Enable(holder.devmode, &caps, &devInfo);
    ASSERT_NE(nullptr, dhpdev);
    PDEV* pdev = PdevFromHandle(dhpdev);
    ASSERT_NE(nullptr, pdev);
    const GdiRow* expected = nullptr;
    for (const GdiRow& row : kGdiRows) {
        if (row.paper == 9 && row.orientation == 1 && row.dpi == pdev->dpi && row.path == OutputPath::Raster &&
            row.layout == Layout::TwoUp)
            expected = &row;
    }
    ASSERT_NE(nullptr, expected) << "dpi " << pdev->dpi;
    EXPECT_EQ(expected->horzRes, caps.ulHorzRes);
    EXPECT_EQ(expected->vertRes, caps.ulVertRes);
    EXPECT_EQ(expected->logPixels, caps.ulLogPixelsX);
    EXPECT_EQ(0x200430u, devInfo.flGraphicsCaps);
    EXPECT_EQ(pdev->palette, devInfo.hpalDefault);
    DoDisablePDEV(dhpdev);
}

TEST_F(EnabledGeometryTest, ZeroScaleInTheDevmodeStillGivesAWholePage)
{
    InstallPackage();
    DevmodeHolder holder;
    ASSERT_TRUE(holder.Init(printer_, info_, nullptr));
    ASSERT_NE(0, holder.SetInt(static_cast<INT>(SettingId::RasterMode), 1));
    holder.devmode->dmFields |= DM_SCALE;
    holder.devmode->dmScale = 0;
    GDIINFO caps{};
    DEVINFO devInfo{};
    DHPDEV dhpdev = Enable(holder.devmode, &caps, &devInfo);
    ASSERT_NE(nullptr, dhpdev);   // the scale falls back to its definition's default
    EXPECT_GT(caps.ulHorzRes, 0u);
    EXPECT_GT(caps.ulHorzSize, 0u);
    EXPECT_GT(caps.ulLogPixelsX, 0u);
    DoDisablePDEV(dhpdev);
    EXPECT_EQ(0, holder.devmode->dmScale);   // GDI's DEVMODE is never changed
}

}  // namespace
