// The sheet end on a live PDEV: N-up cell frames (positions, line types, the state put
// back after them), poster cutting marks by tile, the poster grid, the empty polygon
// before the form feed and the transparency interleaf sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "common/database/setting_ids.h"
#include "render/output/output_state.h"
#include "render/output/page_eject.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/stream_splitter.h"

namespace {

const std::string kToHpgl2 = "\x1b%0B";
const std::string kToPcl = "\x1b%0A";

// Every "PU x,y" of a stream, as "(x,y)".
std::string PenUps(const std::string& stream)
{
    static const std::regex kPenUp(R"(PU(-?\d+),(-?\d+))");
    std::string text;
    for (std::sregex_iterator it(stream.begin(), stream.end(), kPenUp), end; it != end; ++it)
        text += "(" + (*it)[1].str() + "," + (*it)[2].str() + ")";
    return text;
}

size_t Count(const std::string& stream, const std::string& part)
{
    size_t n = 0;
    for (size_t at = stream.find(part); at != std::string::npos; at = stream.find(part, at + 1))
        ++n;
    return n;
}

class PageEjectTest : public LivePdevTest {
protected:
    void SetUp() override
    {
        LivePdevTest::SetUp();
        ASSERT_NE(nullptr, OpenDc());
        SetPdev(SettingId::ColorMode, 0);
        SetPdev(SettingId::ImageShiftX, 0);
        SetPdev(SettingId::ImageShiftY, 0);
        SetPdev(SettingId::TransparencyInterleave, 0);
        pdev_->imageShiftX = 0;
        pdev_->imageShiftY = 0;
        pdev_->dpi = 600;
        pdev_->devmode->dmYResolution = 600;
        pdev_->devmode->dmDuplex = DMDUP_SIMPLEX;
        pdev_->geometry.sheetWidth = 1000;
        pdev_->geometry.sheetHeight = 2000;
        pdev_->geometry.physicalPageWidth = 900;
        pdev_->geometry.physicalPageHeight = 1900;
        pdev_->flow.frameOrigin = POINTL{0, 0};
        pdev_->flow.frameExtent = SIZEL{900, 1900};
        pdev_->flow.cellOrigin = POINTL{0, 0};
        pdev_->output.pageSetupByte = 0;
        pdev_->imposition = ImpositionState{};
        PlantInfo(PrinterInfoId::WidePaperFeed, 0);
    }
    void Nup(INT columns, INT rows, INT border)
    {
        pdev_->geometry.layoutFlags = kLayoutNup;
        SetPdev(SettingId::LayoutKind, 0);
        pdev_->holder->accessor->SetInt(static_cast<INT>(SettingId::NupColumns), columns);
        pdev_->holder->accessor->SetInt(static_cast<INT>(SettingId::NupRows), rows);
        SetPdev(SettingId::NupBorder, border);
        // the cell of a 1000 x 2000 sheet
        pdev_->geometry.surfaceWidth = 1000 / std::max(1, columns);
        pdev_->geometry.surfaceHeight = 2000 / std::max(1, rows);
    }
    std::string Eject()
    {
        return Capture([](PDEV* pdev) { EXPECT_TRUE(WritePageEject(pdev)); });
    }
    std::string Trailer()
    {
        return Capture([](PDEV* pdev) { EXPECT_TRUE(WritePageTrailer(pdev)); });
    }
};

TEST_F(PageEjectTest, PlainSheetIsTheFormFeedOnly)
{
    pdev_->geometry.layoutFlags = 0;
    SetPdev(SettingId::LayoutKind, 0);
    EXPECT_STREAM("\x0c", Eject());
}

// 2-up of one column and two rows, solid lines: the sheet's picture frame, then the left
// line at x = 1, the right edge at cw - 2, the bottom at SH - 2, the cell boundary at
// SH - ch - 1 and the top edge at y = 1 (points flipped against the sheet height).
TEST_F(PageEjectTest, TwoUpFramesWithSolidLines)
{
    Nup(1, 2, 1);
    pdev_->matrixHeight = 16;
    pdev_->output.lineType = 2;   // a dashed line in force: the solid type goes out
    const std::string stream = Eject();
    const std::string start = kToHpgl2 + "MC1,240" + kToPcl + "\x1b*c1200.0x2400.0Y\x1b*p0x0Y\x1b*c0T" + kToHpgl2 +
                              "IP0,0,1016,1016;SC0,600,0,600;AC0,0IW0,0,1000,2000LA1,4,2,4,3,32767PW0.08LT;";
    EXPECT_STREAM(start, stream.substr(0, start.size()));
    EXPECT_EQ("(1,1)(998,1)(999,2)(999,1001)(999,1999)", PenUps(stream));
    EXPECT_EQ(5u, Count(stream, "PE"));
    EXPECT_EQ(kToPcl + "\x0c", stream.substr(stream.size() - kToPcl.size() - 1));
    // The anchor follows the sheet height against the halftone pattern.
    pdev_->geometry.surfaceHeight = 1005;
    EXPECT_NE(std::string::npos, Eject().find("AC0,10"));
}

// Columns and rows exchange on a landscape sheet: 2 x 3 cells of a 3000 x 2000 sheet.
TEST_F(PageEjectTest, SixUpFramesOnALandscapeSheet)
{
    Nup(3, 2, 1);
    pdev_->output.pageSetupByte = 1;
    pdev_->geometry.surfaceWidth = 1000;
    pdev_->geometry.surfaceHeight = 1000;
    // columns 2 (cw 1500), rows 3 (ch 666)
    EXPECT_EQ("(1,1)(1500,1)(2998,1)(2999,2)(2999,667)(2999,1333)(2999,1999)", PenUps(Eject()));
}

TEST_F(PageEjectTest, FrameLineTypeByBorderStyle)
{
    const struct {
        INT border;
        const char* lineType;
    } rows[] = {{1, "LT;"}, {2, "LT2,5,1;"}, {3, "LT2,2,1;"}, {4, "LT5,8,1;"}, {5, "LT6,10,1;"}, {7, "LT;"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.border);
        Nup(2, 2, row.border);
        ResetOutputState(&pdev_->output);
        pdev_->output.pageSetupByte = 0;
        pdev_->output.lineType = 9;   // none of the frame types in force
        const std::string stream = Eject();
        EXPECT_NE(std::string::npos, stream.find(std::string("PW0.08") + row.lineType)) << VisibleBytes(stream);
        EXPECT_EQ(6u, Count(stream, "PU"));   // 2 x 2: left, middle, right; bottom, middle, top
    }
    // No border: no frame at all.
    Nup(2, 2, 0);
    EXPECT_STREAM("\x0c", Eject());
}

// While the frames are drawn the page is the unscaled, unturned sheet; after them the
// printable size, the frame, the turn and the scale setting are back.
TEST_F(PageEjectTest, FramesPutTheStateBack)
{
    Nup(1, 2, 1);
    SetPdev(SettingId::ScaleByDriver, 1);
    SetJobFlag(pdev_, JobFlag::Rotated);
    const std::string stream = Eject();
    EXPECT_EQ("(1,1)(998,1)(999,2)(999,1001)(999,1999)", PenUps(stream));
    EXPECT_EQ(1, GetPdevSetting(pdev_, SettingId::ScaleByDriver));
    EXPECT_TRUE(HasJobFlag(pdev_, JobFlag::Rotated));
    EXPECT_EQ(900, pdev_->geometry.physicalPageWidth);
    EXPECT_EQ(1900, pdev_->geometry.physicalPageHeight);
    EXPECT_EQ(900, pdev_->flow.frameExtent.cx);
    EXPECT_EQ(1900, pdev_->flow.frameExtent.cy);
    // LA and PW went out behind the writers' backs: their caches are unknown again.
    EXPECT_EQ(512, pdev_->output.lineCap);
    EXPECT_EQ(8192, pdev_->output.lineJoin);
    EXPECT_EQ(kPenWidthNone, pdev_->output.penWidthKind);
}

class PosterMarksTest : public PageEjectTest {
protected:
    void SetUp() override
    {
        PageEjectTest::SetUp();
        pdev_->geometry.layoutFlags = 0;
        SetPdev(SettingId::LayoutKind, 2);
        SetPdev(SettingId::PosterGuideMarks, 1);
        SetPdev(SettingId::PosterTiles, 4);
        pdev_->geometry.posterOverlap = 100;   // h = 50
        pdev_->flow.frameExtent = SIZEL{4000, 6000};
        pdev_->flow.posterTileOffset = POINTL{-300, -700};
    }
};

// A 2 x 2 poster at 600 dpi: crosses of 2 x 70 pixels at h = 50 inside the frame's
// corners, none at the poster's own corners. Each cross is its vertical stroke, then its
// horizontal one; lower crosses start at the bottom, right-hand crosses at the right.
TEST_F(PosterMarksTest, CrossesByTile)
{
    const struct {
        DWORD faces;
        const char* penUps;   // y flipped against the frame height 6000
    } rows[] = {
        // tile 0 (top left): bottom-left, top-right, bottom-right
        {0, "(50,-20)(-20,50)(3950,6020)(4020,5950)(3950,-20)(4020,50)"},
        // tile 1 (top right): top-left, bottom-left, bottom-right
        {1, "(50,6020)(-20,5950)(50,-20)(-20,50)(3950,-20)(4020,50)"},
        // tile 3 (bottom right): top-left, bottom-left, top-right
        {3, "(50,6020)(-20,5950)(50,-20)(-20,50)(3950,6020)(4020,5950)"},
        // the fifth sheet starts the next poster
        {4, "(50,-20)(-20,50)(3950,6020)(4020,5950)(3950,-20)(4020,50)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.faces);
        pdev_->flow.facesSent = row.faces;
        const std::string stream = Eject();
        EXPECT_EQ(row.penUps, PenUps(stream)) << VisibleBytes(stream);
        EXPECT_EQ(6u, Count(stream, "PE"));
        EXPECT_NE(std::string::npos, stream.find("LA1,4,2,4,3,32767PW0.08"));
        EXPECT_EQ(-300, pdev_->flow.posterTileOffset.x);   // put back
        EXPECT_EQ(-700, pdev_->flow.posterTileOffset.y);
    }
    SetPdev(SettingId::PosterGuideMarks, 0);
    EXPECT_STREAM("\x0c", Eject());
}

// The grid of each tile setting; a zero custom column or row count counts as one, so a
// tile number never divides by zero.
TEST_F(PosterMarksTest, PosterGridOfEveryTileSetting)
{
    const struct {
        INT tiles, columns, rows;
        BOOL landscape;
        LONG c, r;
    } rows[] = {
        {2, 0, 0, FALSE, 1, 2}, {2, 0, 0, TRUE, 2, 1}, {4, 0, 0, FALSE, 2, 2}, {9, 0, 0, FALSE, 3, 3},
        {-1, 3, 4, FALSE, 3, 4}, {-1, 0, 4, FALSE, 1, 4}, {-1, 3, 0, FALSE, 3, 1}, {-1, 0, 0, FALSE, 1, 1},
        {0, 0, 0, FALSE, 1, 1}, {5, 0, 0, FALSE, 1, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tiles);
        pdev_->holder->accessor->SetInt(static_cast<INT>(SettingId::PosterTiles), row.tiles);
        pdev_->holder->accessor->SetInt(static_cast<INT>(SettingId::PosterColumns), row.columns);
        pdev_->holder->accessor->SetInt(static_cast<INT>(SettingId::PosterRows), row.rows);
        pdev_->geometry.landscape = row.landscape;
        LONG c = 0, r = 0;
        PosterGrid(pdev_, &c, &r);
        EXPECT_EQ(row.c, c);
        EXPECT_EQ(row.r, r);
    }
    // A single-tile grid draws no cross at all; 0 columns and rows still eject.
    pdev_->holder->accessor->SetInt(static_cast<INT>(SettingId::PosterTiles), -1);
    pdev_->flow.facesSent = 7;
    EXPECT_EQ("", PenUps(Eject()));
}

TEST_F(PageEjectTest, EmptyPolygonBeforeEveryFormFeed)
{
    pdev_->geometry.layoutFlags = 0;
    SetPdev(SettingId::LayoutKind, 0);
    PlantInfo(PrinterInfoId::EjectClosesPolygon, 1);
    EXPECT_STREAM(kToHpgl2 + "PM0;PM2" + kToPcl + "\x0c", Eject());
    Nup(1, 2, 1);
    const std::string stream = Eject();
    EXPECT_EQ("PM0;PM2" + kToPcl + "\x0c", stream.substr(stream.size() - 12));
}

class InterleafTest : public PageEjectTest {
protected:
    void SetUp() override
    {
        PageEjectTest::SetUp();
        pdev_->geometry.layoutFlags = 0;
        SetPdev(SettingId::LayoutKind, 0);
        SetPdev(SettingId::TransparencyInterleave, 1);
        SetPdev(SettingId::CoverPage, 0);
        pdev_->devmode->dmDefaultSource = 1;
        pdev_->devmode->dmPaperSize = DMPAPER_A4;
    }
};

// Only a transparency sheet is followed by an interleaf: its source, its media (weight
// 0: none named), a space so the sheet is not empty, and its own form feed.
TEST_F(InterleafTest, TransparencyGetsABlankSheetFromTheInterleafSource)
{
    SetPdev(SettingId::MediaWeight, 3);   // plain
    SetPdev(SettingId::InterleaveSource, 260);
    EXPECT_STREAM("\x0c", Trailer());
    SetPdev(SettingId::MediaWeight, 6);   // transparency
    EXPECT_STREAM("\x0c\x1b&l20H\x1b&n1Wd \x0c", Trailer());
    EXPECT_EQ(20, pdev_->output.sourceSent);   // the source sent
    // A media-named source feeds automatically with its media name.
    SetPdev(SettingId::InterleaveSource, 512);
    EXPECT_STREAM("\x0c\x1b&l7H\x1b&n6WdPlain \x0c", Trailer());
    SetPdev(SettingId::TransparencyInterleave, 0);
    EXPECT_STREAM("\x0c", Trailer());
}

// A wide-feed model takes those papers from the manual slot, with its fixed media command.
TEST_F(InterleafTest, ManualSlotPapersOfWideFeedModels)
{
    SetPdev(SettingId::MediaWeight, 6);
    SetPdev(SettingId::InterleaveSource, 1);
    PlantInfo(PrinterInfoId::WidePaperFeed, 1);
    for (short paper : {71, 72, 274}) {
        SCOPED_TRACE(paper);
        pdev_->devmode->dmPaperSize = paper;
        EXPECT_STREAM("\x0c\x1b&l4H\x1b&n1Wd \x0c", Trailer());
    }
}

// The interleaf sheet of an N-up job carries the frames again.
TEST_F(InterleafTest, InterleafOfAnNupSheetIsFramedToo)
{
    Nup(1, 2, 1);
    SetPdev(SettingId::TransparencyInterleave, 1);
    SetPdev(SettingId::MediaWeight, 6);
    SetPdev(SettingId::InterleaveSource, 260);
    const std::string stream = Trailer();
    EXPECT_EQ(10u, Count(stream, "PU"));
    EXPECT_EQ(2u, Count(stream, "\x0c"));
}

}  // namespace

namespace {

// Colour jobs draw the frames from the mark palette in black; the anchor corner is set
// for the halftone unless a colour job prints grey as colour.
TEST_F(PageEjectTest, ColourFramesUseTheMarkPalette)
{
    const struct {
        INT colour, grayAsBlack;
        bool palette, anchor;
    } rows[] = {{0, 0, false, true}, {0, 1, false, true}, {1, 0, true, false}, {1, 1, true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.colour * 10 + row.grayAsBlack);
        SetPdev(SettingId::ColorMode, row.colour);
        SetPdev(SettingId::GrayAsBlack, row.grayAsBlack);
        Nup(1, 2, 1);
        ResetOutputState(&pdev_->output);
        pdev_->output.pageSetupByte = 0;
        const std::string stream = Eject();
        EXPECT_EQ(row.palette, stream.find("\x1b&p5S") != std::string::npos) << VisibleBytes(stream);
        EXPECT_EQ(row.anchor, stream.find("AC0,") != std::string::npos) << VisibleBytes(stream);
        EXPECT_EQ(5u, Count(stream, "PU"));
    }
}

// The poster marks of a colour job take the mark colour setting.
TEST_F(PosterMarksTest, ColourMarksTakeTheMarkColour)
{
    SetPdev(SettingId::ColorMode, 1);
    SetPdev(SettingId::PosterMarkColor, 0x0000FF);   // red
    ResetOutputState(&pdev_->output);
    const std::string stream = Eject();
    EXPECT_NE(std::string::npos, stream.find("\x1b&p5S")) << VisibleBytes(stream);
    EXPECT_NE(std::string::npos, stream.find("PC1,255,0,0")) << VisibleBytes(stream);
    EXPECT_EQ(6u, Count(stream, "PU"));
}

}  // namespace
