// The sheet set-up of a live vector PDEV, each sheet captured in a spooler job of its own:
// the general set-up of a simplex sheet and of the sheets after it, the feed direction of
// every source and bin, the orientation turns and top offsets of the papers fed turned, the
// manual-duplex passes, the plain duplex sheet, and the PCL job set-up of a restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/database/setting_ids.h"
#include "common/paper/paper_info.h"
#include "host/testing.h"
#include "render/device/pdev.h"
#include "render/output/job_header_print.h"
#include "render/output/output_bodies.h"
#include "render/output/page_setup.h"
#include "render/output/spool_writer.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/stream_splitter.h"

namespace {

constexpr INT kA4 = 9;
constexpr WORD kLongEdgeCapable = 0x20;
const std::string kMonoInit = "\x1b%0BINSP1PP1SB1LO21WU0PW0.05TR0\x1b%0A";
// What every set-up restates after the feed block: media, text parsing, label direction.
const std::string kRestated = "\x1b&n1Wd\x1b&c0T\x1b&t0P\x1b%0BDI;\x1b%0A";

class PageSetupTest : public VectorPdevTest {
protected:
    void SetUp() override
    {
        VectorPdevTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(nullptr, OpenDc());
        ASSERT_EQ(600, pdev_->devmode->dmYResolution);
        ASSERT_EQ(kA4, pdev_->devmode->dmPaperSize);
        pdev_->devmode->dmDuplex = DMDUP_SIMPLEX;
        FirstSheet();
    }
    // Settings outside the package's own (model features) are planted as they come.
    void Plant(SettingId id, INT value) { pdev_->holder->accessor->SetInt(static_cast<INT>(id), value); }
    // The state of a job's first sheet: nothing sent yet, the page size due.
    void FirstSheet()
    {
        pdev_->output.sourceSent = -1;
        pdev_->output.pageSetupByte = 255;
        pdev_->flow.sheetCount = 0;
        SetJobFlag(pdev_, JobFlag::PaperChanged);
    }
    std::string Sheet()
    {
        return Capture([](PDEV* p) { EXPECT_TRUE(WritePageSetup(p)); });
    }
};

// --- the general set-up

TEST_F(PageSetupTest, FirstSimplexSheetAndTheNextFromTheSameSource)
{
    // Automatic source 7; orientation, page size, margins and text length in one command;
    // the frame of A4's printable area (4760 x 6816 pixels) at the printable offset; the
    // print direction and rotation 0; one HP-GL/2 unit a pixel. A colour page anchors no fill.
    EXPECT_STREAM("\x1b&l7H\x1b*v1O\x1b*v1N" + kRestated +
                      "\x1b&l0o26a6d1e68F\x1b*c5713.2x8179.2Y\x1b*p100x0Y\x1b*c0T"
                      "\x1b&a0P\x1b%0BRO0IP0,0,1016,1016;SC0,600,0,600;\x1b%0A",
                  Sheet());
    EXPECT_FALSE(HasJobFlag(pdev_, JobFlag::PaperChanged));
    EXPECT_EQ(0u, pdev_->flow.firstSheetOrientation);
    EXPECT_EQ(4760, pdev_->flow.frameExtent.cx);
    EXPECT_EQ(6816, pdev_->flow.frameExtent.cy);
    // The same source: no ESC&l#H and no page size, but the orientation and the frame again.
    pdev_->flow.sheetCount = 1;
    EXPECT_STREAM(kRestated + "\x1b&l0o6d1e68F\x1b*c5713.2x8179.2Y\x1b*p100x0Y\x1b*c0T\x1b%0BIP0,0,1016,1016;\x1b%0A",
                  Sheet());
}

// A monochrome page anchors the fill patterns to the foot of the printable area.
TEST_F(PageSetupTest, MonochromeSheetAnchorsTheFillPatterns)
{
    Plant(SettingId::ColorMode, 0);
    pdev_->matrixHeight = 16;
    const std::string sheet = Sheet();
    EXPECT_NE(std::string::npos, sheet.find("SC0,600,0,600;AC0,0\x1b%0A")) << VisibleBytes(sheet);   // 6816 mod 16
    pdev_->matrixHeight = 10;
    FirstSheet();
    EXPECT_NE(std::string::npos, Sheet().find("AC0,6\x1b%0A"));
}

// --- the feed block: the direction of each source and bin

struct FeedCase {
    const char* name;
    INT bin;
    INT wide;         // printer information 23
    INT controller;   // printer information 24
    INT variant;      // printer information 48
    bool sourceField;
    short source;
    INT mediaType;
    INT longEdgeFeed;
    WORD paperType;
    INT customSwap;
    INT coverPage;
    INT finishing;
    DWORD finisherWord;
    short paper;
    const char* pclSource;
    const char* feed;
    bool sizeSent;    // the block ends with the page size due
};

const FeedCase kFeedCases[] = {
    {"no default source in the DEVMODE", 0, 0, 0, 1, false, 4, 0, 0, 0, 0, 0, 0, 0, kA4, "4", "", true},
    {"feed support outside 1, 3, 4, 5, 8", 0, 0, 0, 2, true, 4, 0, 0, 0, 0, 0, 0, 0, kA4, "4", "", true},
    {"the main sheet of a cover job", 0, 0, 0, 3, true, 4, 0, 0, 0, 0, 1, 0, 0, kA4, "4", "\x1b/l0O", false},
    {"the cover job's feed left to a plain controller", 0, 0, 1, 1, true, 4, 0, 0, 0, 0, 1, 0, 0, kA4, "4", "", false},
    {"manual feed, short edge", 0, 0, 0, 4, true, 4, 0, 0, kLongEdgeCapable, 0, 0, 0, 0, kA4, "4", "\x1b/l1O", true},
    {"manual feed, long edge", 0, 0, 0, 5, true, 4, 0, 1, kLongEdgeCapable, 0, 0, 0, 0, kA4, "4", "\x1b/l2O", true},
    {"long edge asked, the paper cannot", 0, 0, 0, 8, true, 4, 0, 1, 0, 0, 0, 0, 0, kA4, "4", "\x1b/l1O", true},
    {"manual feed with a media type, sides swapped", 0, 1, 0, 1, true, 4, 3, 0, 0, 1, 0, 0, 0, kA4, "2", "\x1b/l2O",
     true},
    {"manual feed on a wide-feed model", 0, 1, 0, 1, true, 4, 0, 1, kLongEdgeCapable, 0, 0, 0, 0, kA4, "4", "\x1b/l1O",
     true},
    {"tray 1 under a plain controller, A4", 0, 0, 1, 1, true, 1, 0, 0, 0, 0, 0, 0, 0, kA4, "1", "\x1b/l2O", true},
    {"tray 1 under a plain controller, paper 260", 0, 0, 1, 1, true, 1, 0, 0, 0, 0, 0, 0, 0, 260, "1", "\x1b/l1O",
     true},
    {"tray 1 under a plain controller, A5", 0, 0, 1, 1, true, 1, 0, 0, 0, 0, 0, 0, 0, 11, "1", "", true},
    {"tray 1, no controller", 0, 0, 0, 1, true, 1, 0, 0, 0, 0, 0, 0, 0, kA4, "1", "", true},
    {"finisher bin, long-edge paper, plain controller", 18, 0, 1, 1, false, 1, 0, 0, kLongEdgeCapable, 0, 0, 0, 0,
     kA4, "1", "\x1b/l2O", true},
    {"finisher bin, stapled, turned feed", 18, 0, 0, 3, false, 1, 0, 0, kLongEdgeCapable, 0, 0, 16, kFinisherFeed2,
     kA4, "1", "\x1b/l2O", true},
    {"finisher bin, stapled", 18, 0, 0, 3, false, 1, 0, 0, kLongEdgeCapable, 0, 0, 16, 0, kA4, "1", "\x1b/l1O", true},
    {"finisher bin, no finishing", 18, 0, 0, 3, false, 1, 0, 0, kLongEdgeCapable, 0, 0, 0, kFinisherFeed2, kA4, "1",
     "", true},
    {"finisher bin, short-edge paper, plain controller", 18, 0, 1, 1, false, 1, 0, 0, 0, 0, 0, 0, 0, kA4, "1",
     "\x1b/l1O", true},
    {"finisher bin, short-edge paper", 18, 0, 0, 1, false, 1, 0, 0, 0, 0, 0, 0, 0, kA4, "1", "", true},
};

TEST_F(PageSetupTest, FeedBlockDirectionOfEverySourceAndBin)
{
    for (const FeedCase& row : kFeedCases) {
        SCOPED_TRACE(row.name);
        FirstSheet();
        ClearJobFlag(pdev_, JobFlag::PaperChanged);
        PlantInfo(PrinterInfoId::WidePaperFeed, row.wide);
        PlantInfo(PrinterInfoId::ControllerVariant, row.controller);
        PlantInfo(PrinterInfoId::EngineVariant, row.variant);
        Plant(SettingId::OutputBin, row.bin);
        Plant(SettingId::MediaType, row.mediaType);
        Plant(SettingId::LongEdgeFeed, row.longEdgeFeed);
        Plant(SettingId::CustomFeedSwap, row.customSwap);
        Plant(SettingId::CoverPage, row.coverPage);
        Plant(SettingId::LayoutKind, row.coverPage != 0 ? 1 : 0);
        Plant(SettingId::FinishingFlags, row.finishing);
        pdev_->headerWord = row.finisherWord;
        pdev_->pageCounter = 2;   // not the cover sheet
        DEVMODEW* dm = pdev_->devmode;
        dm->dmPaperSize = row.paper;
        if (row.paperType != 0)
            PlantPaperType(row.paper, row.paperType);
        dm->dmDefaultSource = row.source;
        if (row.sourceField)
            dm->dmFields |= DM_DEFAULTSOURCE;
        else
            dm->dmFields &= ~DM_DEFAULTSOURCE;
        const std::string sheet = Sheet();
        const std::string block = std::string("\x1b&l") + row.pclSource + "H" + row.feed;
        ASSERT_STREAM(block, sheet.substr(0, block.size()));
        EXPECT_NE("\x1b/l", sheet.substr(block.size(), 3)) << "one feed command at most";
        EXPECT_EQ(row.sizeSent, sheet.find("a6d1e") != std::string::npos) << VisibleBytes(sheet);
        EXPECT_EQ(row.pclSource, std::to_string(pdev_->output.sourceSent));
        if (row.paperType != 0)
            PlantPaperType(row.paper, 0);
    }
}

// --- papers fed turned on the wide-feed models: the orientation turn and the top offset

struct TurnCase {
    const char* name;
    short paper;
    short orientation;
    INT customSwap;
    DWORD longEnvelope;
    LONG lengthDots;   // the paper's length planted, 1/300 inch; 0 keeps it
    const char* orientationAndSize;
    const char* topOffset;
};

const TurnCase kTurnCases[] = {
    {"274, landscape: turned to 2, offset", 274, DMORIENT_LANDSCAPE, 0, 0, 0, "2o", "\x1b&l-226Z"},
    {"274, portrait: turned to 3, no offset", 274, DMORIENT_PORTRAIT, 0, 0, 0, "3o", ""},
    {"73 short: page size 101, offset of its length", 73, DMORIENT_LANDSCAPE, 0, 0, 1000, "2o101a", "\x1b&l-1200Z"},
    {"74 short", 74, DMORIENT_LANDSCAPE, 0, 0, 1400, "2o101a", "\x1b&l-240Z"},
    {"91 short", 91, DMORIENT_LANDSCAPE, 0, 0, 1499, "2o101a", "\x1b&l-2Z"},
    {"271 as long as A4: no offset", 271, DMORIENT_LANDSCAPE, 0, 0, 0, "2o101a", ""},
    {"73 at 5 inches: no offset", 73, DMORIENT_LANDSCAPE, 0, 0, 1500, "2o101a", ""},
    {"259 (the package has none: A4's length) keeps its own size code", 259, DMORIENT_LANDSCAPE, 0, 0, 0, "2o138a", ""},
    {"a very short paper: the offset in 16 bits", 73, DMORIENT_LANDSCAPE, 0, 0, -30000, "2o101a", "\x1b&l-10064Z"},
    {"71: turned by half", 71, DMORIENT_PORTRAIT, 0, 0, 0, "2o", ""},
    {"263 sides swapped, landscape: offset of the second extent", 263, DMORIENT_LANDSCAPE, 1, 0, 0, "2o",
     "\x1b&l-600Z"},
    {"263 unswapped keeps its code", 263, DMORIENT_LANDSCAPE, 0, 0, 0, "3o", ""},
    {"263 long envelope, swapped: 3 becomes 1, no offset", 263, DMORIENT_LANDSCAPE, 1, 1, 0, "1o", ""},
    {"263 long envelope, unswapped: 3 becomes 2", 263, DMORIENT_LANDSCAPE, 0, 1, 0, "2o", ""},
};

TEST_F(PageSetupTest, WideFeedPapersTurnAndMoveDown)
{
    PlantInfo(PrinterInfoId::WidePaperFeed, 1);
    pdev_->geometry.physicalSize = SIZEL{2000, 2500};
    for (const TurnCase& row : kTurnCases) {
        SCOPED_TRACE(row.name);
        FirstSheet();
        Plant(SettingId::CustomFeedSwap, row.customSwap);
        pdev_->geometry.longEdge = row.longEnvelope;
        DEVMODEW* dm = pdev_->devmode;
        dm->dmPaperSize = row.paper;
        dm->dmOrientation = row.orientation;
        pdev_->geometry.landscape = row.orientation == DMORIENT_LANDSCAPE;
        pdev_->rotate90 = 0;   // landscape is code 3 before the turn
        const Paper* paper = pdev_->papers->Find(row.paper);
        LONG kept = 0;
        if (row.lengthDots != 0) {
            ASSERT_NE(nullptr, paper) << "paper " << row.paper;
            kept = paper->lengthDots;
            const_cast<Paper*>(paper)->lengthDots = row.lengthDots;
        }
        const std::string sheet = Sheet();
        if (row.lengthDots != 0)
            const_cast<Paper*>(paper)->lengthDots = kept;
        const std::string group = std::string("\x1b&l") + row.orientationAndSize;
        EXPECT_NE(std::string::npos, sheet.find(group)) << VisibleBytes(sheet);
        const size_t margins = sheet.find("6d1e");
        ASSERT_NE(std::string::npos, margins);
        const size_t end = sheet.find("F", margins);
        EXPECT_EQ(row.topOffset, sheet.substr(end + 1, sheet.find("\x1b*c", end) - end - 1)) << VisibleBytes(sheet);
    }
}

// The finisher's turn comes after the feed code: the top offset follows the code before it.
TEST_F(PageSetupTest, FinisherTurnFollowsTheFeedCode)
{
    PlantInfo(PrinterInfoId::WidePaperFeed, 1);
    Plant(SettingId::FinishingFlags, 16);
    pdev_->headerWord = kFinisherTurn180;
    pdev_->devmode->dmPaperSize = 274;
    pdev_->devmode->dmOrientation = DMORIENT_LANDSCAPE;
    pdev_->geometry.landscape = TRUE;
    pdev_->rotate90 = 0;
    const std::string sheet = Sheet();
    EXPECT_NE(std::string::npos, sheet.find("\x1b&l0o")) << VisibleBytes(sheet);
    EXPECT_NE(std::string::npos, sheet.find("\x1b&l-226Z"));
}

// --- poster tiles: each face shows its tile of the poster, centred on the poster page

TEST_F(PageSetupTest, PosterFaceShowsItsTile)
{
    struct Case {
        const char* name;
        INT tiles;
        INT columns;
        INT rows;
        DWORD face;
        LONG posterWidth;
        LONG x;
        LONG y;
    };
    // A 2000 x 3000 dot paper at 100 % is 4000 x 6000 pixels: centred on a 10000 x 12000
    // poster page by 3000 each way; a tile moves by the overlap (10) less the frame of A4's
    // printable area (4760 x 6816).
    const Case cases[] = {
        {"no tiling asked: one tile", 0, 2, 2, 5, 10000, 3000, 3000},
        {"2 x 2, the fourth face", 4, 0, 0, 3, 10000, 3000 - 4750, 3000 - 6806},
        {"a grid of 0 columns is one column", -1, 0, 3, 4, 10000, 3000, 3000 - 6806},
        {"3 x 3, the sixth face", 9, 0, 0, 5, 10000, 3000 - 2 * 4750, 3000 - 6806},
        {"2 tiles upright: one column of two", 2, 0, 0, 1, 10000, 3000, 3000 - 6806},
        {"a paper wider than the poster is not centred", 4, 0, 0, 0, 100, 0, 3000},
    };
    Plant(SettingId::LayoutKind, 2);
    PdevGeometry& g = pdev_->geometry;
    g.page.widthDots = 2000;
    g.page.lengthDots = 3000;
    g.posterPageHeight = 12000;
    g.posterOverlap = 10;
    pdev_->scalePermille = 1000;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        FirstSheet();
        Plant(SettingId::PosterTiles, row.tiles);
        Plant(SettingId::PosterColumns, row.columns);
        Plant(SettingId::PosterRows, row.rows);
        g.posterPageWidth = row.posterWidth;
        pdev_->flow.facesSent = row.face;
        const std::string sheet = Sheet();
        ASSERT_EQ(4760, pdev_->flow.frameExtent.cx);
        EXPECT_EQ(row.x, pdev_->flow.posterTileOffset.x);
        EXPECT_EQ(row.y, pdev_->flow.posterTileOffset.y);
    }
}

// --- manual duplex: the passes restart the printer

std::string Restart(const char* side)
{
    return std::string("\x1b%-12345X@PJL SET QELNOTIFYPAPERSIDE=") + side + "@PJL ENTER LANGUAGE=PCL\n\x1b" "E";
}

// The job set-up of a monochrome 600 dpi job without printer copies, simplex on the printer.
const std::string kMonoJobSetup = "\x1b&b1M\x1b*r0F" + kMonoInit + "\x1b*v1S\x1b&u600D\x1b*t600R\x1b&u600D\x1b&l0S";

TEST_F(PageSetupTest, ManualDuplexPassesRestartThePrinter)
{
    Plant(SettingId::ColorMode, 0);
    Plant(SettingId::CollateCopies, 1);
    Plant(SettingId::ManualDuplex, 1);
    Plant(SettingId::ManualDuplexPages, 5);
    const struct {
        short source;
        const char* sides[5];   // the restart of each sheet; nullptr: none
    } rows[] = {
        {1, {nullptr, nullptr, nullptr, "ON\n", nullptr}},
        {4, {nullptr, "ON\n", "OFF\n", "ON\n", "OFF\n"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        FirstSheet();
        pdev_->devmode->dmDefaultSource = row.source;
        for (DWORD sheet = 0; sheet < 5; ++sheet) {
            SCOPED_TRACE(sheet);
            pdev_->flow.sheetCount = sheet;
            const std::string bytes = Sheet();
            const std::string restart = row.sides[sheet] != nullptr ? Restart(row.sides[sheet]) : "";
            const std::string opening = restart + kMonoJobSetup + "\x1b&l" +
                                        std::to_string(row.source) + "H\x1b*v1O\x1b*v1N";
            EXPECT_STREAM(opening, bytes.substr(0, opening.size()));
            for (const char* side : {"\x1b&a0G", "\x1b&a1G", "\x1b&a2G"})
                EXPECT_EQ(std::string::npos, bytes.find(side)) << "no duplex side on either pass";
        }
    }
}

// The fourth sheet of a 5-page manual duplex from tray 1, whole: the second pass begins.
TEST_F(PageSetupTest, ManualDuplexSecondPassSheetInFull)
{
    Plant(SettingId::ColorMode, 0);
    Plant(SettingId::CollateCopies, 1);
    Plant(SettingId::ManualDuplex, 1);
    Plant(SettingId::ManualDuplexPages, 5);
    pdev_->matrixHeight = 16;
    pdev_->devmode->dmDefaultSource = 1;
    pdev_->devmode->dmDuplex = DMDUP_VERTICAL;
    pdev_->flow.sheetCount = 3;
    // Tray 1 names its media (the main weight's), unlike the automatic source.
    EXPECT_STREAM(Restart("ON\n") + kMonoJobSetup + "\x1b&l1H\x1b*v1O\x1b*v1N\x1b&n6WdPlain" + kRestated.substr(6) +
                      "\x1b&l0o26a6d1e68F\x1b*c5713.2x8179.2Y\x1b*p100x0Y\x1b*c0T"
                      "\x1b&a0P\x1b%0BRO0IP0,0,1016,1016;SC0,600,0,600;AC0,0\x1b%0A",
                  Sheet());
}

// --- the plain duplex sheet

TEST_F(PageSetupTest, DuplexSheetsSendTheirOrientationOnce)
{
    pdev_->devmode->dmDuplex = DMDUP_VERTICAL;
    // The front: the orientation marked as the duplex set-up's, the frame of the page from
    // its corner, the first side.
    EXPECT_STREAM("\x1b&l7H\x1b*v1O\x1b*v1N" + kRestated +
                      "\x1b&l0o26a6d1e68F\x1b*c5713.2x8179.2Y\x1b*p0x0Y\x1b*c0T\x1b&a0P\x1b%0BRO0\x1b%0A"
                      "\x1b&a1G\x1b%0BIP0,0,1016,1016;SC0,600,0,600;\x1b%0A",
                  Sheet());
    EXPECT_EQ(0x80, pdev_->output.pageSetupByte);
    EXPECT_EQ(0x80u, pdev_->flow.firstSheetOrientation);
    EXPECT_EQ(DMORIENT_PORTRAIT, pdev_->output.duplexPrevOrientation);
    // The next sheets: the orientation in force, only the next side.
    for (DWORD sheet = 1; sheet < 3; ++sheet) {
        pdev_->flow.sheetCount = sheet;
        pdev_->flow.backSide = (sheet & 1) != 0;
        EXPECT_STREAM(kRestated + "\x1b&a0G\x1b%0BIP0,0,1016,1016;\x1b%0A", Sheet());
        EXPECT_EQ(0u, pdev_->flow.baseRotation);
    }
    // The first side on the back when DuplexFirstSide says so.
    FirstSheet();
    Plant(SettingId::DuplexFirstSide, 1);
    EXPECT_NE(std::string::npos, Sheet().find("\x1b&a2G"));
}

// A restarted job resends the back side: its turn against the front goes to the direction.
TEST_F(PageSetupTest, DuplexBackSideAfterARestartTurnsAgainstTheFront)
{
    pdev_->devmode->dmDuplex = DMDUP_VERTICAL;
    Sheet();
    ClearJobFlag(pdev_, JobFlag::PaperChanged);
    pdev_->flow.sheetCount = 1;
    pdev_->flow.backSide = TRUE;
    pdev_->flow.resendAll = TRUE;
    pdev_->flow.orientationAngle = 90;
    pdev_->flow.cellOrigin = POINTL{0, 0};
    const std::string sheet = Sheet();
    // 90 + 0 x 90: the direction moves the cell into the paper by 50 and 5 paper dots.
    EXPECT_EQ(90u, pdev_->flow.baseRotation);
    EXPECT_NE(std::string::npos, sheet.find("\x1b&a90P\x1b%0BRO90")) << VisibleBytes(sheet);
}

// --- the PCL job set-up of a restart

TEST_F(PageSetupTest, JobSetupOfATurnedCustomPaper)
{
    Plant(SettingId::ColorMode, 0);
    Plant(SettingId::CollateCopies, 1);
    DEVMODEW* dm = pdev_->devmode;
    dm->dmPaperSize = 256;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    dm->dmPaperWidth = 2000;
    dm->dmPaperLength = 1000;
    dm->dmDuplex = DMDUP_VERTICAL;
    EXPECT_STREAM("\x1b&b1M\x1b*r0F" + kMonoInit + "\x1b*v1S\x1b&u600D\x1b*t600R\x1b&u600D\x1b&l2S",
                  Capture(WritePclJobSetup));
    // At 1200 dpi the resolution goes out in its own form; upright the long edge stays 1.
    dm->dmYResolution = 1200;
    dm->dmPaperLength = 3000;
    EXPECT_STREAM("\x1b&b1M\x1b*r0F" + kMonoInit + "\x1b*v1S\x1b&u1200D\x1b/t1200R\x1b&u1200D\x1b&l1S",
                  Capture(WritePclJobSetup));
}

TEST_F(PageSetupTest, JobSetupForgetsWhatThePrinterForgot)
{
    pdev_->textCaches.selectedFont = 7;
    pdev_->output.rotation = 90;
    pdev_->output.sourceSent = 4;
    *pdev_->softFontMask = 0x5;
    Capture(WritePclJobSetup);
    EXPECT_EQ(0u, pdev_->textCaches.selectedFont);
    EXPECT_EQ(-1, pdev_->output.rotation);
    EXPECT_EQ(-1, pdev_->output.sourceSent);
    EXPECT_EQ(0u, *pdev_->softFontMask);
}

// --- failures and a resolution of 0

TEST_F(PageSetupTest, FailedWriteFailsTheSetUp)
{
    for (const short duplex : {DMDUP_SIMPLEX, DMDUP_VERTICAL}) {
        SCOPED_TRACE(duplex);
        pdev_->devmode->dmDuplex = duplex;
        FirstSheet();
        ClearJobFlag(pdev_, JobFlag::WriteFailed);
        // The set-up overflows a nearly full buffer into a WritePrinter that fails.
        const std::string bytes = Capture([&](PDEV* p) {
            ASSERT_TRUE(Write(Pattern(p->spool.capacity - p->spool.fill - 8)));
            host::InjectFailure("WritePrinter", 1);
            EXPECT_FALSE(WritePageSetup(p));
            EXPECT_TRUE(HasJobFlag(p, JobFlag::WriteFailed));
            const DWORD fill = p->spool.fill;
            EXPECT_FALSE(WritePageSetup(p)) << "nothing is reported as sent after a failed write";
            EXPECT_EQ(fill, p->spool.fill);
            ClearJobFlag(p, JobFlag::WriteFailed);
        });
        host::ClearFaults();
    }
}

// The page flow's StartPage fails with its set-up.
TEST_F(PageSetupTest, StartPageFailsWithItsSetUp)
{
    StartDocument();
    PDEV* pdev = pdev_;
    ASSERT_TRUE(VectorStartPage(pso_));
    ASSERT_TRUE(VectorSendPage(pso_));
    ASSERT_TRUE(Write(Pattern(pdev->spool.capacity - pdev->spool.fill - 8)));
    host::InjectFailure("WritePrinter", 1);
    EXPECT_FALSE(VectorStartPage(pso_));
    host::ClearFaults();
}

TEST_F(PageSetupTest, ResolutionOfZeroDividesNothing)
{
    PlantInfo(PrinterInfoId::WidePaperFeed, 1);
    Plant(SettingId::CustomFeedSwap, 1);
    pdev_->devmode->dmYResolution = 0;
    pdev_->devmode->dmPaperSize = 263;
    pdev_->devmode->dmOrientation = DMORIENT_LANDSCAPE;
    for (const short duplex : {DMDUP_SIMPLEX, DMDUP_VERTICAL}) {
        SCOPED_TRACE(duplex);
        FirstSheet();
        pdev_->devmode->dmDuplex = duplex;
        const std::string sheet = Sheet();
        EXPECT_NE(std::string::npos, sheet.find("\x1b*c0.0x0.0Y")) << VisibleBytes(sheet);
        EXPECT_EQ(std::string::npos, sheet.find("Z\x1b")) << "no top offset without a resolution";
    }
}

}  // namespace
