// The colour lines of the job header on a live PDEV: the outside controller's comments
// (outside text kept inside its quotes), the black-generation and true-black tables,
// the custom colour route's profile lines and the colour-appearance blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/database/driver_file_table.h"
#include "host/testing.h"
#include "render/device/render_settings.h"
#include "render/output/job_header_print.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/stream_splitter.h"

namespace {

// The escape sequence that ends a PJL data section. The expected streams place it straight after
// the raw bytes of a colour-appearance block, with no LF between, and the next @PJL line follows
// it directly.
constexpr char kUel[] = "\x1b%-12345X";

// Adds two things to the live-PDEV fixture: release of the global rendering-library handle that
// the INI and colour-file tests load, and a shorthand for opening a colour job whose header holds
// text lines only. The tests set inputs on pdev_ through SetPdev, PlantInfo and PlantPayload, run
// a writer under Capture and compare the complete byte stream, so the order of the lines is tested
// as well as their content.
class JobHeaderColorTest : public LivePdevTest {
protected:
    void TearDown() override
    {
        // The handle is a global and would outlive the test object. Most tests never load the
        // library, hence the null check; clearing it afterwards keeps the next TearDown from
        // freeing the same handle twice. The library goes before the base class tears down the
        // rest.
        if (g_driverModule != nullptr)
            FreeLibrary(g_driverModule);
        g_driverModule = nullptr;
        LivePdevTest::TearDown();
    }

    // A colour job without colour-data blocks.
    PDEV* OpenColourJob()
    {
        // ColorMatching 0 keeps the binary blocks out of the header, so the expected streams can
        // be written as plain PJL text.
        PDEV* pdev = OpenDcWith({{SettingId::ColorMode, 1}, {SettingId::ColorMatching, 0}});
        if (pdev != nullptr)
            pdev->greyLevels = 1;
        // A failed open is handed on as nullptr, and the caller's ASSERT_NE stops the test there.
        return pdev;
    }
};

// Every line of a stream that is meant to be PJL lines begins with "@PJL" and ends with LF.
void ExpectWholeLines(const std::string& stream)
{
    // Has to be fatal for this helper: back() on an empty string is undefined.
    ASSERT_FALSE(stream.empty());
    EXPECT_EQ('\n', stream.back());
    size_t start = 0;
    while (start < stream.size()) {
        const size_t end = stream.find('\n', start);
        // Looks at line starts only. An LF that escaped from a quoted value would start a new
        // piece here, and unless that piece itself began with @PJL the check reports it; the exact
        // comparison in the calling test covers the remaining case.
        EXPECT_EQ(0, stream.compare(start, 4, "@PJL"))
            << VisibleBytes(stream.substr(start, end - start));
        start = end + 1;
    }
}

// Plants quotes, CR and LF in each kind of outside text and expects one space for each such
// character. In CUSTOM1 the quote and the LF become two spaces, so the planted "@PJL SET FOO=1"
// stays on the comment's own line; in the user tag the quote, CR and LF become three.
TEST_F(JobHeaderColorTest, ControllerTextsStayInsideTheirQuotes)
{
    ASSERT_NE(nullptr, OpenDc());
    // With this printer information the header carries EFIPJL comment lines after the render mode,
    // in place of the QEL lines that the other tests expect.
    PlantInfo(PrinterInfoId::ControllerVariant, 1);
    ASSERT_EQ(1, pdev_->holder->SetString(static_cast<INT>(SettingId::ControllerCustom1), u"x\"\n@PJL SET FOO=1"));
    ASSERT_EQ(1, pdev_->holder->SetString(static_cast<INT>(SettingId::DeptPassword), u"4711\r"));
    // A character outside ASCII: the UTF-16 unit U+00E9 must arrive as the single byte E9, not as
    // a two-byte UTF-8 sequence.
    ASSERT_EQ(1, pdev_->holder->SetString(static_cast<INT>(SettingId::ControllerCustom3), u"caf\u00e9"));
    PlantPayload(EscapeSlot::ControllerUserTag, std::string("tag\"\r\n@PJL X", 12), false);
    const std::string expected =
        "@PJL SET RENDERMODE=COLOR\n"
        "@PJL COMMENT EFIPJL SET TONERREDUCTION=GENERICOFF\n"
        "@PJL COMMENT EFIPJL SET CUSTOM1=\"x  @PJL SET FOO=1\"\n"
        "@PJL COMMENT EFIPJL SET DEPTPASSWORD=\"4711 \"\n"
        "@PJL COMMENT EFIPJL SET CUSTOM3=\"caf\xE9\"\n"
        "@PJL COMMENT EFIPJL SET EFIUATAG=\"tag   @PJL X\"\n";
    const std::string stream = Capture(WriteColorLines);
    EXPECT_STREAM(expected, stream);
    // Repeats the point independently of the exact text: whatever the values held, the stream
    // still splits into complete @PJL lines.
    ExpectWholeLines(stream);
}

TEST_F(JobHeaderColorTest, ControllerLinesOfAGreyJobWithForm)
{
    // The PDEV makes it grey; dmColor says the same, or the UI library's merge turns colour back on.
    ASSERT_NE(nullptr, OpenDcWith({{SettingId::ColorMode, 0}, {SettingId::Color, DMCOLOR_MONOCHROME}}));
    PlantInfo(PrinterInfoId::ControllerVariant, 1);
    // TonerReduction 2 together with an active adjustment gives GENERICON. The second half of the
    // test turns only the adjustment off.
    SetPdev({{SettingId::ColorRouteMode, 1}, {SettingId::ColorAdjustOn, 1}, {SettingId::TonerReduction, 2}});
    // The length of 4 is needed to plant the bytes after the NUL; built from the bare literal, the
    // string would already end at "F" and the test would prove nothing about cutting the value.
    PlantPayload(EscapeSlot::ControllerForm, std::string("F\0rm", 4), false);   // a NUL ends the value
    EXPECT_STREAM("@PJL SET RENDERMODE=GRAYSCALE\n"
                  "@PJL COMMENT EFIPJL SET TONERREDUCTION=GENERICON\n"
                  "@PJL COMMENT EFIPJL SET EFFOR=\"F\"\n",
                  Capture(WriteColorLines));
    // Without the adjustment the toner line disappears altogether instead of changing to
    // GENERICOFF. The form line is still there, so writing the header once does not use up the
    // planted payload.
    SetPdev(SettingId::ColorAdjustOn, 0);
    EXPECT_STREAM("@PJL SET RENDERMODE=GRAYSCALE\n@PJL COMMENT EFIPJL SET EFFOR=\"F\"\n", Capture(WriteColorLines));
}

// --- black generation of the ASIC route (colour matching off, so no colour-data blocks)
struct BlackCase {
    const char* name;
    INT adjust;       // ColorAdjustOn
    // 0 makes the row count as not adjusted even when adjust is 1; the expected route line is ASIC
    // either way.
    INT routeMode;    // ColorRouteMode
    INT textBlack;    // printer information 59
    // Decides only in rows that are not adjusted. Adjusted rows may carry a value here to show
    // that it is ignored.
    INT preset;       // printer information 58
    INT trueBlack;    // setting 188
    INT graphicOff;   // setting 379
    // Decides only in adjusted rows without text black.
    INT generation;   // setting 215
    const char* lines;        // after QELCOLORROUTE=ASIC
    // Setting 188 as it reads after the header was written. It differs from trueBlack only in the
    // two rows that are not adjusted and have preset 3, where 0 becomes 2.
    INT trueBlackAfter;
};
// The rows walk a decision tree. With adjustment and a route, text black lets 188 and 379 choose
// the modes, and otherwise 215 chooses; in the remaining rows the printer's preset chooses.
// Several rows plant a competing value to prove the precedence: "adjusted, 215 = 1" has preset 3
// yet gives IMAGE1GRAPHIC2 and leaves 188 at 0, and the last row has 215 = 3, which would mean
// IMAGE2GRAPHIC2, yet preset 1 wins with IMAGE1GRAPHIC2.
const BlackCase kBlackCases[] = {
    {"adjusted, text black, 188 = 0", 1, 1, 1, 0, 0, 0, 0,
     "@PJL SET QELBKGENERATEMODE=IMAGE1GRAPHIC1\n@PJL SET QELTEXTBKGENERATEMODE=AUTO\n", 0},
    {"adjusted, text black, 188 = 1, 379 on", 1, 1, 1, 0, 1, 1, 0,
     "@PJL SET QELBKGENERATEMODE=IMAGE1GRAPHIC1\n@PJL SET QELTEXTBKGENERATEMODE=MODE2\n", 1},
    {"adjusted, text black, 188 = 1, 379 off", 1, 1, 1, 0, 1, 0, 0,
     "@PJL SET QELBKGENERATEMODE=IMAGE1GRAPHIC2\n@PJL SET QELTEXTBKGENERATEMODE=AUTO\n", 1},
    {"adjusted, text black, 188 = 2", 1, 1, 1, 0, 2, 0, 0,
     "@PJL SET QELBKGENERATEMODE=IMAGE2GRAPHIC2\n@PJL SET QELTEXTBKGENERATEMODE=AUTO\n", 2},
    {"adjusted, 215 = 1", 1, 1, 0, 3, 0, 0, 1, "@PJL SET QELBKGENERATEMODE=IMAGE1GRAPHIC2\n", 0},
    {"adjusted, 215 = 2", 1, 1, 0, 0, 0, 0, 2, "@PJL SET QELBKGENERATEMODE=IMAGE2GRAPHIC1\n", 0},
    {"adjusted, 215 = 3", 1, 1, 0, 0, 0, 0, 3, "@PJL SET QELBKGENERATEMODE=IMAGE2GRAPHIC2\n", 0},
    {"not adjusted, text black, preset 0", 0, 1, 1, 0, 1, 0, 3,
     "@PJL SET QELBKGENERATEMODE=IMAGE1GRAPHIC1\n@PJL SET QELTEXTBKGENERATEMODE=AUTO\n", 1},
    {"not adjusted, text black, preset 1, 379 off", 0, 1, 1, 1, 0, 0, 0,
     "@PJL SET QELBKGENERATEMODE=IMAGE1GRAPHIC2\n@PJL SET QELTEXTBKGENERATEMODE=AUTO\n", 0},
    {"not adjusted, text black, preset 1, 379 on", 0, 1, 1, 1, 0, 1, 0,
     "@PJL SET QELBKGENERATEMODE=IMAGE1GRAPHIC1\n@PJL SET QELTEXTBKGENERATEMODE=MODE2\n", 0},
    {"not adjusted, text black, preset 2", 0, 1, 1, 2, 0, 0, 0, "", 0},
    {"not adjusted, text black, preset 3", 0, 1, 1, 3, 0, 0, 0,
     "@PJL SET QELBKGENERATEMODE=IMAGE2GRAPHIC2\n@PJL SET QELTEXTBKGENERATEMODE=AUTO\n", 2},
    {"neither adjustment nor printer informations", 0, 1, 0, 0, 1, 0, 3,
     "@PJL SET QELBKGENERATEMODE=IMAGE1GRAPHIC1\n", 1},
    {"not adjusted, preset 1", 0, 1, 0, 1, 0, 0, 0, "@PJL SET QELBKGENERATEMODE=IMAGE1GRAPHIC2\n", 0},
    {"not adjusted, preset 2", 0, 1, 0, 2, 0, 0, 0, "@PJL SET QELBKGENERATEMODE=IMAGE2GRAPHIC1\n", 0},
    {"not adjusted, preset 3", 0, 1, 0, 3, 0, 0, 0, "@PJL SET QELBKGENERATEMODE=IMAGE2GRAPHIC2\n", 2},
    {"not adjusted, unknown preset", 0, 1, 0, 7, 0, 0, 0, "", 0},
    {"adjusted but no route counts as not adjusted", 1, 0, 0, 1, 0, 0, 3,
     "@PJL SET QELBKGENERATEMODE=IMAGE1GRAPHIC2\n", 0},
};

TEST_F(JobHeaderColorTest, BlackGenerationOfTheAsicRoute)
{
    // One PDEV serves the whole table, so settings carry over from row to row, including a 188
    // that the writer itself changed. Each row therefore sets all of its inputs again; a new
    // column needs the same treatment.
    ASSERT_NE(nullptr, OpenColourJob());
    for (const BlackCase& row : kBlackCases) {
        SCOPED_TRACE(row.name);
        PlantInfo(PrinterInfoId::TextBlackGeneration, row.textBlack);
        PlantInfo(PrinterInfoId::BlackGenerationDefault, row.preset);
        SetPdev({{SettingId::ColorAdjustOn, row.adjust},
                 {SettingId::ColorRouteMode, row.routeMode},
                 {SettingId::TrueBlack, row.trueBlack},
                 {SettingId::GraphicTrueBlack, row.graphicOff},
                 {SettingId::BlackGeneration, row.generation},
                 {SettingId::ColorModeUi, 3}});
        // With ColorModeUi 3 true black stays off; the per-kind lines follow printer information 59.
        std::string trueBlack = "@PJL SET LPARM:PCL QELTRUEBLACK=OFF\n";
        // The graphic and text lines appear although true black itself is OFF. In this state 379
        // works inverted: 0 gives QELGRAPHICTRUEBLACK=ON and any other value OFF.
        if (row.textBlack != 0) {
            trueBlack += row.graphicOff == 0 ? "@PJL SET LPARM:PCL QELGRAPHICTRUEBLACK=ON\n"
                                             : "@PJL SET LPARM:PCL QELGRAPHICTRUEBLACK=OFF\n";
            trueBlack += "@PJL SET LPARM:PCL QELTEXTTRUEBLACK=ON\n";
        }
        EXPECT_STREAM(std::string("@PJL SET RENDERMODE=COLOR\n"
                                  "@PJL SET LPARM:PCL QELCOLORSCREEN=NORMAL\n"
                                  "@PJL SET QELCOLORROUTE=ASIC\n") +
                          row.lines + trueBlack + "@PJL SET LPARM:PCL QELPENWIDTHADJUST=OFF\n",
                      Capture(WriteColorLines));
        // Reads the setting back from the PDEV, because writing the header can change it as a side
        // effect.
        EXPECT_EQ(row.trueBlackAfter, GetPdevSetting(pdev_, SettingId::TrueBlack));
    }
}

// The preset that writes 188 back as 2 turns true black on in the same header.
TEST_F(JobHeaderColorTest, WrittenBackTrueBlackDecidesTheTrueBlackLines)
{
    ASSERT_NE(nullptr, OpenColourJob());
    PlantInfo(PrinterInfoId::TextBlackGeneration, 1);
    PlantInfo(PrinterInfoId::BlackGenerationDefault, 3);
    // Setting 188 starts at 0, which alone would give QELTRUEBLACK=OFF. Preset 3 without
    // adjustment raises it to 2 while the black-generation lines are written, and page 1 without
    // toner reduction turns 2 into ON. This works only as long as black generation is handled
    // before the true-black lines.
    SetPdev({{SettingId::ColorAdjustOn, 0},
             {SettingId::TrueBlack, 0},
             {SettingId::ColorModeUi, 1},
             {SettingId::TonerReduction, 0},
             {SettingId::GraphicTrueBlack, 1},
             {SettingId::PenWidthAdjust, 1}});
    EXPECT_STREAM("@PJL SET RENDERMODE=COLOR\n"
                  "@PJL SET LPARM:PCL QELCOLORSCREEN=NORMAL\n"
                  "@PJL SET QELCOLORROUTE=ASIC\n"
                  "@PJL SET QELBKGENERATEMODE=IMAGE2GRAPHIC2\n"
                  "@PJL SET QELTEXTBKGENERATEMODE=AUTO\n"
                  "@PJL SET LPARM:PCL QELTRUEBLACK=ON\n"
                  "@PJL SET LPARM:PCL QELGRAPHICTRUEBLACK=ON\n"
                  "@PJL SET LPARM:PCL QELTEXTTRUEBLACK=ON\n"
                  "@PJL SET LPARM:PCL QELPENWIDTHADJUST=ON\n",
                  Capture(WriteColorLines));
}

struct TrueBlackCase {
    const char* name;
    // Selects which setting counts: 188 on page 1, 285 on page 2, neither on page 3.
    INT page;          // ColorModeUi
    // Switches true black off on page 1 but has no effect on page 2.
    INT reduction;     // setting 232
    INT trueBlack;     // setting 188
    INT custom;        // setting 285
    bool on;
};
// Only the value 2 in the setting that counts for the page turns true black on. The other setting
// often holds the opposite answer: page 1 with 188 = 1 and 285 = 2 stays off, so 285 is not
// consulted there, and page 2 with 285 = 1 and 188 = 2 stays off for the mirrored reason.
constexpr TrueBlackCase kTrueBlackCases[] = {
    {"colour matching, 188 = 2", 1, 0, 2, 0, true},
    {"colour matching with toner reduction", 1, 1, 2, 0, false},
    {"colour matching, 188 = 1", 1, 0, 1, 2, false},
    {"custom route, 285 = 2", 2, 1, 0, 2, true},
    {"custom route, 285 = 1", 2, 0, 2, 1, false},
    {"simple colour", 3, 0, 2, 2, false},
};

TEST_F(JobHeaderColorTest, TrueBlackOfAGreyJob)
{
    // A grey header has no screen, route or black-generation lines, which leaves the true-black
    // line as the only one that varies between the rows.
    ASSERT_NE(nullptr, OpenDcWith({{SettingId::ColorMode, 0}, {SettingId::Color, DMCOLOR_MONOCHROME},
                                   {SettingId::ColorMatching, 0}}));
    PlantInfo(PrinterInfoId::TextBlackGeneration, 1);   // no per-kind lines: the job is not in colour
    for (const TrueBlackCase& row : kTrueBlackCases) {
        SCOPED_TRACE(row.name);
        SetPdev({{SettingId::ColorModeUi, row.page},
                 {SettingId::TonerReduction, row.reduction},
                 {SettingId::TrueBlack, row.trueBlack},
                 {SettingId::BlackGenerationCustom, row.custom}});
        EXPECT_STREAM(std::string("@PJL SET RENDERMODE=GRAYSCALE\n") +
                          (row.on ? "@PJL SET LPARM:PCL QELTRUEBLACK=ON\n" : "@PJL SET LPARM:PCL QELTRUEBLACK=OFF\n") +
                          "@PJL SET LPARM:PCL QELPENWIDTHADJUST=OFF\n",
                      Capture(WriteColorLines));
    }
}

TEST_F(JobHeaderColorTest, FineScreenBySettingOrGreyLevels)
{
    ASSERT_NE(nullptr, OpenColourJob());
    // Route mode 2 with ColorRoute 2 writes neither a QELCOLORROUTE line nor the profile numbers;
    // only black generation, operation type and black preservation remain of the custom group.
    // Compare ColorRoute 1 in CustomRouteWritesItsProfileAfterTheRoute.
    SetPdev({{SettingId::ColorRouteMode, 2}, {SettingId::ColorRoute, 2}, {SettingId::ColorModeUi, 3}});
    // Either condition is enough: the setting alone with one grey level, or three grey levels with
    // the setting off. Two levels without the setting still give NORMAL.
    const struct {
        INT fine;
        WORD levels;
        const char* screen;
    } rows[] = {{1, 1, "FINESCREEN"}, {0, 3, "FINESCREEN"}, {0, 2, "NORMAL"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.screen);
        SetPdev(SettingId::FineScreen, row.fine);
        // The grey levels are a plain PDEV field, not a setting, so they are assigned directly
        // after SetPdev.
        pdev_->greyLevels = row.levels;
        EXPECT_STREAM(std::string("@PJL SET RENDERMODE=COLOR\n@PJL SET LPARM:PCL QELCOLORSCREEN=") + row.screen +
                          "\n"
                          "@PJL SET QELBKGENERATEMODE=IMAGE1GRAPHIC1\n"
                          "@PJL SET QELCOLOROPERATIONTYPE=QUALITY\n"
                          "@PJL SET QELBKPRESERVATIONMODE=DISABLE\n"
                          "@PJL SET LPARM:PCL QELTRUEBLACK=OFF\n"
                          "@PJL SET LPARM:PCL QELPENWIDTHADJUST=OFF\n",
                      Capture(WriteColorLines));
    }
}

// --- the custom route's profile lines
struct ProfileCase {
    const char* name;
    // Only the differences from the defaults; the loop applies them on top.
    std::vector<SettingRow> settings;
    // Printer information 59. When set, a QELTEXTBKGENERATEMODE line joins the black-generation
    // line.
    INT textBlack;
    const char* expected;
    // A BlackGenerationCustom of 2 is copied into setting 188: the "everything on" row starts with
    // 0 there and ends with 2.
    INT trueBlackAfter;
};

// Calls the profile writer on its own, without the header around it. CmykSimulation 0 to 3 name an
// ink simulation (OFF, SWOP, EUROSCALE, JAPAN) and keep the CMYK profile number at 0, while 7
// gives profile number 4 and drops the simulation line. A rendering intent is written only with a
// print profile other than 0, so the row with intent 1 and no print profile has no such line.
TEST_F(JobHeaderColorTest, ColorProfileSettings)
{
    ASSERT_NE(nullptr, OpenColourJob());
    const ProfileCase rows[] = {
        {"defaults",
         {},
         0,
         "@PJL SET QELRGBPROFILENUM=0\n"
         "@PJL SET QELCMYKPROFILENUM=0\n"
         "@PJL SET QELINKSIMULATIONMODE=OFF\n"
         "@PJL SET QELRGBTOCMYKSIMULATIONMODE=DISABLE\n"
         "@PJL SET QELPRINTPROFILENUM=0\n"
         "@PJL SET QELCOLOROPERATIONTYPE=NORMAL2\n"
         "@PJL SET QELBKGENERATEMODE=IMAGE1GRAPHIC1\n"
         "@PJL SET QELBKPRESERVATIONMODE=DISABLE\n",
         0},
        {"everything on",
         {{SettingId::RgbProfileNumber, 4},
          {SettingId::CmykSimulation, 3},
          {SettingId::ColorRoute, 1},
          {SettingId::PrintProfileNumber, 2},
          {SettingId::RenderingIntent, 3},
          {SettingId::ColorOperation, 2},
          {SettingId::BlackGenerationCustom, 2},
          {SettingId::BlackPreservation, 1}},
         1,
         "@PJL SET QELRGBPROFILENUM=4\n"
         "@PJL SET QELCMYKPROFILENUM=0\n"
         "@PJL SET QELINKSIMULATIONMODE=JAPAN\n"
         "@PJL SET QELRGBTOCMYKSIMULATIONMODE=ENABLE\n"
         "@PJL SET QELPRINTPROFILENUM=2\n"
         "@PJL SET QELRENDERINGINTENT=ABSOLUTECOLORIMETRIC\n"
         "@PJL SET QELCOLOROPERATIONTYPE=QUALITY\n"
         "@PJL SET QELBKGENERATEMODE=IMAGE2GRAPHIC2\n"
         "@PJL SET QELTEXTBKGENERATEMODE=AUTO\n"
         "@PJL SET QELBKPRESERVATIONMODE=ENABLE\n",
         2},
        {"CMYK profile 4, no intent without a print profile",
         {{SettingId::CmykSimulation, 7},
          {SettingId::RenderingIntent, 1},
          {SettingId::ColorOperation, 0},
          {SettingId::BlackGenerationCustom, 1},
          {SettingId::TrueBlack, 1}},
         0,
         "@PJL SET QELRGBPROFILENUM=0\n"
         "@PJL SET QELCMYKPROFILENUM=4\n"
         "@PJL SET QELRGBTOCMYKSIMULATIONMODE=DISABLE\n"
         "@PJL SET QELPRINTPROFILENUM=0\n"
         "@PJL SET QELCOLOROPERATIONTYPE=FAST\n"
         "@PJL SET QELBKGENERATEMODE=IMAGE1GRAPHIC1\n"
         "@PJL SET QELBKPRESERVATIONMODE=DISABLE\n",
         1},
        {"SWOP, saturation",
         {{SettingId::CmykSimulation, 1}, {SettingId::PrintProfileNumber, 1}, {SettingId::RenderingIntent, 1}},
         0,
         "@PJL SET QELRGBPROFILENUM=0\n"
         "@PJL SET QELCMYKPROFILENUM=0\n"
         "@PJL SET QELINKSIMULATIONMODE=SWOP\n"
         "@PJL SET QELRGBTOCMYKSIMULATIONMODE=DISABLE\n"
         "@PJL SET QELPRINTPROFILENUM=1\n"
         "@PJL SET QELRENDERINGINTENT=SATURATION\n"
         "@PJL SET QELCOLOROPERATIONTYPE=NORMAL2\n"
         "@PJL SET QELBKGENERATEMODE=IMAGE1GRAPHIC1\n"
         "@PJL SET QELBKPRESERVATIONMODE=DISABLE\n",
         0},
        {"Euroscale, perceptual",
         {{SettingId::CmykSimulation, 2}, {SettingId::PrintProfileNumber, 3}},
         0,
         "@PJL SET QELRGBPROFILENUM=0\n"
         "@PJL SET QELCMYKPROFILENUM=0\n"
         "@PJL SET QELINKSIMULATIONMODE=EUROSCALE\n"
         "@PJL SET QELRGBTOCMYKSIMULATIONMODE=DISABLE\n"
         "@PJL SET QELPRINTPROFILENUM=3\n"
         "@PJL SET QELRENDERINGINTENT=PERCEPTUAL\n"
         "@PJL SET QELCOLOROPERATIONTYPE=NORMAL2\n"
         "@PJL SET QELBKGENERATEMODE=IMAGE1GRAPHIC1\n"
         "@PJL SET QELBKPRESERVATIONMODE=DISABLE\n",
         0},
    };
    // Each row starts from the definitions' defaults.
    const std::vector<SettingRow> defaults = {
        {SettingId::RgbProfileNumber, 0},  {SettingId::CmykSimulation, 0},   {SettingId::ColorRoute, 0},
        {SettingId::PrintProfileNumber, 0}, {SettingId::RenderingIntent, 0}, {SettingId::ColorOperation, 1},
        {SettingId::BlackGenerationCustom, 0}, {SettingId::BlackPreservation, 0}, {SettingId::TrueBlack, 0}};
    for (const ProfileCase& row : rows) {
        SCOPED_TRACE(row.name);
        // Must come before the row's own settings, or it would overwrite them. It also undoes the
        // 188 that the "everything on" row leaves at 2. A setting newly used in a row has to be
        // added to the defaults too, or it leaks into the rows after it.
        SetPdev(defaults);
        SetPdev(row.settings);
        PlantInfo(PrinterInfoId::TextBlackGeneration, row.textBlack);
        // Starts as FALSE so that only the call itself can make the later EXPECT_TRUE pass; the
        // lambda carries the return value out of Capture by reference.
        BOOL result = FALSE;
        EXPECT_STREAM(row.expected, Capture([&](PDEV* pdev) { result = WriteColorProfileSettings(pdev); }));
        EXPECT_TRUE(result);
        EXPECT_EQ(row.trueBlackAfter, GetPdevSetting(pdev_, SettingId::TrueBlack));
    }
}

TEST_F(JobHeaderColorTest, CustomRouteWritesItsProfileAfterTheRoute)
{
    ASSERT_NE(nullptr, OpenColourJob());
    // ColorRoute 1 accounts for two lines here: the route is CUSTOM, and
    // QELRGBTOCMYKSIMULATIONMODE is ENABLE. The profile lines must stand between the route line
    // and the true-black line.
    SetPdev({{SettingId::ColorRouteMode, 2}, {SettingId::ColorRoute, 1}, {SettingId::ColorModeUi, 3}});
    EXPECT_STREAM("@PJL SET RENDERMODE=COLOR\n"
                  "@PJL SET LPARM:PCL QELCOLORSCREEN=NORMAL\n"
                  "@PJL SET QELCOLORROUTE=CUSTOM\n"
                  "@PJL SET QELRGBPROFILENUM=0\n"
                  "@PJL SET QELCMYKPROFILENUM=0\n"
                  "@PJL SET QELINKSIMULATIONMODE=OFF\n"
                  "@PJL SET QELRGBTOCMYKSIMULATIONMODE=ENABLE\n"
                  "@PJL SET QELPRINTPROFILENUM=0\n"
                  "@PJL SET QELCOLOROPERATIONTYPE=NORMAL2\n"
                  "@PJL SET QELBKGENERATEMODE=IMAGE1GRAPHIC1\n"
                  "@PJL SET QELBKPRESERVATIONMODE=DISABLE\n"
                  "@PJL SET LPARM:PCL QELTRUEBLACK=OFF\n"
                  "@PJL SET LPARM:PCL QELPENWIDTHADJUST=OFF\n",
                  Capture(WriteColorLines));
}

// --- colour-appearance blocks: the H field is the block's own length
struct AppearanceCase {
    // Number of data bytes, without the check byte that follows them in the record.
    UINT n;
    bool goodCheck;
    const char* field;   // nullptr: not sent
};
// Lengths 1 to 254 are accepted, and the table tests both edges: 0, 255 and 256 are refused. The
// field is the length as eight hex digits, so 200 gives H000000C8. The row of 17 has a valid
// length and fails on its check byte alone.
constexpr AppearanceCase kAppearanceCases[] = {
    {0, true, nullptr},  {1, true, "H00000001"},   {200, true, "H000000C8"}, {228, true, "H000000E4"},
    {254, true, "H000000FE"}, {255, true, nullptr}, {256, true, nullptr},     {17, false, nullptr},
};

TEST_F(JobHeaderColorTest, ColorAppearanceBlockDeclaresItsLength)
{
    ASSERT_NE(nullptr, OpenColourJob());
    for (const AppearanceCase& row : kAppearanceCases) {
        SCOPED_TRACE(testing::Message() << row.n << (row.goodCheck ? "" : ", bad check byte"));
        // The check byte sits at index n, so the largest row needs 257 bytes. The 0xCC filling
        // makes bytes taken from beyond the record stand out in the comparison.
        std::vector<BYTE> record(kColorDataRecordBytes + 1, 0xCC);
        // Spreads the data over the byte range, including a zero: index 73 gives 73 * 7 + 1 = 512,
        // which is 0 as a byte. A writer that treated the data as a C string would stop there in
        // the rows of 200 and more.
        for (UINT i = 0; i < row.n; ++i)
            record[i] = static_cast<BYTE>(i * 7 + 1);
        // Adding 1 always yields a different byte, even when the sum wraps from 255 to 0.
        record[row.n] = static_cast<BYTE>(ColorDataCheckByte(record.data(), row.n) + (row.goodCheck ? 0 : 1));
        BOOL result = FALSE;
        const std::string stream = Capture(
            [&](PDEV* pdev) { result = WriteColorAppearanceBlock(pdev, "COLORAPPEARANCENT", record.data(), row.n); });
        // A refused record must leave no trace in the stream, not even the QELWRITE line, and must
        // be reported as FALSE.
        if (row.field == nullptr) {
            EXPECT_STREAM("", stream);
            EXPECT_FALSE(result);
            continue;
        }
        EXPECT_TRUE(result);
        // The layout is the command line with its LF, exactly n raw bytes, then the exit sequence.
        // The check byte is verified but not sent.
        EXPECT_STREAM(std::string("@PJL QELWRITE LOCATE:COLORAPPEARANCENT DATA=") + row.field + "\n" +
                          std::string(record.begin(), record.begin() + row.n) + kUel,
                      stream);
    }
}

TEST_F(JobHeaderColorTest, ColorAppearanceBlocksOfAnIniPreset)
{
    // The colour INI lies beside the rendering library.
    g_driverModule = LoadLibraryW((driverFolder_ + u"ZBN36WRM.DLL").c_str());
    ASSERT_NE(nullptr, g_driverModule);
    // ColorMatching 3 takes the colour data from an INI preset, here the one with kind 0 and id 1.
    // Both of its blocks, NT and then NV, come after all the text lines of the header.
    ASSERT_NE(nullptr, OpenDcWith({{SettingId::ColorMode, 1},
                                   {SettingId::ColorAdjustOn, 1},
                                   {SettingId::ColorRouteMode, 1},
                                   {SettingId::ColorMatching, 3},
                                   {SettingId::CcmPresetKind, 0},
                                   {SettingId::CcmPresetId, 1}}));
    pdev_->greyLevels = 1;
    // The explicit length is required because the data begins with a zero byte. Its 17 bytes are
    // the H00000011 of the expected line; the NV data has 6 bytes and no zero, so a plain literal
    // will do.
    const std::string ntBytes("\x00\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0\xC0\xD0\xE0\xF0\xFF", 17);
    const std::string nv = "\x0A\x1B\x2C\x3D\x4E\x5F";
    EXPECT_STREAM(std::string("@PJL SET RENDERMODE=COLOR\n"
                              "@PJL SET LPARM:PCL QELCOLORSCREEN=NORMAL\n"
                              "@PJL SET QELCOLORROUTE=ASIC\n"
                              "@PJL SET QELBKGENERATEMODE=IMAGE1GRAPHIC1\n"
                              "@PJL SET LPARM:PCL QELTRUEBLACK=OFF\n"
                              "@PJL SET LPARM:PCL QELPENWIDTHADJUST=OFF\n"
                              "@PJL QELWRITE LOCATE:COLORAPPEARANCENT DATA=H00000011\n") +
                      ntBytes + kUel + "@PJL QELWRITE LOCATE:COLORAPPEARANCENV DATA=H00000006\n" + nv + kUel,
                  Capture(WriteColorLines));
}

// A colour-data source the package does not have gives no block; one it has that cannot be
// read fails the job, so that no job prints without the colours it was set up for.
TEST_F(JobHeaderColorTest, UnreadableColourDataFailsTheJob)
{
    // Loaded once for all rows; Close in the loop ends the PDEV only, and TearDown frees the
    // library.
    g_driverModule = LoadLibraryW((driverFolder_ + u"ZBN36WRM.DLL").c_str());
    ASSERT_NE(nullptr, g_driverModule);
    const struct {
        const char* name;
        INT matching;              // SettingId::ColorMatching: 1 files, 3 INI preset
        const char* failing;       // the call made to fail once; NULL: none
        const char16_t* removed;   // a package file taken away for the row; NULL: none
        bool fails;
        const char* block;         // the block's line; NULL: no colour-appearance block
    } rows[] = {
        {"files", 1, nullptr, nullptr, false, "COLORAPPEARANCENV DATA=H000000C8\n"},
        {"files, one not there", 1, nullptr, u"ZBN36NV1.DAT", false, nullptr},
        {"files, printer information not read", 1, "GetPrinterW", nullptr, true, nullptr},
        {"files, a file not opened", 1, "CreateFileW", nullptr, true, nullptr},
        {"files, a file not read", 1, "ReadFile", nullptr, true, nullptr},
        {"INI preset", 3, nullptr, nullptr, false, "COLORAPPEARANCENT DATA=H00000011\n"},
        {"INI preset, colour INI not there", 3, nullptr, u"ZBN36CCM.INI", false, nullptr},
        {"INI preset, capability INI not read", 3, "GetPrivateProfileStringW", nullptr, true, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row gets a new PDEV, so that a WriteFailed flag or pending output from the row
        // before cannot decide the result.
        Close();
        ASSERT_NE(nullptr, OpenDcWith({{SettingId::ColorMode, 1},
                                       {SettingId::ColorAdjustOn, 1},
                                       {SettingId::ColorRouteMode, 1},
                                       {SettingId::ColorMatching, row.matching},
                                       {SettingId::ColorProfile, 1},
                                       {SettingId::CcmPresetKind, 0},
                                       {SettingId::CcmPresetId, 1}}));
        pdev_->greyLevels = 1;
        // The header is written directly here instead of through Capture, so the test provides the
        // output buffers itself and reads the result with Pending.
        ASSERT_TRUE(AllocOutputBuffers(pdev_));
        const std::string removed = row.removed != nullptr ? host::LinuxPathOf(driverFolder_ + row.removed) : "";
        if (!removed.empty()) {
            ASSERT_EQ(0, std::remove(removed.c_str()));
        }
        // Armed only after the PDEV is open and its buffers exist; earlier, the single failure
        // could be spent on a call made while opening.
        if (row.failing != nullptr)
            host::InjectFailure(row.failing, 1);
        WriteColorLines(pdev_);
        // Comes before the file is put back, so that a failure not yet used up cannot hit
        // PlaceFile or the next row's open.
        host::ClearFaults();
        if (!removed.empty()) {
            const std::u16string name = row.removed;
            // Restores the file from the package sources, since later rows read the same folder.
            // Narrowing the name character by character is correct because the names are plain
            // ASCII.
            PlaceFile(std::string(ZBN36_PACKAGE_SOURCE_DIR) + "/" + std::string(name.begin(), name.end()),
                      driverFolder_ + row.removed);
        }
        EXPECT_EQ(row.fails, HasJobFlag(pdev_, JobFlag::WriteFailed));
        const std::string written = Pending();
        if (row.block != nullptr) {
            EXPECT_NE(std::string::npos, written.find(row.block)) << VisibleBytes(written);
        } else {
            // Searches for the common stem of the names, so neither an NT nor an NV block can slip
            // through.
            EXPECT_EQ(std::string::npos, written.find("COLORAPPEARANCE")) << VisibleBytes(written);
        }
    }
}

}  // namespace
