// Installing a printer through the host: AddPrinterW (and SetPrinterW moving a printer to this
// driver) raise the driver's initialisation, which stores the default DEVMODE; then
// ConfigDeviceOptionExp turns what the USB option reader reports into device options.
#include <gtest/gtest.h>

#include <winddiui.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/database/driver_file_table.h"
#include "common/database/hook_registry.h"
#include "common/devmode/devmode_holder.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "tests/support/host_fixture.h"
#include "ui/entry/driver_exports.h"
#include "ui/entry/extension_registry.h"

namespace {

constexpr const char16_t* kDriver = u"ZBN36 Colour Laser";
constexpr const char16_t* kPrinter = u"Installed Printer";

class PrinterInstall : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // The package, with a first printer the spooler had already.
        folder_ = InstallPackagePrinter(kDriver, u"Earlier Printer", true);
        host::DeletePrinter(kPrinter);   // the spooler's list outlives a sandbox
        // The model's hooks, as the loaded library has them, for the defaults asked here.
        ClearRegistries();
        ASSERT_TRUE(RegisterExtensions());
    }
    void TearDown() override
    {
        ClearRegistries();
        if (printer_ != nullptr)
            ClosePrinter(printer_);
        host::DeletePrinter(kPrinter);
        HostTest::TearDown();
    }

    HANDLE Add(const char16_t* name, const char16_t* driver)
    {
        PRINTER_INFO_2W info{};
        info.pPrinterName = const_cast<LPWSTR>(name);
        info.pDriverName = const_cast<LPWSTR>(driver);
        info.pPortName = const_cast<LPWSTR>(u"LPT1:");
        return AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    }
    static std::vector<BYTE> Value(HANDLE printer, const WCHAR* name, DWORD* type)
    {
        DWORD needed = 0;
        GetPrinterDataW(printer, const_cast<LPWSTR>(name), type, nullptr, 0, &needed);
        std::vector<BYTE> bytes(needed);
        if (needed == 0 || GetPrinterDataW(printer, const_cast<LPWSTR>(name), type, bytes.data(), needed, &needed) !=
                               ERROR_SUCCESS)
            return {};
        return bytes;
    }
    std::vector<BYTE> DriverDefault(const char16_t* name)
    {
        LONG needed = 0;
        DrvConvertDevMode(const_cast<LPWSTR>(name), nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT);
        std::vector<BYTE> out(static_cast<size_t>(needed));
        EXPECT_TRUE(DrvConvertDevMode(const_cast<LPWSTR>(name), nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                      &needed, CDM_DRIVER_DEFAULT));
        return out;
    }
    void ExpectDefaultStored(HANDLE printer, const char16_t* name)
    {
        const std::vector<BYTE> def = DriverDefault(name);
        DWORD type = 0;
        const std::vector<BYTE> size = Value(printer, kDevmodeSizeValue, &type);
        ASSERT_EQ(sizeof(DWORD), size.size());
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
        DWORD stored = 0;
        std::memcpy(&stored, size.data(), sizeof(stored));
        EXPECT_EQ(def.size(), stored);
        EXPECT_EQ(def, Value(printer, kDriverDefaultDevmodeValue, &type));
        EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
    }
    // The installed definition file with one text replaced (remove, then write).
    void EditDefinitions(const std::string& from, const std::string& to)
    {
        const std::string path = host::LinuxPathOf(folder_ + u"ZBN36FD.XML");
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        std::string xml = text.str();
        const size_t at = xml.find(from);
        ASSERT_NE(std::string::npos, at);
        xml.replace(at, from.size(), to);
        std::filesystem::remove(path);
        std::ofstream(path) << xml;
    }
    // The reader stand-in (a build-tree file) at a Windows path; what the printer reports is
    // `installed` (none when negative), left in the per-user INI.
    void PlaceReader(const char* file, const std::u16string& at)
    {
        PlaceFile(std::string(ZBN36_PLUGIN_DIR) + "/" + file, at);
    }
    void Report(HANDLE printer, LONGLONG installed)
    {
        PRINTER_INFO_2W* info = GetPrinterInfo2(printer);
        ASSERT_NE(nullptr, info);
        WCHAR ini[MAX_PATH] = {};
        ASSERT_NE(0u, DriverFileTable(printer, info).GetUserFilePath(ini));
        MemFree(info);
        std::filesystem::create_directories(std::filesystem::path(host::LinuxPathOf(ini)).parent_path());
        std::filesystem::remove(host::LinuxPathOf(ini));
        DeletePrinterDataW(printer, const_cast<LPWSTR>(u"StandInInstalled"));
        if (installed < 0)
            return;
        const DWORD bits = static_cast<DWORD>(installed);
        SetPrinterDataW(printer, const_cast<LPWSTR>(u"StandInInstalled"), REG_DWORD,
                        reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&bits)), sizeof(bits));
        SetPrinterDataW(printer, const_cast<LPWSTR>(u"StandInUserIni"), REG_SZ, reinterpret_cast<LPBYTE>(ini),
                        static_cast<DWORD>((lstrlenW(ini) + 1) * sizeof(WCHAR)));
    }
    // The device option's stored value; -1 when none is stored.
    static INT Option(HANDLE printer, const char16_t* name)
    {
        DWORD type = 0;
        const std::vector<BYTE> bytes = Value(printer, name, &type);
        if (bytes.size() != sizeof(INT))
            return -1;
        INT value = 0;
        std::memcpy(&value, bytes.data(), sizeof(value));
        return value;
    }
    static void ForgetOptions(HANDLE printer)
    {
        for (const char16_t* name : {u"DevOpt65537", u"DevOpt65538", u"DevOpt65539"})
            DeletePrinterDataW(printer, const_cast<LPWSTR>(name));
    }

    std::u16string folder_;
    HANDLE printer_ = nullptr;
};

}  // namespace

// AddPrinterW initialises the new printer: its default DEVMODE and size are stored. A name in
// use, a driver never added or another level add nothing.
TEST_F(PrinterInstall, AddPrinterStoresTheDefaultDevmode)
{
    printer_ = Add(kPrinter, kDriver);
    ASSERT_NE(nullptr, printer_);
    ExpectDefaultStored(printer_, kPrinter);

    EXPECT_EQ(nullptr, Add(kPrinter, kDriver));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PRINTER_ALREADY_EXISTS), GetLastError());
    EXPECT_EQ(nullptr, Add(u"Orphan", u"No Such Driver"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER), GetLastError());
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(u"Level One");
    info.pDriverName = const_cast<LPWSTR>(kDriver);
    EXPECT_EQ(nullptr, AddPrinterW(nullptr, 1, reinterpret_cast<LPBYTE>(&info)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_LEVEL), GetLastError());
    HANDLE none = nullptr;
    EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"Orphan"), &none, nullptr));
}

// A printer moved to this driver by SetPrinterW level 2 is initialised as an added one.
TEST_F(PrinterInstall, SetPrinterToThisDriverInitialises)
{
    host::DriverSetup other;
    other.name = u"Other Driver";
    host::AddPrinterDriver(other);
    printer_ = Add(kPrinter, u"Other Driver");
    ASSERT_NE(nullptr, printer_);
    DWORD type = 0;
    EXPECT_TRUE(Value(printer_, kDevmodeSizeValue, &type).empty());   // that driver has no UI library

    PRINTER_INFO_2W info{};
    info.pDriverName = const_cast<LPWSTR>(u"No Such Driver");
    EXPECT_FALSE(SetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(&info), 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER), GetLastError());
    info.pDriverName = const_cast<LPWSTR>(kDriver);
    ASSERT_TRUE(SetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(&info), 0));
    ExpectDefaultStored(printer_, kPrinter);
}

// The "Installed" bits the reader leaves become the tray, storage and duplex options; the
// printer informations stand in for bits that are clear.
TEST_F(PrinterInstall, InstalledOptionsFromTheReader)
{
    printer_ = Add(kPrinter, kDriver);
    ASSERT_NE(nullptr, printer_);
    PlaceReader("usb_option_standin.so", folder_ + u"ZBN36USB.DLL");
    const struct {
        LONGLONG installed;   // -1: the reader reports nothing
        INT trays;
        INT storage;
        INT duplex;
    } rows[] = {
        {0x2F, 5, 0, 1},    // bits 0-3 and 5; storage only by printer information 30 (0 here)
        {0x100, 1, 1, 1},   // job storage; duplex by printer information 12
        {0x80, 1, 1, 1},
        {0x01, 2, 0, 1},
        {0x03, 3, 0, 1},
        {0x07, 4, 0, 1},
        {0x0B, 3, 0, 1},    // bit 2 clear: the count stops there
        {0x0E, 1, 0, 1},    // bit 0 clear: one tray
        {-1, 1, 0, 1},      // nothing reported
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.installed);
        ForgetOptions(printer_);
        Report(printer_, row.installed);
        EXPECT_TRUE(ConfigDeviceOptionExp(printer_));
        EXPECT_EQ(row.trays, Option(printer_, u"DevOpt65537"));
        EXPECT_EQ(row.duplex, Option(printer_, u"DevOpt65538"));
        EXPECT_EQ(row.storage, Option(printer_, u"DevOpt65539"));
    }
    DWORD type = 0;
    const std::vector<BYTE> asked = Value(printer_, u"StandInAskedFor", &type);
    EXPECT_EQ(std::u16string(kPrinter), reinterpret_cast<const WCHAR*>(asked.data()));
}

// Printer informations 30 and 12 set and clear: storage follows 30; without a duplex unit or
// 12 the option is 0 and the call succeeds whatever the second read answered.
TEST_F(PrinterInstall, InstalledOptionsByPrinterInformation)
{
    EditDefinitions("<SupportData id=\"12\"><Value type=\"int\">1</Value>",
                    "<SupportData id=\"12\"><Value type=\"int\">0</Value>");
    EditDefinitions("<SupportData id=\"30\"><Value type=\"int\">0</Value>",
                    "<SupportData id=\"30\"><Value type=\"int\">1</Value>");
    printer_ = Add(kPrinter, kDriver);
    ASSERT_NE(nullptr, printer_);
    const struct {
        const char* reader;
        LONGLONG installed;
        BOOL result;
        INT storage;
        INT duplex;
    } rows[] = {
        {"usb_option_standin.so", 0x20, TRUE, 1, 1},
        {"usb_option_standin.so", 0x00, TRUE, 1, 0},
        {"usb_option_standin_second_fails.so", 0x20, FALSE, 1, 1},
        {"usb_option_standin_second_fails.so", 0x00, TRUE, 1, 0},   // no duplex: success
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.reader) + " " + std::to_string(row.installed));
        std::filesystem::remove(host::LinuxPathOf(folder_ + u"ZBN36USB.DLL"));
        PlaceReader(row.reader, folder_ + u"ZBN36USB.DLL");
        ForgetOptions(printer_);
        Report(printer_, row.installed);
        EXPECT_EQ(row.result, ConfigDeviceOptionExp(printer_));
        EXPECT_EQ(1, Option(printer_, u"DevOpt65537"));
        EXPECT_EQ(row.duplex, Option(printer_, u"DevOpt65538"));
        EXPECT_EQ(row.storage, Option(printer_, u"DevOpt65539"));
    }
}

// Without a reader, or with one lacking its first procedure or failing it, nothing is written;
// without the package's reader the system folder's is used.
TEST_F(PrinterInstall, ReaderMissingOrFailing)
{
    printer_ = Add(kPrinter, kDriver);
    ASSERT_NE(nullptr, printer_);
    ForgetOptions(printer_);   // the installation set them from the installer INI
    Report(printer_, 0x03);
    EXPECT_FALSE(ConfigDeviceOptionExp(printer_));
    EXPECT_EQ(-1, Option(printer_, u"DevOpt65537"));
    for (const char* reader : {"usb_option_standin_no_first.so", "usb_option_standin_first_fails.so"}) {
        SCOPED_TRACE(reader);
        std::filesystem::remove(host::LinuxPathOf(folder_ + u"ZBN36USB.DLL"));
        PlaceReader(reader, folder_ + u"ZBN36USB.DLL");
        EXPECT_FALSE(ConfigDeviceOptionExp(printer_));
        EXPECT_EQ(-1, Option(printer_, u"DevOpt65537"));
        EXPECT_EQ(-1, Option(printer_, u"DevOpt65538"));
    }
    std::filesystem::remove(host::LinuxPathOf(folder_ + u"ZBN36USB.DLL"));
    WCHAR system[MAX_PATH] = {};
    ASSERT_NE(0u, GetSystemDirectoryW(system, MAX_PATH));
    PlaceReader("usb_option_standin.so", std::u16string(system) + u"\\qarvimod.dll");
    EXPECT_TRUE(ConfigDeviceOptionExp(printer_));
    EXPECT_EQ(3, Option(printer_, u"DevOpt65537"));
    EXPECT_FALSE(ConfigDeviceOptionExp(nullptr));
}
