// The per-test sandbox.
#include "tests/support/host_fixture.h"

#include <filesystem>

void HostTest::SetUp()
{
    host::ResetHost();
    root_ = host::MakeFreshSandbox();
}

void HostTest::TearDown()
{
    host::ResetHost();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void HostTest::PlaceFile(const std::string& linuxSource, const std::u16string& windowsPath)
{
    std::filesystem::path target = host::LinuxPathOf(windowsPath);
    std::filesystem::create_directories(target.parent_path());
    // Replaced, not written over: an installed file is a link to the package's own.
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
    std::filesystem::copy_file(linuxSource, target);
}

std::u16string InstallPackagePrinter(const char16_t* driverName, const char16_t* printerName, bool withUiLibrary)
{
    host::DriverPackage package;
    package.driverName = driverName;
    package.sourceDir = ZBN36_PACKAGE_SOURCE_DIR;
    package.buildDir = ZBN36_PACKAGE_BUILD_DIR;
    package.dataFile = u"ZBN36.XML";
    package.renderLibrary = ZBN36_RENDER_LIBRARY;
    if (withUiLibrary)
        package.uiLibrary = ZBN36_UI_LIBRARY;
    const std::u16string folder = host::InstallDriverPackage(package);
    host::PrinterSetup printer;
    printer.name = printerName;
    printer.driverName = driverName;
    host::AddPrinter(printer);
    return folder;
}
