// The model's regional defaults of the setting definitions, by the user's country: the
// paper, the user-size unit and dimensions, and the watermark face of the screen.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/hook_registry.h"
#include "common/devmode/devmode_holder.h"
#include "common/services/arena.h"
#include "common/services/driver_lock.h"
#include "host/testing.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/planted_definitions.h"
#include "ui/entry/extension_registry.h"
#include "ui/features/feature_hooks.h"

namespace {

// The ids of the user-size dimensions. The length has the lower number, so the two are easily
// swapped.
constexpr INT kWidth = 402;
constexpr INT kLength = 401;
// The same kinds of settings inside custom paper and watermark records. They have definitions and
// defaults of their own, which the tests check alongside those of the document.
constexpr INT kRecWidth = static_cast<INT>(SettingId::CustomPaperRecWidth);
constexpr INT kRecLength = static_cast<INT>(SettingId::CustomPaperRecLength);
constexpr INT kRecUnit = static_cast<INT>(SettingId::CustomPaperRecUnit);
constexpr INT kRecFont = static_cast<INT>(SettingId::WatermarkRecFont);
constexpr INT kRecCharSet = static_cast<INT>(SettingId::WatermarkRecCharSet);

// Builds one paper record. Width and length are in tenths of a millimetre; the dot sizes are
// derived from them at 300 dots per inch.
std::string PaperXml(int id, const std::string& name, int width, int length)
{
    auto pair = [](const char* tag, int x, int y) {
        return std::string("<") + tag + "><X>" + std::to_string(x) + "</X><Y>" + std::to_string(y) + "</Y></" +
               tag + ">";
    };
    // 254 tenths of a millimetre make an inch: 2100 * 300 / 254 gives 2480 dots, with the fraction
    // cut off.
    const int dotsX = width * 300 / 254;
    const int dotsY = length * 300 / 254;
    return "<Paper><DMPaperID>" + std::to_string(id) + "</DMPaperID><Name>" + name +
           "</Name><PaperTypeFlag>0</PaperTypeFlag><PaperSourceFlag>0</PaperSourceFlag>" +
           pair("PaperSizeMillimeter", width, length) + pair("PaperSizeDot", dotsX, dotsY) + "<PaperSizePortraitDot>" +
           pair("Page", dotsX - 100, dotsY - 100) + pair("Margin", 100, 100) +
           "</PaperSizePortraitDot><PaperSizeLandscapeDot>" + pair("Page", dotsX - 100, dotsY - 100) +
           pair("Margin", 100, 100) + "</PaperSizeLandscapeDot></Paper>";
}

// Plants a small driver with known defaults and registers the extensions, so that the defaults
// read through a DefinitionView show what the hook changed.
class DefinitionDefaults : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        // The planted values differ from the results wherever a change is expected. The output
        // paper starts at 11, which no country yields, so even a result of A4 proves that it was
        // written. Arial and character set 0 do the same for the watermark.
        const std::vector<PlantedSetting> settings = {
            {static_cast<INT>(SettingId::PaperSize), u"short", u"9"},
            {static_cast<INT>(SettingId::OutputPaperSize), u"short", u"11"},
            {static_cast<INT>(SettingId::WatermarkFont), u"string", u"Arial", 32},
            {static_cast<INT>(SettingId::WatermarkCharSet), u"int", u"0"},
            {static_cast<INT>(SettingId::UserPaperUnit), u"int", u"0"},
            {kLength, u"int", u"2970"},
            {kWidth, u"int", u"2100"},
            {403, u"short", u"9", 4, 5},
            {404, u"short", u"1", 4, 5},
            {.id = kRecWidth, .type = u"int", .value = u"2100", .dataClass = 2},
            {.id = kRecLength, .type = u"int", .value = u"2970", .dataClass = 2},
            {.id = kRecUnit, .type = u"int", .value = u"0", .dataClass = 2},
            {.id = kRecFont, .type = u"string", .value = u"Arial", .dataSize = 32, .dataClass = 3},
            {.id = kRecCharSet, .type = u"int", .value = u"0", .dataClass = 3},
        };
        // The list file ties the others together: kind 4 names the setting definitions, kind 3 the
        // paper sizes.
        WriteDriverFile(u"T.XML",
                        "<?xml version=\"1.0\"?><FileList><DriverName>ZBN36 Colour Laser</DriverName>"
                        "<ModuleName>T</ModuleName><Destination>TData</Destination><Files count=\"2\">"
                        "<File kind=\"4\" location=\"1\">TFD.XML</File><File kind=\"3\" location=\"1\">TPS.XML</File>"
                        "</Files></FileList>");
        WriteDriverFile(u"TFD.XML", DefinitionFileText(settings));
        // The Letter record is not the first: the hook looks for it by its DMPaperID.
        WriteDriverFile(u"TPS.XML", "<?xml version=\"1.0\"?>\n<PaperSizeDefintion>" + PaperXml(9, "A4", 2100, 2970) +
                                        PaperXml(1, "Letter", 2159, 2794) + "</PaperSizeDefintion>");
        AddDriverAndPrinter(u"T.XML");
        // Cleared first, so that registration starts from empty registries whatever an earlier
        // test left behind. TearDown clears them again to keep these hooks out of the tests that
        // follow.
        ClearRegistries();
        ASSERT_TRUE(RegisterExtensions());
    }
    void TearDown() override
    {
        ClearRegistries();
        DriverTest::TearDown();
    }

    // The document's defaults and, with the rec prefix, those of the records. Read fills this by
    // position, so the order of the fields must match its return statement.
    struct Defaults {
        INT paper, outputPaper, unit, width, length, recUnit, recWidth, recLength, charSet, recCharSet;
        std::u16string font, recFont;
    };
    // The defaults a fresh setting database gives in the country.
    Defaults Read(int country)
    {
        // Drops the loaded definitions, so that the view below loads them afresh and the hook runs
        // for this country. Without this, the results of the previous country would still be
        // there.
        FreeAllDriverData();
        host::SetUserCountry(country);
        DefinitionView view(printer_, info_);
        auto text = [&](INT id) {
            const FunctionData* d = view.Find(id);
            // A missing setting or a null text becomes an empty string, which then fails the
            // comparison instead of crashing. The text is copied because the result outlives the
            // view.
            return d != nullptr && d->defaultValue.text != nullptr ? std::u16string(d->defaultValue.text) : u"";
        };
        return {view.GetDefault(SettingId::PaperSize), view.GetDefault(SettingId::OutputPaperSize),
                view.GetDefault(SettingId::UserPaperUnit), view.GetDefault(kWidth), view.GetDefault(kLength),
                view.GetDefault(kRecUnit), view.GetDefault(kRecWidth), view.GetDefault(kRecLength),
                view.GetDefault(SettingId::WatermarkCharSet), view.GetDefault(kRecCharSet),
                text(static_cast<INT>(SettingId::WatermarkFont)), text(kRecFont)};
    }
};

}  // namespace

TEST_F(DefinitionDefaults, ByCountry)
{
    // 597 and 598 are adjacent codes with different results, which pins down the edge between
    // them. The last case has a country that cannot be read and must fall back to A4 and
    // millimetres.
    struct Case {
        int country;
        INT paper;
        INT unit;
        INT width;
        INT length;
    } cases[] = {
        {1, 1, 1, 2159, 2794},     // United States: Letter
        {49, 9, 0, 2100, 2970},    // Germany: A4, the sizes as defined
        {597, 9, 0, 2100, 2970},   // Suriname
        {598, 1, 1, 2159, 2794},   // Uruguay
        {100001, 9, 0, 2100, 2970},   // longer than the 5 digits asked: GetLocaleInfoW fails
    };
    for (const Case& c : cases) {
        // Names the country in a failure message, since the same checks run for each case.
        SCOPED_TRACE(testing::Message() << "country " << c.country);
        const Defaults d = Read(c.country);
        EXPECT_EQ(c.paper, d.paper);
        EXPECT_EQ(c.paper, d.outputPaper);
        EXPECT_EQ(c.unit, d.unit);
        EXPECT_EQ(c.unit, d.recUnit);
        // For Letter these are the dimensions of the record in TPS.XML, 2159 x 2794 tenths or 8.5
        // x 11 inches. For A4 they are the planted values.
        EXPECT_EQ(c.width, d.width);
        EXPECT_EQ(c.width, d.recWidth);
        EXPECT_EQ(c.length, d.length);
        EXPECT_EQ(c.length, d.recLength);
        // Every country: the screen's sans-serif face and DEFAULT_CHARSET.
        EXPECT_EQ(u"DejaVu Sans", d.font);
        EXPECT_EQ(u"DejaVu Sans", d.recFont);
        EXPECT_EQ(DEFAULT_CHARSET, d.charSet);
        EXPECT_EQ(DEFAULT_CHARSET, d.recCharSet);
    }
}

TEST_F(DefinitionDefaults, WithoutTheirSourcesTheDefaultsStay)
{
    // No paper file: no Letter size to take; no screen DC: the face stays.
    WriteDriverFile(u"TPS.XML", "<?xml version=\"1.0\"?>\n<PaperSizeDefintion></PaperSizeDefintion>");
    // The definitions must be loaded again to notice the replaced paper file.
    FreeAllDriverData();
    host::SetUserCountry(1);
    host::InjectFailure("GetDC");
    host::InjectFailure("GetDC", 2);
    DefinitionView view(printer_, info_);
    // The country asks for Letter, but without a Letter record there are no dimensions to copy, so
    // the planted A4 size remains in the document and record settings.
    EXPECT_EQ(2100, view.GetDefault(kWidth));
    EXPECT_EQ(2970, view.GetDefault(kRecLength));
    // The paper number depends on the country alone, so it changes to Letter even without the
    // paper file.
    EXPECT_EQ(1, view.GetDefault(SettingId::PaperSize));
    EXPECT_EQ(u"Arial", std::u16string(view.Find(SettingId::WatermarkFont)->defaultValue.text));
}

// The defaults are rewritten at each driver default and printer initialisation: the face
// buffer is taken once, not again at every run.
TEST_F(DefinitionDefaults, RunsAgainWithoutTakingArenaMemory)
{
    DefinitionView view(printer_, info_);
    DriverData* node = view.Node();
    ASSERT_NE(nullptr, node);
    // Adds up the free bytes over the arena's chain of blocks, starting with the one embedded in
    // the arena. An allocation from an existing block lowers the sum and a new block alters it as
    // well, so an equal sum means nothing was taken.
    auto freeBytes = [&] {
        UINT total = 0;
        for (const ArenaBlock* block = &node->arena->first; block != nullptr; block = block->next)
            total += block->free;
        return total;
    };
    const WCHAR* face = view.Find(SettingId::WatermarkFont)->defaultValue.text;
    // The document's and the record's setting point to the same face buffer.
    EXPECT_EQ(face, view.Find(kRecFont)->defaultValue.text);
    // Measured after the view has loaded the definitions, so the one allowed allocation is already
    // behind.
    const UINT before = freeBytes();
    for (int i = 0; i < 50; ++i)
        RunDefinitionHooks(printer_, info_);
    EXPECT_EQ(before, freeBytes());
    // The address must stay the same too, as pointers to the default text may be held across runs.
    EXPECT_EQ(face, view.Find(SettingId::WatermarkFont)->defaultValue.text);
    EXPECT_EQ(u"DejaVu Sans", std::u16string(face));
}

// A hook run waits for a thread that holds the driver lock, so no reader sees half-changed defaults.
TEST_F(DefinitionDefaults, ChangesDefinitionsOnlyUnderTheDriverLock)
{
    DefinitionView view(printer_, info_);
    DriverData* node = view.Node();
    FunctionData* charSet = view.Find(SettingId::WatermarkCharSet);
    ASSERT_NE(nullptr, charSet);
    // Loading has already run the hook, so the value is put back to 0 to make the next write
    // visible.
    charSet->defaultValue.number = 0;
    std::atomic<bool> done{false};
    // Taken before the thread starts; otherwise the hook could finish before the lock is held.
    EnterDriverLock();
    // Calls the hook function directly with the loaded node's arena and definitions, so the thread
    // has nothing to load and its one task is the change under test.
    std::thread run([&] {
        AdjustDefinitionDefaults(printer_, info_, node->arena, charSet, node->functionCount, node->functions);
        done = true;
    });
    // Gives the thread time to reach the lock. If it starts later than that, the checks below
    // still hold, so a slow machine does not make the test fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());
    EXPECT_EQ(0, charSet->defaultValue.number);
    // Must come before the join: the thread is waiting for this lock, and joining it while holding
    // the lock would never end.
    LeaveDriverLock();
    run.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(DEFAULT_CHARSET, charSet->defaultValue.number);
}

// A later run follows the user's country, and DEVMODEs built after it carry the new defaults.
TEST_F(DefinitionDefaults, ALaterRunFollowsTheCountry)
{
    host::SetUserCountry(49);
    DevmodeHolder before;
    // Building the first DEVMODE loads the definitions with the German defaults, which the later
    // run then has to overwrite.
    ASSERT_TRUE(before.Init(printer_, info_, nullptr, DevmodeSource::Defaults));
    EXPECT_EQ(9, before.devmode->dmPaperSize);
    host::SetUserCountry(1);
    // Runs the hooks on the definitions already loaded, without FreeAllDriverData, so the change
    // of country takes effect in place.
    RunDefinitionHooks(printer_, info_);
    DevmodeHolder after;
    ASSERT_TRUE(after.Init(printer_, info_, nullptr, DevmodeSource::Defaults));
    EXPECT_EQ(1, after.devmode->dmPaperSize);
    // The new defaults reach the driver's own settings as well as the public dmPaperSize: Letter's
    // width of 2159 tenths, and unit 1 for inches.
    EXPECT_EQ(2159, after.accessor->GetInt(kWidth));
    EXPECT_EQ(1, after.accessor->GetInt(SettingId::UserPaperUnit));
}
