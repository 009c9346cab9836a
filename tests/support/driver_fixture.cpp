// The printer and driver set-up shared by the setting-database tests.
#include "tests/support/driver_fixture.h"

#include <filesystem>
#include <fstream>

#include "common/database/driver_data.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"

namespace {
constexpr const char16_t* kVersionFolder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
}

void DriverTest::SetUp()
{
    // The sandbox has to exist before the version folder below can be created in it, and the
    // cached driver data is dropped so that no test starts with definitions read by an earlier
    // one.
    HostTest::SetUp();
    FreeAllDriverData();
    driverFolder_ = kVersionFolder;
    std::filesystem::create_directories(host::LinuxPathOf(driverFolder_));
}

void DriverTest::TearDown()
{
    // Both members stay null when set-up stopped early, for example when opening the printer
    // failed, so each is checked on its own.
    if (info_ != nullptr)
        MemFree(info_);
    if (printer_ != nullptr)
        ClosePrinter(printer_);
    FreeAllDriverData();
    HostTest::TearDown();
}

std::u16string DriverTest::WriteDriverFile(const std::u16string& name, const std::string& content)
{
    std::u16string path = driverFolder_ + name;
    // Replaced, not written over: an installed file is a link to the package's own.
    const std::string target = host::LinuxPathOf(path);
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
    std::ofstream(target, std::ios::binary) << content;
    return path;
}

std::filesystem::path DriverTest::OwnDriverFile(const std::u16string& name)
{
    // The copy is made beside the file and renamed over it. The rename replaces only the directory
    // entry, so a link to the package's file is dropped while the package's file itself stays as
    // it was.
    const std::filesystem::path file = host::LinuxPathOf(driverFolder_ + name);
    const std::filesystem::path copy = file.string() + ".own";
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    // A fresh copy would carry the current time; the old time is put back before the rename.
    std::filesystem::last_write_time(copy, std::filesystem::last_write_time(file));
    std::filesystem::rename(copy, file);
    return file;
}

void DriverTest::AddDriverAndPrinter(const std::u16string& dataFile)
{
    host::DriverSetup driver;
    driver.name = kDriverName;
    driver.driverPath = driverFolder_ + u"ZBN36WRM.DLL";
    driver.dataFile = driverFolder_ + dataFile;
    driver.configFile = driverFolder_ + u"ZBN36WUI.DLL";
    host::AddPrinterDriver(driver);
    host::PrinterSetup printer;
    printer.name = kPrinterName;
    printer.driverName = kDriverName;
    host::AddPrinter(printer);
    // A failed assertion returns from this helper only, so a caller that goes on has to check
    // HasFatalFailure itself. TearDown closes whatever was opened.
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &printer_, nullptr));
    info_ = QueryPrinterInfo2(printer_);
    ASSERT_NE(nullptr, info_);
}

void DriverTest::InstallPackage()
{
    // The folder the installation used replaces the one from SetUp, so WriteDriverFile and
    // OwnDriverFile act on the installed files from here on.
    driverFolder_ = InstallPackagePrinter(kDriverName, kPrinterName, true);
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &printer_, nullptr));
    info_ = QueryPrinterInfo2(printer_);
    ASSERT_NE(nullptr, info_);
}

void PackageDriverTest::SetUp()
{
    DriverTest::SetUp();
    InstallPackage();
}

DHPDEV DhpdevOfDc(HDC hdc)
{
    SURFOBJ* so = EngLockSurface(host::DeviceSurfaceOf(hdc));
    EXPECT_NE(nullptr, so) << "no device surface on the printer DC";
    if (so == nullptr)
        return nullptr;
    DHPDEV dhpdev = so->dhpdev;
    EngUnlockSurface(so);
    return dhpdev;
}
