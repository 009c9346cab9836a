// Device options in printer data through the host spooler: reads with the
// definitions' defaults as fallback, writes through an administrator handle, and
// the colour-INI path and locale helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/database/driver_file_table.h"
#include "common/stores/devopt_store.h"
#include "host/testing.h"
#include "tests/support/driver_fixture.h"

namespace {

// A FunctionDefinition with one device option of every value shape.
constexpr const char* kDefinitions = R"(<?xml version="1.0" encoding="UTF-8"?>
<FunctionDefinition>
  <FunctionInfo count="5">
    <FunctionData id="65537" nameid="1"><DataClass>1</DataClass><DataMode>0</DataMode><Value type="int">3</Value><DataSize>4</DataSize></FunctionData>
    <FunctionData id="65538" nameid="1"><DataClass>1</DataClass><DataMode>0</DataMode><Value type="short">-2</Value><DataSize>4</DataSize></FunctionData>
    <FunctionData id="65552" nameid="1"><DataClass>1</DataClass><DataMode>0</DataMode><Value type="string">abcdefghijk</Value><DataSize>8</DataSize></FunctionData>
    <FunctionData id="65553" nameid="1"><DataClass>1</DataClass><DataMode>0</DataMode><Value type="binary">AQIDBAUG</Value><DataSize>6</DataSize></FunctionData>
    <FunctionData id="65554" nameid="1"><DataClass>1</DataClass><DataMode>0</DataMode><Value type="ushort">65535</Value><DataSize>4</DataSize></FunctionData>
  </FunctionInfo>
</FunctionDefinition>
)";

// The count attribute has to match the number of File entries. Kind 4 names the definitions and
// kind 12 the INI; without the INI entry the driver has none by configuration, even if the file is
// on disk.
std::string FileList(bool withIni)
{
    std::string list = R"(<?xml version="1.0" encoding="UTF-8"?>
<FileList><DriverName>ZBN36 Colour Laser</DriverName><ModuleName>T</ModuleName><Destination>TData</Destination>
<Files count=")" + std::string(withIni ? "2" : "1") + R"("><File kind="4" location="1">TFD.XML</File>)";
    if (withIni)
        list += R"(<File kind="12" location="1">T.INI</File>)";
    return list + "</Files></FileList>\n";
}

// These are the ids of the definitions above in hexadecimal: 0x10001 is 65537 and 0x10010 is
// 65552. A change on one side needs the same change on the other.
constexpr INT kIntOption = 0x10001;
constexpr INT kShortOption = 0x10002;
constexpr INT kStringOption = 0x10010;
constexpr INT kBinaryOption = 0x10011;
constexpr INT kUShortOption = 0x10012;

class DevOptStoreTest : public DriverTest {
protected:
    // T.INI is written in either case; withIni only decides whether the file list mentions it.
    // Tests call this before they build a store from printer_ and info_.
    void UseTestDefinitions(bool withIni = true, const std::string& ini = "")
    {
        WriteDriverFile(u"TFD.XML", kDefinitions);
        WriteDriverFile(u"T.XML", FileList(withIni));
        WriteDriverFile(u"T.INI", ini);
        AddDriverAndPrinter(u"T.XML");
    }
    // Writes straight into the host's printer data, past the checks in Set, so a test can store a
    // wrong type or size. The name comes from the store's own naming function, which is how Get
    // finds the value.
    void Plant(INT id, DWORD type, std::vector<BYTE> data)
    {
        WCHAR name[kDevOptNameChars];
        DevOptValueName(id, name);
        ASSERT_TRUE(host::SetPrinterDataForTest(kPrinterName, name, type, data));
    }
    // Gives the UTF-16 bytes of the text. The terminator is optional because registry strings may
    // be stored without one, and the store has to cope with that.
    static std::vector<BYTE> Text(const std::u16string& text, bool withNul)
    {
        std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(text.data()),
                                reinterpret_cast<const BYTE*>(text.data() + text.size()));
        if (withNul)
            bytes.insert(bytes.end(), {0, 0});
        return bytes;
    }
};

std::vector<BYTE> Dword(DWORD value)
{
    std::vector<BYTE> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

}  // namespace

TEST(DevOptValueName, DecimalIdAfterPrefix)
{
    WCHAR name[kDevOptNameChars];
    DevOptValueName(65537, name);
    EXPECT_EQ(std::u16string(u"DevOpt65537"), name);
    DevOptValueName(0x10002, name);
    EXPECT_EQ(std::u16string(u"DevOpt65538"), name);
}

TEST_F(DevOptStoreTest, ScalarValuesAndTheirDefaults)
{
    UseTestDefinitions();
    // The planted 4 differs from the default of 3, so falling back by mistake would be noticed.
    Plant(kIntOption, REG_DWORD, Dword(4));
    DevOptStore store(printer_, info_);
    // Get returns 1 for a stored value and 0 for a default. A result of 0 is therefore no sign
    // that the output was left unfilled.
    struct Case { INT id; INT result; INT value; };
    const Case cases[] = {
        {kIntOption, 1, 4},          // stored value
        {kShortOption, 0, -2},       // absent: Short default sign-extended
        {kUShortOption, 0, 65535},   // absent: UShort default zero-extended
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The pattern fills all four bytes, so a write of only two would leave CCCC in the upper
        // half. The 16-bit default -2 must arrive as FFFFFFFE and 65535 as 0000FFFF.
        INT value = static_cast<INT>(0xCCCCCCCC);
        DWORD size = 4;
        EXPECT_EQ(cases[i].result, store.Get(cases[i].id, &value, &size));
        EXPECT_EQ(cases[i].value, value);
        EXPECT_EQ(4u, size);
    }
}

TEST_F(DevOptStoreTest, ForeignOrShortValuesGiveTheDefault)
{
    UseTestDefinitions();
    struct Case { INT id; DWORD type; std::vector<BYTE> data; std::vector<BYTE> expected; };
    // A string's DataSize counts characters including the terminator: 8 gives 16 bytes, which cuts
    // the default abcdefghijk to the seven letters abcdefg.
    const std::vector<Case> cases = {
        {kIntOption, REG_SZ, Dword(9), Dword(3)},                         // wrong type
        {kIntOption, REG_DWORD, {9, 0}, Dword(3)},                        // 2 bytes only
        {kIntOption, REG_DWORD, {9, 0, 0, 0, 0, 0, 0, 0}, Dword(3)},      // longer than a DWORD
        {kStringOption, REG_BINARY, Text(u"xy", true), Text(u"abcdefg", true)},
        {kStringOption, REG_SZ, {u'x', 0, u'y'}, Text(u"abcdefg", true)},  // odd byte count
        {kStringOption, REG_SZ, Text(u"123456789", true), Text(u"abcdefg", true)},  // 20 bytes > 16
        {kBinaryOption, REG_DWORD, Dword(9), {1, 2, 3, 4, 5, 6}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        Plant(cases[i].id, cases[i].type, cases[i].data);
        DevOptStore store(printer_, info_);
        std::vector<BYTE> out(32, 0xCC);
        DWORD size = 32;
        EXPECT_EQ(0, store.Get(cases[i].id, out.data(), &size));
        // The returned size is the space the option needs. This check must stop the test on
        // failure, because the next lines compare and index the buffer by these sizes.
        ASSERT_LE(cases[i].expected.size(), size_t{size});
        EXPECT_EQ(cases[i].expected, std::vector<BYTE>(out.begin(), out.begin() + cases[i].expected.size()));
        EXPECT_EQ(0xCC, out[size]);   // nothing past the needed size
    }
}

TEST_F(DevOptStoreTest, StringSizeProtocolAndTermination)
{
    UseTestDefinitions();
    DevOptStore store(printer_, info_);
    DWORD size = 0;
    EXPECT_EQ(0, store.Get(kStringOption, nullptr, &size));   // size query
    EXPECT_EQ(16u, size);

    Plant(kStringOption, REG_SZ, Text(u"PQRSTUVW", false));    // exactly 8 characters, no NUL
    // Has one element more than the 8-character field, so a write past the end would change the
    // last mark.
    std::vector<WCHAR> out(9, 0xCCCC);
    size = 14;                                                 // one character short
    EXPECT_EQ(0, store.Get(kStringOption, out.data(), &size));
    EXPECT_EQ(16u, size);
    EXPECT_EQ(0xCCCC, out[0]);                                 // not read
    // Size is both input and output. It already came back as 16 from the refused call and is set
    // again here to make the offered space plain.
    size = 16;
    EXPECT_EQ(1, store.Get(kStringOption, out.data(), &size));
    EXPECT_EQ(std::u16string(u"PQRSTUV"), out.data());         // terminated within the field
    EXPECT_EQ(0xCCCC, out[8]);

    Plant(kStringOption, REG_SZ, Text(u"ab", false));          // short text without its NUL
    // Clears the previous text away; otherwise its characters or its terminator could hide a
    // missing terminator after ab.
    std::fill(out.begin(), out.end(), 0xCCCC);
    EXPECT_EQ(1, store.Get(kStringOption, out.data(), &size));
    EXPECT_EQ(std::u16string(u"ab"), out.data());
}

TEST_F(DevOptStoreTest, UnknownIdLeavesTheSizeAlone)
{
    UseTestDefinitions();
    DevOptStore store(printer_, info_);
    // A known id would store the needed size here, so the unchanged pattern shows that an unknown
    // one does not touch it.
    DWORD size = 0xDEADBEEF;
    BYTE out[8];
    EXPECT_EQ(0, store.Get(0x10099, out, &size));
    EXPECT_EQ(0xDEADBEEFu, size);
    // Without a size pointer the result is 0 even for an option that has a default.
    EXPECT_EQ(0, store.Get(kIntOption, out, nullptr));
}

TEST_F(DevOptStoreTest, SetWritesTypedValuesThroughAnAdministratorHandle)
{
    UseTestDefinitions();
    DevOptStore store(printer_, info_);
    INT one = 1;
    // The option's default is a short, yet it is written as a full 4-byte DWORD.
    EXPECT_TRUE(store.Set(kShortOption, &one, 4));
    const char16_t text[] = u"lmn";
    // sizeof includes the terminator, so 8 bytes are passed for three letters.
    EXPECT_TRUE(store.Set(kStringOption, text, sizeof(text)));
    const BYTE bytes[] = {9, 8, 7};
    EXPECT_TRUE(store.Set(kBinaryOption, bytes, 3));
    std::vector<host::PrinterDataValue> values = host::PrinterDataOf(kPrinterName);
    // Stops here if a value is missing, because the indexes below rely on three entries in the
    // order they were written.
    ASSERT_EQ(3u, values.size());
    EXPECT_EQ(u"DevOpt65538", values[0].name);
    EXPECT_EQ(DWORD{REG_DWORD}, values[0].type);
    EXPECT_EQ(Dword(1), values[0].data);
    EXPECT_EQ(DWORD{REG_SZ}, values[1].type);
    EXPECT_EQ(DWORD{REG_BINARY}, values[2].type);

    // Read back through the caller's handle; the binary is zero-padded to DataSize.
    INT value = 0;
    DWORD size = 4;
    EXPECT_EQ(1, store.Get(kShortOption, &value, &size));
    EXPECT_EQ(1, value);
    // Three bytes were stored but the option's DataSize is 6, so the buffer must hold the full
    // size.
    BYTE back[6];
    size = 6;
    EXPECT_EQ(1, store.Get(kBinaryOption, back, &size));
    EXPECT_EQ(0, std::memcmp(back, "\x09\x08\x07\0\0\0", 6));
}

TEST_F(DevOptStoreTest, SetRefusals)
{
    UseTestDefinitions();
    INT value = 1;
    {
        // Reading needs no such test, but a store built without printer information has to refuse
        // a write.
        DevOptStore noInfo(printer_, nullptr);
        EXPECT_FALSE(noInfo.Set(kIntOption, &value, 4));
    }
    DevOptStore store(printer_, info_);
    EXPECT_FALSE(store.Set(0x10099, &value, 4));               // no definition
    EXPECT_FALSE(store.Set(kIntOption, &value, 2));            // not a DWORD
    // The size passed exceeds the 4-byte variable, so the refusal has to come before the data is
    // read.
    EXPECT_FALSE(store.Set(kBinaryOption, &value, 7));         // above DataSize
    // Id, type and size are valid in this call, which leaves the denied administrator access as
    // the only cause of the refusal.
    host::DenyPrinterAdministration(true);
    EXPECT_FALSE(store.Set(kIntOption, &value, 4));
    host::DenyPrinterAdministration(false);
    // None of the refused calls may leave a value behind, not even a partial one.
    EXPECT_TRUE(host::PrinterDataOf(kPrinterName).empty());
}

TEST_F(DevOptStoreTest, InstalledPackageDeviceOption)
{
    InstallPackage();
    DevOptStore store(printer_, info_);
    INT trays = 0;
    DWORD size = 4;
    // The 0 says that nothing is stored yet, and the 1 is the default from the installed package's
    // definitions.
    EXPECT_EQ(0, store.Get(static_cast<INT>(0x10001), &trays, &size));
    EXPECT_EQ(1, trays);
    INT four = 4;
    ASSERT_TRUE(store.Set(0x10001, &four, 4));
    // A second store on the same printer must see the new value, which shows that it went into the
    // printer data and not just into the first object.
    DevOptStore other(printer_, info_);
    EXPECT_EQ(1, other.Get(0x10001, &trays, &size));
    EXPECT_EQ(4, trays);
}

class CcmInfoPath : public DevOptStoreTest {
protected:
    void TearDown() override
    {
        // The module handle is a global that outlives the test, so it is freed and cleared before
        // the base class tears down. The NULL check covers a test that stopped before the module
        // was loaded.
        if (g_driverModule != nullptr)
            FreeLibrary(g_driverModule);
        g_driverModule = nullptr;
        DevOptStoreTest::TearDown();
    }
    // This library's module as seen from the driver directory.
    void LoadDriverModule()
    {
        // The compiled resources are placed in the driver folder under a DLL name. The location
        // matters, since the paths expected below start with that folder.
        PlaceFile(std::string(ZBN36_PACKAGE_BUILD_DIR) + "/ZBN36WST.res", driverFolder_ + u"MOD.DLL");
        g_driverModule = LoadLibraryW((driverFolder_ + u"MOD.DLL").c_str());
        ASSERT_NE(nullptr, g_driverModule);
    }
};

TEST_F(CcmInfoPath, PackageIniNamesTheColourIni)
{
    InstallPackage();
    LoadDriverModule();
    WCHAR path[MAX_PATH];
    EXPECT_TRUE(GetCcmInfoFilePath(printer_, path));
    EXPECT_EQ(driverFolder_ + u"ZBN36CCM.INI", std::u16string(path));
}

TEST_F(CcmInfoPath, MissingPiecesGiveTheFolderOrNothing)
{
    // The Capability section maps the driver name to section M, where the key is present but
    // empty. The folder plus an empty name is the bare folder, and that still counts as success.
    UseTestDefinitions(true, "[Capability]\nZBN36 Colour Laser=M\n[M]\nCCMInfoFile=\n");
    LoadDriverModule();
    WCHAR path[MAX_PATH];
    path[0] = u'#';
    EXPECT_TRUE(GetCcmInfoFilePath(printer_, path));
    EXPECT_EQ(driverFolder_, std::u16string(path));   // the bare folder, with its '\'
    // Marks the buffer again so that the 0 below must come from the failing call and not from the
    // path found before.
    std::fill(std::begin(path), std::end(path), u'#');
    EXPECT_FALSE(GetCcmInfoFilePath(nullptr, path));
    EXPECT_EQ(0, path[0]);
}

TEST_F(CcmInfoPath, NoCapabilityIni)
{
    // T.INI exists on disk but is missing from the file list, so the list alone decides that there
    // is no INI.
    UseTestDefinitions(false);
    LoadDriverModule();
    WCHAR path[MAX_PATH] = u"#";
    EXPECT_FALSE(GetCcmInfoFilePath(printer_, path));
    EXPECT_EQ(0, path[0]);
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());   // none by configuration
}

// A read that failed is told from a package that names no colour INI.
TEST_F(CcmInfoPath, FailedReadsAreNotAnAbsence)
{
    InstallPackage();
    LoadDriverModule();
    WCHAR found[MAX_PATH];
    ASSERT_TRUE(GetCcmInfoFilePath(printer_, found));   // the definitions read before any fault
    // Each name is one call on the way to the path: the printer query, the INI lookup and a file
    // read. Failing them one at a time shows that each is reported on its own.
    for (const char* failing : {"GetPrinterW", "GetPrivateProfileStringW", "ReadFile"}) {
        SCOPED_TRACE(failing);
        WCHAR path[MAX_PATH] = u"#";
        host::InjectFailure(failing, 1);
        EXPECT_FALSE(GetCcmInfoFilePath(printer_, path));
        // Faults are cleared before the checks, but the last error has to survive until it is read
        // below. It must be neither success nor ERROR_FILE_NOT_FOUND, which is kept for a driver
        // that lists no INI.
        host::ClearFaults();
        EXPECT_EQ(0, path[0]);
        EXPECT_NE(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
        EXPECT_NE(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
    }
}

TEST_F(DevOptStoreTest, JapaneseLocaleByCountryCode)
{
    host::SetUserCountry(81);
    EXPECT_TRUE(IsJapaneseLocale());
    host::SetUserCountry(1);
    EXPECT_FALSE(IsJapaneseLocale());
    // 881 ends in 81, so it would pass a comparison of only the last digits; the whole country
    // code has to match.
    host::SetUserCountry(881);
    EXPECT_FALSE(IsJapaneseLocale());
}
