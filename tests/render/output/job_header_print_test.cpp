// The print and finishing lines of the job header and its PCL job set-up, written by a
// live PDEV into a spooler job: copies, resolution, toner, output bin, finisher, the
// compression and manual-duplex lines, and one whole second half of a default job.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/output/job_header_print.h"
#include "render/output/pcl_writers.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/stream_splitter.h"

namespace {

// The universal exit sequence, expected in the default job between the raw NV bytes and ENTER
// LANGUAGE. The hex escape ends by itself here because the percent sign is not a hex digit.
constexpr char kUel[] = "\x1b%-12345X";
constexpr WORD kContinuousFlag = 0x10;
constexpr INT kA4 = 9;
constexpr INT kA5 = 11;   // planted as continuous paper where a case needs one

// --- resolution: every row of the table, and the precedence between flags and levels
struct ResolutionCase {
    // dpi, flags and levels stand in the argument order of ResolutionLineValue, so a row reads
    // like the call it checks.
    UINT dpi;
    UINT flags;
    UINT levels;
    const char* value;   // nullptr: no line
};
// The same flag can count at one resolution and be ignored at another. Flag 16 with two levels
// turns 300 dpi into X600Y600LEVEL2, while flag 1 at 300 dpi still gives plain 300. Level counts
// without a name of their own, such as 8 or 1 at 600 dpi, fall back to the bare number.
// Resolutions outside 300, 600 and 1200 give no value in the rows below.
constexpr ResolutionCase kResolutionCases[] = {
    {300, 16, 2, "X600Y600LEVEL2\n"},
    {300, 16, 4, "600\n"},
    {300, 0, 2, "300\n"},
    {300, 1, 16, "300\n"},
    {600, 1, 2, "X600Y1200LEVEL2\n"},
    {600, 1, 16, "X600Y1200\n"},
    {600, 1 | 32, 2, "X600Y1200LEVEL2\n"},   // flag 1 before flag 32
    {600, 2, 2, "X600Y2400\n"},              // a flag before the levels
    {600, 32, 4, "FAST1200\n"},
    {600, 64, 0, "FAST1200X2400\n"},
    {600, 16, 2, "X600Y600LEVEL2\n"},        // flag 16 means nothing at 600 dpi
    {600, 0, 4, "X600Y600LEVEL4\n"},
    {600, 0, 16, "X600Y600LEVEL16\n"},
    {600, 0, 32, "X600Y600LEVEL32\n"},
    {600, 0, 8, "600\n"},
    {600, 0, 1, "600\n"},
    {1200, 2, 16, "X600Y2400\n"},
    {1200, 0, 2, "X1200Y1200LEVEL2\n"},
    {1200, 1, 16, "X1200Y600LEVEL16\n"},
    {1200, 0, 4, "1200\n"},
    {400, 2, 2, nullptr},
    {0, 0, 0, nullptr},
    {2400, 0, 2, nullptr},
};

// ResolutionLineValue takes plain numbers and gives back a pointer, so this case needs no fixture
// and no open device context.
TEST(JobHeaderResolution, EveryRowOfTheTable)
{
    for (size_t i = 0; i < std::size(kResolutionCases); ++i) {
        const ResolutionCase& row = kResolutionCases[i];
        // Many rows share a dpi, so the trace carries the index and the three inputs to tell a
        // failing row from its neighbours.
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << row.dpi << " dpi, flags " << row.flags << ", levels "
                                        << row.levels);
        const char* value = ResolutionLineValue(row.dpi, row.flags, row.levels);
        // A row without a value demands a null pointer. An empty string would fail here, which
        // matters because the caller leaves the whole line out for such a resolution.
        if (row.value == nullptr)
            EXPECT_EQ(nullptr, value);
        else
            EXPECT_STREQ(row.value, value);
    }
}

// Adds nothing to LivePdevTest except a suite name. The tests below take pdev_, OpenDc, Capture
// and the SetPdev and Plant helpers from that base.
class JobHeaderPrintTest : public LivePdevTest {};

// Checks which PDEV fields feed the table above: the devmode's vertical resolution is the dpi,
// modeFlags the flags and greyLevels the levels. The 400 dpi row expects an empty stream, so an
// unknown resolution must not leave half a line behind.
TEST_F(JobHeaderPrintTest, ResolutionLineFollowsTheDevmodeAndTheModeRow)
{
    // A fatal assertion, because the rest of the test dereferences pdev_. A plain expectation
    // would carry on with a device context that was not opened.
    ASSERT_NE(nullptr, OpenDc());
    const struct {
        short yResolution;
        WORD flags;
        WORD levels;
        const char* expected;
    } rows[] = {
        {1200, 2, 2, "@PJL SET QELRESOLUTION=X600Y2400\n"},
        {600, 0, 16, "@PJL SET QELRESOLUTION=X600Y600LEVEL16\n"},
        {400, 0, 2, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.yResolution);
        pdev_->devmode->dmYResolution = row.yResolution;
        pdev_->modeFlags = row.flags;
        pdev_->greyLevels = row.levels;
        // Capture runs the writer on the PDEV and hands back the bytes it produced, so the
        // comparison covers the prefix and the line end as well as the value.
        EXPECT_STREAM(row.expected, Capture(WriteResolutionLine));
    }
}

// --- copies: the lines and whether the PCL set-up asks the printer for the copies
struct CopiesCase {
    const char* name;
    INT jobType;
    INT secureMode;
    INT collate;
    // Goes into the PDEV's own count and not into the devmode. A row with 0 must behave like a row
    // with 1.
    DWORD copies;
    INT paper;
    const char* lines;
    // Ends in `&l3x0S` when PCL itself asks for three copies, and in `&l0S` straight after the
    // resolution when it does not. The final 0 is the simplex code of the default devmode.
    const char* setupTail;   // end of the PCL job set-up
};
// Uncollated jobs carry the count in COPIES and repeat it in PCL; collated jobs carry it in QTY
// and leave it out of PCL. A proof of 3 writes QTY=2, and a proof of 1 stays at QTY=1 and does not
// drop to 0. Stored jobs with a PIN or password write 1 and 1 whatever the count, while ID-card
// jobs follow the normal rules. Continuous paper with one copy writes no PJL lines at all, though
// PCL still gets its count when uncollated.
const CopiesCase kCopiesCases[] = {
    {"normal, 3 uncollated", 0, 0, 0, 3, kA4, "@PJL SET QTY=1\n@PJL SET COPIES=3\n", "\x1b&l3x0S"},
    {"normal, 3 collated", 0, 0, 1, 3, kA4, "@PJL SET QTY=3\n@PJL SET COPIES=1\n", "\x1b*t600R\x1b&l0S"},
    {"normal, 1 collated", 0, 0, 1, 1, kA4, "@PJL SET QTY=1\n@PJL SET COPIES=1\n", "\x1b*t600R\x1b&l0S"},
    {"normal, 1 uncollated", 0, 0, 0, 1, kA4, "@PJL SET QTY=1\n@PJL SET COPIES=1\n", "\x1b&l1x0S"},
    {"no count counts as one", 0, 0, 0, 0, kA4, "@PJL SET QTY=1\n@PJL SET COPIES=1\n", "\x1b&l1x0S"},
    {"proof, 3: the proof is one of them", 1, 0, 0, 3, kA4, "@PJL SET QTY=2\n@PJL SET COPIES=1\n",
     "\x1b*t600R\x1b&l0S"},
    {"proof, 1", 1, 0, 1, 1, kA4, "@PJL SET QTY=1\n@PJL SET COPIES=1\n", "\x1b*t600R\x1b&l0S"},
    {"stored with PIN, 3", 2, 0, 0, 3, kA4, "@PJL SET QTY=1\n@PJL SET COPIES=1\n", "\x1b*t600R\x1b&l0S"},
    {"stored with password, 3", 2, 1, 1, 3, kA4, "@PJL SET QTY=1\n@PJL SET COPIES=1\n", "\x1b*t600R\x1b&l0S"},
    {"stored with ID card, 3 uncollated", 2, 2, 0, 3, kA4, "@PJL SET QTY=1\n@PJL SET COPIES=3\n", "\x1b&l3x0S"},
    {"stored with ID card, 3 collated", 2, 2, 1, 3, kA4, "@PJL SET QTY=3\n@PJL SET COPIES=1\n",
     "\x1b*t600R\x1b&l0S"},
    {"continuous, 1", 0, 0, 0, 1, kA5, "", "\x1b&l1x0S"},
    {"continuous, 2 uncollated", 0, 0, 0, 2, kA5, "@PJL SET QTY=1\n@PJL SET COPIES=2\n", "\x1b&l2x0S"},
    {"continuous proof, 1", 1, 0, 1, 1, kA5, "", "\x1b*t600R\x1b&l0S"},
};

TEST_F(JobHeaderPrintTest, CopiesByJobTypeSecureModeAndCollation)
{
    ASSERT_NE(nullptr, OpenDc());
    PlantPaperType(kA5, kContinuousFlag);
    // The expected tails contain `*t600R`, so another resolution would break them for a reason
    // that has nothing to do with copies.
    ASSERT_EQ(600, pdev_->dpi);
    for (const CopiesCase& row : kCopiesCases) {
        SCOPED_TRACE(row.name);
        // One PDEV serves the whole loop. A row therefore sets all three settings, so that nothing
        // is left over from the row before.
        SetPdev({{SettingId::JobType, row.jobType},
                 {SettingId::SecureMode, row.secureMode},
                 {SettingId::CollateCopies, row.collate}});
        pdev_->copies = row.copies;
        pdev_->devmode->dmPaperSize = static_cast<short>(row.paper);
        EXPECT_STREAM(row.lines, Capture(WriteCopiesLines));
        // Taken from the same PDEV state as the copies lines, since the two must agree: a count
        // given in both QTY and PCL would multiply.
        const std::string setup = Capture(WriteLanguageAndJobSetup);
        const std::string tail = row.setupTail;
        // Guards the subtraction below. With a set-up shorter than the tail the unsigned
        // difference would wrap and substr would throw.
        ASSERT_GE(setup.size(), tail.size());
        EXPECT_STREAM(tail, setup.substr(setup.size() - tail.size()));
    }
}

// The paper decides the margin and the process setting decides the second line. Process 0 writes
// no second line, 1 writes TYPE1 and 2 writes TYPE2, while continuous paper alone changes INCH1D6
// to INCH1D8.
TEST_F(JobHeaderPrintTest, MarginAndColourProcessLines)
{
    ASSERT_NE(nullptr, OpenDc());
    PlantPaperType(kA5, kContinuousFlag);
    const struct {
        INT paper;
        INT process;
        const char* expected;
    } rows[] = {
        {kA4, 0, "@PJL SET LPARM:PCL QELPRINTMARGIN=INCH1D6\n"},
        {kA5, 1, "@PJL SET LPARM:PCL QELPRINTMARGIN=INCH1D8\n@PJL SET QELCOLORPROCESSMODE=TYPE1\n"},
        {kA4, 2, "@PJL SET LPARM:PCL QELPRINTMARGIN=INCH1D6\n@PJL SET QELCOLORPROCESSMODE=TYPE2\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.process);
        pdev_->devmode->dmPaperSize = static_cast<short>(row.paper);
        SetPdev(SettingId::ColorProcessMode, row.process);
        EXPECT_STREAM(row.expected, Capture(WriteMarginAndProcessLines));
    }
}

// A row gives the two skip settings opposite values, so reading the wrong one flips the answer.
// Long-edge duplex with simplex skip 1 and duplex skip 0 must say OFF; both duplex kinds share the
// duplex setting.
TEST_F(JobHeaderPrintTest, WhitePageSkipOfTheJobsDuplexKind)
{
    ASSERT_NE(nullptr, OpenDc());
    const struct {
        short duplex;
        INT simplexSkip;
        INT duplexSkip;
        const char* value;
    } rows[] = {
        {DMDUP_SIMPLEX, 1, 0, "ON"},
        {DMDUP_SIMPLEX, 0, 1, "OFF"},
        {DMDUP_VERTICAL, 1, 0, "OFF"},
        {DMDUP_HORIZONTAL, 0, 1, "ON"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.duplex << " " << row.simplexSkip << row.duplexSkip);
        pdev_->devmode->dmDuplex = row.duplex;
        SetPdev({{SettingId::WhitePageSkipSimplex, row.simplexSkip}, {SettingId::WhitePageSkipDuplex, row.duplexSkip}});
        EXPECT_STREAM(std::string("@PJL SET LPARM:PCL QELWHITEPAGESKIP=") + row.value + "\n",
                      Capture(WriteWhitePageSkipLine));
    }
}

// One printer variant, the toner settings and the colour mode, with the full text they must
// produce.
struct TonerCase {
    const char* name;
    INT variant;   // printer information 48
    INT level;     // TonerSave
    INT keepBlack;
    INT saveMode;  // setting 405
    INT colorMode;
    const char* expected;
};
// Variants 9, 12 and -1 answer with an ECONOMODE line. In the other rows the level picks the
// value: 1 gives 15, 2 gives 35 and 3 gives 50, followed by the black-preservation line.
// QELTONERSAVEMODE can appear twice, because the first comes from the level and the last from
// setting 405. Variant 8 at level 0 writes no black-preservation line although keepBlack is 1.
const TonerCase kTonerCases[] = {
    {"economode light", 9, 2, 0, 0, 1,
     "@PJL SET ECONOMODE=LIGHT\n@PJL SET QELTONERSAVEMODE=OFF\n"},
    {"economode on", 12, 3, 1, 1, 1, "@PJL SET ECONOMODE=ON\n@PJL SET QELTONERSAVEMODE=ON\n"},
    {"economode off", -1, 1, 0, 0, 1, "@PJL SET ECONOMODE=OFF\n@PJL SET QELTONERSAVEMODE=OFF\n"},
    {"variant 8 keeps the printer's toner save", 8, 0, 1, 0, 1,
     "@PJL SET QELTONERSAVEMODE=OFF\n@PJL SET QELTONERSAVEVALUE=0\n@PJL SET QELTONERSAVEMODE=OFF\n"},
    {"level 1", 1, 1, 0, 0, 1,
     "@PJL SET QELTONERSAVEMODE=ON\n@PJL SET QELTONERSAVEVALUE=15\n"
     "@PJL SET QELTONERSAVEBLACKPRESERVATION=OFF\n@PJL SET QELTONERSAVEMODE=OFF\n"},
    {"level 2 keeping black", 0, 2, 1, 1, 1,
     "@PJL SET QELTONERSAVEMODE=ON\n@PJL SET QELTONERSAVEVALUE=35\n"
     "@PJL SET QELTONERSAVEBLACKPRESERVATION=ON\n@PJL SET QELTONERSAVEMODE=ON\n"},
    {"level 3, grey job", 0, 3, 0, 1, 8,
     "@PJL SET QELTONERSAVEMODE=ON\n@PJL SET QELTONERSAVEVALUE=50\n"
     "@PJL SET QELTONERSAVEBLACKPRESERVATION=OFF\n@PJL SET QELTONERSAVEMODE=OFF\n"},
};

TEST_F(JobHeaderPrintTest, TonerSaveByPrinterVariantAndLevel)
{
    ASSERT_NE(nullptr, OpenDc());
    for (const TonerCase& row : kTonerCases) {
        SCOPED_TRACE(row.name);
        PlantInfo(PrinterInfoId::EngineVariant, row.variant);
        SetPdev({{SettingId::TonerSave, row.level},
                 {SettingId::TonerSaveBlackKeep, row.keepBlack},
                 {SettingId::TonerSaveMode, row.saveMode}});
        // The colour mode touches the last line only. In the grey row mode 8 turns a saveMode of 1
        // into OFF, while the level 2 row with mode 1 keeps it ON.
        pdev_->holder->accessor->SetInt(static_cast<INT>(SettingId::ColorMode), row.colorMode);
        EXPECT_STREAM(row.expected, Capture(WriteTonerSaveLines));
    }
}

// --- output bin and finisher
struct FinisherCase {
    const char* name;
    // The low 16 bits hold the staple codes and the bits from 0x10000 up hold the punch codes, so
    // one value can ask for both.
    DWORD flags;      // FinishingFlags
    short orientation;
    // Layouts of 2, 6 and 8 pages turn the sheet against the page; 4 pages leave it as it is.
    INT pagesPerSheet;
    INT bin;
    DWORD option;     // device option 0x10007
    const char* expected;
    // What WriteFinisherSettings returns, as distinct from the text it writes.
    DWORD rotation;
};
// A macro and not a function, because the table joins its text to neighbouring string literals at
// compile time. The position must therefore be a literal too.
#define STAPLE(position) \
    "@PJL SET QELSTAPLER=ON\n@PJL SET QELSTAPLERPOSITION=" position "\n@PJL SET QELSADDLESTITCH=OFF\n"
#define STAPLE_OFF "@PJL SET QELSTAPLER=OFF\n@PJL SET QELSADDLESTITCH=OFF\n"
#define PUNCH_OFF "@PJL SET QELPUNCH=OFF\n"
#define PUNCH_ON "@PJL SET QELPUNCH=ON\n"
// These two arrays keep the text alive after the macros are undefined below; the output bin test
// builds its expectations from them.
constexpr char kStapleOff[] = STAPLE_OFF;
constexpr char kPunchOff[] = PUNCH_OFF;
// Rotation follows the sheet and not the page. Code 16 gives 2 on a portrait sheet and 1 on a
// landscape one, so a portrait page printed 2-up gives 1 and a landscape page printed 6-up gives 2
// again. Two staple codes at once, 16 | 32, switch the stapler on but name no position and no
// saddle stitch. Outside bin 18 both staple and punch go out as OFF with rotation 0. The hole
// count appears for model 6 only, and 0x0106 still counts as that model.
const FinisherCase kFinisherCases[] = {
    {"16 portrait", 16, 1, 1, 18, 0, STAPLE("REARCORNER") PUNCH_OFF, 2},
    {"16 landscape", 16, 2, 1, 18, 0, STAPLE("REARCORNER") PUNCH_OFF, 1},
    {"16 portrait page on a 2-up sheet", 16, 1, 2, 18, 0, STAPLE("REARCORNER") PUNCH_OFF, 1},
    {"16 landscape page on a 6-up sheet", 16, 2, 6, 18, 0, STAPLE("REARCORNER") PUNCH_OFF, 2},
    {"32 portrait", 32, 1, 4, 18, 0, STAPLE("FRONTCORNER") PUNCH_OFF, 0},
    {"32 landscape", 32, 2, 1, 18, 0, STAPLE("FRONTCORNER") PUNCH_OFF, 2},
    {"64 portrait", 64, 1, 1, 18, 0, STAPLE("FRONTCORNER") PUNCH_OFF, 3},
    {"64 landscape", 64, 1, 8, 18, 0, STAPLE("FRONTCORNER") PUNCH_OFF, 0},
    {"128 portrait", 128, 1, 1, 18, 0, STAPLE("REARCORNER") PUNCH_OFF, 0},
    {"128 landscape", 128, 2, 1, 18, 0, STAPLE("REARCORNER") PUNCH_OFF, 2},
    {"256 portrait", 256, 1, 1, 18, 0, STAPLE("MIDDLE") PUNCH_OFF, 0},
    {"256 landscape", 256, 2, 1, 18, 0, STAPLE("MIDDLE") PUNCH_OFF, 2},
    {"512 portrait", 512, 1, 1, 18, 0, STAPLE("MIDDLE") PUNCH_OFF, 3},
    {"512 landscape", 512, 2, 1, 18, 0, STAPLE("MIDDLE") PUNCH_OFF, 0},
    {"1024 portrait", 1024, 1, 1, 18, 0, STAPLE("MIDDLE") PUNCH_OFF, 2},
    {"1024 landscape", 1024, 2, 1, 18, 0, STAPLE("MIDDLE") PUNCH_OFF, 1},
    {"saddle stitch", 4096, 1, 1, 18, 0,
     "@PJL SET QELSTAPLER=ON\n@PJL SET QELSTAPLERPOSITION=MIDDLE\n@PJL SET QELSADDLESTITCH=ON\n" PUNCH_OFF, 0},
    {"two staple codes at once", 16 | 32, 1, 1, 18, 0, "@PJL SET QELSTAPLER=ON\n" PUNCH_OFF, 0},
    {"staple outside the finisher bin", 16, 1, 1, 17, 0, STAPLE_OFF PUNCH_OFF, 0},
    {"bits outside the staple mask", 0x800 | 0x8, 1, 1, 18, 0, STAPLE_OFF PUNCH_OFF, 0},
    {"punch, model 6, 2 holes", 0x10000, 1, 1, 18, 6, STAPLE_OFF PUNCH_ON "@PJL SET QELPUNCHHOLES=2\n", 0},
    {"punch, model 6, 3 holes", 0x30000, 2, 1, 18, 0x0106, STAPLE_OFF PUNCH_ON "@PJL SET QELPUNCHHOLES=3\n", 0},
    {"punch, other model", 0x30000, 1, 1, 18, 5, STAPLE_OFF PUNCH_ON, 0},
    {"punch 0x40 portrait", 0x410000, 1, 1, 18, 0, STAPLE_OFF PUNCH_ON, 3},
    {"punch 0x40 landscape", 0x410000, 2, 1, 18, 0, STAPLE_OFF PUNCH_ON, 0},
    {"punch 0x20 portrait", 0x210000, 1, 1, 18, 0, STAPLE_OFF PUNCH_ON, 2},
    {"punch 0x20 landscape", 0x210000, 2, 1, 18, 0, STAPLE_OFF PUNCH_ON, 1},
    {"punch 0x10 landscape", 0x110000, 2, 1, 18, 0, STAPLE_OFF PUNCH_ON, 2},
    {"punch 0x10 portrait", 0x110000, 1, 1, 18, 0, STAPLE_OFF PUNCH_ON, 0},
    {"punch outside the finisher bin", 0x410000, 1, 1, 0, 6, STAPLE_OFF PUNCH_OFF, 0},
    {"staple 512 and punch portrait", 512 | 0x610000, 1, 1, 18, 6,
     STAPLE("MIDDLE") PUNCH_ON "@PJL SET QELPUNCHHOLES=2\n", 3},
};
#undef STAPLE
#undef STAPLE_OFF
#undef PUNCH_OFF
#undef PUNCH_ON

TEST_F(JobHeaderPrintTest, FinisherLinesAndRotationOnPortraitAndLandscapeSheets)
{
    ASSERT_NE(nullptr, OpenDc());
    for (const FinisherCase& row : kFinisherCases) {
        SCOPED_TRACE(row.name);
        pdev_->devmode->dmOrientation = row.orientation;
        SetPdev({{SettingId::FinishingFlags, static_cast<INT>(row.flags)},
                 {SettingId::PagesPerSheet, row.pagesPerSheet},
                 {SettingId::OutputBin, row.bin}});
        // 65543 is 0x10007 in decimal, the device option named in the row.
        PlantDevOpt(u"DevOpt65543", row.option);
        // A value no row expects, so the check after the capture fails if the writer was not run.
        DWORD rotation = 0xDEADBEEF;
        // The lambda carries the return value out by reference while Capture collects the bytes,
        // so text and rotation come from one and the same call.
        EXPECT_STREAM(row.expected, Capture([&](PDEV* pdev) { rotation = WriteFinisherSettings(pdev); }));
        EXPECT_EQ(row.rotation, rotation);
    }
}

// The bin line comes first, then the paper inverter line for bins 17 and 18, then the finisher
// lines, and the tray switch last. The rotation does not show in the text; it must land in
// headerWord.
TEST_F(JobHeaderPrintTest, OutputBinLinesFrameTheFinisherAndKeepItsRotation)
{
    ASSERT_NE(nullptr, OpenDc());
    const struct {
        INT bin;
        INT autoSwitch;
        const char* binLines;
    } rows[] = {
        {0, 1, "@PJL SET OUTBIN=UPPER\n"},
        {1, 0, "@PJL SET OUTBIN=LOWER\n"},
        {17, 1, "@PJL SET OUTBIN=OPTIONALOUTBIN1\n@PJL SET QELPAPERINVERTER=OFF\n"},
        {18, 0, "@PJL SET OUTBIN=OPTIONALOUTBIN1\n@PJL SET QELPAPERINVERTER=ON\n"},
    };
    pdev_->devmode->dmOrientation = DMORIENT_PORTRAIT;
    // Set once for the four rows. Only bin 18 may turn it into a staple, so the other bins prove
    // that the request is dropped there.
    SetPdev(SettingId::FinishingFlags, 64);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bin);
        SetPdev({{SettingId::OutputBin, row.bin}, {SettingId::AutoTraySwitch, row.autoSwitch}});
        // Planted so that a bin without finishing has to store 0 and cannot pass by leaving the
        // field alone.
        pdev_->headerWord = 0xDEADBEEF;
        const std::string finisher = row.bin == 18 ? "@PJL SET QELSTAPLER=ON\n@PJL SET QELSTAPLERPOSITION=FRONTCORNER\n"
                                                     "@PJL SET QELSADDLESTITCH=OFF\n@PJL SET QELPUNCH=OFF\n"
                                                   : std::string(kStapleOff) + kPunchOff;
        const std::string autoSwitch = row.autoSwitch != 0 ? "@PJL SET QELAUTOTRAYSWITCH=ON\n"
                                                            : "@PJL SET QELAUTOTRAYSWITCH=OFF\n";
        EXPECT_STREAM(row.binLines + finisher + autoSwitch, Capture(WriteOutputLines));
        // Code 64 on a portrait sheet is the row with rotation 3 in the finisher table; here it is
        // spelled with its named bits.
        EXPECT_EQ(row.bin == 18 ? kFinisherTurn180 | kFinisherFeed2 : 0u, pdev_->headerWord);
    }
}

// The two parts have separate conditions. The comment needs flate switched on and a level above 0,
// as the second and third rows show. The manual-duplex pair needs the setting, more than one page
// and a page counter of 0: one page drops it in the second row, and counter 1 drops it in the
// third.
TEST_F(JobHeaderPrintTest, CompressionCommentAndManualDuplexOfTheFirstPage)
{
    ASSERT_NE(nullptr, OpenDc());
    const struct {
        INT flate;
        INT level;
        INT manual;
        INT pages;
        DWORD pageCounter;
        const char* expected;
    } rows[] = {
        {1, 6, 1, 2, 0,
         "@PJL COMMENT COMPRESSION:FLATE LEVEL:6\n@PJL SET QELMANUALDUPLEX=ON\n@PJL SET QELNOTIFYPAPERSIDE=OFF\n"},
        {1, 0, 1, 1, 0, ""},
        {0, 9, 1, 2, 1, ""},
        {1, 9, 0, 5, 0, "@PJL COMMENT COMPRESSION:FLATE LEVEL:9\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        SetPdev({{SettingId::FlateCompression, row.flate},
                 {SettingId::FlateLevel, row.level},
                 {SettingId::ManualDuplex, row.manual},
                 {SettingId::ManualDuplexPages, row.pages}});
        pdev_->pageCounter = row.pageCounter;
        EXPECT_STREAM(row.expected, Capture(WriteCompressionAndManualDuplexLines));
    }
}

// --- the PCL job set-up
constexpr char kColorInit[] = "\x1b%0BINPC0,255,255,255PC1,0,0,0SP1PP1SB1LO21WU0PW0.05TR0\x1b%0A";
// The monochrome form differs from the colour one only in leaving out the two PC commands, which
// make pen 0 white and pen 1 black. Both enter HP-GL/2 with `%0B` and return to PCL with `%0A`.
constexpr char kMonoInit[] = "\x1b%0BINSP1PP1SB1LO21WU0PW0.05TR0\x1b%0A";

struct SetupCase {
    const char* name;
    INT colorMode;
    INT controller;   // printer information 24
    INT paper;
    short orientation;
    short length;
    short width;
    short duplex;
    INT layoutKind;
    INT manualDuplex;
    // 0 is simplex, 1 binds on the long edge and 2 on the short edge.
    INT duplexCode;   // of ESC&l#S
};
// Long and short edge change places for user and custom sizes whose sides disagree with the
// orientation. A portrait sheet 1000 long and 2000 wide with DMDUP_VERTICAL gives 2 and not 1. A4
// with the same sides keeps 1, since a standard paper's sides are not consulted. Poster layout,
// manual duplex and an unknown duplex value all come out as 0.
const SetupCase kSetupCases[] = {
    {"colour simplex", 1, 0, kA4, 1, 2970, 2100, DMDUP_SIMPLEX, 0, 0, 0},
    {"grey, long edge", 8, 0, kA4, 1, 2970, 2100, DMDUP_VERTICAL, 0, 0, 1},
    {"monochrome, short edge", 0, 0, kA4, 1, 2970, 2100, DMDUP_HORIZONTAL, 0, 0, 2},
    {"controller with colour adjustment", 1, 1, kA4, 1, 2970, 2100, DMDUP_SIMPLEX, 0, 0, 0},
    {"standard paper turned keeps its duplex", 1, 0, kA4, 1, 1000, 2000, DMDUP_VERTICAL, 0, 0, 1},
    {"user size portrait, wider than long", 1, 0, DMPAPER_USER, 1, 1000, 2000, DMDUP_VERTICAL, 0, 0, 2},
    {"user size landscape, longer than wide", 1, 0, DMPAPER_USER, 2, 2000, 1000, DMDUP_HORIZONTAL, 0, 0, 1},
    {"user size portrait, longer than wide", 1, 0, DMPAPER_USER, 1, 2000, 1000, DMDUP_VERTICAL, 0, 0, 1},
    {"custom paper turned", 1, 0, 356, 1, 1000, 2000, DMDUP_HORIZONTAL, 0, 0, 1},
    {"poster prints simplex", 1, 0, kA4, 1, 2970, 2100, DMDUP_VERTICAL, 2, 0, 0},
    {"manual duplex prints simplex", 1, 0, kA4, 1, 2970, 2100, DMDUP_HORIZONTAL, 0, 1, 0},
    {"unknown duplex value", 1, 0, kA4, 1, 2970, 2100, 7, 0, 0, 0},
};

TEST_F(JobHeaderPrintTest, PclJobSetupBytes)
{
    ASSERT_NE(nullptr, OpenDc());
    ASSERT_EQ(600, pdev_->dpi);
    // A normal collated job keeps the copy count out of PCL, so the expected stream can end in the
    // bare duplex code.
    SetPdev({{SettingId::JobType, 0}, {SettingId::CollateCopies, 1}});
    pdev_->copies = 1;
    for (const SetupCase& row : kSetupCases) {
        SCOPED_TRACE(row.name);
        pdev_->holder->accessor->SetInt(static_cast<INT>(SettingId::ColorMode), row.colorMode);
        PlantInfo(PrinterInfoId::ControllerVariant, row.controller);
        // Colour adjustment stays on in every row, yet only the row with a controller may show the
        // `*t1.000I` command.
        SetPdev({{SettingId::ColorAdjustOn, 1},
                 {SettingId::LayoutKind, row.layoutKind},
                 {SettingId::ManualDuplex, row.manualDuplex}});
        DEVMODEW* dm = pdev_->devmode;
        dm->dmPaperSize = static_cast<short>(row.paper);
        dm->dmOrientation = row.orientation;
        dm->dmPaperLength = row.length;
        dm->dmPaperWidth = row.width;
        dm->dmDuplex = row.duplex;
        // The palettes as they go out from a reset state (their bytes: PclWritersTest).
        ResetOutputState(&pdev_->output);
        // Palette commands depend on what the output state says was already sent, hence the reset
        // just before. Monochrome jobs send none.
        const std::string palettes = row.colorMode != 0 ? Capture([](PDEV* p) { SetupColorPalettes(p); }) : "";
        // The literal is split because E is a hex digit. Written in one piece, the escape would
        // swallow it.
        std::string expected = "@PJL ENTER LANGUAGE=PCL\n\x1b" "E";
        // Grey jobs (mode 8) get this command like monochrome ones, but they still take the colour
        // pen set-up and the palettes below.
        if (row.colorMode != 1)
            expected += "\x1b&b1M";
        expected += "\x1b*r0F";
        expected += row.colorMode != 0 ? kColorInit : kMonoInit;
        expected += "\x1b*v1S" + palettes;
        if (row.controller != 0)
            expected += "\x1b*t1.000I";
        expected += "\x1b&u600D\x1b*t600R\x1b&l" + std::to_string(row.duplexCode) + "S";
        EXPECT_STREAM(expected, Capture(WriteLanguageAndJobSetup));
    }
}

// Leftovers from an earlier job would make the writers skip commands the freshly reset printer
// needs. The test dirties two fields and expects the unset marks, -1 and 0xFFFFFFFF, afterwards.
TEST_F(JobHeaderPrintTest, PclJobSetupStartsFromAResetOutputState)
{
    ASSERT_NE(nullptr, OpenDc());
    pdev_->output.rotation = 90;
    pdev_->output.penColors[1][2] = 0x123456;   // an index no palette set-up assigns
    // Run for its effect on the output state; the bytes are checked in the test above.
    Capture(WriteLanguageAndJobSetup);
    EXPECT_EQ(-1, pdev_->output.rotation);
    EXPECT_EQ(0xFFFFFFFFu, pdev_->output.penColors[1][2]);
}

// --- the whole second half of a default colour job
std::string PackageFile(const char* name)
{
    // Binary mode keeps the data bytes as they are. A file that cannot be opened yields an empty
    // string, which the size check in the caller then catches.
    std::ifstream in(std::string(ZBN36_PACKAGE_SOURCE_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(JobHeaderPrintTest, DefaultColourJobInOrder)
{
    ASSERT_NE(nullptr, OpenDc());
    ASSERT_EQ(600, pdev_->dpi);
    ASSERT_EQ(600, pdev_->devmode->dmYResolution);
    // With no flags and one level, 600 dpi falls to the bare value, which gives the
    // QELRESOLUTION=600 line.
    pdev_->modeFlags = 0;
    pdev_->greyLevels = 1;
    pdev_->copies = 1;
    // The 300 bytes of the NT file pass the 254-byte limit; the 200 of the NV file go out.
    const std::string nv = PackageFile("ZBN36NV1.DAT");
    // 200 is 0xC8, the length announced in the DATA=H000000C8 field. A changed file would
    // otherwise show up as a confusing stream difference.
    ASSERT_EQ(200u, nv.size());
    ResetOutputState(&pdev_->output);
    const std::string palettes = Capture([](PDEV* p) { SetupColorPalettes(p); });
    // The order matters as much as the lines. The raw NV bytes have no line end, so the exit
    // sequence must follow them directly before PJL can name the language. The set-up ends without
    // a copy count because the default job is collated.
    const std::string expected = std::string() +
                                 "@PJL SET QTY=1\n"
                                 "@PJL SET COPIES=1\n"
                                 "@PJL SET QELRESOLUTION=600\n"
                                 "@PJL SET LPARM:PCL QELPRINTMARGIN=INCH1D6\n"
                                 "@PJL SET LPARM:PCL QELWHITEPAGESKIP=OFF\n"
                                 "@PJL SET QELTONERSAVEMODE=OFF\n"
                                 "@PJL SET QELTONERSAVEVALUE=0\n"
                                 "@PJL SET QELTONERSAVEMODE=OFF\n"
                                 "@PJL SET OUTBIN=UPPER\n"
                                 "@PJL SET QELSTAPLER=OFF\n"
                                 "@PJL SET QELSADDLESTITCH=OFF\n"
                                 "@PJL SET QELPUNCH=OFF\n"
                                 "@PJL SET QELAUTOTRAYSWITCH=ON\n"
                                 "@PJL SET RENDERMODE=COLOR\n"
                                 "@PJL SET LPARM:PCL QELCOLORSCREEN=NORMAL\n"
                                 "@PJL SET QELCOLORROUTE=ASIC\n"
                                 "@PJL SET QELBKGENERATEMODE=IMAGE1GRAPHIC1\n"
                                 "@PJL SET LPARM:PCL QELTRUEBLACK=OFF\n"
                                 "@PJL SET LPARM:PCL QELPENWIDTHADJUST=OFF\n"
                                 "@PJL QELWRITE LOCATE:COLORAPPEARANCENV DATA=H000000C8\n" +
                                 nv + kUel +
                                 "@PJL ENTER LANGUAGE=PCL\n\x1b" "E\x1b*r0F" + kColorInit +
                                 "\x1b*v1S" + palettes + "\x1b&u600D\x1b*t600R\x1b&l0S";
    // Starts as FALSE, so the last check cannot pass unless the call itself reported success.
    BOOL result = FALSE;
    EXPECT_STREAM(expected, Capture([&](PDEV* pdev) { result = WriteJobHeaderPrintLines(pdev); }));
    EXPECT_TRUE(result);
}

TEST_F(JobHeaderPrintTest, FailedWriteReportsFalse)
{
    ASSERT_NE(nullptr, OpenDc());
    // The failure is set before the first byte. The header must report the job's standing state
    // and not just its own last write.
    SetJobFlag(pdev_, JobFlag::WriteFailed);
    EXPECT_FALSE(WriteJobHeaderPrintLines(pdev_));
    ClearJobFlag(pdev_, JobFlag::WriteFailed);
    // A null PDEV must give FALSE without being dereferenced.
    EXPECT_FALSE(WriteJobHeaderPrintLines(nullptr));
}

}  // namespace
