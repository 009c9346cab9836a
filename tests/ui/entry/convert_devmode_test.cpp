// DrvConvertDevMode through the export: the modes, the installer's duplex default and the
// one-shot DEVMODE file an installer leaves for a printer's first default request.
#include <gtest/gtest.h>

#include <winddiui.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/database/driver_file_table.h"
#include "common/database/hook_registry.h"
#include "common/database/setting_ids.h"
#include "common/devmode/private_devmode.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "tests/support/host_fixture.h"
#include "ui/entry/convert_devmode.h"
#include "ui/entry/driver_exports.h"
#include "ui/entry/extension_registry.h"

namespace {

constexpr const char16_t* kPrinter = u"Convert Printer";
constexpr const char16_t* kDriver = u"ZBN36 Colour Laser";

// Runs DrvConvertDevMode against an installed package printer. The helpers fetch a default
// DEVMODE, find the INI files the driver reads and plant a one-shot file, so that a test can
// compare the defaults before and after such a change.
class ConvertDevmode : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        InstallPackagePrinter(kDriver, kPrinter, true);
        // The model's hooks, as the loaded library has them: the defaults follow the user's country.
        ClearRegistries();
        ASSERT_TRUE(RegisterExtensions());
    }
    void TearDown() override
    {
        // The registries outlive a single test, so the hooks are removed here, and SetUp clears
        // them once more before it registers its own.
        ClearRegistries();
        HostTest::TearDown();
    }

    // The driver default as the spooler asks for it: size query, then the fill.
    std::vector<BYTE> DriverDefault()
    {
        // needed carries the buffer size in and the required size out. The first call passes 0 and
        // has to fail with ERROR_INSUFFICIENT_BUFFER; the second gets a buffer of exactly that
        // size. The checks are EXPECT because ASSERT can't be used in a function that returns a
        // value.
        LONG needed = 0;
        EXPECT_FALSE(DrvConvertDevMode(Name(), nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
        std::vector<BYTE> out(static_cast<size_t>(needed));
        EXPECT_TRUE(DrvConvertDevMode(Name(), nullptr, Out(out), &needed, CDM_DRIVER_DEFAULT));
        EXPECT_EQ(static_cast<LONG>(out.size()), needed);
        return out;
    }
    // The Windows path of a driver file of this kind, its folder made.
    std::u16string FilePath(FileKind kind)
    {
        // The file table is built from the open printer and its info block, so both are released
        // only after the path has been copied out.
        HANDLE printer = nullptr;
        EXPECT_TRUE(OpenPrinterW(Name(), &printer, nullptr));
        PRINTER_INFO_2W* info = GetPrinterInfo2(printer);
        std::u16string path = DriverFileTable(printer, info).FindFile(static_cast<UINT>(kind));
        MemFree(info);
        ClosePrinter(printer);
        std::filesystem::create_directories(std::filesystem::path(host::LinuxPathOf(path)).parent_path());
        return path;
    }
    // The one-shot file named for the printer in the default-DEVMODE INI, with these bytes.
    std::string PlantOneShot(const std::u16string& fileName, const std::vector<BYTE>& bytes)
    {
        // The INI maps the printer's name to a bare file name, and the file itself lies in the
        // INI's folder. The result is the Linux path, which the tests need to see whether the
        // driver has deleted the file.
        const std::u16string ini = FilePath(FileKind::DevmodeIni);
        WritePrivateProfileStringW(u"ZBN36VER", kPrinter, fileName.c_str(), ini.c_str());
        const std::u16string folder = ini.substr(0, ini.rfind(u'\\') + 1);
        // The name is narrowed character by character, which holds for the plain ASCII names used
        // here.
        const std::string linux = host::LinuxPathOf(folder) + "/" + std::string(fileName.begin(), fileName.end());
        // The stream is a temporary, so the file is written and closed at the end of the
        // statement, before the driver looks for it.
        std::ofstream(linux, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
        return linux;
    }
    // The driver interface takes a non-const name, hence the cast.
    static LPWSTR Name() { return const_cast<LPWSTR>(kPrinter); }
    static DEVMODEW* Out(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
    static const DEVMODEW* At(const std::vector<BYTE>& bytes) { return reinterpret_cast<const DEVMODEW*>(bytes.data()); }
};

}  // namespace

// The private block follows the public part directly, so dmSize + dmDriverExtra must equal the
// whole buffer and the block must be valid at offset dmSize.
TEST_F(ConvertDevmode, DriverDefaultSizeQueryAndFill)
{
    const std::vector<BYTE> out = DriverDefault();
    const DEVMODEW* devmode = At(out);
    EXPECT_EQ(sizeof(DEVMODEW), devmode->dmSize);
    EXPECT_EQ(0x0401, devmode->dmSpecVersion);
    EXPECT_EQ(0x0101, devmode->dmDriverVersion);
    EXPECT_EQ(out.size(), static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra);
    EXPECT_TRUE(IsValidPrivateDevmode(out.data() + devmode->dmSize, devmode->dmDriverExtra));

    // One byte short: refused with the needed size.
    std::vector<BYTE> small(out.size() - 1);
    // The count goes in one byte too small and must come back as the full size, so a caller can
    // allocate from it and try again.
    LONG needed = static_cast<LONG>(small.size());
    EXPECT_FALSE(DrvConvertDevMode(Name(), nullptr, Out(small), &needed, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(static_cast<LONG>(out.size()), needed);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
}

// Goes through the conversions and then their refusals. Each refusal reuses buffers that worked
// before, so that one changed argument is what makes the call fail.
TEST_F(ConvertDevmode, ModesAndTheirFailures)
{
    const std::vector<BYTE> def = DriverDefault();
    const DWORD privateSize = At(def)->dmDriverExtra;

    // The 3.51 layout: 188 bytes of public part and the full private block after them.
    std::vector<BYTE> old(188 + privateSize);
    // 10 bytes is far too little, and the call must report 188 + privateSize. The same variable
    // then serves as the right count for the call that succeeds.
    LONG needed = 10;
    EXPECT_FALSE(DrvConvertDevMode(Name(), Out(const_cast<std::vector<BYTE>&>(def)), Out(old), &needed, CDM_CONVERT351));
    EXPECT_EQ(static_cast<LONG>(old.size()), needed);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    std::vector<BYTE> in = def;
    ASSERT_TRUE(DrvConvertDevMode(Name(), Out(in), Out(old), &needed, CDM_CONVERT351));
    EXPECT_EQ(static_cast<LONG>(old.size()), needed);
    EXPECT_EQ(188, At(old)->dmSize);
    EXPECT_EQ(0x0320, At(old)->dmSpecVersion);
    EXPECT_EQ(privateSize, At(old)->dmDriverExtra);
    // With the shorter public part the private block moves up to offset 188, and it must still
    // pass the check there.
    EXPECT_TRUE(IsValidPrivateDevmode(old.data() + 188, privateSize));

    // Into a smaller DEVMODE of another driver: its layout, public fields only.
    std::vector<BYTE> foreign(sizeof(DEVMODEW) + 8, 0xAB);
    DEVMODEW* target = Out(foreign);
    std::memset(target, 0, sizeof(DEVMODEW));
    target->dmSize = sizeof(DEVMODEW);
    target->dmDriverExtra = 8;
    // Apart from the two sizes the input is 0x5A throughout, so a field copied from it would stand
    // out against the driver's defaults.
    std::vector<BYTE> otherIn(sizeof(DEVMODEW) + 8, 0x5A);
    Out(otherIn)->dmSize = sizeof(DEVMODEW);
    Out(otherIn)->dmDriverExtra = 8;
    needed = static_cast<LONG>(foreign.size());
    ASSERT_TRUE(DrvConvertDevMode(Name(), Out(otherIn), target, &needed, CDM_CONVERT));
    EXPECT_EQ(sizeof(DEVMODEW), target->dmSize);
    EXPECT_LE(static_cast<size_t>(needed), foreign.size());
    EXPECT_EQ(At(def)->dmPaperSize, target->dmPaperSize);   // the driver's defaults, not the foreign bytes
    EXPECT_EQ(At(def)->dmOrientation, target->dmOrientation);

    // Into a buffer below the target's own size, with no count, and an unknown mode.
    target->dmDriverExtra = 8;
    // The target describes sizeof(DEVMODEW) + 8 bytes, and the count is one less. dmDriverExtra
    // was set again just before because the earlier conversion may have written to it.
    needed = static_cast<LONG>(foreign.size()) - 1;
    EXPECT_FALSE(DrvConvertDevMode(Name(), Out(in), target, &needed, CDM_CONVERT));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_FALSE(DrvConvertDevMode(Name(), Out(in), target, nullptr, CDM_CONVERT));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    // Clears the error left by the calls before. An unknown mode returns FALSE without setting
    // one, and the old ERROR_INVALID_PARAMETER would hide that.
    SetLastError(0);
    needed = static_cast<LONG>(foreign.size());
    EXPECT_FALSE(DrvConvertDevMode(Name(), Out(in), target, &needed, 0x10));
    EXPECT_EQ(0u, GetLastError());
    EXPECT_FALSE(DrvConvertDevMode(const_cast<LPWSTR>(u"No Such Printer"), Out(in), target, &needed, CDM_CONVERT));
}

// The installer's values are flags and not DEVMODE constants: 1 and 2 carry over unchanged, but 4
// becomes 3, DMDUP_HORIZONTAL. Other values map to 0, which means no preference and leaves the
// driver's default in force.
TEST_F(ConvertDevmode, InstallerDuplexDefault)
{
    const struct { INT value; INT dmDuplex; } map[] = {{1, 1}, {2, 2}, {4, 3}, {0, 0}, {3, 0}, {-1, 0}, {8, 0}};
    for (const auto& row : map)
        EXPECT_EQ(row.dmDuplex, InstallerDuplexToDmDuplex(row.value)) << row.value;

    // Read before the INI has an entry, so it is the default that the rows with "3" and "0" must
    // fall back to.
    const short plain = At(DriverDefault())->dmDuplex;
    const std::u16string ini = FilePath(FileKind::InstallerIni);
    const struct { const char16_t* value; short dmDuplex; } rows[] = {
        {u"4", DMDUP_HORIZONTAL}, {u"2", DMDUP_VERTICAL}, {u"1", DMDUP_SIMPLEX}, {u"3", plain}, {u"0", plain}};
    for (const auto& row : rows) {
        // Each row overwrites the same key, and the driver has to read it anew for each request. A
        // remembered value would show at once, as neighbouring rows differ.
        WritePrivateProfileStringW(kPrinter, u"DrvInst_DuplexPrinting", row.value, ini.c_str());
        EXPECT_EQ(row.dmDuplex, At(DriverDefault())->dmDuplex) << std::string(row.value, row.value + 1);
    }
}

TEST_F(ConvertDevmode, OneShotFileUsedOnceThenDeleted)
{
    // A real default serves as the file's content so that it passes the checks. The 7 copies mark
    // it, and the old device name shows whether the driver puts in the current one; 18 bytes are
    // eight characters and their terminator.
    std::vector<BYTE> earlier = DriverDefault();
    Out(earlier)->dmCopies = 7;
    std::memcpy(Out(earlier)->dmDeviceName, u"Old Name", 18);
    const std::string file = PlantOneShot(u"FIRST.DMF", earlier);

    // DriverDefault() calls the driver twice. The size query must leave the file alone, as the
    // fill after it still has to find the 7 copies; the file is gone once the fill is done.
    const std::vector<BYTE> first = DriverDefault();
    EXPECT_EQ(7, At(first)->dmCopies);
    EXPECT_EQ(std::u16string(kPrinter), std::u16string(At(first)->dmDeviceName));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_NE(7, At(DriverDefault())->dmCopies);
}

// A file that fails a check is neither used nor deleted; the computed defaults come back.
TEST_F(ConvertDevmode, OneShotFileThatFailsIsLeftAlone)
{
    // Each variant is made from a DEVMODE that would be accepted, marked with 7 copies. If a check
    // were dropped, the 7 would appear in the defaults.
    std::vector<BYTE> good = DriverDefault();
    Out(good)->dmCopies = 7;
    std::vector<BYTE> truncated(good.begin(), good.end() - 6);
    // 100 bytes don't even hold the public part, whereas the cut of 6 bytes above leaves that
    // whole and shortens the private block.
    std::vector<BYTE> headerOnly(good.begin(), good.begin() + 100);
    std::vector<BYTE> foreignBlock = good;
    foreignBlock[sizeof(DEVMODEW) + 12] ^= 0x55;   // the writer's driver-name hash
    std::vector<BYTE> tooLarge = good;
    // The header and the file grow by the same 64 bytes, so the two agree with each other and the
    // sole reason to refuse the file is that it exceeds this driver's size.
    Out(tooLarge)->dmDriverExtra = static_cast<WORD>(Out(tooLarge)->dmDriverExtra + 64);
    tooLarge.resize(tooLarge.size() + 64);
    const struct { const char* name; const char16_t* fileName; std::vector<BYTE> bytes; } rows[] = {
        {"truncated", u"CUT.DMF", truncated},
        {"header only", u"HEAD.DMF", headerOnly},
        {"another driver's block", u"OTHER.DMF", foreignBlock},
        {"larger than this driver's DEVMODE", u"BIG.DMF", tooLarge},
        {"empty", u"EMPTY.DMF", {}},
    };
    // Each row has its own file name and points the INI entry at it, so the files left over from
    // earlier rows play no part.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = PlantOneShot(row.fileName, row.bytes);
        EXPECT_NE(7, At(DriverDefault())->dmCopies);
        EXPECT_TRUE(std::filesystem::exists(file));
    }
    // Names that reach outside the INI's folder are not opened.
    const std::u16string ini = FilePath(FileKind::DevmodeIni);
    // This file has valid content and lies one folder above the INI, so it is the name alone that
    // has to keep it from being used. Had it been used, it would also have been deleted, which the
    // second check in the loop would show.
    const std::string outside = host::LinuxPathOf(ini.substr(0, ini.rfind(u'\\'))) + "/../UP.DMF";
    std::ofstream(outside, std::ios::binary).write(reinterpret_cast<const char*>(good.data()),
                                                    static_cast<std::streamsize>(good.size()));
    for (const char16_t* name : {u"..\\UP.DMF", u"../UP.DMF", u"C:UP.DMF", u"..", u""}) {
        WritePrivateProfileStringW(u"ZBN36VER", kPrinter, name, ini.c_str());
        EXPECT_NE(7, At(DriverDefault())->dmCopies);
        EXPECT_TRUE(std::filesystem::exists(outside));
    }
}

// An application's DocumentPropertiesW reaches the installed UI library's conversion.
TEST_F(ConvertDevmode, DocumentPropertiesThroughTheHost)
{
    // The default obtained directly from the driver is the yardstick for what comes back through
    // the spooler's function.
    const std::vector<BYTE> def = DriverDefault();
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(Name(), &printer, nullptr));
    EXPECT_EQ(static_cast<LONG>(def.size()), DocumentPropertiesW(nullptr, printer, Name(), nullptr, nullptr, 0));

    std::vector<BYTE> out(def.size());
    // The comparison covers all bytes, private block included, so both routes have to give the
    // same default.
    EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, printer, Name(), Out(out), nullptr, DM_OUT_BUFFER));
    EXPECT_EQ(def, out);

    std::vector<BYTE> in = def;
    Out(in)->dmCopies = 3;
    // dmFields tells which members count, so the changed number of copies is flagged as set.
    Out(in)->dmFields |= DM_COPIES;
    EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, printer, Name(), Out(out), Out(in), DM_IN_BUFFER | DM_OUT_BUFFER));
    EXPECT_EQ(3, At(out)->dmCopies);
    EXPECT_EQ(def.size(), static_cast<size_t>(At(out)->dmSize) + At(out)->dmDriverExtra);

    // Prompting opens the preferences; nobody answers, the user closes them: the output is the
    // conversion of the input (here the default).
    EXPECT_EQ(IDCANCEL, DocumentPropertiesW(nullptr, printer, Name(), Out(out), nullptr, DM_OUT_BUFFER | DM_IN_PROMPT));
    EXPECT_EQ(def, out);
    // Asking for output without a buffer, or passing no printer handle, gives -1, which can't be
    // mistaken for a size or for a dialog result.
    EXPECT_EQ(-1, DocumentPropertiesW(nullptr, printer, Name(), nullptr, nullptr, DM_OUT_BUFFER));
    ClosePrinter(printer);
    EXPECT_EQ(-1, DocumentPropertiesW(nullptr, nullptr, Name(), nullptr, nullptr, 0));
}
