// The page reader against small hand-written streams: each draws one shape and the
// pixels inside, outside and along the edge are checked. Most cases use a 2 x 2 inch
// sheet at 300 dpi whose picture frame is the whole sheet and whose user unit is one
// pixel, so a point (x, y) of HP-GL/2 is the pixel (x, 599 - y).
#include "tests/support/page_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using page_reader::kBlack;
using page_reader::kWhite;
using page_reader::PageBitmap;
using page_reader::ReaderOptions;
using page_reader::ReadPrinterStream;
using page_reader::ReadResult;

// The sheet side follows from SheetOptions: 50.8 mm is 2 inches, and at 300 dpi that is 600
// pixels. A change of size or resolution there has to be carried over to this number, to the frame
// in PageStream and to the probes.
constexpr int kSide = 600;   // pixels of the test sheet
// Colours are 0xRRGGBB, the form in which the bitmap's pixels are compared.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kCyan = 0x00FFFF;

// With both logical page offsets at zero the logical page starts at the sheet's corner, so a PCL
// cursor position in 300ths of an inch is also a pixel position.
ReaderOptions SheetOptions()
{
    ReaderOptions options;
    options.dpi = 300;
    options.paperWidthMm = 50.8;
    options.paperHeightMm = 50.8;
    options.logicalLeftInches = 0;
    options.logicalTopInches = 0;
    return options;
}

// Held as a string of its own because a hex escape in a literal takes in every hex digit after it:
// "\x1bE" would be one escape, not ESC and then the letter E.
const std::string kEsc = "\x1b";
// The universal exit leaves whatever language is being read and returns to PJL, which is why it
// both opens a stream and closes it.
const std::string kUel = "\x1b%-12345X";

// The whole stream around a page: PJL, a reset, the frame at the sheet's corner and the
// user unit of one pixel; `pcl` comes before the frame, `hpgl` is the drawing.
std::string PageStream(const std::string& hpgl, const std::string& pcl = "")
{
    // The order matters: the unit of measure and the zero top margin come before the cursor move
    // that depends on them, and ESC*c0T then takes the cursor as the frame's anchor. The frame of
    // 1440 decipoints, at 720 to the inch, is 2 inches. IP puts P1 and P2 1016 plotter units, one
    // inch, apart and SC maps 300 user units onto it, hence one unit a pixel. `hpgl` starts inside
    // HP-GL/2, so a case that needs PCL must first leave with ESC%0A. The form feed ejects the
    // page, and the reset after it finds a blank one and adds none.
    return kUel + "@PJL JOB NAME=\"t\"\n@PJL ENTER LANGUAGE=PCL\n" + kEsc + "E" + pcl + kEsc + "&u300D" + kEsc +
           "&l0E" + kEsc + "*p0x0Y" + kEsc + "*c0T" + kEsc + "*c1440x1440Y" + kEsc + "%0BINIP0,0,1016,1016SC0,300,0,300;" +
           hpgl + kEsc + "%0A\x0C" + kEsc + "E" + kUel + "@PJL EOJ\n" + kUel;
}

// The pixel a user cell [x, x+1) x [y, y+1) falls on.
struct Probe {
    // Counted from the sheet's lower left with y upwards, as HP-GL/2 does; ReadShape turns y over
    // for the bitmap, whose rows run downwards.
    int x;
    int y;
    uint32_t colour;
};

// `name` only labels a failure, `hpgl` runs after the set-up of PageStream, and `probes` lists the
// pixels to check on the finished page.
struct ShapeCase {
    const char* name;
    std::string hpgl;
    std::vector<Probe> probes;
};

// An independent writer of PE numbers: sign in the low bit, low digits first, the last
// digit in the terminator range.
std::string Encode(long value, bool sevenBit = false)
{
    // The sign goes into the lowest bit: 200 becomes 400, -120 becomes 241, and 0 stays 0.
    unsigned long n = value >= 0 ? 2ul * static_cast<unsigned long>(value) : 2ul * static_cast<unsigned long>(-value) + 1;
    // Seven-bit data has half the digit values, as both ranges must fit below 128: plain digits
    // are the bytes 63 to 94 and last digits 95 to 126. With eight bits they are 63 to 126 and 191
    // to 254.
    const unsigned long base = sevenBit ? 32 : 64;
    std::string out;
    // Digits below the last one are written here. For 200 in eight bits, n is 400: the remainder
    // 16 gives byte 79, and 6 is left for the last digit.
    while (n >= base) {
        out += static_cast<char>(63 + n % base);
        n /= base;
    }
    // The last digit is written even when n is 0, so a zero still takes one byte, 191 or 95. For
    // 200 the remaining 6 gives byte 197; in seven bits 400 is 12 x 32 + 16, giving bytes 79 and
    // 107.
    out += static_cast<char>((sevenBit ? 95 : 191) + n);
    return out;
}

std::string Pair(long x, long y, bool sevenBit = false)
{
    // No separator is needed between x and y, since the terminator range of the last digit marks
    // where each number ends.
    return Encode(x, sevenBit) + Encode(y, sevenBit);
}

std::string Describe(const ReadResult& result)
{
    return page_reader::UnknownText(result);
}

// Reads a one-page stream and checks its probes; returns the page for more checks.
PageBitmap ReadShape(const std::string& hpgl, const std::vector<Probe>& probes, const std::string& pcl = "")
{
    const ReadResult result = ReadPrinterStream(PageStream(hpgl, pcl), SheetOptions());
    // A command the reader does not know fails the case even when the pixels come out right, and
    // the failure lists what was reported.
    EXPECT_TRUE(result.unknown.empty()) << Describe(result);
    // An ASSERT macro returns without a value and so cannot be used in a function that returns a
    // bitmap. The failure is added by hand, and the empty bitmap keeps pages[0] from being read
    // when there is no page.
    if (result.pages.size() != 1) {
        ADD_FAILURE() << result.pages.size() << " pages";
        return {};
    }
    const PageBitmap& page = result.pages[0].bitmap;
    EXPECT_EQ(kSide, page.width);
    EXPECT_EQ(kSide, page.height);
    for (const Probe& p : probes) {
        // Row 0 is the top of the bitmap, so user cell (100, 100) is pixel (100, 499) and user row
        // 0 is pixel row 599.
        const int px = p.x, py = kSide - 1 - p.y;
        // A probe outside the bitmap is a mistake in the case; it is reported and skipped before
        // At can be asked for a pixel that does not exist.
        if (!page.Inside(px, py)) {
            ADD_FAILURE() << "probe (" << p.x << ", " << p.y << ") off the page";
            continue;
        }
        EXPECT_EQ(p.colour, page.At(px, py)) << "at user cell (" << p.x << ", " << p.y << ")";
    }
    // `page` refers into the local result, so the caller gets a copy that outlives it.
    return page;
}

// Probes mostly come in pairs on the two sides of an edge. A filled shape from 100 to 300 covers
// cells 100 to 299, so 299 is black and 300 white. Pen widths are millimetres: 0.508 is 0.02 inch
// or 6 pixels, three to each side of the line, and 0.1693 is 2 pixels. Each case is read as a
// stream of its own that begins with a reset and IN, so pens, fills, windows and scaling set in
// one do not reach the next.
const ShapeCase kShapes[] = {
    // A 6-pixel pen (0.508 mm) along y = 100 covers y 97..103; butt ends at x 100 and 300.
    {"line", "SP1PW0.508PU100,100PD300,100;",
     {{200, 100, kBlack}, {200, 97, kBlack}, {200, 102, kBlack}, {200, 96, kWhite}, {200, 103, kWhite},
      {100, 100, kBlack}, {99, 100, kWhite}, {299, 100, kBlack}, {300, 100, kWhite}}},
    {"relative polyline turns with a mitred corner", "SP1PW0.508PU100,100PD;PR200,0,0,200;",
     {{300, 150, kBlack}, {302, 98, kBlack}, {304, 150, kWhite}, {250, 150, kWhite}}},
    {"rectangle RA: from the pen to the corner", "SP1PU100,100RA300,200;",
     {{100, 100, kBlack}, {299, 199, kBlack}, {300, 150, kWhite}, {200, 200, kWhite}, {99, 150, kWhite},
      {200, 99, kWhite}}},
    {"rectangle RR: width first, then height", "SP1PU100,100RR200,100;",
     {{100, 100, kBlack}, {299, 199, kBlack}, {300, 150, kWhite}, {200, 200, kWhite}, {150, 250, kWhite}}},
    {"rectangle RR leaves the pen where it was", "SP1PU100,100RR50,50;RR-50,-50;",
     {{125, 125, kBlack}, {75, 75, kBlack}, {125, 75, kWhite}}},
    {"edge rectangle ER with mitred corners", "SP1PW0.508PU100,100ER200,100;",
     {{200, 150, kWhite}, {100, 150, kBlack}, {97, 150, kBlack}, {96, 150, kWhite}, {103, 150, kWhite},
      {97, 97, kBlack}, {302, 202, kBlack}}},
    {"edge rectangle EA", "SP1PW0.508PU100,100EA300,200;",
     {{200, 150, kWhite}, {300, 150, kBlack}, {200, 200, kBlack}, {200, 204, kWhite}}},
    // CI: chords every 5 degrees; the pen of 2 pixels lies on x 399..401 at angle 0.
    {"circle", "SP1PW0.1693PU300,300CI100;",
     {{400, 300, kBlack}, {300, 400, kBlack}, {199, 300, kBlack}, {300, 199, kBlack}, {300, 300, kWhite},
      {350, 300, kWhite}, {450, 300, kWhite}, {300, 403, kWhite}}},
    {"ellipse: a circle in an anisotropic frame", "SP1PW0.1693IP254,508,1778,1524;SC0,2,0,2;PU1,1;CI1;",
     {{524, 300, kBlack}, {75, 300, kBlack}, {300, 449, kBlack}, {300, 150, kBlack}, {300, 300, kWhite},
      {300, 430, kWhite}, {520, 400, kWhite}, {60, 300, kWhite}}},
    {"wedge WG: a filled quarter", "SP1PU300,300WG100,0,90;",
     {{360, 360, kBlack}, {390, 310, kBlack}, {310, 390, kBlack}, {250, 350, kWhite}, {350, 250, kWhite},
      {380, 380, kWhite}}},
    {"wedge with a negative radius starts opposite", "SP1PU300,300WG-100,0,90;",
     {{240, 240, kBlack}, {360, 360, kWhite}, {250, 350, kWhite}}},
    {"edge wedge EW", "SP1PW0.508PU300,300EW100,0,90;",
     {{350, 300, kBlack}, {300, 350, kBlack}, {350, 350, kWhite}, {371, 371, kBlack}}},
    {"polygon, odd-even fill leaves the inner square open",
     "SP1PU100,100PM0PD400,100,400,400,100,400;PM1;PU200,200PD300,200,300,300,200,300;PM2;FP0;",
     {{150, 150, kBlack}, {250, 250, kWhite}, {100, 250, kBlack}, {99, 250, kWhite}, {399, 250, kBlack},
      {400, 250, kWhite}, {450, 250, kWhite}}},
    {"polygon, non-zero winding fills the inner square",
     "SP1PU100,100PM0PD400,100,400,400,100,400;PM1;PU200,200PD300,200,300,300,200,300;PM2;FP1;",
     {{150, 150, kBlack}, {250, 250, kBlack}, {99, 250, kWhite}, {450, 250, kWhite}}},
    {"polygon edged with EP", "SP1PW0.508PU100,100PM0PD400,100,250,400;PM2;EP;",
     {{250, 100, kBlack}, {250, 200, kWhite}, {175, 250, kBlack}, {400, 100, kBlack}}},
    {"polygon of a circle and PE points",
     "SP1PU300,300PM0CI100;PM2;FP;",
     {{300, 300, kBlack}, {390, 300, kBlack}, {300, 210, kBlack}, {405, 300, kWhite}, {372, 372, kWhite}}},
    {"polyline encoded, 8-bit", "SP1PW0.508PU100,100PE" + Pair(200, 0) + Pair(0, 200) + ";",
     {{200, 100, kBlack}, {300, 200, kBlack}, {200, 200, kWhite}, {99, 100, kWhite}}},
    {"polyline encoded, 7-bit", "SP1PW0.508PU100,100PE7" + Pair(200, 0, true) + Pair(0, 200, true) + ";",
     {{200, 100, kBlack}, {300, 200, kBlack}, {200, 200, kWhite}}},
    {"polyline encoded, one fractional bit", "SP1PW0.508PU100,100PE>" + Encode(1) + Pair(400, 0) + Pair(0, 400) + ";",
     {{200, 100, kBlack}, {300, 200, kBlack}, {200, 200, kWhite}, {99, 100, kWhite}}},
    {"polyline encoded, absolute start and a pen-up move",
     "SP1PW0.508PE<=" + Pair(100, 100) + Pair(200, 0) + "<" + Pair(0, 200) + Pair(-200, 0) + ";",
     {{200, 100, kBlack}, {200, 300, kBlack}, {100, 100, kBlack}, {300, 200, kWhite}, {50, 50, kWhite},
      {99, 100, kWhite}}},
    {"polyline encoded, pen selected inside", "PW0.508PU100,100PE:" + Encode(1) + Pair(200, 0) + ";",
     {{200, 100, kBlack}, {200, 110, kWhite}}},
    {"input window clips the fill", "SP1IW150,150,250,250;PU100,100RA300,300;",
     {{200, 200, kBlack}, {150, 150, kBlack}, {249, 249, kBlack}, {149, 200, kWhite}, {250, 200, kWhite},
      {200, 250, kWhite}, {120, 120, kWhite}}},
    {"input window reset by IW;", "SP1IW150,150,250,250;IW;PU100,100RA300,300;", {{120, 120, kBlack}}},
    {"scaling: anisotropic, 100 pixels a unit", "SP1SC0,3,0,3;PU1,1RA2,2;",
     {{100, 100, kBlack}, {199, 199, kBlack}, {200, 150, kWhite}, {150, 99, kWhite}}},
    // Isotropic 0..3 x 0..6 between P1 and P2 one inch apart: 50 pixels a unit, the
    // spare 150 pixels of x shared half and half.
    {"scaling: isotropic centres the spare width", "SP1SC0,3,0,6,1;PU0,0RA1,1;",
     {{75, 0, kBlack}, {124, 49, kBlack}, {74, 25, kWhite}, {125, 25, kWhite}, {100, 50, kWhite}}},
    {"scaling: isotropic with the spare width on the left", "SP1SC0,3,0,6,1,0,0;PU0,0RA1,1;",
     {{0, 0, kBlack}, {49, 49, kBlack}, {50, 25, kWhite}}},
    {"scaling: point factor, plotter units a unit", "SP1SC0,1016,0,1016,2;PU0.5,0.5RA1,1;",
     {{150, 150, kBlack}, {299, 299, kBlack}, {149, 200, kWhite}, {300, 200, kWhite}}},
    {"scaling off: plotter units", "SP1SC;PU339,339RA677,677;",
     {{100, 100, kBlack}, {199, 199, kBlack}, {201, 150, kWhite}, {98, 150, kWhite}}},
    // FT3 with a 2-pixel pen: lines through the anchor corner every 20 units cover y-1..y.
    {"hatch FT3, horizontal", "SP1PW0.1693FT3,20,0;PU100,100RA300,300;",
     {{200, 200, kBlack}, {200, 199, kBlack}, {200, 201, kWhite}, {200, 210, kWhite}, {200, 120, kBlack},
      {200, 130, kWhite}, {50, 200, kWhite}, {350, 200, kWhite}}},
    {"hatch FT3, vertical", "SP1PW0.1693FT3,20,90;PU100,100RA300,300;",
     {{200, 150, kBlack}, {199, 150, kBlack}, {210, 150, kWhite}, {201, 150, kWhite}}},
    {"hatch FT4, crossed", "SP1PW0.1693FT4,20,0;PU100,100RA300,300;",
     {{200, 150, kBlack}, {150, 200, kBlack}, {210, 210, kWhite}}},
    {"hatch FT3 through the anchor corner", "SP1PW0.1693AC0,10;FT3,20,0;PU100,100RA300,300;",
     {{200, 210, kBlack}, {200, 200, kWhite}}},
    {"hatch FT3 at 45 degrees", "SP1PW0.1693FT3,20,45;PU100,100RA300,300;",
     {{200, 200, kBlack}, {200, 228, kBlack}, {210, 200, kWhite}}},
    {"shading FT10, 0 percent paints white with TR0", "SP1PU100,100RA300,300;TR0FT10,0;PU150,150RA250,250;",
     {{200, 200, kWhite}, {120, 120, kBlack}}},
    {"shading FT10, 50 percent", "SP1FT10,50;PU100,100RA300,300;", {{200, 200, 0x808080}}},
    {"shading FT10, 100 percent is the pen", "SP1FT10,100;PU100,100RA300,300;", {{200, 200, kBlack}}},
    {"pen colour by PC", "PC2,255,0,0;SP2PU100,100RA300,300;", {{200, 200, kRed}}},
    {"default pen colours after IN", "SP3PU100,100RA300,300;", {{200, 200, kGreen}}},
    {"colour range CR", "CR0,100,0,100,0,100;PC2,0,100,100;SP2PU100,100RA300,300;", {{200, 200, kCyan}}},
    {"white pen is transparent by default", "SP1PU100,100RA300,300;SP0PU150,150RA250,250;", {{200, 200, kBlack}}},
    {"white pen paints with TR0", "SP1PU100,100RA300,300;SP0TR0PU150,150RA250,250;",
     {{200, 200, kWhite}, {120, 120, kBlack}}},
    {"merge control XOR", "PC2,255,0,0;SP2MC1,90;PU100,100RA300,300;", {{200, 200, kCyan}}},
    // LT2 of 10 mm: 59.06 pixels on, 59.06 off, from x = 100.
    {"line type: dashes", "SP1PW0.508LT2,10,1;PU100,100PD400,100;",
     {{130, 100, kBlack}, {190, 100, kWhite}, {250, 100, kBlack}, {310, 100, kWhite}}},
    {"line type: user pattern by UL", "SP1PW0.508UL1,1,3;LT1,10,1;PU100,100PD400,100;",
     {{110, 100, kBlack}, {140, 100, kWhite}, {225, 100, kBlack}}},
    {"line type: LT; is solid again", "SP1PW0.508LT2,10,1;LT;PU100,100PD400,100;", {{190, 100, kBlack}}},
    {"round caps reach half the width past the end", "SP1PW0.508LA1,4;PU100,100PD300,100;",
     {{98, 100, kBlack}, {301, 100, kBlack}, {303, 100, kWhite}}},
    {"Bezier through PDBZ", "SP1PW0.508PU100,100PDBZ100,300,300,300,300,100;",
     {{200, 250, kBlack}, {200, 200, kWhite}, {100, 101, kBlack}, {299, 101, kBlack}}},
    {"arc AA, a half turn", "SP1PW0.508PU400,300PDAA300,300,180;",
     {{300, 400, kBlack}, {200, 300, kBlack}, {300, 200, kWhite}, {300, 300, kWhite}}},
    {"rotated 90 degrees: the origin at the lower right", "SP1RO90IP0,0,1016,1016SC0,300,0,300;PU0,0RA100,100;",
     {{550, 50, kBlack}, {50, 50, kWhite}, {550, 550, kWhite}}},
};

TEST(PageReader, ShapesLandOnTheirPixels)
{
    for (const ShapeCase& shape : kShapes) {
        // Names the case in any failure raised inside ReadShape, whose own messages only give the
        // user cell.
        SCOPED_TRACE(shape.name);
        ReadShape(shape.hpgl, shape.probes);
    }
}

// The 8-bit, 7-bit and fractional forms of one PE polyline give the same page.
TEST(PageReader, EncodedFormsDrawTheSamePage)
{
    // The reference goes through absolute PD points. From (100, 100) its steps are (200, 0), (0,
    // 150) and (-120, 70), the numbers the encoded forms use. No probes are passed, so ReadShape
    // checks just the page count, its size and that no command was unknown.
    const PageBitmap plain = ReadShape("SP1PW0.3PU100,100PD300,100,300,250,180,320;", {});
    // PE coordinates are relative unless marked. With three fractional bits they are multiplied by
    // 8, so 200 is sent as 1600 and -120 as -960. In the last form "<" lifts the pen for the next
    // pair and "=" makes the next pair absolute: it starts at (100, 100) with the pen up, draws
    // 200 to the right, goes to the point (300, 250), and ends at (180, 320) by a relative step.
    const std::string forms[] = {
        "SP1PW0.3PU100,100PE" + Pair(200, 0) + Pair(0, 150) + Pair(-120, 70) + ";",
        "SP1PW0.3PU100,100PE7" + Pair(200, 0, true) + Pair(0, 150, true) + Pair(-120, 70, true) + ";",
        "SP1PW0.3PU100,100PE>" + Encode(3) + Pair(1600, 0) + Pair(0, 1200) + Pair(-960, 560) + ";",
        "SP1PW0.3PE<=" + Pair(100, 100) + Pair(200, 0) + "=" + Pair(300, 250) + Pair(-120, 70) + ";",
    };
    for (size_t i = 0; i < std::size(forms); ++i) {
        SCOPED_TRACE(i);
        const PageBitmap encoded = ReadShape(forms[i], {});
        // The whole bitmaps are compared, so a shift of part of a pixel or a different corner join
        // shows up even where a probe would miss it.
        EXPECT_TRUE(encoded.rgb == plain.rgb);
    }
}

// The picture frame: its anchor at the PCL cursor, its size, and clipping to it.
TEST(PageReader, PictureFramePlacesAndClipsTheDrawing)
{
    // PageStream has already entered HP-GL/2, so ESC%0A comes first to let PCL take the cursor and
    // frame commands. The cursor moves 150 units, half an inch, each way, and 720 decipoints make
    // the frame one inch. IP and SC are given again because a changed frame sets P1 and P2 anew.
    const std::string frame = kEsc + "%0A" + kEsc + "*p150x150Y" + kEsc + "*c0T" + kEsc + "*c720x720Y" + kEsc +
                              "%0BIP0,0,1016,1016SC0,300,0,300;";
    // The frame is x 150..450 and y 150..450 of the page; (0, 0) is its lower left.
    const std::string hpgl = frame + "SP1PU0,0RA100,100;PU250,250RA400,400;";
    const ReadResult result = ReadPrinterStream(PageStream(hpgl), SheetOptions());
    ASSERT_TRUE(result.unknown.empty()) << Describe(result);
    // Stops the test before pages[0] is read from an empty list.
    ASSERT_EQ(1u, result.pages.size());
    const PageBitmap& page = result.pages[0].bitmap;
    // User (0, 0) is the cell at column 150 and row 449, so the first rectangle covers columns 150
    // to 249 and rows 350 to 449. The next four checks take its opposite corner and the pixels
    // just outside it.
    EXPECT_EQ(kBlack, page.At(150, 449));
    EXPECT_EQ(kBlack, page.At(249, 350));
    EXPECT_EQ(kWhite, page.At(149, 449));
    EXPECT_EQ(kWhite, page.At(150, 450));
    EXPECT_EQ(kWhite, page.At(250, 350));
    // The second rectangle would run on to column 549, but the frame ends at column 449, and at
    // row 150 at the top.
    EXPECT_EQ(kBlack, page.At(449, 150));   // the second rectangle up to the frame's corner
    EXPECT_EQ(kWhite, page.At(450, 150));   // and no further
    EXPECT_EQ(kWhite, page.At(449, 149));
}

// A plot size twice the frame halves the drawing.
TEST(PageReader, PlotSizeScalesIntoTheFrame)
{
    // ESC*c4k4L declares a plot of 4 x 4 inches, which the 2 inch frame takes at a factor of 0.5.
    // The 100 unit square therefore covers 50 pixels, cells 0 to 49.
    const std::string hpgl =
        kEsc + "%0A" + kEsc + "*c4k4L" + kEsc + "%0BIP0,0,1016,1016SC0,300,0,300;SP1PU0,0RA100,100;";
    ReadShape(hpgl, {{0, 0, kBlack}, {49, 49, kBlack}, {50, 25, kWhite}, {25, 50, kWhite}});
}

// Without any frame commands the frame is the logical page less half an inch above and
// below, and P1 and P2 are its corners in plotter units.
TEST(PageReader, DefaultFrameIsTheLogicalPageWithinHalfInchMargins)
{
    // Half an inch off the top and bottom leaves a frame 2 inches wide and 1 inch high, on rows
    // 150 to 449. There is no SC, so RA counts plotter units: 1016 by 508 is 1 by 0.5 inch, or
    // columns 0 to 299 and rows 300 to 449.
    const std::string stream = kUel + "@PJL ENTER LANGUAGE=PCL\n" + kEsc + "E" + kEsc + "%0BINSP1PU0,0RA1016,508;" +
                               kEsc + "%0A\x0C" + kUel;
    const ReadResult result = ReadPrinterStream(stream, SheetOptions());
    ASSERT_TRUE(result.unknown.empty()) << Describe(result);
    ASSERT_EQ(1u, result.pages.size());
    const PageBitmap& page = result.pages[0].bitmap;
    EXPECT_EQ(kBlack, page.At(150, 400));
    EXPECT_EQ(kBlack, page.At(0, 449));
    EXPECT_EQ(kWhite, page.At(150, 299));
    EXPECT_EQ(kWhite, page.At(150, 450));
}

// ESC%1B puts the pen at the PCL cursor: (1 inch, 1 inch) from the frame's top left.
TEST(PageReader, EnteringAtTheCursorPutsThePenThere)
{
    // The PCL cursor counts down from the top and HP-GL/2 up from the bottom; 300 is the middle of
    // a 600 pixel sheet, so both give user (300, 300). PageStream's scaling still holds after
    // leaving and entering again, which makes RR100,100 cover cells 300 to 399.
    ReadShape(kEsc + "%0A" + kEsc + "*p300x300Y" + kEsc + "%1BSP1RR100,100;",
              {{350, 350, kBlack}, {300, 300, kBlack}, {399, 399, kBlack}, {350, 299, kWhite}, {299, 350, kWhite}});
}

// The print direction turns PCL's cursor moves, not HP-GL/2: ESC*p300X at 90 degrees
// runs up the page, so the anchor lands an inch above the bottom and the frame stays upright.
TEST(PageReader, PrintDirectionTurnsTheCursorNotTheFrame)
{
    // The anchor ends up at the left edge, 300 pixels above the bottom. A frame 1440 by 720
    // decipoints hung from it fills the lower half of the sheet, so user (0, 0) is again the
    // sheet's lower left corner.
    const std::string hpgl = kEsc + "%0A" + kEsc + "&a90P" + kEsc + "*p300x0Y" + kEsc + "*c0T" + kEsc +
                             "*c1440x720Y" + kEsc + "%0BIP0,0,1016,1016SC0,300,0,300;SP1PU0,0RA200,100;";
    ReadShape(hpgl, {{150, 49, kBlack}, {0, 0, kBlack}, {199, 99, kBlack}, {250, 49, kWhite}, {50, 101, kWhite}});
}

// Pen colours from the PCL palettes, drawn without IN (which would make its own palette).
TEST(PageReader, PensTakeTheActivePclPalette)
{
    const std::string cid = kEsc + std::string("*v6W\x00\x01\x03\x08\x08\x08", 11);   // RGB, 3 bits an index
    struct Case {
        const char* name;
        std::string pcl;
        int pen;
        uint32_t colour;
    };
    const Case cases[] = {
        {"configured palette entry", cid + kEsc + "*v255a0b0c2I", 2, kRed},
        {"configured palette keeps its defaults", cid, 6, kCyan},
        {"simple RGB palette", kEsc + "*r3U", 1, kRed},
        {"simple CMY palette", kEsc + "*r-3U", 1, kCyan},
        {"a simple palette keeps its colours", kEsc + "*r3U" + kEsc + "*v0a255b0c1I", 1, kRed},
        {"a palette copied and selected back",
         cid + kEsc + "*v255a0b0c2I" + kEsc + "&p5i6C" + kEsc + "*v0a255b0c2I" + kEsc + "&p5S", 2, kRed},
        {"the palette stack", cid + kEsc + "*v255a0b0c2I" + kEsc + "*p0P" + kEsc + "*v0a255b0c2I" + kEsc + "*p1P", 2,
         kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream is spelled out because PageStream always runs IN. The palette commands follow
        // the reset, which would otherwise undo them.
        const std::string stream = kEsc + "E" + c.pcl + kEsc + "&u300D" + kEsc + "&l0E" + kEsc + "*p0x0Y" + kEsc +
                                   "*c0T" + kEsc + "*c1440x1440Y" + kEsc + "%0BIP0,0,1016,1016SC0,300,0,300;SP" +
                                   std::to_string(c.pen) + "PU100,100RA300,300;" + kEsc + "%0A\x0C";
        const ReadResult result = ReadPrinterStream(stream, SheetOptions());
        EXPECT_TRUE(result.unknown.empty()) << Describe(result);
        ASSERT_EQ(1u, result.pages.size());
        // Row 400 is user row 199, well inside the filled square from 100 to 300.
        EXPECT_EQ(c.colour, result.pages[0].bitmap.At(200, 400));
    }
}

TEST(PageReader, MonochromePrintModeGivesGrey)
{
    // ESC&b1M is passed as `pcl` so that it is in force before anything is drawn. Red weighs 0.30,
    // and 76.5 rounds to 77, which is 0x4D in all three channels.
    ReadShape("PC2,255,0,0;SP2PU100,100RA300,300;", {{200, 200, 0x4D4D4D}}, kEsc + "&b1M");   // 0.30 x 255
}

// Pages end at a form feed, ESC&l0H, and at a reset or UEL only when drawn on.
TEST(PageReader, PagesEndAtEjectsAndAtResetsOfDrawnPages)
{
    // `marked` needs one entry for each expected page, as the loop below reads it by page index.
    struct Case {
        const char* name;
        std::string body;
        size_t pages;
        std::vector<bool> marked;
    };
    // The drawing returns to PCL at its end, so what a case appends, such as a form feed or ESC&l,
    // is read as PCL.
    const std::string draw = kEsc + "%0BINSP1PU0,0RA100,100;" + kEsc + "%0A";
    // In the paper source case ESC&l1H finds a blank page and ejects nothing, ESC&l4H ejects the
    // drawn one, and the form feed then adds a blank: two pages, the first marked. ESC&l0H ejects
    // a blank page too, so its case has the blank page first.
    const Case cases[] = {
        {"form feeds eject blank pages", "\x0C\x0C", 2, {false, false}},
        {"a reset of a blank page ejects nothing", kEsc + "E" + kEsc + "E", 0, {}},
        {"a reset ejects a drawn page", draw + kEsc + "E", 1, {true}},
        {"ESC&l0H ejects", kEsc + "&l0H" + draw + kEsc + "&l0H", 2, {false, true}},
        {"a paper source ejects a drawn page only", kEsc + "&l1H" + draw + kEsc + "&l4H\x0C", 2, {true, false}},
        {"drawing then a form feed", draw + "\x0C", 1, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stream = kUel + "@PJL ENTER LANGUAGE=PCL\n" + kEsc + "E" + c.body + kUel;
        const ReadResult result = ReadPrinterStream(stream, SheetOptions());
        EXPECT_TRUE(result.unknown.empty()) << Describe(result);
        // Must stop the test on a mismatch, since the loop indexes both lists up to this count.
        ASSERT_EQ(c.pages, result.pages.size());
        for (size_t i = 0; i < c.pages; ++i)
            EXPECT_EQ(c.marked[i], result.pages[i].marked) << i;
    }
}

TEST(PageReader, PageSizeAndOrientationShapeTheBitmap)
{
    struct Case {
        std::string pcl;
        int width;
        int height;
        int orientation;
    };
    // The sizes are for 100 pixels an inch: 8.5 inches is 850, and A4's 210 mm is 826.8, rounded
    // to 827. Orientation 1 exchanges width and height, while 2, the page turned round, keeps
    // them. The Legal case sets the orientation first to show that a new paper size does not reset
    // it.
    const Case cases[] = {
        {kEsc + "&l2A", 850, 1100, 0},                 // Letter
        {kEsc + "&l26A", 827, 1169, 0},                // A4
        {kEsc + "&l26a1O", 1169, 827, 1},              // A4 landscape
        {kEsc + "&l1O" + kEsc + "&l3A", 1400, 850, 1}, // Legal, landscape kept
        {kEsc + "&l2O", 827, 1169, 2},                 // the job's A4 turned round
    };
    ReaderOptions options;
    for (const Case& c : cases) {
        // Leaves out the leading ESC, which would not be readable in a failure message.
        SCOPED_TRACE(c.pcl.substr(1));
        const std::string stream = kEsc + "E" + c.pcl + "\x0C";
        const ReadResult result = ReadPrinterStream(stream, options);
        EXPECT_TRUE(result.unknown.empty()) << Describe(result);
        ASSERT_EQ(1u, result.pages.size());
        EXPECT_EQ(c.width, result.pages[0].bitmap.width);
        EXPECT_EQ(c.height, result.pages[0].bitmap.height);
        EXPECT_EQ(c.orientation, result.pages[0].orientation);
        // The form feed ejects an undrawn page, so the whole bitmap has to be white.
        EXPECT_EQ(0u, page_reader::CountOtherThan(result.pages[0].bitmap, kWhite, 0, 0, c.width, c.height));
    }
}

// In landscape the frame lies along the long edge and the bitmap is seen upright.
TEST(PageReader, LandscapeDrawsAlongTheLongEdge)
{
    ReaderOptions options = SheetOptions();
    options.paperWidthMm = 50.8;
    // Four inches, so the upright landscape bitmap is 1200 pixels wide and 600 high.
    options.paperHeightMm = 101.6;
    // The orientation comes before the margin, cursor and frame commands because changing it sets
    // all of these back to defaults. The frame of 2880 by 1440 decipoints is then the full 4 by 2
    // inches.
    const std::string stream = kEsc + "E" + kEsc + "&l1O" + kEsc + "&u300D" + kEsc + "&l0E" + kEsc + "*p0x0Y" + kEsc +
                               "*c0T" + kEsc + "*c2880x1440Y" + kEsc +
                               "%0BINIP0,0,1016,1016SC0,300,0,300;SP1PU1000,500RA1100,600;" + kEsc + "%0A\x0C";
    const ReadResult result = ReadPrinterStream(stream, options);
    ASSERT_TRUE(result.unknown.empty()) << Describe(result);
    ASSERT_EQ(1u, result.pages.size());
    const PageBitmap& page = result.pages[0].bitmap;
    ASSERT_EQ(1200, page.width);
    ASSERT_EQ(600, page.height);
    // User rows 500 to 599 are pixel rows 99 down to 0, so the rectangle touches the top edge of
    // the bitmap.
    EXPECT_EQ(kBlack, page.At(1000, 0));
    EXPECT_EQ(kBlack, page.At(1099, 99));
    EXPECT_EQ(kWhite, page.At(999, 50));
}

// The job header's paper dimensions size the pages until ESC&l#A names one.
TEST(PageReader, JobHeaderPaperSizesThePages)
{
    struct Case {
        const char* lines;
        int width;
        int height;
    };
    // Dimensions close to a known paper take that paper's exact size: 280 mm alone would give 1102
    // pixels, yet Letter's 1100 is expected, and 8.3 inches gives A4's 827 instead of 830. The
    // custom size matches none and is converted as it stands: 200 mm is 787 pixels and 150 mm is
    // 591.
    const Case cases[] = {
        {"@PJL SET QELXDIMENSIONMILLIMETER=216\n@PJL SET QELYDIMENSIONMILLIMETER=280\n", 850, 1100},   // Letter
        {"@PJL SET QELXDIMENSIONMILLIMETER=210\n@PJL SET QELYDIMENSIONMILLIMETER=297\n", 827, 1169},   // A4
        {"@PJL SET QELXDIMENSIONMILLIMETER=200\n@PJL SET QELYDIMENSIONMILLIMETER=150\n", 787, 591},    // custom
        {"@PJL SET QELXDIMENSIONINCH=8.3\n@PJL SET QELYDIMENSIONINCH=11.7\n", 827, 1169},              // A4 in inches
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const std::string stream = kUel + c.lines + "@PJL ENTER LANGUAGE=PCL\n" + kEsc + "E\x0C" + kUel;
        const ReadResult result = ReadPrinterStream(stream);
        EXPECT_TRUE(result.unknown.empty()) << Describe(result);
        ASSERT_EQ(1u, result.pages.size());
        EXPECT_EQ(c.width, result.pages[0].bitmap.width);
        EXPECT_EQ(c.height, result.pages[0].bitmap.height);
    }
}

// Binary data announced by a PJL line is skipped, not read as commands.
TEST(PageReader, PjlDataIsSkipped)
{
    // The data is made of things that would act if read: a reset, a form feed, a PJL prefix and
    // the start of HP-GL/2. Its 13 bytes must agree with the hexadecimal 0000000D in the DATA
    // field. The literal is split after the first escape so that the E is not taken as another hex
    // digit.
    const std::string data = std::string("\x1b" "E\x0C@PJL\x1b%0BPD", 13);
    const std::string stream = kUel + "@PJL QELWRITE LOCATE:X DATA=H0000000D\n" + data + kUel +
                               "@PJL ENTER LANGUAGE=PCL\n" + kEsc + "E" + kUel;
    const ReadResult result = ReadPrinterStream(stream);
    EXPECT_TRUE(result.unknown.empty()) << Describe(result);
    // The form feed inside the data would have ejected a page had it been read.
    EXPECT_EQ(0u, result.pages.size());
    // One line announces the data and the other enters PCL; the @PJL inside the data must not
    // count as a third.
    ASSERT_EQ(2u, result.pjl.size());
    EXPECT_EQ("@PJL QELWRITE LOCATE:X DATA=H0000000D", result.pjl[0]);
}

// The job set-up the driver writes today reads without an unknown command.
TEST(PageReader, DriverJobSetupIsUnderstood)
{
    // These commands only set state and mark nothing, so both pages of the stream come from its
    // two form feeds, and the closing reset adds none.
    const std::string setup = kEsc + "E" + kEsc + "&b1M" + kEsc + "*r0F" + kEsc +
                              "%0BINPC0,255,255,255PC1,0,0,0SP1PP1SB1LO21WU0PW0.05TR0" + kEsc + "%0A" + kEsc +
                              "*v1S" + kEsc + "&u600D" + kEsc + "*t600R" + kEsc + "&l3x0S";
    const std::string stream = kUel + "@PJL ENTER LANGUAGE=PCL\n" + setup + "\x0C\x0C" + kEsc + "E" + kUel;
    const ReadResult result = ReadPrinterStream(stream);
    EXPECT_TRUE(result.unknown.empty()) << Describe(result);
    EXPECT_EQ(2u, result.pages.size());
}

// What the reader does not model is named, with its byte offset.
TEST(PageReader, UnknownCommandsAreNamed)
{
    struct Case {
        std::string body;
        const char* named;
    };
    // Each body holds one thing to report and returns to a state in which the final form feed is
    // harmless, since exactly one entry is expected. The raster case ends its graphics and the
    // HP-GL/2 cases go back to PCL.
    const Case cases[] = {
        {kEsc + "&z5Q", "ESC&z5Q: unknown PCL command"},
        {kEsc + "%0BZZ1,2;" + kEsc + "%0A", "ZZ: unknown HP-GL/2 command"},
        {kEsc + "%0BLBHello\x03" + kEsc + "%0A", "LB: not rendered by the reader yet"},
        {"Hello", "Hello: PCL text is not rendered by the reader yet"},
        {kEsc + "*r1A" + kEsc + "*b3V\x01\x02\x03" + kEsc + "*rC", "ESC*b3V: raster planes are not drawn"},
        {kEsc + "&l999A", "ESC&l999A: page size code the reader does not know"},
        {kEsc + "%0BSP1FT22,7;PU0,0RA10,10;" + kEsc + "%0A", "RA with FT22,7: no such user pattern was downloaded"},
        {kEsc + "%0B" + kEsc + "&l1O" + kEsc + "%0A", "ESC&l1O: PCL command inside HP-GL/2; ignored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const ReadResult result = ReadPrinterStream(kEsc + "E" + c.body + "\x0C");
        ASSERT_EQ(1u, result.unknown.size()) << Describe(result);
        // A search rather than a comparison, because the byte offset stands before the command
        // name; the check after it makes sure the entry opens with the offset's "@".
        EXPECT_NE(std::string::npos, result.unknown[0].find(c.named)) << result.unknown[0];
        EXPECT_EQ('@', result.unknown[0][0]);
    }
}

// Cut and damaged streams end the reading cleanly with what they say named.
TEST(PageReader, DamagedStreamsAreReadSafely)
{
    // The cases cut sequences at different points, leave out operands, give numbers far beyond the
    // int range, and use values that would break a division, such as SC0,0,0,0 or P1 equal to P2.
    // A hatch spacing of 0.00001 would ask for an enormous number of lines, and the long DATA
    // count does not fit in 64 bits.
    const std::string cases[] = {
        "\x1b",
        "\x1b*",
        "\x1b*p",
        "\x1b*p12",
        "\x1b*v6W\x00\x03",
        "\x1b*b99999999W\x01",
        "\x1b%0BPE",
        "\x1b%0BPE\xc9",
        "\x1b%0BPE:",
        "\x1b%0BPE>\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f",
        "\x1b%0BSP1PU1,",
        "\x1b%0BSP1PD1e300,2",
        "\x1b%0BSP1SC0,0,0,0;PD10,10;",
        "\x1b%0BSP1FT3,0.00001;RA1000,1000;",
        "\x1b%0BSP1IP5,5,5,5;SC0,1,0,1;PU0,0PD1,1;",
        "\x1b%0BSP1PW-5PD100,100;CI-1e9;WG1e9,0,1e9;",
        "\x1b%0BNP99999999;SP77777;PC77777,1,2,3;PD10,10;",
        "\x1b%0BPM0PM0PM1PM1FP1EP;PM2PM2;",
        "\x1b%0BLB\x1b%0A",
        "@PJL",
        "\x1b%-12345X@PJL QELWRITE DATA=HFFFFFFFFFFFFFFFFFFFF\n",
        "\x1b%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT\n%!PS",
        "\x1b*c0.0000001x0.00001Y\x1b%0BSP1PD5,5;",
        "\x1b&l-5A\x1b&l7O\x1b&u0D\x1b*p-99999999X",
        "\x1b%0BSP1PU0,0PDAA10,10,99999999999999;",
        "\x1b%0BSP1PW99999999999;PD10,10;LT1,0.0000001;PD20,20;",
        "\x1b%0BSP1PDBZ99999999999999,0,0,99999999999999,5,5;",
        "\x1b*c99999999999999999999X\x1b%0BSP1PD5,5;",
        "\x1b%0BSP99999999999999999999;PD5,5;RO99999999999;",
        "\x1b%-12345X@PJL SET QELXDIMENSIONMILLIMETER=99999999999999999\n"
        "@PJL SET QELYDIMENSIONMILLIMETER=5\n@PJL ENTER LANGUAGE=PCL\n\x1b%0BSP1PD5,5;\x0c",
    };
    // There is no expected picture or report for these; the test asks that reading returns and
    // that each page it did produce is consistent.
    for (const std::string& stream : cases) {
        SCOPED_TRACE(stream);
        const ReadResult result = ReadPrinterStream(std::string(stream.data(), stream.size()));
        // A bitmap must hold exactly one element per pixel, even where the stream asked for an
        // absurd paper size. The width is widened before the multiplication so that the product is
        // not computed as an int.
        for (const page_reader::PrintedPage& page : result.pages)
            EXPECT_EQ(static_cast<size_t>(page.bitmap.width) * page.bitmap.height, page.bitmap.rgb.size());
    }
}

}  // namespace
