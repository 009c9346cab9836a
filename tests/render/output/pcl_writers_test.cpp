// The PCL writers' bytes and their value caches, through a live PDEV's spool.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/testing.h"
#include "render/output/commands.h"
#include "render/output/device_brush.h"
#include "render/output/pcl_writers.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/page_reader.h"
#include "tests/support/stream_splitter.h"

namespace {

using Writes = std::function<void(PDEV*)>;

// Opens a live PDEV with fresh output buffers and a reset output state for each test, then
// compares the bytes that writer calls put in the spool. The PDEV's own threshold matrix is saved
// here because PlantMatrix points the PDEV at memory owned by the fixture.
class PclWritersTest : public LivePdevTest {
protected:
    void SetUp() override
    {
        LivePdevTest::SetUp();
        ASSERT_NE(nullptr, OpenDc());
        pdev_->flow.rowBytes = kRowBytes;
        ASSERT_TRUE(AllocOutputBuffers(pdev_));
        // The reset comes last, so a test begins with no value held as already sent to the
        // printer.
        ResetOutputState(&pdev_->output);
        savedMatrix_ = pdev_->matrix;
        savedWidth_ = pdev_->matrixWidth;
        savedHeight_ = pdev_->matrixHeight;
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when a fatal assertion stopped SetUp, so the PDEV may be
        // missing here.
        if (pdev_ != nullptr) {
            // The saved pointer goes back before the base class tears the PDEV down, so that code
            // meets the PDEV's own matrix and not the test's vector.
            pdev_->matrix = savedMatrix_;
            pdev_->matrixWidth = savedWidth_;
            pdev_->matrixHeight = savedHeight_;
        }
        // The code page belongs to the host and not to the PDEV; the text parsing test moves it to
        // 932 and would otherwise leak it into later tests.
        host::SetAnsiCodePage(1252);
        LivePdevTest::TearDown();
    }
    // A threshold matrix of the test: every entry `level`, or a ramp when level is -1.
    void PlantMatrix(DWORD width, DWORD height, int level)
    {
        matrix_.assign(static_cast<size_t>(width) * height, 0);
        // For a 16 x 16 ramp the entry is i * 255 / 256 rounded down: cell 0 holds 0 and cell i
        // holds i - 1 from there on, so the last cell holds 254. The grey tests below rest on
        // these values.
        for (size_t i = 0; i < matrix_.size(); ++i)
            matrix_[i] = static_cast<BYTE>(level < 0 ? (i * 255) / matrix_.size() : level);
        // The PDEV borrows the vector's storage. The pointer must be set again after each assign,
        // which may move the data.
        pdev_->matrix = matrix_.data();
        pdev_->matrixWidth = width;
        pdev_->matrixHeight = height;
    }

    // Must outlive each use of pdev_->matrix; nothing may resize it between PlantMatrix and the
    // captures.
    std::vector<BYTE> matrix_;
    ThresholdMatrix* savedMatrix_ = nullptr;
    DWORD savedWidth_ = 0;
    DWORD savedHeight_ = 0;
};

// Each case from a reset state: the writes, then what they sent.
struct CacheCase {
    const char* name;
    Writes writes;
    std::string expected;
};

// Runs each row on its own: the caches are emptied, the row's writes are captured, and the bytes
// are compared. The capture comes in as a function because this helper is not a member of the
// fixture.
void RunCases(PclWritersTest* test, PDEV* pdev, const std::vector<CacheCase>& rows,
              const std::function<std::string(const Writes&)>& capture)
{
    (void)test;
    for (const CacheCase& row : rows) {
        SCOPED_TRACE(row.name);
        ResetOutputState(&pdev->output);
        // The flag lies in flow, outside the state that ResetOutputState is given, and the "resend
        // all" row leaves it set. Without this line later rows would repeat commands they expect
        // to be left out.
        pdev->flow.resendAll = FALSE;
        EXPECT_STREAM(row.expected, capture(row.writes));
    }
}

TEST_F(PclWritersTest, CachedWritersLeaveOutWhatIsInForce)
{
    // Most rows make a call twice and expect its bytes once. In the first two, 450 degrees is
    // reduced to 450 - 360 = 90, and the reduced value is the one remembered, so asking for 90
    // afterwards sends nothing.
    const std::vector<CacheCase> rows = {
        {"print direction reduced once", [](PDEV* p) { SetPrintDirection(p, 450); }, "\x1b&a90P"},
        {"the same direction again", [](PDEV* p) { SetPrintDirection(p, 450); SetPrintDirection(p, 90); }, "\x1b&a90P"},
        {"resend all", [](PDEV* p) {
             SetPrintDirection(p, 90);
             // With the flag set, the writer sends the direction even though 90 is already in
             // force.
             p->flow.resendAll = TRUE;
             SetPrintDirection(p, 90);
         }, "\x1b&a90P\x1b&a90P"},
        {"pattern and transparencies", [](PDEV* p) {
             SelectPattern(p, 4);
             SelectPattern(p, 4);
             ResetSourceTransparency(p);
             ResetSourceTransparency(p);
             ResetPatternTransparency(p);
             ResetPatternTransparency(p);
         }, "\x1b*v4T\x1b*v1N\x1b*v1O"},
        {"destination size, then one side changed", [](PDEV* p) {
             // Sizes go out as tenths with one decimal: 100 becomes 10.0 and 200 becomes 20.0. The
             // repeat sends nothing, and the third call sends only the side that changed, 30.0.
             SetRasterDestinationSize(p, 100, 200);
             SetRasterDestinationSize(p, 100, 200);
             SetRasterDestinationSize(p, 100, 300);
         }, "\x1b*t10.0v20.0H\x1b*t30.0H"},
        {"a font id once", [](PDEV* p) {
             // The return value tells whether the id was sent: TRUE for a new one, FALSE when it
             // is already the current one.
             EXPECT_TRUE(AssignFontId(p, 7));
             EXPECT_FALSE(AssignFontId(p, 7));
         }, "\x1b*c7D"},
        {"media name", [](PDEV* p) { SetMediaType(p, "Plain"); }, "\x1b&n6WdPlain"},
        {"colour index kept only with the cache asked", [](PDEV* p) {
             // The colour is a COLORREF with red in the low byte, so 0x00FF8040 is written as 64,
             // 128, 255. The second call finds the value cached; the third passes FALSE and is
             // sent regardless.
             AssignColorIndex(p, 0x00FF8040, 3, TRUE);
             AssignColorIndex(p, 0x00FF8040, 3, TRUE);
             AssignColorIndex(p, 0x00FF8040, 3, FALSE);
         }, "\x1b*v64a128b255c3I\x1b*v64a128b255c3I"},
        {"palette select with its two indices, once", [](PDEV* p) {
             // Selecting the palette also writes entry 0 as white and entry 1 as black. A repeated
             // select leaves out all three commands.
             SelectPclPalette(p, 5);
             SelectPclPalette(p, 5);
         }, "\x1b&p5S\x1b*v255a255b255c0I\x1b*v0a0b0c1I"},
        {"pens through the current palette", [](PDEV* p) {
             // The first pen call sets pen 0 to white along with pen 1. With TRUE it returns to
             // PCL and selects colour 1; SetPenColor then enters HP-GL/2 again and leaves the
             // stream there, which is why the expected text has no closing switch.
             SetSolidColorPen(p, 0x0000FF, TRUE);
             SetSolidColorPen(p, 0x0000FF, TRUE);
             SetPenColor(p, 0x00FF00, 1);
         }, "\x1b%0BPC0,255,255,255PC1,255,0,0\x1b%0A\x1b*v1S\x1b%0BPC1,0,255,0"},
    };
    RunCases(this, pdev_, rows, [&](const Writes& w) { return Capture(w); });
}

TEST_F(PclWritersTest, RasterImagesStartWithTheirSizeOnlyWhenItChanged)
{
    const std::vector<CacheCase> rows = {
        {"first image", [](PDEV* p) { BeginRasterImage(p, 10, 20, 1, 8); }, "\x1b&a0P\x1b*r10t20s1A\x1b*b5M"},
        {"the same size again", [](PDEV* p) {
             // EndRasterImage does not forget the size. The second image therefore starts with
             // only its start mode, 0, and the compression method.
             BeginRasterImage(p, 10, 20, 1, 8);
             EndRasterImage(p);
             BeginRasterImage(p, 10, 20, 0, 8);
         }, "\x1b&a0P\x1b*r10t20s1A\x1b*b5M\x1b*b0W\x1b*rC\x1b*r0A\x1b*b5M"},
        {"a new height only", [](PDEV* p) {
             // Height and width are cached apart: going from 10 to 11 rows sends the t value
             // alone, without the s value.
             BeginRasterImage(p, 10, 20, 1, 8);
             BeginRasterImage(p, 11, 20, 1, 8);
         }, "\x1b&a0P\x1b*r10t20s1A\x1b*b5M\x1b*r11t1A\x1b*b5M"},
        {"the page turned: the image in its direction, then back", [](PDEV* p) {
             // The image is sent in totalRotation and EndRasterImage goes back to baseRotation. In
             // the other rows both are 0, so no direction follows the end of the image.
             p->flow.totalRotation = 270;
             p->flow.baseRotation = 90;
             BeginRasterImage(p, 1, 1, 1, 24);
             EndRasterImage(p);
         }, "\x1b&a270P\x1b*r1t1s1A\x1b*b5M\x1b*b0W\x1b*rC\x1b&a90P"},
    };
    RunCases(this, pdev_, rows, [&](const Writes& w) { return Capture(w); });
    // RunCases does not reset these two, so the turned row has to stay last or the rows after it
    // would inherit 270 and 90.
    pdev_->flow.totalRotation = 0;
    pdev_->flow.baseRotation = 0;
}

TEST_F(PclWritersTest, CursorPositionsAreClampedAtTheSheetEdge)
{
    struct Case {
        const char* name;
        POINTL point;
        POINTL cell;
        POINTL poster;
        POINTL shift;
        const char* expected;
    };
    // The point, cell origin, poster offset and image shift are added before clamping. Second row:
    // 10 + 100 - 50 = 60 and 20 + 200 + 7 = 227. Third row: 20 - 30 = -10, which goes out as 0.
    const Case rows[] = {
        {"negative x", {-5, 40}, {0, 0}, {0, 0}, {0, 0}, "\x1b*p0x40Y"},
        {"cell origin and poster offset", {10, 20}, {100, 200}, {-50, 7}, {0, 0}, "\x1b*p60x227Y"},
        {"image shift", {10, 20}, {0, 0}, {0, 0}, {3, -30}, "\x1b*p13x0Y"},
    };
    for (const Case& row : rows) {
        SCOPED_TRACE(row.name);
        pdev_->flow.cellOrigin = row.cell;
        pdev_->flow.posterTileOffset = row.poster;
        pdev_->imposition.shiftOffset = row.shift;
        EXPECT_STREAM(row.expected, Capture([&](PDEV* p) { SetCursorPosition(p, row.point); }));
        // The state keeps the caller's point, not the clamped sum: the first row sends 0 but
        // records -5.
        EXPECT_EQ(row.point.x, pdev_->output.currentPoint.x);
    }
    pdev_->flow.cellOrigin = POINTL{0, 0};
    pdev_->flow.posterTileOffset = POINTL{0, 0};
    pdev_->imposition.shiftOffset = POINTL{0, 0};
}

TEST_F(PclWritersTest, RotatedCursorTurnsTheImageShift)
{
    struct Case {
        DWORD rotation;
        bool rotated;
        const char* expected;
    };
    // The shift (5, 7) is added to (100, 200) after turning: at 90 degrees it becomes (7, -5), at
    // 180 (-5, -7), at 270 (-7, 5). The last row has the angle but not the flag, and the shift
    // stays unturned.
    const Case rows[] = {
        {0, true, "\x1b*p105x207Y"},  {90, true, "\x1b*p107x195Y"}, {180, true, "\x1b*p95x193Y"},
        {270, true, "\x1b*p93x205Y"}, {90, false, "\x1b*p105x207Y"},
    };
    pdev_->imposition.shiftOffset = POINTL{5, 7};
    for (const Case& row : rows) {
        SCOPED_TRACE(row.rotation);
        pdev_->flow.totalRotation = row.rotation;
        // Only the Rotated bit changes; the other job flags keep their values.
        pdev_->jobFlags = row.rotated ? pdev_->jobFlags | static_cast<DWORD>(JobFlag::Rotated)
                                      : pdev_->jobFlags & ~static_cast<DWORD>(JobFlag::Rotated);
        EXPECT_STREAM(row.expected, Capture([](PDEV* p) { SetRotatedCursorPosition(p, POINTL{100, 200}); }));
    }
    pdev_->jobFlags &= ~static_cast<DWORD>(JobFlag::Rotated);
    pdev_->flow.totalRotation = 0;
    pdev_->imposition.shiftOffset = POINTL{0, 0};
}

TEST_F(PclWritersTest, GreyRampWritesOnlyChangedEntries)
{
    // Every entry at first, in one write; then only the one changed; then the select only.
    std::string all = "\x1b&p4S\x1b*v0a0b0c0";
    for (int v = 1; v < 256; ++v)
        all += "i" + std::to_string(v) + "a" + std::to_string(v) + "b" + std::to_string(v) + "c" + std::to_string(v);
    all += "I";
    EXPECT_STREAM(all, Capture([](PDEV* p) { EXPECT_TRUE(WritePaletteEntries(p)); }));
    EXPECT_EQ(0xFFFFFF, pdev_->output.userPattern) << "no grey pattern matches the last grey written";
    // Makes the remembered entry 17 of palette 4 differ from its grey, so that entry alone is due
    // again.
    pdev_->output.penColors[4][17] = 0;
    EXPECT_STREAM("\x1b*v17a17b17c17I", Capture([](PDEV* p) { WritePaletteEntries(p); }));
    EXPECT_STREAM("", Capture([](PDEV* p) { WritePaletteEntries(p); }));
    // Another palette is now current while the entries remembered for palette 4 still match, so
    // the select is all that remains to send.
    pdev_->output.palette = 2;
    EXPECT_STREAM("\x1b&p4S", Capture([](PDEV* p) { WritePaletteEntries(p); }));
}

TEST_F(PclWritersTest, PalettesOfTheJobSetUp)
{
    // Palette 0 black and white by one bit, palette 1 indexed by pixel, 2 to 6 by their
    // colour-mode codes; "PW0.05" between palettes 5 and 6.
    auto lightness = std::string("\x1b*o3W\x06\x00\x00", 8) + std::string("\x1b*o3W\x06\x01\x00", 8);
    auto indices = std::string("\x1b*v255a255b255c0I\x1b*v0a0b0c1I");
    // Names palette k, copies the active palette to it and selects it, then writes entries 0 and 1
    // as white and black.
    auto head = [&](int k) {
        const std::string id = std::to_string(k);
        return "\x1b&p" + id + "I\x1b&p6C\x1b&p" + id + "S" + indices;
    };
    auto configure = [](const char* block, BYTE function) {
        return std::string("\x1b*v6W", 5) + std::string(block, 6) + std::string("\x1b*o3W\x06\x04", 7) +
               std::string(1, static_cast<char>(function)) + "\x1b*t0J";
    };
    // Palette 0 is written out by hand because it lacks the extra three-byte command that
    // configure adds, and palette 1 because it alone ends by selecting colour 1.
    std::string expected = head(0) + std::string("\x1b*v6W\x00\x01\x01\x01\x01\x01", 11) + "\x1b*t0J" + lightness;
    expected += head(1) + configure("\x02\x03\x08\x08\x08\x08", 6) + lightness + indices + "\x1b*v1S";
    const char* blocks[] = {"\x02\x01\x01\x08\x08\x08", "\x02\x01\x04\x08\x08\x08", "\x02\x01\x08\x08\x08\x08",
                            "\x02\x01\x01\x08\x08\x08", "\x02\x01\x01\x08\x08\x08"};
    for (int k = 2; k <= 6; ++k) {
        if (k == 6)
            expected += "\x1b%0BPW0.05\x1b%0A";
        // The table starts at palette 2, hence k - 2. Palettes 2, 5 and 6 have equal blocks; 5 and
        // 6 differ from 2 in the final function byte, 5 instead of 6.
        expected += head(k) + configure(blocks[k - 2], k >= 5 ? 5 : 6) + lightness + indices;
    }
    SetPdev({{SettingId::ColorMode, 1}, {SettingId::ColorAdjustOn, 1}, {SettingId::ColorBrightness, 0},
             {SettingId::ColorContrast, 0}});
    EXPECT_STREAM(expected, Capture([](PDEV* p) { SetupColorPalettes(p); }));
}

TEST_F(PclWritersTest, SolidGreyBecomesAUserPattern)
{
    SetPdev(SettingId::ColorMode, 0);
    PlantMatrix(16, 16, -1);
    // Grey 128 of the ramp: black where 128 < threshold, the lower half of the rows clear.
    std::string bits;
    // Builds the expected rows with the leftmost pixel in the top bit. Cell i holds i - 1, so 128
    // < threshold first holds at cell 130, row 8 column 2: that row starts with 0x3F and each byte
    // after it is 0xFF.
    for (int y = 0; y < 16; ++y) {
        for (int half = 0; half < 2; ++half) {
            BYTE b = 0;
            for (int x = 0; x < 8; ++x)
                b |= (128 < matrix_[static_cast<size_t>(y) * 16 + half * 8 + x] ? 0x80 : 0) >> x;
            bits += static_cast<char>(b);
        }
    }
    // Twelve header bytes: height and width 0x0010 = 16, then 0x0258 = 600 dpi twice. With the 32
    // bytes of rows this makes the 44 of the command, and the pattern's id is the grey level
    // itself, 128.
    const std::string header("\x14\x00\x01\x00\x00\x10\x00\x10\x02\x58\x02\x58", 12);
    EXPECT_STREAM("\x1b*c128G\x1b*c44W" + header + bits,
                  Capture([](PDEV* p) { EXPECT_TRUE(SelectSolidBrushPattern(p, 0x808080, FALSE)); }));
    EXPECT_EQ(32u, bits.size());
    EXPECT_STREAM("", Capture([](PDEV* p) { SelectSolidBrushPattern(p, 0x808080, FALSE); }));
    // A brush GDI could not realise is middle grey.
    const std::string stream = Capture([](PDEV* p) { SelectSolidBrushPattern(p, 0xFFFFFFFF, FALSE); });
    EXPECT_EQ(0u, stream.find("\x1b*c127G")) << VisibleBytes(stream);
}

// A 1-bit brush record: its rows, a white/black colour table.
std::vector<BYTE> OneBitBrush(LONG width, LONG height, BYTE fill)
{
    // Rows are padded to four bytes: 320 pixels take 40 bytes, 8193 pixels take 1028.
    const DWORD stride = static_cast<DWORD>((width + 31) / 32 * 4);
    const DWORD bits = stride * static_cast<DWORD>(height);
    // One allocation holds the DeviceBrush, the rows and two palette entries of four bytes each.
    // The fill byte covers everything first; the header and the palette are then copied over their
    // parts, leaving it only in the rows.
    std::vector<BYTE> record(sizeof(DeviceBrush) + bits + 8, fill);
    DeviceBrush brush{};
    brush.pattern = reinterpret_cast<SURFOBJ*>(0x1);   // a pattern brush: only its presence is read
    brush.iHatch = 6;
    brush.patternNumber = 300;
    brush.rowStride = stride;
    brush.width = width;
    brush.height = height;
    brush.format = BMF_1BPP;
    brush.paletteCount = 2;
    brush.paletteOffset = static_cast<DWORD>(sizeof(DeviceBrush) + bits);
    std::memcpy(record.data(), &brush, sizeof(brush));
    const DWORD palette[2] = {0xFFFFFF, 0x000000};
    std::memcpy(record.data() + brush.paletteOffset, palette, sizeof(palette));
    return record;
}

TEST_F(PclWritersTest, BrushPatternsSplitIntoBlocksAndAreSentOnce)
{
    SetPdev(SettingId::ColorMode, 0);
    PlantMatrix(8, 8, 128);
    // 320 x 1000 pixels of alternating bytes: 40000 bytes, one block of 32755 and one of 7245.
    std::vector<BYTE> record = OneBitBrush(320, 1000, 0xAA);
    const auto* brush = reinterpret_cast<const DeviceBrush*>(record.data());
    const std::string stream = Capture([&](PDEV* p) { EXPECT_TRUE(DownloadBrushPattern(p, brush, FALSE, FALSE)); });
    const std::vector<StreamCommand> commands = SplitStream(stream);
    ASSERT_EQ(3u, commands.size()) << VisibleBytes(stream.substr(0, 80));
    // The id sent is 256, just past the grey levels 0 to 255 that serve as ids for solid greys,
    // and not the record's patternNumber of 300.
    EXPECT_EQ("\x1b*c256G", commands[0].text);
    // Each block repeats the 12-byte header within its count: 32755 + 12 = 32767 and 7245 + 12 =
    // 7257.
    EXPECT_EQ("\x1b*c32767W", commands[1].text);
    EXPECT_EQ("\x1b*c7257W", commands[2].text);
    const std::string first = std::string("\x14\x00\x01\x00\x03\xE8\x01\x40\x01\x2C\x01\x2C", 12);
    EXPECT_EQ(first, commands[1].data.substr(0, 12));
    EXPECT_EQ('\x01', commands[2].data[1]) << "the second block continues the first";
    // Index 1 is black (grey 0, below every threshold): the brush's set pixels print.
    EXPECT_TRUE(commands[1].data.substr(12) == std::string(32755, '\xAA'));
    EXPECT_TRUE(commands[2].data.substr(12) == std::string(7245, '\xAA'));
    // The same brush again sends neither its id nor its data.
    EXPECT_EQ("", Capture([&](PDEV* p) { DownloadBrushPattern(p, brush, FALSE, FALSE); }));
}

TEST_F(PclWritersTest, ABrushTooLargeForAPatternIsRefused)
{
    SetPdev(SettingId::ColorMode, 0);
    PlantMatrix(8, 8, 128);
    // An odd width: lcm(8, w) = 8 w passes the 16 bits of the header.
    std::vector<BYTE> record = OneBitBrush(8193, 1, 0xFF);
    const auto* brush = reinterpret_cast<const DeviceBrush*>(record.data());
    // Starts as TRUE so that the FALSE checked below can only come from the call.
    BOOL result = TRUE;
    EXPECT_EQ("", Capture([&](PDEV* p) { result = DownloadBrushPattern(p, brush, FALSE, FALSE); }));
    EXPECT_FALSE(result);
    EXPECT_EQ(0u, pdev_->output.brushPattern) << "nothing recorded as sent";
}

TEST_F(PclWritersTest, TextParsingFollowsTheCodePage)
{
    struct Case {
        UINT codePage;
        DWORD mode;
        BOOL twoByte;
        const char* expected;
    };
    // Mode 1 takes its parsing value from the code page, 31 for 932 and 38 for 1252. Modes 2 and 3
    // switch the text path to -1, and the two-byte row gets 21.
    const Case rows[] = {
        {932, 1, FALSE, "\x1b&c0T\x1b&t31P"}, {1252, 1, FALSE, "\x1b&c0T\x1b&t38P"},
        {1252, 3, TRUE, "\x1b&c-1T\x1b&t21P"}, {1252, 2, FALSE, "\x1b&c-1T\x1b&t0P"},
    };
    for (const Case& row : rows) {
        SCOPED_TRACE(row.expected);
        host::SetAnsiCodePage(row.codePage);
        // Neither cached value is one that a row asks for, so both commands are due in each row.
        pdev_->textCaches.textPath = 5;
        pdev_->textCaches.textParsing = -1;
        EXPECT_STREAM(row.expected, Capture([&](PDEV* p) { SetTextParsing(p, row.mode, row.twoByte); }));
    }
    // Relies on the last row above having left mode 2 in the caches.
    EXPECT_STREAM("", Capture([](PDEV* p) { SetTextParsing(p, 2, FALSE); }));
}

TEST_F(PclWritersTest, GreyJobsWithAnImagePaletteKeepPenZero)
{
    SetPdev(SettingId::ColorMode, 8);
    // With an image palette loaded, pen 0 is left out and only pen 1 is set; with 0 below, both
    // pens are written.
    pdev_->imagePaletteLoaded = 1;
    EXPECT_STREAM("\x1b%0BPC1,0,0,0", Capture([](PDEV* p) { SetSolidColorPen(p, 0, FALSE); }));
    pdev_->imagePaletteLoaded = 0;
    // Without this reset the black pen would still count as in force, and the second capture could
    // not show pen 0 being written.
    ResetOutputState(&pdev_->output);
    EXPECT_STREAM("\x1b%0BPC0,255,255,255PC1,0,0,0", Capture([](PDEV* p) { SetSolidColorPen(p, 0, FALSE); }));
}

TEST_F(PclWritersTest, PendingDuplicateRowsBecomeOneRecord)
{
    // With no duplicate rows counted there is nothing to flush, and the call returns FALSE.
    EXPECT_FALSE(FlushPendingRasterRecord(pdev_));
    // The count 0x0102 is 258 rows. It goes into the staging buffer, not the spool, as the byte 5
    // for duplicate rows followed by the count, high byte first.
    pdev_->output.pendingRowRecord = 0x0102;
    EXPECT_TRUE(FlushPendingRasterRecord(pdev_));
    EXPECT_EQ(3u, pdev_->staging.fill);
    EXPECT_EQ(std::string("\x05\x01\x02", 3), std::string(reinterpret_cast<char*>(pdev_->staging.base), 3));
    EXPECT_EQ(0u, pdev_->output.pendingRowRecord);
    // Empties the staging buffer by hand, since the test does not send the record on.
    pdev_->staging.cursor = pdev_->staging.base;
    pdev_->staging.fill = 0;
}

}  // namespace

namespace {

TEST_F(PclWritersTest, HatchPatternsAreHalvedToThePrintersResolution)
{
    struct Case {
        WORD dpi;
        DWORD side;
        const char* header;   // height, width and the 300-dpi resolutions
        DWORD bytes;
    };
    // Halving goes on while the resolution is above 300 and the side is above 8: 32 at 1200 dpi
    // becomes 16, then 8. The header states 0x012C = 300 dpi in each row, also where nothing was
    // halved.
    const Case rows[] = {
        {300, 16, "\x00\x10\x00\x10\x01\x2C\x01\x2C", 32},   // at 300 dpi as it is
        {600, 16, "\x00\x08\x00\x08\x01\x2C\x01\x2C", 8},
        {1200, 32, "\x00\x08\x00\x08\x01\x2C\x01\x2C", 8},    // halved twice
        {600, 8, "\x00\x08\x00\x08\x01\x2C\x01\x2C", 8},      // small enough already
    };
    // The zeroed record has no pattern surface, unlike the one from OneBitBrush, so it stands for
    // a plain hatch.
    DeviceBrush hatch{};
    hatch.iHatch = HS_CROSS;
    const short dpi = pdev_->devmode->dmYResolution;
    for (const Case& row : rows) {
        SCOPED_TRACE(row.dpi);
        pdev_->devmode->dmYResolution = static_cast<short>(row.dpi);
        // All bits are set, so a halved pattern is solid too: the test checks sizes, not which
        // pixels survive.
        std::vector<BYTE> bits(row.side * row.side / 8, 0xFF);
        const std::string stream = Capture([&](PDEV* p) {
            DownloadUserPattern(p, &hatch, bits.data(), row.side, row.side, static_cast<DWORD>(bits.size()), 0);
        });
        const std::vector<StreamCommand> commands = SplitStream(stream);
        // The download is a single command; no pattern id is sent by this call.
        ASSERT_EQ(1u, commands.size());
        EXPECT_EQ("\x1b*c" + std::to_string(row.bytes + 12) + "W", commands[0].text);
        EXPECT_EQ(std::string(row.header, 8), commands[0].data.substr(4, 8));
        EXPECT_EQ(std::string(row.bytes, '\xFF'), commands[0].data.substr(12));
        EXPECT_EQ(0xFFFFFFFFu, pdev_->output.fillType[0]) << "the next fill type goes out again";
    }
    pdev_->devmode->dmYResolution = dpi;
}

}  // namespace

namespace {

// A grey fill as the printer shows it: the downloaded pattern tiles the shape, black
// where the grey is below the threshold.
TEST_F(PclWritersTest, APrintedGreyFillShowsItsPattern)
{
    SetPdev(SettingId::ColorMode, 0);
    PlantMatrix(16, 16, -1);
    const std::string pattern = Capture([](PDEV* p) { SelectSolidBrushPattern(p, 0x404040, FALSE); });
    // The escape and the E are separate literals because E is a hex digit and would be read as
    // part of \x1b. The frame is 1440 decipoints, 2 inches, and SC maps 300 units to one inch, so
    // the fill is a square of 200 dots. FT22,64 names the pattern by its grey level, 0x40.
    const std::string stream = "\x1b" "E\x1b&u300D\x1b&l0E" + pattern +
                               "\x1b*p0x0Y\x1b*c0T\x1b*c1440x1440Y\x1b%0BINIP0,0,1016,1016SC0,300,0,300;"
                               "SP1TR0FT22,64PU100,100RA300,300;\x1b%0A\x0C";
    page_reader::ReaderOptions options;
    options.dpi = 300;
    // 50.8 mm is 2 inches, or 600 dots at 300 dpi, the same as the picture frame.
    options.paperWidthMm = 50.8;
    options.paperHeightMm = 50.8;
    options.logicalLeftInches = 0;
    options.logicalTopInches = 0;
    const page_reader::ReadResult read = page_reader::ReadPrinterStream(stream, options);
    EXPECT_TRUE(read.unknown.empty()) << page_reader::UnknownText(read);
    ASSERT_EQ(1u, read.pages.size());
    // Grey 64 of a 0..255 ramp over 256 cells: 64 < threshold on 3/4 of the cells.
    const size_t black = page_reader::CountOtherThan(read.pages[0].bitmap, page_reader::kWhite, 120, 320, 280, 480);
    // The ramp gives 64 < i - 1 from cell 66 on, which is 190 of 256 cells or 0.742; the tolerance
    // covers the gap to 0.75.
    EXPECT_NEAR(0.75, static_cast<double>(black) / (160.0 * 160.0), 0.02);
}

}  // namespace
