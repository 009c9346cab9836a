// The end of a vector job and the restart of one, on a live PDEV: the trailer with and
// without the access-control command, the secure trailer, the print summary by copies,
// secure mode and layout, and the restart header a reset PDEV sends at its document start.
#include <gtest/gtest.h>

#include <string>

#include "common/devmode/devmode_holder.h"
#include "host/testing.h"
#include "render/device/private_escape.h"
#include "render/output/job_trailer.h"
#include "render/output/output_state.h"
#include "render/output/pcl_writers.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/stream_splitter.h"

namespace {

// The universal exit sequence takes the printer out of its current language and back to PJL; the
// two strings below switch from PCL to HP-GL/2 and back.
const std::string kUel = "\x1b%-12345X";
const std::string kToHpgl2 = "\x1b%0B";
const std::string kToPcl = "\x1b%0A";
// The colour and monochrome pen set-ups differ just in the two PC commands, which make pen 0 white
// and pen 1 black.
const std::string kColorInit = "INPC0,255,255,255PC1,0,0,0SP1PP1SB1LO21WU0PW0.05TR0";
const std::string kMonoInit = "INSP1PP1SB1LO21WU0PW0.05TR0";
constexpr INT kPlantedPaperId = 11;   // the PDEV's paper id, unlike dmPaperSize

// The eleven summary lines.
struct SummaryLines {
    // These defaults are what a default JobShape prints, so a case names just the lines its shape
    // changes. PAPERSIZE has no field because Shape plants the same paper id for every case.
    int qty = 1;
    int copies = 1;
    const char* render = "COLOR";
    // A poster divides its logical pages by its tiles, so 8 pages on 4 tiles print as 2. N-up and
    // booklet cases expect the count undivided.
    int pages = 1;
    const char* layout = "NORMAL";
    const char* duplex = "SIMPLEX";
    int multipage = 1;
    int spread = 1;
    const char* office = "OFF";
    const char* toner = "OFF";
};

std::string Summary(const SummaryLines& s)
{
    const std::string p = "@PJL COMMENT PREPRINTINFO : ";
    return p + "QTY=" + std::to_string(s.qty) + "\n" + p + "COPIES=" + std::to_string(s.copies) + "\n" + p +
           "RENDERMODE=" + s.render + "\n" + p + "PAPERSIZE=" + std::to_string(kPlantedPaperId) + "\n" + p +
           "PRINTPAGES=" + std::to_string(s.pages) + "\n" + p + "PRINTLAYOUT=" + s.layout + "\n" + p +
           "DUPLEX=" + s.duplex + "\n" + p + "MULTIPAGE=" + std::to_string(s.multipage) + "\n" + p +
           "SPREADPAGE=" + std::to_string(s.spread) + "\n" + p + "OFFICEMODE=" + s.office + "\n" + p +
           "TONERSAVEMODE=" + s.toner + "\n";
}

// What a job is, as the summary and the restart header read it.
struct JobShape {
    DWORD copies = 1;
    INT collate = 0;
    // In the cases 1 is a proof job and 2 a stored one. For a stored job secureMode then means the
    // built-in PIN at 0, a password at 1 and an ID card at 2.
    INT jobType = 0;
    INT secureMode = 0;
    // 0 is N-up by columns and rows, 1 a booklet and 2 a poster. Values such as 3 or -1 fall back
    // to the plain layout and lose N-up and duplex too: 2 x 2 with long-edge duplex then gives
    // MULTIPAGE=1 and SIMPLEX.
    INT layoutKind = 0;
    INT nupColumns = 1;
    INT nupRows = 1;
    INT bookletDouble = 0;
    // The value 4 counts four tiles and -1 takes posterColumns times posterRows. A count of 0 from
    // either is treated as one, so the pages are not divided by zero.
    INT posterTiles = 4;
    INT posterColumns = 2;
    INT posterRows = 2;
    short duplex = DMDUP_SIMPLEX;
    // RENDERMODE follows this devmode field and not colorMode: a case with colorMode 0 alone still
    // expects COLOR. In colorMode, 0 is monochrome, 1 colour and 8 grey.
    short dmColor = DMCOLOR_COLOR;
    INT colorMode = 1;
    INT colorAdjust = 0;
    INT officeMode = 0;
    INT tonerSave = 0;
    INT manualDuplex = 0;
    DWORD pages = 1;
};

// Puts a job's state straight into the live PDEV so that a writer can be run by itself. Shape sets
// what the job is, FreshOutput what the printer has been told so far.
class JobTrailerTest : public VectorPdevTest {
protected:
    // Values as the accessor keeps them, whether or not the UI offers them.
    void Plant(SettingId id, INT value) { pdev_->holder->accessor->SetInt(static_cast<INT>(id), value); }

    // Writes each field of the shape even at its default, because the cases of a test share one
    // PDEV and would otherwise inherit from the case before. The values are spread over PDEV
    // members, the devmode and the settings.
    void Shape(const JobShape& s)
    {
        pdev_->copies = s.copies;
        pdev_->paperId = kPlantedPaperId;
        pdev_->flow.logicalPageCount = s.pages;
        pdev_->devmode->dmDuplex = s.duplex;
        pdev_->devmode->dmColor = s.dmColor;
        Plant(SettingId::CollateCopies, s.collate);
        Plant(SettingId::JobType, s.jobType);
        Plant(SettingId::SecureMode, s.secureMode);
        Plant(SettingId::LayoutKind, s.layoutKind);
        Plant(SettingId::NupColumns, s.nupColumns);
        Plant(SettingId::NupRows, s.nupRows);
        Plant(SettingId::BookletDouble, s.bookletDouble);
        Plant(SettingId::PosterTiles, s.posterTiles);
        Plant(SettingId::PosterColumns, s.posterColumns);
        Plant(SettingId::PosterRows, s.posterRows);
        Plant(SettingId::ColorMode, s.colorMode);
        Plant(SettingId::ColorAdjustOn, s.colorAdjust);
        Plant(SettingId::OfficeMode, s.officeMode);
        Plant(SettingId::TonerSave, s.tonerSave);
        Plant(SettingId::ManualDuplex, s.manualDuplex);
        Plant(SettingId::CoverPage, 0);
    }

    // A frame of its own for the input-window reset, and the caches of a new job.
    void FreshOutput()
    {
        ResetOutputState(&pdev_->output);
        pdev_->imposition = ImpositionState{};
        pdev_->flow.frameOrigin = POINTL{0, 0};
        // An input-window reset is expected to send this frame back, as IW0,0,4000,6000.
        pdev_->flow.frameExtent = SIZEL{4000, 6000};
        pdev_->flow.posterTileOffset = POINTL{0, 0};
        pdev_->flow.resendAll = FALSE;
    }
};

TEST_F(JobTrailerTest, PrintSummaryByCopiesSecureModeAndLayout)
{
    struct Case {
        const char* name;
        JobShape shape;
        SummaryLines lines;
    };
    // Copies go out as QTY when collated and as COPIES otherwise: 3 collated copies give QTY=3 and
    // COPIES=1. A stored job with a PIN or password leaves both at 1, while an ID card keeps
    // COPIES=3. The custom poster divides 12 pages by 3 x 2 tiles, giving PRINTPAGES=2 and
    // SPREADPAGE=6. Office mode prints OFF when colour adjustment is on or the job is grey.
    const Case cases[] = {
        {"3 copies collated", {.copies = 3, .collate = 1}, {.qty = 3}},
        {"3 copies uncollated", {.copies = 3}, {.copies = 3}},
        {"one copy collated is one printer copy", {.copies = 1, .collate = 1}, {}},
        {"stored job, built-in PIN", {.copies = 3, .collate = 1, .jobType = 2}, {}},
        {"stored job, password", {.copies = 3, .jobType = 2, .secureMode = 1}, {}},
        {"stored job, ID card keeps its copies", {.copies = 3, .jobType = 2, .secureMode = 2}, {.copies = 3}},
        {"proof job follows the collation", {.copies = 4, .collate = 1, .jobType = 1}, {.qty = 4}},
        {"4-tile poster of 8 pages", {.layoutKind = 2, .pages = 8},
         {.pages = 2, .layout = "POSTER", .spread = 4}},
        {"custom poster 3 x 2 of 12 pages, duplex ignored",
         {.layoutKind = 2, .posterTiles = -1, .posterColumns = 3, .posterRows = 2, .duplex = DMDUP_VERTICAL,
          .pages = 12},
         {.pages = 2, .layout = "POSTER", .spread = 6}},
        {"poster of 0 tiles counts one", {.layoutKind = 2, .posterTiles = 0, .pages = 8},
         {.pages = 8, .layout = "POSTER"}},
        {"custom poster without columns counts one",
         {.layoutKind = 2, .posterTiles = -1, .posterColumns = 0, .posterRows = 3, .pages = 8},
         {.pages = 8, .layout = "POSTER"}},
        {"2-up long-edge duplex", {.nupColumns = 2, .duplex = DMDUP_VERTICAL, .pages = 4},
         {.pages = 4, .duplex = "DUPLEX", .multipage = 2}},
        {"4-up short-edge duplex", {.nupColumns = 2, .nupRows = 2, .duplex = DMDUP_HORIZONTAL, .pages = 7},
         {.pages = 7, .duplex = "DUPLEX", .multipage = 4}},
        {"booklet", {.layoutKind = 1, .pages = 8}, {.pages = 8, .layout = "BOOKLET", .duplex = "DUPLEX"}},
        {"booklet of two pages a side", {.layoutKind = 1, .bookletDouble = 1, .pages = 8},
         {.pages = 8, .layout = "BOOKLET", .duplex = "DUPLEX", .multipage = 2}},
        {"unknown layout kind writes the plain layout",
         {.layoutKind = 3, .nupColumns = 2, .nupRows = 2, .duplex = DMDUP_VERTICAL, .pages = 5}, {.pages = 5}},
        {"negative layout kind writes the plain layout", {.layoutKind = -1, .duplex = DMDUP_VERTICAL}, {}},
        {"monochrome devmode", {.dmColor = DMCOLOR_MONOCHROME, .colorMode = 0}, {.render = "GRAYSCALE"}},
        {"office mode", {.officeMode = 1}, {.office = "ON"}},
        {"office mode on a monochrome job", {.colorMode = 0, .officeMode = 1}, {.office = "ON"}},
        {"office mode with colour adjustment", {.colorAdjust = 1, .officeMode = 1}, {}},
        {"office mode on a grey job", {.colorMode = 8, .officeMode = 1}, {}},
        {"toner save", {.tonerSave = 2}, {.toner = "ON"}},
        {"no pages", {.pages = 0}, {.pages = 0}},
    };
    ASSERT_NE(nullptr, OpenDc());
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Shape(row.shape);
        EXPECT_STREAM(Summary(row.lines), Capture(WritePrePrintInfo));
    }
}

TEST_F(JobTrailerTest, ClearTrailerWithAndWithoutTheAccessControlCommand)
{
    ASSERT_NE(nullptr, OpenDc());
    Shape({.copies = 2, .pages = 3});
    const std::string summary = Summary({.copies = 2, .pages = 3});
    // The literal is split because E is a hex digit: written together, the escape would swallow
    // it. ESC E resets the printer, and the empty RDYMSG text clears its display message.
    const std::string opening = "\x1b" "E" + kUel + "@PJL RDYMSG DISPLAY = \"\"\n";
    const std::string closing = "@PJL EOJ NAME = \"End \"\n";
    struct Case {
        const char* name;
        bool windowInForce;
        bool accessControl;
        std::string expected;
    };
    // The planted command changes the trailer by one line, a bare @PJL EOJ ending in CR LF before
    // the last exit sequence; its own text is not expected here. A window in force adds a trip
    // into HP-GL/2 and back ahead of the reset.
    const Case cases[] = {
        {"plain", false, false, opening + summary + closing + kUel},
        {"access-control command", false, true, opening + summary + closing + "@PJL EOJ\r\n" + kUel},
        {"an input window in force returns to the page frame", true, false,
         kToHpgl2 + "IW0,0,4000,6000" + kToPcl + opening + summary + closing + kUel},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        FreshOutput();
        pdev_->output.inputWindow = row.windowInForce ? 1 : 0;
        if (row.accessControl)
            PlantPayload(EscapeSlot::AccessControlCommand, "@PJL SET ACCESS\n");
        else
            ClearPayload(EscapeSlot::AccessControlCommand);
        // Capture hands back the stream, so the writer's own result leaves the lambda through this
        // variable.
        BOOL result = FALSE;
        EXPECT_STREAM(row.expected, Capture([&](PDEV* p) { result = WriteJobTrailer(p); }));
        EXPECT_TRUE(result);
        EXPECT_EQ(0, pdev_->output.inputWindow);
    }
    ClearPayload(EscapeSlot::AccessControlCommand);
}

// The summary and the closing lines of a secure job come with the end of its encrypted stream.
TEST_F(JobTrailerTest, SecureTrailerStopsAfterTheDisplayMessage)
{
    ASSERT_NE(nullptr, OpenDc());
    for (INT mode : {1, 2}) {
        SCOPED_TRACE(mode);
        Shape({.jobType = 2, .secureMode = mode});
        FreshOutput();
        pdev_->output.inputWindow = 0;
        // With this command planted a clear job would get the extra @PJL EOJ line. Here it has to
        // stay out, along with the summary, the closing line and the last exit sequence.
        PlantPayload(EscapeSlot::AccessControlCommand, "@PJL SET ACCESS\n");
        BOOL result = FALSE;
        EXPECT_STREAM("\x1b" "E" + kUel + "@PJL RDYMSG DISPLAY = \"\"\n",
                      Capture([&](PDEV* p) { result = WriteJobTrailer(p); }));
        EXPECT_TRUE(result);
    }
    ClearPayload(EscapeSlot::AccessControlCommand);
}

TEST_F(JobTrailerTest, FailedWriteFailsTheTrailerAndTheRestartHeader)
{
    ASSERT_NE(nullptr, OpenDc());
    Shape({});
    SetJobFlag(pdev_, JobFlag::WriteFailed);
    // A restart without this flag writes nothing and succeeds, as
    // RestartThatKeptTheQualityWritesNothing shows, so it is set to give the header something that
    // can fail.
    SetJobFlag(pdev_, JobFlag::ResolutionChanged);
    EXPECT_FALSE(WriteJobTrailer(pdev_));
    EXPECT_FALSE(WriteRestartHeader(pdev_));
    pdev_->jobFlags = 0;
}

// --- the restart header
struct RestartCase {
    // The defaults are an A4 portrait sheet at 600 dpi from the upper tray, and a row lists what
    // differs. The loop passes shape to Shape first and plants the other fields after it.
    const char* name;
    JobShape shape;
    short paper = DMPAPER_A4;
    short orientation = DMORIENT_PORTRAIT;
    short length = 2970;
    short width = 2100;
    short resolution = 600;
    WORD modeFlags = 0;
    WORD greyLevels = 1;
    short source = DMBIN_UPPER;
    INT wideFeed = 0;
    INT coverSource = 0;      // not 0: the sheet is a cover fed from it
    // Holds the text after QELRESOLUTION= with its line feed. With null the header goes from the
    // exit sequence straight to ENTER LANGUAGE.
    const char* resolutionLine;   // nullptr: none
    // Has to begin with the paper source command, because the loop parses the expected source
    // number from the fourth character on.
    std::string tail;         // from the paper source on
};

TEST_F(JobTrailerTest, RestartHeaderSendsTheJobSetUpAgain)
{
    // At the end of a tail, S takes 0 for simplex, 1 for long edge and 2 for short edge; an
    // uncollated job puts its copies in front, so two copies on the long edge give 2x1S. On a
    // custom paper the edges swap when the sheet's shape disagrees with its orientation: 2000 wide
    // by 1000 long in portrait turns long edge into 2. A standard paper of the same measures keeps
    // 1.
    const RestartCase cases[] = {
        {.name = "600 dpi colour, two uncollated copies, long edge",
         .shape = {.copies = 2, .duplex = DMDUP_VERTICAL},
         .resolutionLine = "600\n",
         .tail = "\x1b&l1H\x1b&u600D\x1b*t600R\x1b&l2x1S"},
        {.name = "monochrome, collated copies",
         .shape = {.copies = 3, .collate = 1, .colorMode = 0},
         .resolutionLine = "600\n",
         .tail = "\x1b&l1H\x1b&u600D\x1b*t600R\x1b&l0S"},
        {.name = "grey, short edge", .shape = {.duplex = DMDUP_HORIZONTAL, .colorMode = 8},
         .resolutionLine = "600\n", .tail = "\x1b&l1H\x1b&u600D\x1b*t600R\x1b&l1x2S"},
        {.name = "custom paper wider than long, portrait", .shape = {.collate = 1, .duplex = DMDUP_VERTICAL},
         .paper = DMPAPER_USER, .length = 1000, .width = 2000, .resolutionLine = "600\n",
         .tail = "\x1b&l1H\x1b&u600D\x1b*t600R\x1b&l2S"},
        {.name = "user envelope longer than wide, landscape", .shape = {.collate = 1, .duplex = DMDUP_HORIZONTAL},
         .paper = 264, .orientation = DMORIENT_LANDSCAPE, .length = 2000, .width = 1000, .resolutionLine = "600\n",
         .tail = "\x1b&l1H\x1b&u600D\x1b*t600R\x1b&l1S"},
        {.name = "a standard paper is never exchanged", .shape = {.collate = 1, .duplex = DMDUP_VERTICAL},
         .length = 1000, .width = 2000, .resolutionLine = "600\n", .tail = "\x1b&l1H\x1b&u600D\x1b*t600R\x1b&l1S"},
        {.name = "poster prints simplex", .shape = {.collate = 1, .layoutKind = 2, .duplex = DMDUP_VERTICAL},
         .resolutionLine = "600\n", .tail = "\x1b&l1H\x1b&u600D\x1b*t600R\x1b&l0S"},
        {.name = "manual duplex prints simplex", .shape = {.collate = 1, .duplex = DMDUP_VERTICAL, .manualDuplex = 1},
         .resolutionLine = "600\n", .tail = "\x1b&l1H\x1b&u600D\x1b*t600R\x1b&l0S"},
        {.name = "stored job with ID card sends its copies", .shape = {.copies = 3, .jobType = 2, .secureMode = 2},
         .resolutionLine = "600\n", .tail = "\x1b&l1H\x1b&u600D\x1b*t600R\x1b&l3x0S"},
        {.name = "stored job with password does not", .shape = {.copies = 3, .jobType = 2, .secureMode = 1},
         .resolutionLine = "600\n", .tail = "\x1b&l1H\x1b&u600D\x1b*t600R\x1b&l0S"},
        {.name = "1200 dpi of two levels", .shape = {.collate = 1}, .resolution = 1200, .greyLevels = 2,
         .resolutionLine = "X1200Y1200LEVEL2\n", .tail = "\x1b&l1H\x1b&u1200D\x1b*t1200R\x1b&l0S"},
        {.name = "600 dpi of the fine mode row", .shape = {.collate = 1}, .modeFlags = 1, .greyLevels = 2,
         .resolutionLine = "X600Y1200LEVEL2\n", .tail = "\x1b&l1H\x1b&u600D\x1b*t600R\x1b&l0S"},
        {.name = "a resolution without a line", .shape = {.collate = 1}, .resolution = 400, .resolutionLine = nullptr,
         .tail = "\x1b&l1H\x1b&u400D\x1b*t400R\x1b&l0S"},
        {.name = "tray 3", .shape = {.collate = 1}, .source = 259, .resolutionLine = "600\n",
         .tail = "\x1b&l5H\x1b&u600D\x1b*t600R\x1b&l0S"},
        {.name = "a manual-feed paper", .shape = {.collate = 1}, .paper = 257, .resolutionLine = "600\n",
         .tail = "\x1b&l4H\x1b&u600D\x1b*t600R\x1b&l0S"},
        {.name = "a wide-feed printer takes paper 274 by hand", .shape = {.collate = 1}, .paper = 274,
         .wideFeed = 1, .resolutionLine = "600\n", .tail = "\x1b&l4H\x1b&u600D\x1b*t600R\x1b&l0S"},
        {.name = "a wide-feed printer takes paper 71 by hand", .shape = {.collate = 1}, .paper = 71,
         .wideFeed = 1, .resolutionLine = "600\n", .tail = "\x1b&l4H\x1b&u600D\x1b*t600R\x1b&l0S"},
        {.name = "a wide-feed printer takes paper 72 by hand", .shape = {.collate = 1}, .paper = 72,
         .wideFeed = 1, .resolutionLine = "600\n", .tail = "\x1b&l4H\x1b&u600D\x1b*t600R\x1b&l0S"},
        {.name = "paper 274 without wide feed", .shape = {.collate = 1}, .paper = 274, .resolutionLine = "600\n",
         .tail = "\x1b&l1H\x1b&u600D\x1b*t600R\x1b&l0S"},
        {.name = "a cover sheet from tray 4", .shape = {.collate = 1}, .coverSource = 260, .resolutionLine = "600\n",
         .tail = "\x1b&l20H\x1b&u600D\x1b*t600R\x1b&l0S"},
    };
    ASSERT_NE(nullptr, OpenDc());
    for (const RestartCase& row : cases) {
        SCOPED_TRACE(row.name);
        Shape(row.shape);
        DEVMODEW* dm = pdev_->devmode;
        dm->dmPaperSize = row.paper;
        dm->dmOrientation = row.orientation;
        dm->dmPaperLength = row.length;
        dm->dmPaperWidth = row.width;
        dm->dmYResolution = row.resolution;
        dm->dmDefaultSource = row.source;
        pdev_->modeFlags = row.modeFlags;
        pdev_->greyLevels = row.greyLevels;
        // With 1 here papers 71, 72 and 274 feed by hand as source 4; with 0 paper 274 stays in
        // the upper tray as source 1. Paper 257 feeds by hand even at 0.
        PlantInfo(PrinterInfoId::WidePaperFeed, row.wideFeed);
        // Has to follow Shape, which turns the cover page off. With cover source 260 the header
        // selects source 20 and not the upper tray's 1.
        Plant(SettingId::CoverPage, row.coverSource != 0 ? 1 : 0);
        Plant(SettingId::CoverSource, row.coverSource);
        pdev_->pageCounter = 0;
        // The palettes as they go out when every cached value is sent again.
        FreshOutput();
        pdev_->flow.resendAll = TRUE;
        // The palette bytes come from SetupColorPalettes itself, so this test fixes their place in
        // the header and not their content. A monochrome job has none, but a grey one does.
        const std::string palettes = row.shape.colorMode != 0 ? Capture([](PDEV* p) { SetupColorPalettes(p); }) : "";
        FreshOutput();
        pdev_->flow.resendAll = TRUE;
        // Starts as TRUE so that the FALSE checked after the run has to come from the header.
        pdev_->flow.backSide = TRUE;
        
        pdev_->jobFlags = static_cast<DWORD>(JobFlag::Restarted) | static_cast<DWORD>(JobFlag::ResolutionChanged);

        std::string expected = kUel;
        if (row.resolutionLine != nullptr)
            expected += std::string("@PJL SET QELRESOLUTION=") + row.resolutionLine;
        expected += "@PJL ENTER LANGUAGE=PCL\n";
        // This command goes to all modes but colour, while the pen set-up below treats all but
        // monochrome as colour. A grey job, colorMode 8, therefore gets the monochrome command and
        // also the colour pens and palettes.
        if (row.shape.colorMode != 1)
            expected += "\x1b&b1M";
        // ESC E resets the printer to its defaults, so the pens, palettes and paper set-up have to
        // come after it or they would be lost.
        expected += "\x1b" "E\x1b*r0F" + kToHpgl2 + (row.shape.colorMode != 0 ? kColorInit : kMonoInit) + "LT;" +
                    kToPcl + palettes + row.tail;
        BOOL result = FALSE;
        EXPECT_STREAM(expected, Capture([&](PDEV* p) { result = WriteRestartHeader(p); }));
        EXPECT_TRUE(result);
        EXPECT_FALSE(pdev_->flow.backSide);
        // Skipping three characters passes ESC &l, and the parse stops at the H, so &l20H gives
        // 20. The cached source has to match the one in the stream.
        EXPECT_EQ(std::stol(row.tail.substr(3)), pdev_->output.sourceSent);
    }
    PlantInfo(PrinterInfoId::WidePaperFeed, 0);
    pdev_->jobFlags = 0;
}

TEST_F(JobTrailerTest, RestartThatKeptTheQualityWritesNothing)
{
    ASSERT_NE(nullptr, OpenDc());
    Shape({.copies = 2, .duplex = DMDUP_VERTICAL});
    FreshOutput();
    pdev_->flow.backSide = TRUE;
    // This value and backSide are marks that a written header would overwrite, with the tray's
    // number and FALSE. Finding both unchanged shows that the writer left the state alone as well
    // as the stream.
    pdev_->output.sourceSent = 5;
    pdev_->jobFlags = static_cast<DWORD>(JobFlag::Restarted);
    BOOL result = FALSE;
    EXPECT_STREAM("", Capture([&](PDEV* p) { result = WriteRestartHeader(p); }));
    EXPECT_TRUE(result);
    EXPECT_TRUE(pdev_->flow.backSide);
    EXPECT_EQ(5, pdev_->output.sourceSent);
    pdev_->jobFlags = 0;
}

// A PDEV as a reset inside a document leaves it sends the restart header at its document
// start instead of the job header; its counters carry on into the summary.
TEST_F(JobTrailerTest, RestartedDocumentOpensWithTheRestartHeader)
{
    for (bool qualityChanged : {true, false}) {
        SCOPED_TRACE(qualityChanged ? "quality changed" : "quality kept");
        // Each pass makes a job of its own; emptying the list first keeps the earlier pass out of
        // the bytes read below.
        host::ClearPrintJobs();
        ASSERT_NE(nullptr, OpenDc());
        DWORD flags = static_cast<DWORD>(JobFlag::Restarted) | static_cast<DWORD>(JobFlag::DocStarted) |
                      static_cast<DWORD>(JobFlag::HeaderSent);
        if (qualityChanged)
            flags |= static_cast<DWORD>(JobFlag::ResolutionChanged);
        pdev_->jobFlags = flags;
        pdev_->flow.logicalPageCount = 4;   // pages before the reset
        DOCINFOW doc{};
        doc.cbSize = sizeof(doc);
        doc.lpszDocName = u"restarted";
        // The document has to run through to EndDoc, because the summary checked below is part of
        // the trailer at its end.
        ASSERT_GT(StartDocW(hdc_, &doc), 0);
        ASSERT_GT(StartPage(hdc_), 0);
        ASSERT_GT(EndPage(hdc_), 0);
        ASSERT_GT(EndDoc(hdc_), 0);
        const std::string stream = JobBytes();
        const std::string opening = kUel + "@PJL SET QELRESOLUTION=";
        EXPECT_EQ(qualityChanged, stream.compare(0, opening.size(), opening) == 0) << VisibleBytes(stream.substr(0, 80));
        size_t uels = 0;
        for (size_t at = stream.find(kUel); at != std::string::npos; at = stream.find(kUel, at + 1))
            ++uels;
        EXPECT_EQ(qualityChanged ? 3u : 2u, uels);   // the restart header's and the trailer's two
        // Both commands belong to the job header, which has to stay out in either pass, even when
        // no restart header takes its place.
        EXPECT_EQ(std::string::npos, stream.find("@PJL JOB"));
        EXPECT_EQ(std::string::npos, stream.find("@PJL SET QTY"));
        // The 4 pages planted before the start and the one page printed here add up to 5.
        EXPECT_NE(std::string::npos, stream.find("@PJL COMMENT PREPRINTINFO : PRINTPAGES=5\n"));
        Close();
    }
}

}  // namespace
