// DeviceCapabilitiesW as an application asks it, through the host and the installed UI
// library: every index, count and fill agreeing, the custom papers, the installed trays, the
// landscape turn and the paper ready by country.
#include <gtest/gtest.h>

#include <winddiui.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/devmode/private_devmode.h"
#include "common/devmode/setting_block.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/stores/setting_store.h"
#include "tests/support/custom_papers.h"
#include "tests/support/host_fixture.h"
#include "ui/entry/driver_exports.h"

namespace {

constexpr const char16_t* kPrinter = u"Capability Printer";
constexpr BYTE kUntouched = 0xA5;

class DeviceCapabilities : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        folder_ = InstallPackagePrinter(u"ZBN36 Colour Laser", kPrinter, true);
        PRINTER_DEFAULTSW full{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, &full));
        info_ = GetPrinterInfo2(printer_);
        ASSERT_NE(nullptr, info_);
    }
    void TearDown() override
    {
        MemFree(info_);
        ClosePrinter(printer_);
        HostTest::TearDown();
    }

    static int Ask(WORD index, void* output = nullptr, const DEVMODEW* devmode = nullptr)
    {
        return DeviceCapabilitiesW(kPrinter, nullptr, index, static_cast<LPWSTR>(output), devmode);
    }
    // The count, then the fill into room for exactly that many items of `itemBytes`; bytes
    // past that room must stay as they were.
    std::vector<BYTE> Fill(WORD index, size_t itemBytes, int* count, const DEVMODEW* devmode = nullptr)
    {
        *count = Ask(index, nullptr, devmode);
        const size_t room = *count > 0 ? static_cast<size_t>(*count) * itemBytes : 0;
        std::vector<BYTE> out(room + 64, kUntouched);
        EXPECT_EQ(*count, Ask(index, out.data(), devmode)) << "index " << index;
        for (size_t at = room; at < out.size(); ++at)
            EXPECT_EQ(kUntouched, out[at]) << "index " << index << " wrote byte " << at;
        out.resize(room);
        return out;
    }
    std::vector<WORD> Words(WORD index, const DEVMODEW* devmode = nullptr)
    {
        int count = 0;
        const std::vector<BYTE> bytes = Fill(index, sizeof(WORD), &count, devmode);
        std::vector<WORD> words(bytes.size() / sizeof(WORD));
        std::memcpy(words.data(), bytes.data(), bytes.size());
        return words;
    }
    std::vector<std::u16string> Names(WORD index, size_t chars)
    {
        int count = 0;
        const std::vector<BYTE> bytes = Fill(index, chars * sizeof(WCHAR), &count);
        std::vector<std::u16string> names;
        for (size_t at = 0; at + chars * sizeof(WCHAR) <= bytes.size(); at += chars * sizeof(WCHAR)) {
            const auto* text = reinterpret_cast<const WCHAR*>(bytes.data() + at);
            size_t length = 0;
            while (length < chars && text[length] != 0)
                ++length;
            EXPECT_LT(length, chars) << "a name without its terminator";
            names.emplace_back(text, length);
        }
        return names;
    }
    std::vector<BYTE> DriverDefault()
    {
        LONG needed = 0;
        DrvConvertDevMode(const_cast<LPWSTR>(kPrinter), nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT);
        std::vector<BYTE> out(static_cast<size_t>(needed));
        EXPECT_TRUE(DrvConvertDevMode(const_cast<LPWSTR>(kPrinter), nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                      &needed, CDM_DRIVER_DEFAULT));
        return out;
    }
    void SetTrays(DWORD trays)
    {
        ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
                  SetPrinterDataW(printer_, const_cast<LPWSTR>(u"DevOpt65537"), REG_DWORD,
                                  reinterpret_cast<LPBYTE>(&trays), sizeof(trays)));
    }
    // The installed definition file with the text from `head` through `tail` replaced (remove, then write).
    void EditDefinitions(const std::string& head, const std::string& tail, const std::string& to)
    {
        const std::string path = host::LinuxPathOf(folder_ + u"ZBN36FD.XML");
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        std::string xml = text.str();
        const size_t at = xml.find(head);
        ASSERT_NE(std::string::npos, at);
        const size_t end = xml.find(tail, at);
        ASSERT_NE(std::string::npos, end);
        xml.replace(at, end + tail.size() - at, to);
        std::filesystem::remove(path);
        std::ofstream(path) << xml;
    }

    std::u16string folder_;
    HANDLE printer_ = nullptr;
    PRINTER_INFO_2W* info_ = nullptr;
};

}  // namespace

// Each index with its count, and the fill giving the same count in room for just that many.
TEST_F(DeviceCapabilities, EveryIndexCountAndFillAgree)
{
    const std::vector<BYTE> bytes = DriverDefault();
    const auto* def = reinterpret_cast<const DEVMODEW*>(bytes.data());
    const struct {
        WORD index;
        int count;
        size_t itemBytes;   // 0: no output
    } rows[] = {
        {DC_FIELDS, static_cast<int>(def->dmFields), 0},
        {DC_PAPERS, 21, sizeof(WORD)},
        {DC_PAPERSIZE, 21, sizeof(POINT)},
        {DC_MINEXTENT, MAKELONG(760, 1270), 0},
        {DC_MAXEXTENT, MAKELONG(2160, 3556), 0},
        {DC_BINS, 3, sizeof(WORD)},
        {DC_DUPLEX, (def->dmFields & DM_DUPLEX) != 0 ? 1 : 0, 0},
        {DC_SIZE, sizeof(DEVMODEW), 0},
        {DC_EXTRA, def->dmDriverExtra, 0},
        {DC_VERSION, 0x0401, 0},
        {DC_DRIVER, 0x0101, 0},
        {DC_BINNAMES, 3, 24 * sizeof(WCHAR)},
        {DC_ENUMRESOLUTIONS, 3, 2 * sizeof(LONG)},
        {DC_FILEDEPENDENCIES, 0, 0},
        {DC_TRUETYPE, DCTT_BITMAP | DCTT_DOWNLOAD | DCTT_SUBDEV | DCTT_DOWNLOAD_OUTLINE, 0},
        {DC_PAPERNAMES, 21, 64 * sizeof(WCHAR)},
        {DC_ORIENTATION, 90, 0},
        {DC_COPIES, 999, 0},
        {DC_COLLATE, (def->dmFields & DM_COLLATE) != 0 ? 1 : 0, 0},
        {DC_PERSONALITY, 1, 32 * sizeof(WCHAR)},
        {DC_PRINTRATE, 30, 0},
        {DC_PRINTRATEUNIT, PRINTRATEUNIT_PPM, 0},
        {DC_MEDIAREADY, 1, 64 * sizeof(WCHAR)},
        {DC_STAPLE, 0, 0},
        {DC_PRINTRATEPPM, 30, 0},
        {DC_COLORDEVICE, (def->dmFields & DM_COLOR) != 0 ? 1 : 0, 0},
        // not answered
        {0, -1, 0}, {DC_BINADJUST, -1, 0}, {DC_EMF_COMPLIANT, -1, 0}, {DC_DATATYPE_PRODUCED, -1, 0},
        {DC_MANUFACTURER, -1, 0}, {DC_MODEL, -1, 0}, {DC_PRINTERMEM, -1, 0}, {DC_NUP, -1, 0}, {34, -1, 0},
        {0xFFFF, -1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        if (row.itemBytes == 0) {
            EXPECT_EQ(row.count, Ask(row.index));
            continue;
        }
        int count = 0;
        Fill(row.index, row.itemBytes, &count);
        EXPECT_EQ(row.count, count);
    }
    // No printer of that name, or a driver without a UI library: no answer.
    EXPECT_EQ(-1, DeviceCapabilitiesW(u"No Such Printer", nullptr, DC_COPIES, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), GetLastError());
    host::DriverSetup bare;
    bare.name = u"Bare Driver";
    host::AddPrinterDriver(bare);
    host::PrinterSetup printer;
    printer.name = u"Bare Capability Printer";
    printer.driverName = bare.name;
    host::AddPrinter(printer);
    EXPECT_EQ(-1, DeviceCapabilitiesW(u"Bare Capability Printer", nullptr, DC_COPIES, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    host::DeletePrinter(printer.name);
}

// Without paper-extent records the smallest extent is all ones (as GDI_ERROR: no size to offer)
// and the largest 0.
TEST_F(DeviceCapabilities, ExtentsWithoutExtentRecords)
{
    const std::string head = "<FixedDataSet id=\"13\"";
    const struct { const char* name; std::string to; } rows[] = {
        {"an empty set", "<FixedDataSet id=\"13\" count=\"0\" structid=\"11\"></FixedDataSet>"},
        {"no set", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EditDefinitions(head, "</FixedDataSet>", row.to);
        EXPECT_EQ(-1, Ask(DC_MINEXTENT));
        EXPECT_EQ(0, Ask(DC_MAXEXTENT));
        EXPECT_EQ(999, Ask(DC_COPIES));   // the rest of the file still answers
    }
}

// An answer whose definition the installed file lacks stays unanswered, with or without room.
TEST_F(DeviceCapabilities, WithoutTheirDefinitionsAnswersStayUnanswered)
{
    const struct {
        const char* definition;
        std::vector<WORD> indexes;
    } rows[] = {
        {"<FunctionData id=\"8\" ", {DC_PAPERS, DC_PAPERSIZE, DC_PAPERNAMES}},
        {"<FunctionData id=\"12\" ", {DC_COPIES}},
        {"<FunctionData id=\"13\" ", {DC_BINS, DC_BINNAMES}},
        {"<FunctionData id=\"204\" ", {DC_ENUMRESOLUTIONS}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.definition);
        EditDefinitions(row.definition, "</FunctionData>", "");
        std::vector<BYTE> room(64 * 1024, kUntouched);
        for (WORD index : row.indexes) {
            EXPECT_EQ(-1, Ask(index)) << index;
            EXPECT_EQ(-1, Ask(index, room.data())) << index;
        }
        EXPECT_EQ(std::vector<BYTE>(room.size(), kUntouched), room);
    }
}

// The lists' contents: papers with their sizes and names, bins with names, the resolutions once
// each and ascending, the personality text.
TEST_F(DeviceCapabilities, ListsNameWhatTheModelOffers)
{
    const std::vector<WORD> papers = Words(DC_PAPERS);
    ASSERT_EQ(21u, papers.size());
    EXPECT_EQ(9, papers[0]);
    EXPECT_EQ(82, papers[10]);
    int count = 0;
    const std::vector<BYTE> sizes = Fill(DC_PAPERSIZE, sizeof(POINT), &count);
    const auto* points = reinterpret_cast<const POINT*>(sizes.data());
    EXPECT_EQ(2100, points[0].x);   // A4
    EXPECT_EQ(2970, points[0].y);
    EXPECT_GT(points[10].x, points[10].y);   // 82 is given turned
    const std::vector<std::u16string> names = Names(DC_PAPERNAMES, 64);
    EXPECT_EQ(u"A4", names[0]);
    EXPECT_EQ(u"Letter", names[4]);
    EXPECT_EQ((std::vector<WORD>{7, 4, 1}), Words(DC_BINS));
    EXPECT_EQ((std::vector<std::u16string>{u"Auto select", u"Bypass tray", u"Tray 1"}), Names(DC_BINNAMES, 24));
    // The print modes give 1200, 600, 600 and 300 dpi: each resolution once, ascending.
    const std::vector<BYTE> resolutions = Fill(DC_ENUMRESOLUTIONS, 2 * sizeof(LONG), &count);
    std::vector<LONG> pairs(resolutions.size() / sizeof(LONG));
    std::memcpy(pairs.data(), resolutions.data(), resolutions.size());
    EXPECT_EQ((std::vector<LONG>{300, 300, 600, 600, 1200, 1200}), pairs);
    EXPECT_EQ((std::vector<std::u16string>{u"PCL5c"}), Names(DC_PERSONALITY, 32));
    WCHAR dependencies[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(0, Ask(DC_FILEDEPENDENCIES, dependencies));
    EXPECT_EQ(0, dependencies[0]);
}

// Custom papers follow the options in every paper list, named with their size in the unit of
// the user's country: millimetres, inches in a Letter country. The spooler's driver-default
// query sets the defaults up again for the country the host answers then.
TEST_F(DeviceCapabilities, CustomPapersNamedWithTheirSizeByCountry)
{
    WriteCustomPapers(printer_, info_, {{356, u"Card", 2100, 2970}, {357, u"Index card", 1016, 1524}});
    const struct {
        int country;
        const char16_t* card;
        const char16_t* indexCard;
    } rows[] = {
        {49, u"Card 210.0 x 297.0mm", u"Index card 101.6 x 152.4mm"},
        {1, u"Card 8.27 x 11.69in", u"Index card 4.00 x 6.00in"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.country);
        host::SetUserCountry(row.country);
        DriverDefault();
        const std::vector<WORD> papers = Words(DC_PAPERS);
        ASSERT_EQ(23u, papers.size());
        EXPECT_EQ(356, papers[21]);
        EXPECT_EQ(357, papers[22]);
        const std::vector<std::u16string> names = Names(DC_PAPERNAMES, 64);
        ASSERT_EQ(23u, names.size());
        EXPECT_EQ(row.card, names[21]);
        EXPECT_EQ(row.indexCard, names[22]);
        int count = 0;
        const std::vector<BYTE> sizes = Fill(DC_PAPERSIZE, sizeof(POINT), &count);
        const auto* points = reinterpret_cast<const POINT*>(sizes.data());
        EXPECT_EQ(2100, points[21].x);
        EXPECT_EQ(2970, points[21].y);
        EXPECT_EQ(1016, points[22].x);
    }
}

// The installed trays add bins 259 to 262 after the options, at most four of them.
TEST_F(DeviceCapabilities, BinsWithTheInstalledTrays)
{
    const struct {
        DWORD trays;
        std::vector<WORD> bins;
    } rows[] = {
        {0, {7, 4, 1}},
        {1, {7, 4, 1}},
        {2, {7, 4, 1, 259}},
        {3, {7, 4, 1, 259, 260}},
        {5, {7, 4, 1, 259, 260, 261, 262}},
        {9, {7, 4, 1, 259, 260, 261, 262}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.trays);
        SetTrays(row.trays);
        EXPECT_EQ(row.bins, Words(DC_BINS));
        const std::vector<std::u16string> names = Names(DC_BINNAMES, 24);
        ASSERT_EQ(row.bins.size(), names.size());
        if (row.bins.size() > 3) {
            EXPECT_EQ(u"Tray 2", names[3]);
        }
    }
}

// DC_ORIENTATION follows setting 172 of the DEVMODE, whatever the printer information says.
TEST_F(DeviceCapabilities, OrientationBySetting172)
{
    std::vector<BYTE> bytes = DriverDefault();
    auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
    DefinitionView view(printer_, info_);
    DevmodeAccessor accessor(&view, devmode);
    const struct { INT turn; int orientation; } rows[] = {{1, 90}, {0, 270}};
    for (const auto& row : rows) {
        ASSERT_EQ(1, accessor.SetInt(SettingId::LandscapeRotate90, row.turn));
        EXPECT_EQ(row.orientation, Ask(DC_ORIENTATION, nullptr, devmode)) << row.turn;
    }
}

// The paper ready in the tray is Letter in a Letter country, else A4.
TEST_F(DeviceCapabilities, MediaReadyByCountry)
{
    const struct { int country; const char16_t* paper; } rows[] = {{1, u"Letter"}, {49, u"A4"}, {598, u"Letter"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.country);
        host::SetUserCountry(row.country);
        EXPECT_EQ((std::vector<std::u16string>{row.paper}), Names(DC_MEDIAREADY, 64));
    }
}
