// Colour data of a colour job: the files named by printer infos 68..79, the hex
// presets of the colour INI, and the choice between them by the job's settings.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "render/device/render_settings.h"
#include "tests/support/driver_fixture.h"

namespace {

// Checks how colour data gets from files or INI presets into a caller's buffer: the data bytes, a
// check byte right behind them, and a length that leaves the check byte out. The tests climb from
// the check byte and the path lookup, through the two readers, to LoadColorData, which picks a
// source from the job's settings. Block supplies buffers with a known fill pattern, and
// ExpectRecord uses that pattern to prove that nothing was written past the check byte. Tests that
// need g_driverModule load it through the fixture, which frees it afterwards.
std::vector<BYTE> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// The four extra bytes keep the guard byte inside the vector even when a record uses its full
// room. The odd starting length shows whether a reader set it at all, so Data() may be called only
// after one did.
struct Block {
    std::vector<BYTE> bytes = std::vector<BYTE>(kColorDataRecordBytes + 4, 0xCC);
    UINT length = 0xDEADBEEF;
    std::vector<BYTE> Data() const { return std::vector<BYTE>(bytes.begin(), bytes.begin() + length); }
};

class ColorData : public DriverTest {
protected:
    // The module handle is a global that outlives the test, so it is freed and cleared here;
    // otherwise the next test would start with a stale handle.
    void TearDown() override
    {
        if (g_driverModule != nullptr)
            FreeLibrary(g_driverModule);
        g_driverModule = nullptr;
        DriverTest::TearDown();
    }
    // The ASSERT ends only this helper, not the calling test, which runs on with a null module
    // after a failed load.
    void LoadDriverModule()
    {
        PlaceFile(std::string(ZBN36_PACKAGE_BUILD_DIR) + "/ZBN36WST.res", driverFolder_ + u"MOD.DLL");
        g_driverModule = LoadLibraryW((driverFolder_ + u"MOD.DLL").c_str());
        ASSERT_NE(nullptr, g_driverModule);
    }
    void ExpectRecord(const Block& block, const std::vector<BYTE>& data)
    {
        // Has to be an ASSERT: the lines below index the buffer by length, and an untouched
        // 0xDEADBEEF would read far outside it.
        ASSERT_EQ(data.size(), size_t{block.length});
        EXPECT_EQ(data, block.Data());
        EXPECT_EQ(ColorDataCheckByte(data.data(), block.length), block.bytes[block.length]);
        // The byte behind the check byte must still hold the fill pattern.
        EXPECT_EQ(0xCC, block.bytes[block.length + 1]);
    }
};

}  // namespace

TEST(ColorDataCheck, StartValueLessTheByteSum)
{
    const BYTE data[] = {0x0A, 0x1B, 0xFF, 0xFF};
    EXPECT_EQ(kColorDataCheckStart, ColorDataCheckByte(data, 0));
    // 0x0A + 0x1B = 0x25. Adding the two 0xFF bytes makes 0x223, of which only 0x23 counts once
    // the result is cut to a byte.
    EXPECT_EQ(static_cast<BYTE>(kColorDataCheckStart - 0x25), ColorDataCheckByte(data, 2));
    EXPECT_EQ(static_cast<BYTE>(kColorDataCheckStart - 0x223), ColorDataCheckByte(data, 4));   // 8-bit sum
}

TEST_F(ColorData, FilePathsByProfileMode)
{
    InstallPackage();
    struct Case { INT mode; const char16_t* first; const char16_t* second; };
    const Case cases[] = {
        {1, u"ZBN36NT1.DAT", u"ZBN36NV1.DAT"},   // infos 70 and 71
        {0, nullptr, nullptr},                    // kinds without files
        {2, nullptr, nullptr},
        {6, nullptr, nullptr},
        {-1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The mark tells a path that was emptied from one that was never touched, since modes
        // without files must give empty strings.
        WCHAR path1[MAX_PATH] = u"#";
        WCHAR path2[MAX_PATH] = u"#";
        GetColorDataFilePaths(printer_, info_, c.mode, path1, path2);
        EXPECT_EQ(c.first != nullptr ? driverFolder_ + c.first : u"", std::u16string(path1));
        EXPECT_EQ(c.second != nullptr ? driverFolder_ + c.second : u"", std::u16string(path2));
    }
}

TEST_F(ColorData, FilesReadUpTo256BytesWithTheCheckByte)
{
    InstallPackage();
    std::vector<BYTE> nt = FileBytes(std::string(ZBN36_PACKAGE_SOURCE_DIR) + "/ZBN36NT1.DAT");
    std::vector<BYTE> nv = FileBytes(std::string(ZBN36_PACKAGE_SOURCE_DIR) + "/ZBN36NV1.DAT");
    // The sizes lie on either side of the limit: 300 bytes are cut to 256, while 200 come through
    // whole. Changing these package files breaks the expectations below.
    ASSERT_EQ(300u, nt.size());
    ASSERT_EQ(200u, nv.size());
    Block a, b;
    ReadColorDataFiles(printer_, 1, a.bytes.data(), kColorDataRecordBytes, &a.length, b.bytes.data(),
                       kColorDataRecordBytes, &b.length);
    ExpectRecord(a, std::vector<BYTE>(nt.begin(), nt.begin() + 256));
    ExpectRecord(b, nv);

    // A buffer one byte short of the record copies nothing and reports nothing.
    Block c, d;
    // 256 data bytes need 257 with the check byte, so a room of 256 is refused, while 201 is an
    // exact fit for the other file. Each buffer is judged by itself.
    ReadColorDataFiles(printer_, 1, c.bytes.data(), 256, &c.length, d.bytes.data(), 201, &d.length);
    EXPECT_EQ(0u, c.length);
    EXPECT_EQ(0xCC, c.bytes[0]);
    ExpectRecord(d, nv);
    // Mode 0 has no files, so both lengths must drop to 0 although the room would do.
    ReadColorDataFiles(printer_, 0, c.bytes.data(), 257, &c.length, d.bytes.data(), 257, &d.length);
    EXPECT_EQ(0u, c.length);
    EXPECT_EQ(0u, d.length);
}

TEST_F(ColorData, IniPresetsAsHexStrings)
{
    std::string fd = R"(<?xml version="1.0" encoding="UTF-8"?><FunctionDefinition></FunctionDefinition>)";
    WriteDriverFile(u"TFD.XML", fd);
    WriteDriverFile(u"T.XML", R"(<?xml version="1.0" encoding="UTF-8"?>
<FileList><DriverName>ZBN36 Colour Laser</DriverName><ModuleName>T</ModuleName><Destination>TData</Destination>
<Files count="2"><File kind="4" location="1">TFD.XML</File><File kind="12" location="1">T.INI</File></Files></FileList>)");
    // The presets are reached in steps: the printer's driver name leads to section M, and its
    // CCMInfoFile entry names the INI that holds them.
    WriteDriverFile(u"T.INI", "[Capability]\nZBN36 Colour Laser=M\n[M]\nCCMInfoFile=TCCM.INI\n");
    std::string longHex;
    // 512 hex digits make 256 bytes, the longest data the tests read.
    for (int i = 0; i < 256; ++i)
        longHex += "A5";
    WriteDriverFile(u"TCCM.INI", "[Color]\nCCMNT1=0A1b\nCCMNV1=0G\nCCMNT2=0A1\nCCMNV2=" + longHex +
                                     "\n[Gamma]\nCCMNT1=FF\n");
    AddDriverAndPrinter(u"T.XML");
    LoadDriverModule();
    struct Case { INT kind; INT number; std::vector<BYTE> first; std::vector<BYTE> second; };
    // Kind selects the section, 0 for Color and 1 for Gamma, and number is the suffix of both
    // keys. The first row also mixes upper and lower case digits.
    const std::vector<Case> cases = {
        {0, 1, {0x0A, 0x1B}, {}},                              // a G ends the read with nothing
        {0, 2, {}, std::vector<BYTE>(256, 0xA5)},             // an odd digit count is no byte string
        {1, 1, {0xFF}, {}},                                    // Gamma; CCMNV1 absent
        {0, 3, {}, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        Block a, b;
        ReadColorDataIni(printer_, cases[i].kind, cases[i].number, a.bytes.data(), kColorDataRecordBytes, &a.length,
                         b.bytes.data(), kColorDataRecordBytes, &b.length);
        // With no preset only the length is promised, so the buffer is not compared.
        if (cases[i].first.empty())
            EXPECT_EQ(0u, a.length);
        else
            ExpectRecord(a, cases[i].first);
        if (cases[i].second.empty())
            EXPECT_EQ(0u, b.length);
        else
            ExpectRecord(b, cases[i].second);
    }
    Block small, other;
    ReadColorDataIni(printer_, 0, 2, small.bytes.data(), 1, &small.length, other.bytes.data(), 256, &other.length);
    EXPECT_EQ(0u, other.length);   // 257 bytes do not fit 256
    EXPECT_EQ(0xCC, other.bytes[0]);
}

TEST_F(ColorData, JobSettingsChooseTheSource)
{
    InstallPackage();
    LoadDriverModule();
    DevmodeHolder holder;
    ASSERT_TRUE(holder.Init(printer_, info_, nullptr, DevmodeSource::Defaults));
    // One holder serves all rows, so the settings add up from row to row. The third row sets only
    // the preset kind and relies on the matching mode 3 and preset 1 of the row before it;
    // reordering the rows changes what they test.
    auto set = [&holder](SettingId id, INT value) { ASSERT_EQ(1, holder.SetInt(static_cast<INT>(id), value)); };
    struct Case { std::vector<std::pair<SettingId, INT>> settings; UINT first; UINT second; };
    const std::vector<Case> cases = {
        {{}, 256, 200},                                                  // defaults: files of profile 1
        {{{SettingId::ColorMatching, 3}, {SettingId::CcmPresetId, 1}}, 17, 6},   // [Color] preset 1
        {{{SettingId::CcmPresetKind, 1}}, 20, 20},                       // [Gamma] preset 1
        {{{SettingId::ColorMatching, 2}}, 0, 0},
        {{{SettingId::ColorMatching, 1}, {SettingId::ColorAdjustOn, 0}}, 0, 0},
        {{{SettingId::ColorAdjustOn, 1}, {SettingId::ColorMode, 0}}, 0, 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        for (const auto& [id, value] : cases[i].settings)
            set(id, value);
        Block a, b;
        LoadColorData(printer_, &holder, a.bytes.data(), kColorDataRecordBytes, &a.length, b.bytes.data(),
                      kColorDataRecordBytes, &b.length);
        EXPECT_EQ(cases[i].first, a.length);
        EXPECT_EQ(cases[i].second, b.length);
    }
    Block a, b;
    // Without a holder there are no settings to choose by, and the length must be set to 0 rather
    // than left at its starting value.
    LoadColorData(printer_, nullptr, a.bytes.data(), 257, &a.length, b.bytes.data(), 257, &b.length);
    EXPECT_EQ(0u, a.length);
}
