// The model's fix-up of a merged DEVMODE, rule by rule, and through DocumentPropertiesW of
// the installed UI library.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/devmode/devmode_holder.h"
#include "common/devmode/private_devmode.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/stores/devopt_store.h"
#include "host/testing.h"
#include "tests/ui/features/model_definitions.h"
#include "ui/features/feature_hooks.h"

namespace {

using S = SettingId;
using Values = std::vector<std::pair<S, INT>>;

// Checks how a merged DEVMODE is brought into line with the installed options, the model and the
// user. The table cases set up definitions, options and user name, change a DEVMODE of the
// defaults, call FixupMergedDevmode and read settings back. A second test gives the fix-up a
// DEVMODE cut short, to show that it respects dmSize. The last fixture installs a packaged printer
// and reaches the same rules through DocumentPropertiesW, where only the input DEVMODE, the
// printer data, the user name and the country can be varied.
constexpr auto kMonochromeModel = static_cast<PrinterInfoId>(15);

// One row of the table. Given values are laid over the defaults, and only the settings listed as
// expected are compared, so a row says nothing about other settings the fix-up may have changed.
struct FixupCase {
    const char* name;
    std::vector<PlantedInfo> infos;
    std::vector<std::pair<S, DWORD>> options;   // installed options; the others at their defaults
    const char16_t* user;                        // NULL: an ordinary user
    Values given;                                // the merged DEVMODE before the fix-up
    Values expected;
};

const PlantedInfo kDriverScaling{PrinterInfoId::DriverScaling, 1};
// Storage as standard counts like the installed option: the row that uses it alone keeps its held
// job although OptionStorage is 0. Duplex as standard does the same for a missing duplex unit.
const PlantedInfo kStorageStandard{PrinterInfoId::JobStorageStandard, 1};
const PlantedInfo kDuplexStandard{PrinterInfoId::DuplexStandard, 1};
const std::pair<S, DWORD> kStorage{S::OptionStorage, 1};

// With the default of one tray, bin 260 falls back to 7, while with three trays 260 and 259 both
// stay. A request for 600 dpi moves kMode300 to kMode600 but leaves kMode600b, which already has
// that resolution. A booklet without a duplex unit loses its whole layout and goes back to one
// page per sheet; plain 4-up keeps its pages and only becomes one-sided. Secure print by option
// forces JobType 2 and clears KeepJob, except when the DEVMODE already asks for that same kind.
const FixupCase kCases[] = {
    // 1. Input bins.
    {"a bin of a tray not installed gives the default", {}, {}, nullptr,
     {{S::DefaultSource, 260}, {S::CoverSource, 15}}, {{S::DefaultSource, 7}, {S::CoverSource, 15}}},
    {"installed trays keep their bins", {}, {{S::OptionTrays, 3}}, nullptr,
     {{S::DefaultSource, 260}, {S::CoverSource, 259}}, {{S::DefaultSource, 260}, {S::CoverSource, 259}}},
    // 2. Quality.
    {"600 dpi on a 300-dpi mode: the first 600-dpi mode", {}, {}, nullptr,
     {{S::PrintMode, model_test::kMode300}, {S::PrintQuality, 600}}, {{S::PrintMode, model_test::kMode600}}},
    {"a mode at the dpi asked stays", {}, {}, nullptr,
     {{S::PrintMode, model_test::kMode600b}, {S::PrintQuality, 600}}, {{S::PrintMode, model_test::kMode600b}}},
    {"a dpi no mode has", {}, {}, nullptr, {{S::PrintQuality, 450}}, {{S::PrintMode, model_test::kMode300}}},
    {"DMRES_MEDIUM", {}, {}, nullptr, {{S::PrintQuality, DMRES_MEDIUM}}, {{S::PrintMode, DMRES_MEDIUM}}},
    {"below DMRES_HIGH", {}, {}, nullptr, {{S::PrintQuality, -5}}, {{S::PrintMode, model_test::kMode300}}},
    {"without DM_PRINTQUALITY", {}, {}, nullptr, {{S::FieldPrintQuality, 0}, {S::PrintQuality, 1200}},
     {{S::PrintMode, model_test::kMode300}}},
    // 3. Collation.
    {"collation follows dmCollate", {}, {}, nullptr, {{S::Collate, 0}}, {{S::CollateCopies, 0}}},
    {"collation not linked", {}, {}, nullptr, {{S::CollateLinked, 0}, {S::Collate, 0}}, {{S::CollateCopies, 1}}},
    // 4. and 5. Scaling.
    {"scaling on: the percent of dmScale", {}, {}, nullptr, {{S::ScalingOn, 1}, {S::Scale, 150}},
     {{S::FieldScale, 1}, {S::Scale, 150}, {S::ScalePercent, 150}}},
    {"scaling off: 100 percent", {}, {}, nullptr, {{S::Scale, 150}, {S::ScalePercent, 80}},
     {{S::FieldScale, 0}, {S::Scale, 100}, {S::ScalePercent, 100}}},
    {"the driver scales, scaling on", {kDriverScaling}, {}, nullptr,
     {{S::ScaleByDriver, 1}, {S::ScalingOn, 1}, {S::Scale, 150}, {S::ScalePercent, 80}},
     {{S::FieldScale, 0}, {S::Scale, 100}, {S::ScalePercent, 80}}},
    {"the driver scales, scaling off", {kDriverScaling}, {}, nullptr,
     {{S::ScaleByDriver, 1}, {S::Scale, 150}, {S::ScalePercent, 80}},
     {{S::FieldScale, 0}, {S::Scale, 100}, {S::ScalePercent, 100}}},
    {"driver scaling wants its printer information", {}, {}, nullptr,
     {{S::ScaleByDriver, 1}, {S::ScalingOn, 1}, {S::Scale, 150}},
     {{S::FieldScale, 1}, {S::Scale, 150}, {S::ScalePercent, 150}}},
    // 6. Job storage and secure print.
    {"no storage: a held job prints normally", {}, {}, nullptr,
     {{S::JobType, 1}, {S::KeepJob, 1}, {S::SecureMode, 1}}, {{S::JobType, 0}, {S::KeepJob, 0}, {S::SecureMode, 0}}},
    {"storage as standard", {kStorageStandard}, {}, nullptr, {{S::JobType, 1}, {S::KeepJob, 1}},
     {{S::JobType, 1}, {S::KeepJob, 1}}},
    {"secure print by ID card", {}, {kStorage, {S::OptionSecurePrint, 2}}, nullptr, {{S::KeepJob, 1}},
     {{S::JobType, 2}, {S::KeepJob, 0}, {S::SecureMode, 2}}},
    {"secure print by password", {kStorageStandard}, {{S::OptionSecurePrint, 1}}, nullptr, {},
     {{S::JobType, 2}, {S::KeepJob, 0}, {S::SecureMode, 1}}},
    {"secure print of that kind already: the job is kept", {}, {kStorage, {S::OptionSecurePrint, 2}}, nullptr,
     {{S::JobType, 2}, {S::SecureMode, 2}, {S::KeepJob, 1}}, {{S::JobType, 2}, {S::SecureMode, 2}, {S::KeepJob, 1}}},
    // 7. Duplex.
    {"a booklet without a duplex unit", {}, {}, nullptr,
     {{S::LayoutKind, 1}, {S::PagesPerSheet, 4}, {S::NupColumns, 2}, {S::NupRows, 2}, {S::Duplex, 2}},
     {{S::LayoutKind, 0}, {S::PagesPerSheet, 1}, {S::NupColumns, 1}, {S::NupRows, 1}, {S::Duplex, 1}}},
    {"N-up without a duplex unit stays, printed one-sided", {}, {}, nullptr,
     {{S::PagesPerSheet, 4}, {S::Duplex, 3}}, {{S::PagesPerSheet, 4}, {S::Duplex, 1}}},
    {"a duplex unit installed", {}, {{S::OptionDuplexUnit, 1}}, nullptr,
     {{S::LayoutKind, 1}, {S::PagesPerSheet, 4}, {S::Duplex, 2}},
     {{S::LayoutKind, 1}, {S::PagesPerSheet, 4}, {S::Duplex, 2}}},
    {"duplex as standard", {kDuplexStandard}, {}, nullptr, {{S::LayoutKind, 1}, {S::Duplex, 2}},
     {{S::LayoutKind, 1}, {S::Duplex, 2}}},
    // 8. Spool-all.
    {"a secure job does not spool all", {}, {kStorage}, nullptr, {{S::JobType, 2}, {S::SecureMode, 1}},
     {{S::SpoolAll, 0}}},
    {"a held job with the built-in PIN spools all", {}, {kStorage}, nullptr, {{S::JobType, 2}}, {{S::SpoolAll, 1}}},
    // 9. Test accounts: never secure print off.
    {"a test account keeps secure print", {}, {kStorage, {S::OptionSecurePrint, 2}}, u"DTMLLUAdminUser", {},
     {{S::JobType, 2}, {S::SecureMode, 2}}},
    {"a test account keeps a held job", {}, {kStorage}, u"WDKLclStdUsr", {{S::JobType, 2}, {S::KeepJob, 1}},
     {{S::JobType, 2}, {S::SecureMode, 0}, {S::KeepJob, 1}}},
    {"a test account prints a proof normally", {}, {kStorage}, u"DTMLLUAdminUser",
     {{S::JobType, 1}, {S::SecureMode, 1}}, {{S::JobType, 0}, {S::SecureMode, 0}}},
    {"another user keeps the proof", {}, {kStorage}, u"alice", {{S::JobType, 1}, {S::SecureMode, 1}},
     {{S::JobType, 1}, {S::SecureMode, 1}}},
    // 10. Colour.
    {"colour asked on a monochrome DEVMODE", {}, {}, nullptr,
     {{S::ColorMode, 0}, {S::ColorMatching, 2}, {S::ColorModeUi, 10}},
     {{S::Color, 2}, {S::ColorMode, 1}, {S::ColorAdjustOn, 0}, {S::ColorRouteMode, 0}, {S::ColorMatching, 0},
      {S::ColorModeUi, 0}}},
    {"a monochrome model stays monochrome", {{kMonochromeModel, 1}}, {}, nullptr,
     {{S::ColorMode, 0}, {S::ColorMatching, 2}, {S::ColorModeUi, 10}},
     {{S::ColorMode, 0}, {S::ColorMatching, 2}, {S::ColorModeUi, 10}}},
    {"monochrome asked on a colour DEVMODE", {}, {}, nullptr, {{S::Color, 1}},
     {{S::Color, 1}, {S::ColorMode, 0}, {S::ColorAdjustOn, 1}, {S::ColorRouteMode, 0}, {S::ColorMatching, 2},
      {S::ColorModeUi, 10}}},
    {"without DM_COLOR", {}, {}, nullptr, {{S::FieldColor, 0}, {S::Color, 1}},
     {{S::ColorMode, 1}, {S::ColorMatching, 1}, {S::ColorModeUi, 1}}},
};

class DevmodeFixup : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        WriteDriverFile(u"T.XML", model_test::kFileList);
        WriteDriverFile(u"TFD.XML", model_test::DefinitionsWith({}));
        AddDriverAndPrinter(u"T.XML");
    }
    // Writes all four options every time, listed or not. The rows share one printer, so an option
    // left out would keep the value that an earlier row stored.
    void InstallOptions(const std::vector<std::pair<S, DWORD>>& options)
    {
        DevOptStore store(printer_, info_);
        for (S id : {S::OptionTrays, S::OptionDuplexUnit, S::OptionStorage, S::OptionSecurePrint}) {
            // One tray is the default; the other three options are off at 0.
            DWORD value = id == S::OptionTrays ? 1 : 0;
            for (const auto& [option, installed] : options)
                if (option == id)
                    value = installed;
            ASSERT_TRUE(store.Set(static_cast<INT>(id), &value, sizeof(value)));
        }
    }
};

}  // namespace

TEST_F(DevmodeFixup, TheRulesInTheirOrder)
{
    for (const FixupCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The order matters: new definitions, then the loaded data dropped, then the options
        // stored, and only then a DEVMODE initialised, so that everything the fix-up consults
        // belongs to this row.
        WriteDriverFile(u"TFD.XML", model_test::DefinitionsWith(c.infos));
        FreeAllDriverData();
        InstallOptions(c.options);
        // The name is set for each row, also for an ordinary user, because the test account of an
        // earlier row would otherwise still be in force.
        host::SetUserNameForTest(c.user != nullptr ? c.user : u"alice");
        DevmodeHolder holder;
        ASSERT_TRUE(holder.Init(printer_, info_, nullptr, DevmodeSource::Defaults));
        ASSERT_NE(nullptr, holder.accessor);
        for (const auto& [id, value] : c.given)
            ASSERT_EQ(1, holder.accessor->SetInt(id, value)) << static_cast<UINT>(id);
        // The given values stand for the result of a merge, so they may contradict each other on
        // purpose, such as Color 1 beside the ColorMode 1 of the defaults. Here the public field
        // wins: ColorMode becomes 0, with matching 2 and page choice 10.
        FixupMergedDevmode(printer_, info_, holder.view, holder.accessor);
        for (const auto& [id, value] : c.expected)
            EXPECT_EQ(value, holder.accessor->GetInt(id)) << "setting " << static_cast<UINT>(id);
    }
}

// A DEVMODE whose dmSize ends before dmPrintQuality: the fields past it are neither read nor
// written, whatever dmFields claims (the buffer is exactly dmSize bytes).
TEST_F(DevmodeFixup, FieldsPastDmSizeAreNotTrusted)
{
    DevmodeHolder holder;
    ASSERT_TRUE(holder.Init(printer_, info_, nullptr, DevmodeSource::Defaults));
    // dmPrintQuality is the first field left out. dmScale and dmDefaultSource lie before it and
    // remain; dmColor, dmDuplex and dmCollate lie behind it.
    constexpr WORD kShort = offsetof(DEVMODEW, dmPrintQuality);
    std::vector<BYTE> bytes(kShort);
    std::memcpy(bytes.data(), holder.devmode, kShort);
    // Copies as many bytes as the type of the value has, so callers must pass the exact field
    // type: WORD{0} writes 2 bytes where a plain 0 would write 4 and run into the next field.
    auto put = [&](size_t offset, auto value) { std::memcpy(bytes.data() + offset, &value, sizeof(value)); };
    auto word = [&](size_t offset) {
        WORD value;
        std::memcpy(&value, bytes.data() + offset, sizeof(value));
        return value;
    };
    put(offsetof(DEVMODEW, dmSize), kShort);
    // No private part follows either, so the buffer ends where dmSize says.
    put(offsetof(DEVMODEW, dmDriverExtra), WORD{0});
    // Four of the six flags claim fields beyond the end of the buffer; only DM_SCALE and
    // DM_DEFAULTSOURCE name fields that are present.
    put(offsetof(DEVMODEW, dmFields),
        DWORD{DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_COLLATE | DM_SCALE | DM_DEFAULTSOURCE});
    put(offsetof(DEVMODEW, dmScale), SHORT{150});
    put(offsetof(DEVMODEW, dmDefaultSource), SHORT{262});
    const std::vector<BYTE> before = bytes;
    // The view is the one of the complete DEVMODE; only the data behind the accessor is short.
    DevmodeAccessor accessor(holder.view, reinterpret_cast<DEVMODEW*>(bytes.data()));
    FixupMergedDevmode(printer_, info_, holder.view, &accessor);
    // What lies within dmSize follows the rules: an unknown bin, scaling off.
    EXPECT_EQ(7, word(offsetof(DEVMODEW, dmDefaultSource)));
    EXPECT_EQ(100, word(offsetof(DEVMODEW, dmScale)));
    // word() reads the low half of the 32-bit dmFields, which is enough because DM_SCALE is 0x10.
    EXPECT_EQ(0u, word(offsetof(DEVMODEW, dmFields)) & DM_SCALE);
    // Compares everything in front of dmFields, dmSize and dmDriverExtra included, so the fix-up
    // may not enlarge the DEVMODE to make room for the fields it lacks.
    EXPECT_EQ(0, std::memcmp(before.data(), bytes.data(), offsetof(DEVMODEW, dmFields)));
}

namespace {

// The merge of DocumentPropertiesW in the installed UI library runs the fix-up.
class DevmodeFixupExport : public HostTest {
protected:
    static constexpr const char16_t* kPrinter = u"Fixup Printer";
    void SetUp() override
    {
        HostTest::SetUp();
        InstallPackagePrinter(u"ZBN36 Colour Laser", kPrinter, true);
        ASSERT_TRUE(OpenPrinterW(Name(), &printer_, nullptr));
        info_ = QueryPrinterInfo2(printer_);
        ASSERT_NE(nullptr, info_);
    }
    // Runs even when an assertion in SetUp stopped it halfway, hence the two null checks. The
    // printer information and the handle are given back before the base class takes down the host.
    void TearDown() override
    {
        if (info_ != nullptr)
            MemFree(info_);
        if (printer_ != nullptr)
            ClosePrinter(printer_);
        FreeAllDriverData();
        HostTest::TearDown();
    }
    static LPWSTR Name() { return const_cast<LPWSTR>(kPrinter); }
    // Asks for the size first, with no buffers and mode 0, then fetches the DEVMODE. A negative
    // result would turn into a huge size_t, so it is replaced by 0 once the failure has been
    // recorded.
    std::vector<BYTE> Default()
    {
        const LONG size = DocumentPropertiesW(nullptr, printer_, Name(), nullptr, nullptr, 0);
        EXPECT_GT(size, 0);
        std::vector<BYTE> out(static_cast<size_t>(size > 0 ? size : 0));
        EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, Name(), Dm(out), nullptr, DM_OUT_BUFFER));
        return out;
    }
    // The input is taken by value, so the caller's bytes stay as they were whatever the call does
    // with its buffer. The output gets the size of the input.
    std::vector<BYTE> Merged(std::vector<BYTE> in)
    {
        std::vector<BYTE> out(in.size());
        EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, Name(), Dm(out), Dm(in), DM_IN_BUFFER | DM_OUT_BUFFER));
        return out;
    }
    // Makes a fresh view for each reading; it is declared first and so outlives the temporary
    // accessor that points to it.
    INT Read(std::vector<BYTE>& devmode, S id)
    {
        DefinitionView view(printer_, info_);
        return DevmodeAccessor(&view, Dm(devmode)).GetInt(id);
    }
    // The pointer goes straight into the vector's storage and is good only until the vector is
    // resized or assigned again.
    static DEVMODEW* Dm(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }

    HANDLE printer_ = nullptr;
    PRINTER_INFO_2W* info_ = nullptr;
};

}  // namespace

TEST_F(DevmodeFixupExport, DocumentPropertiesMergesThroughTheFixup)
{
    std::vector<BYTE> in = Default();
    // Confirms that the default is colour; otherwise the ColorMode of 0 after the merge would
    // prove nothing.
    ASSERT_EQ(1, Read(in, S::ColorMode));
    Dm(in)->dmColor = DMCOLOR_MONOCHROME;
    Dm(in)->dmCopies = -5;   // never taken
    // The flags mark the changed fields as set. The private settings are left at their defaults,
    // so the merged ColorMode 0, matching 2 and page choice 10 can only follow from dmColor, and
    // the PrintMode of -4 answers the 1200 dpi.
    Dm(in)->dmFields |= DM_COLOR | DM_COPIES | DM_PRINTQUALITY;
    Dm(in)->dmPrintQuality = 1200;
    std::vector<BYTE> out = Merged(in);
    EXPECT_EQ(1, Dm(out)->dmCopies);
    EXPECT_EQ(DMCOLOR_MONOCHROME, Dm(out)->dmColor);
    EXPECT_EQ(0, Read(out, S::ColorMode));
    EXPECT_EQ(10, Read(out, S::ColorModeUi));
    EXPECT_EQ(2, Read(out, S::ColorMatching));
    EXPECT_EQ(-4, Read(out, S::PrintMode));

    // ID-card secure print installed: every merged DEVMODE prints secure, a test account's too.
    WCHAR name[kDevOptNameChars];
    for (auto [id, value] : {std::pair{S::OptionStorage, 1}, std::pair{S::OptionSecurePrint, 2}}) {
        DevOptValueName(static_cast<INT>(id), name);
        // REG_DWORD data is stored low byte first, so the value goes in the first of the four
        // bytes and {2, 0, 0, 0} reads as 2.
        ASSERT_TRUE(host::SetPrinterDataForTest(kPrinter, name, REG_DWORD, {static_cast<BYTE>(value), 0, 0, 0}));
    }
    for (const char16_t* user : {u"alice", u"DTMLLUAdminUser"}) {
        SCOPED_TRACE(std::string(user, user + std::char_traits<char16_t>::length(user)));
        host::SetUserNameForTest(user);
        // Default() is asked again after the options and the user have changed, and the merge gets
        // no request for secure print from the test itself. Both users must come out with JobType
        // 2 and SecureMode 2, and spool-all is off because the job is secure.
        out = Merged(Default());
        EXPECT_EQ(2, Read(out, S::JobType));
        EXPECT_EQ(2, Read(out, S::SecureMode));
        EXPECT_EQ(0, Read(out, S::SpoolAll));
    }
}

// The driver default of the installed library follows the user's country at each request.
TEST_F(DevmodeFixupExport, DriverDefaultByCountry)
{
    // Paper 9 is A4, 210 mm wide, and paper 1 is Letter, 8.5 x 25.4 = 215.9 mm, so the widths are
    // in tenths of a millimetre. Countries 597 and 598 are neighbours with different results,
    // which pins the edge of a range.
    const struct {
        int country;
        SHORT paper;
        INT unit;
        INT width;
    } cases[] = {{49, 9, 0, 2100}, {1, 1, 1, 2159}, {597, 9, 0, 2100}, {598, 1, 1, 2159}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "country " << c.country);
        // The country changes while the same printer handle stays open, so a default kept from the
        // previous round would show up as the wrong paper.
        host::SetUserCountry(c.country);
        std::vector<BYTE> out = Default();
        EXPECT_EQ(c.paper, Dm(out)->dmPaperSize);
        EXPECT_EQ(c.unit, Read(out, S::UserPaperUnit));
        EXPECT_EQ(c.width, Read(out, static_cast<S>(402)));
        DefinitionView view(printer_, info_);
        // The watermark font is the same for each country; only paper, unit and width vary.
        EXPECT_EQ(std::u16string(u"DejaVu Sans"), DevmodeAccessor(&view, Dm(out)).GetString(S::WatermarkFont));
    }
}
