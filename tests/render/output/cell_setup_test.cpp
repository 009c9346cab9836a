// Cell placement and the page start on a live PDEV: the N-up cell origins of every order
// code (and the walk a turned sheet takes), the booklet halves, continuous-paper
// origins, the bytes of a further cell's set-up and its failed write, and the overlay
// macros each page selection calls, with the state reset that follows them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/database/setting_ids.h"
#include "host/testing.h"
#include "render/output/cell_setup.h"
#include "render/output/commands.h"
#include "render/output/output_state.h"
#include "render/output/pcl_writers.h"
#include "render/output/spool_writer.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/stream_splitter.h"

namespace {

class CellSetupTest : public LivePdevTest {
protected:
    void SetUp() override
    {
        LivePdevTest::SetUp();
        ASSERT_NE(nullptr, OpenDc());
        SetPdev(SettingId::ImageShiftX, 0);
        SetPdev(SettingId::ImageShiftY, 0);
        pdev_->imageShiftX = 0;
        pdev_->imageShiftY = 0;
        pdev_->geometry.sheetWidth = 1000;
        pdev_->geometry.sheetHeight = 2000;
        pdev_->geometry.surfaceWidth = 500;    // the cell of a 2 x 2 sheet of 1000 x 2000
        pdev_->geometry.surfaceHeight = 1000;
        pdev_->geometry.landscape = FALSE;
        pdev_->geometry.continuousPaper = FALSE;
        pdev_->flow.pageOrigin = POINTL{10, 20};
        pdev_->flow.nupSheetOrientation = DMORIENT_PORTRAIT;
        pdev_->output.pageSetupByte = 0;
    }
    void Nup(INT columns, INT rows, INT portraitCode)
    {
        pdev_->geometry.layoutFlags = kLayoutNup;
        SetPdev(SettingId::LayoutKind, 0);
        RawSetting(SettingId::NupColumns, columns);
        RawSetting(SettingId::NupRows, rows);
        pdev_->imposition.portraitOrderCode = portraitCode;
    }
    // A value as a DEVMODE may carry it, past the holder's range check.
    void RawSetting(SettingId id, INT value) { pdev_->holder->accessor->SetInt(static_cast<INT>(id), value); }
    // The cell origins of cells 0..n-1, each as "(x,y)".
    std::string Origins(UINT n)
    {
        std::string text;
        for (UINT i = 0; i < n; ++i) {
            pdev_->flow.cellsOnSheet = i;
            SetupPictureFrame(pdev_, TRUE);
            text += "(" + std::to_string(pdev_->flow.cellOrigin.x) + "," + std::to_string(pdev_->flow.cellOrigin.y) +
                    ")";
        }
        return text;
    }
};

// 4-up on a portrait sheet of 1000 x 2000 pixels: cells of 500 x 1000 from the page origin.
TEST_F(CellSetupTest, FourUpOriginsOfEveryOrderCode)
{
    const struct {
        INT code;
        const char* origins;
    } rows[] = {
        {1, "(10,20)(510,20)(10,1020)(510,1020)"},   // left to right, then down
        {2, "(10,20)(10,1020)(510,20)(510,1020)"},   // down, then right
        {4, "(510,20)(10,20)(510,1020)(10,1020)"},   // right to left, then down
        {8, "(510,20)(510,1020)(10,20)(10,1020)"},   // down, then left
        {3, "(10,20)(510,20)(10,1020)(510,1020)"},   // no order code: the first walk
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        Nup(2, 2, row.code);
        EXPECT_EQ(row.origins, Origins(4));
    }
}

// A portrait document on a landscape sheet walks the turned way: code 1 becomes 32
// (up, then right); the landscape sheet exchanges columns and rows.
TEST_F(CellSetupTest, TurnedSheetRemapsTheOrderCode)
{
    Nup(1, 2, 1);
    pdev_->geometry.layoutFlags |= kLayoutLandscapeSheet;
    pdev_->imposition.landscapeOrderCode = 1;
    pdev_->output.pageSetupByte = 1;
    pdev_->geometry.landscape = TRUE;   // a sheet of 2000 x 1000: cells of 1000 x 1000
    pdev_->geometry.surfaceWidth = 1000;
    pdev_->geometry.surfaceHeight = 1000;
    EXPECT_EQ("(10,20)(1010,20)", Origins(2));   // one row: up and down are the same row
    pdev_->flow.nupSheetOrientation = DMORIENT_LANDSCAPE;
    pdev_->imposition.landscapeOrderCode = 4;   // right to left, not remapped
    EXPECT_EQ("(1010,20)(10,20)", Origins(2));
    pdev_->flow.nupSheetOrientation = DMORIENT_PORTRAIT;
    Nup(2, 2, 1);
    pdev_->geometry.layoutFlags |= kLayoutLandscapeSheet;
    pdev_->geometry.surfaceHeight = 500;
    pdev_->imposition.landscapeOrderCode = 4;   // -> 128: up, then left
    EXPECT_EQ("(1010,520)(1010,20)(10,520)(10,20)", Origins(4));
}

// A zero column or row count from a DEVMODE counts as one: nothing divides by it.
TEST_F(CellSetupTest, ZeroColumnsOrRowsCountAsOne)
{
    Nup(0, 2, 1);
    EXPECT_EQ("(10,20)(10,1020)", Origins(2));
    Nup(2, 0, 1);
    EXPECT_EQ("(10,20)(510,20)", Origins(2));
    LONG c = 0, r = 0;
    Nup(0, 0, 1);
    NupSheetGrid(pdev_, &c, &r);
    EXPECT_EQ(1, c);
    EXPECT_EQ(1, r);
}

// Before any orientation went out the sheet lies as the geometry has it; after, as sent.
TEST_F(CellSetupTest, SheetGridFollowsTheOrientationSent)
{
    Nup(1, 2, 1);
    const struct {
        BYTE sent;
        BOOL landscape;
        LONG columns, rows;
    } rows[] = {{0, FALSE, 1, 2}, {1, FALSE, 2, 1}, {2, TRUE, 1, 2}, {0x83, FALSE, 2, 1}, {255, FALSE, 1, 2},
                {255, TRUE, 2, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.sent));
        pdev_->output.pageSetupByte = row.sent;
        pdev_->geometry.landscape = row.landscape;
        LONG c = 0, r = 0;
        NupSheetGrid(pdev_, &c, &r);
        EXPECT_EQ(row.columns, c);
        EXPECT_EQ(row.rows, r);
    }
}

// The N-up sheet is the cell times the cells along each side; on a landscape page the
// cells run the other way.
TEST_F(CellSetupTest, SheetExtentFromTheCell)
{
    const struct {
        INT columns, rows;
        BOOL landscape;
        LONG width, height;
    } rows[] = {{2, 2, FALSE, 1000, 2000}, {1, 2, FALSE, 500, 2000}, {1, 2, TRUE, 1000, 1000},
                {3, 2, TRUE, 1000, 3000}, {0, 2, FALSE, 500, 2000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.columns * 10 + row.rows);
        Nup(row.columns, row.rows, 1);
        pdev_->geometry.landscape = row.landscape;
        const SIZEL sheet = NupSheetExtent(pdev_);
        EXPECT_EQ(row.width, sheet.cx);
        EXPECT_EQ(row.height, sheet.cy);
    }
}

// Booklet halves on a portrait grid of 1000 x 2000 pixels from the page origin (10, 20):
// printable page 400 x 800, gutters G1 = 30 and G2 = 1030. One page per side stacks two
// cells of 1000 x 1000; two per side have four cells of 500 x 1000.
TEST_F(CellSetupTest, BookletHalves)
{
    pdev_->geometry.physicalPageWidth = 400;
    pdev_->geometry.physicalPageHeight = 800;
    pdev_->geometry.bookletOffset = POINTL{30, 1030};
    const struct {
        const char* name;
        INT twoPerSide;
        INT reversed;
        BOOL landscape;
        DWORD rotation;
        const char* origins;
    } rows[] = {
        // x centred in the cell, y the gutter of the row
        {"single portrait", 0, 0, FALSE, 0, "(310,30)(310,1030)"},
        // turned: x the gutter of the column, y centred
        {"single portrait turned", 0, 0, FALSE, 90, "(30,320)(30,320)"},
        {"single landscape", 0, 0, TRUE, 0, "(30,120)(30,120)"},
        {"single landscape turned", 0, 0, TRUE, 270, "(110,30)(110,1030)"},
        {"single reversed", 0, 1, FALSE, 0, "(310,30)(310,1030)"},
        // x = (cw - pw) / 2 + P.x / 2 in the first column, (cw - pw) / 2 + 3 P.x / 2 + cw beyond
        {"double portrait", 1, 0, FALSE, 0, "(55,30)(565,30)(55,1030)(565,1030)"},
        {"double portrait turned", 1, 0, FALSE, 90, "(30,310)(1030,310)(30,1330)(1030,1330)"},
        {"double landscape", 1, 0, TRUE, 0, "(30,110)(1030,110)(30,1130)(1030,1130)"},
        // reversed on a portrait sheet: code 64, right to left then up
        {"double reversed", 1, 1, FALSE, 0, "(565,1030)(55,1030)(565,30)(55,30)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const LONG columns = row.twoPerSide ? 2 : 1;
        Nup(columns, 2, 1);
        SetPdev(SettingId::LayoutKind, 1);
        // the cell, so that the sheet is 1000 x 2000 whichever way the cells lie
        pdev_->geometry.surfaceWidth = row.landscape ? 1000 / 2 : 1000 / columns;
        pdev_->geometry.surfaceHeight = row.landscape ? 2000 / columns : 2000 / 2;
        SetPdev(SettingId::BookletDouble, row.twoPerSide);
        SetPdev(SettingId::BookletReversed, row.reversed);
        pdev_->geometry.landscape = row.landscape;
        pdev_->flow.pageRotation = row.rotation;
        EXPECT_EQ(row.origins, Origins(row.twoPerSide ? 4 : 2));
    }
}

// Continuous paper: each page one sheet length plus the gap on, along x in landscape;
// a model without the gap divisor gets no gap.
TEST_F(CellSetupTest, ContinuousPaperOrigins)
{
    pdev_->geometry.layoutFlags = 0;
    pdev_->geometry.continuousPaper = TRUE;
    SetPdev(SettingId::PageEndMargin, 20);
    pdev_->devmode->dmYResolution = 600;
    const struct {
        INT divisor;
        short orientation;
        const char* origins;
    } rows[] = {
        {0, DMORIENT_PORTRAIT, "(0,0)(0,2000)(0,4000)"},
        {4, DMORIENT_PORTRAIT, "(0,0)(0,5000)(0,10000)"},
        {4, DMORIENT_LANDSCAPE, "(0,0)(4000,0)(8000,0)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.divisor);
        PlantInfo(PrinterInfoId::ContinuousGapDivisor, row.divisor);
        pdev_->devmode->dmOrientation = row.orientation;
        std::string text;
        for (DWORD count = 0; count < 3; ++count) {
            pdev_->flow.continuousCount = count;
            SetupPictureFrame(pdev_, FALSE);
            text += "(" + std::to_string(pdev_->flow.cellOrigin.x) + "," + std::to_string(pdev_->flow.cellOrigin.y) +
                    ")";
        }
        EXPECT_EQ(row.origins, text);
    }
    // Without N-up or continuous paper the cell is the page.
    pdev_->geometry.continuousPaper = FALSE;
    SetupPictureFrame(pdev_, FALSE);
    EXPECT_EQ(10, pdev_->flow.cellOrigin.x);
    EXPECT_EQ(20, pdev_->flow.cellOrigin.y);
}

// A further cell: the picture frame of the printable page, then the cell's anchor and
// frame (once from the cell placement, once from the set-up itself).
TEST_F(CellSetupTest, FurtherCellSetupBytes)
{
    Nup(2, 2, 1);
    pdev_->geometry.physicalPageWidth = 479;
    pdev_->geometry.physicalPageHeight = 600;
    pdev_->devmode->dmYResolution = 600;
    pdev_->dpi = 600;
    pdev_->flow.cellsOnSheet = 1;
    pdev_->flow.sheetCount = 0;
    const std::string stream = Capture([](PDEV* pdev) { EXPECT_TRUE(WriteNupPageSetup(pdev)); });
    const LONG x = pdev_->flow.cellOrigin.x;
    const LONG y = pdev_->flow.cellOrigin.y;
    EXPECT_EQ(500 + pdev_->flow.pageOrigin.x, x);
    const std::string anchor = "\x1b*p" + std::to_string(x) + "x" + std::to_string(y) + "Y\x1b*c0T";
    const std::string frame = "\x1b%0BIP0,0,1016,1016;";
    EXPECT_STREAM("\x1b*c576.0x720.0Y" + anchor + frame + "SC0,600,0,600;\x1b%0A" + anchor + frame + "\x1b%0A",
                  stream);
    EXPECT_EQ(0, pdev_->flow.frameOrigin.x);
    EXPECT_EQ(479, pdev_->flow.frameExtent.cx);
    EXPECT_EQ(600, pdev_->flow.frameExtent.cy);
}

// A set-up whose bytes did not reach the spooler is no success.
TEST_F(CellSetupTest, FailedWriteFailsTheCellSetup)
{
    Nup(2, 2, 1);
    StartDocument();
    const std::string fill(pdev_->spool.capacity - pdev_->spool.fill - 4, 'x');
    ASSERT_TRUE(Write(fill));
    host::InjectFailure("WritePrinter", 1);
    EXPECT_FALSE(WriteNupPageSetup(pdev_));
    EXPECT_TRUE(HasJobFlag(pdev_, JobFlag::WriteFailed));
    EXPECT_FALSE(WriteNupPageSetup(pdev_));
    EXPECT_FALSE(StartPageState(pdev_));
    host::ClearFaults();
}

OverlayRecord Overlay(WORD selection, std::vector<WORD> forms)
{
    OverlayRecord record = {};
    record.overlayId = 7;
    for (WORD& form : record.forms)
        form = 0xFFFF;
    for (size_t i = 0; i < forms.size() && i < 3; ++i)
        record.forms[i] = forms[i];
    record.pageSelection = selection;
    return record;
}

// Which overlays each sheet calls, by page selection; page p is sheet count + 1.
TEST_F(CellSetupTest, OverlaySelectionTable)
{
    SetPdev(SettingId::ColorMode, 0);
    PlantInfo(PrinterInfoId::ControllerVariant, 0);
    OverlayRecord bits = Overlay(4, {40});
    bits.pages[0] = 0x0008;   // page 3
    bits.pages[62] = 0x0080;  // page 999
    const struct {
        const char* name;
        OverlayRecord record;
        DWORD sheetCount;
        bool called;
    } rows[] = {
        {"every page, first", Overlay(0, {10}), 0, true},
        {"every page, fifth", Overlay(0, {10}), 4, true},
        {"first sheet", Overlay(1, {11}), 0, true},
        {"first sheet, not the second", Overlay(1, {11}), 1, false},
        {"odd, page 1", Overlay(2, {12}), 0, true},
        {"odd, page 2", Overlay(2, {12}), 1, false},
        {"even, page 2", Overlay(3, {13}), 1, true},
        {"even, page 3", Overlay(3, {13}), 2, false},
        {"bit set, page 3", bits, 2, true},
        {"bit clear, page 2", bits, 1, false},
        {"bit set, page 999", bits, 998, true},
        {"beyond the bit set", bits, 1500, false},
        {"selection 5: none", Overlay(5, {14}), 0, false},
        {"first form ends the list", Overlay(0, {}), 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        pdev_->overlayCount = 1;
        pdev_->overlays[0] = row.record;
        pdev_->flow.sheetCount = row.sheetCount;
        const std::string stream = Capture([](PDEV* pdev) { EXPECT_TRUE(StartPageState(pdev)); });
        if (!row.called) {
            EXPECT_STREAM("", stream);
            continue;
        }
        const std::string call = "\x1b&f" + std::to_string(row.record.forms[0]) + "y3X";
        EXPECT_STREAM(call + "\x1b*c0F\x1b&c0T\x1b&t0P\x1b%0BDI;\x1b%0A", stream);
    }
}

// Every form of every chosen record up to its end mark, in list order; the caches the
// macros may have spoilt are emptied, the controller variant leaves out the text resets.
TEST_F(CellSetupTest, OverlayMacrosAndTheStateAfterThem)
{
    SetPdev(SettingId::ColorMode, 0);
    PlantInfo(PrinterInfoId::ControllerVariant, 1);
    pdev_->overlayCount = 3;
    pdev_->overlays[0] = Overlay(0, {1, 2, 3});
    pdev_->overlays[1] = Overlay(3, {4});     // even pages only
    pdev_->overlays[2] = Overlay(0, {5, 0xFFFF, 6});
    pdev_->flow.sheetCount = 0;
    pdev_->output.lineCap = 1;
    pdev_->output.lineJoin = 1;
    pdev_->textCaches.selectedFont = 9;
    *pdev_->softFontMask = 0xF0;
    const std::string stream = Capture([](PDEV* pdev) { EXPECT_TRUE(StartPageState(pdev)); });
    EXPECT_STREAM("\x1b&f1y3X\x1b&f2y3X\x1b&f3y3X\x1b&f5y3X\x1b*c0F", stream);
    EXPECT_EQ(512, pdev_->output.lineCap);
    EXPECT_EQ(8192, pdev_->output.lineJoin);
    EXPECT_EQ(0u, pdev_->textCaches.selectedFont);
    EXPECT_EQ(0u, *pdev_->softFontMask);
    EXPECT_EQ(nullptr, pdev_->output.downloadedFonts);
}

// A colour job sends its palettes again after the macros, with the pen caches unknown.
TEST_F(CellSetupTest, ColourJobResendsPalettesAfterOverlays)
{
    SetPdev(SettingId::ColorMode, 1);
    PlantInfo(PrinterInfoId::ControllerVariant, 1);
    pdev_->overlayCount = 1;
    pdev_->overlays[0] = Overlay(0, {8});
    pdev_->output.penColors[2][5] = 0x123456;
    pdev_->output.foreground = 3;
    const std::string palettes = Capture([](PDEV* pdev) {
        ResetOutputState(&pdev->output);
        SetupColorPalettes(pdev);
    });
    pdev_->output.penColors[2][5] = 0x123456;
    pdev_->output.foreground = 3;
    const std::string stream = Capture([](PDEV* pdev) { EXPECT_TRUE(StartPageState(pdev)); });
    EXPECT_STREAM("\x1b&f8y3X\x1b*c0F" + palettes, stream);
}

// No overlay chosen: nothing written, nothing reset.
TEST_F(CellSetupTest, NoOverlayLeavesTheStateAlone)
{
    pdev_->overlayCount = 0;
    pdev_->output.lineCap = 1;
    *pdev_->softFontMask = 0xF0;
    EXPECT_STREAM("", Capture([](PDEV* pdev) { EXPECT_TRUE(StartPageState(pdev)); }));
    EXPECT_EQ(1, pdev_->output.lineCap);
    EXPECT_EQ(0xF0u, *pdev_->softFontMask);
}

}  // namespace

namespace {

class CellFlowTest : public LivePdevTest {};

// A 2-up page whose cell set-up cannot reach the spooler fails its StartPage, and the
// job reports no success after it.
TEST_F(CellFlowTest, FailedCellSetupFailsTheStartPage)
{
    Set(SettingId::RasterMode, 0);
    Set(SettingId::NupColumns, 1);
    Set(SettingId::NupRows, 2);
    host::ClearPrintJobs();
    HDC hdc = CreatePrinterDc();
    ASSERT_NE(nullptr, hdc);
    DOCINFOW doc = {};
    doc.cbSize = sizeof(doc);
    doc.lpszDocName = u"cells";
    ASSERT_GT(StartDocW(hdc, &doc), 0);
    ASSERT_GT(StartPage(hdc), 0);
    // Fill the spool buffer to a few bytes short of a block: the cell set-up must send it.
    PDEV* pdev = PdevOfDc(hdc);
    ASSERT_NE(nullptr, pdev);
    const WORD count = static_cast<WORD>(kSpoolBlockBytes - pdev->spool.fill - 4);
    std::string input(sizeof(WORD), '\0');
    std::memcpy(input.data(), &count, sizeof(count));
    input += std::string(count, 'x');
    ASSERT_GT(ExtEscape(hdc, PASSTHROUGH, static_cast<int>(input.size()), input.data(), 0, nullptr), 0);
    ASSERT_GT(EndPage(hdc), 0);   // the first cell: nothing ejected yet
    host::InjectFailure("WritePrinter", 1);
    EXPECT_LE(StartPage(hdc), 0);
    EXPECT_TRUE(HasJobFlag(pdev, JobFlag::WriteFailed));
    EXPECT_LE(EndDoc(hdc), 0);
    host::ClearFaults();
    EXPECT_TRUE(DeleteDC(hdc));
}

}  // namespace
