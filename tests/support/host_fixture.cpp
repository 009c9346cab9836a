// The per-test sandbox.
#include "tests/support/host_fixture.h"

#include <filesystem>

void HostTest::SetUp()
{
    host::ResetHost();
    root_ = host::MakeFreshSandbox();
    // Taken before the test body runs, so that TearDown has sizes and times to compare with.
    packageMarks_ = PackageMarks();
}

void HostTest::TearDown()
{
    host::ResetHost();
    // With an error code the removal does not throw, so the package check below runs even when the
    // sandbox can't be removed completely.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    EXPECT_TRUE(packageMarks_ == PackageMarks())
        << "a package file changed: an installed file was written in place (replace it, or write it through the host)";
}

std::vector<HostTest::FileMark> HostTest::PackageMarks()
{
    // The lists are compared element by element, so a file added to or removed from the package
    // folders fails the check just as a changed size or time does.
    std::vector<FileMark> marks;
    auto mark = [&marks](const std::filesystem::path& file) {
        std::error_code missing;
        const std::uintmax_t size = std::filesystem::file_size(file, missing);
        const auto written = std::filesystem::last_write_time(file, missing);
        if (!missing)
            marks.push_back({file.string(), size, written});
    };
    for (const char* folder : {ZBN36_PACKAGE_SOURCE_DIR, ZBN36_PACKAGE_BUILD_DIR}) {
        std::error_code unreadable;
        for (const auto& entry : std::filesystem::directory_iterator(folder, unreadable))
            if (entry.is_regular_file())
                mark(entry.path());
    }
    // The two libraries are named one by one, since their paths are set apart from the two
    // folders. One that also lies in a folder is listed twice, which does no harm as both lists
    // repeat it.
    mark(ZBN36_RENDER_LIBRARY);
    mark(ZBN36_UI_LIBRARY);
    return marks;
}

void HostTest::PlaceFile(const std::string& linuxSource, const std::u16string& windowsPath)
{
    std::filesystem::path target = host::LinuxPathOf(windowsPath);
    std::filesystem::create_directories(target.parent_path());
    // Replaced, not written over: an installed file is a link to the package's own.
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
    // Without an overwrite option copy_file fails on an existing target, so the removal above is
    // also what lets a test place the same file twice.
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
    // Without the UI library the package's field keeps its default.
    if (withUiLibrary)
        package.uiLibrary = ZBN36_UI_LIBRARY;
    const std::u16string folder = host::InstallDriverPackage(package);
    host::PrinterSetup printer;
    printer.name = printerName;
    printer.driverName = driverName;
    host::AddPrinter(printer);
    return folder;
}
