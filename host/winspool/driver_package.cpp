// host::InstallDriverPackage: what the spooler does when the driver is added. Files land
// in the driver directory's version folder "3"; a compiled foo.res becomes the data module foo.DLL.
#include "host/kernel32/sandbox.h"
#include "host/testing.h"
#include "host/winspool/driver_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The package's definition and settings files; scripts, headers and notes stay behind.
constexpr std::array<const char*, 4> kPackageExtensions = {".xml", ".ini", ".dat", ".xmd"};

std::string LowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool HasExtension(const fs::path& file, const char* extension)
{
    return LowerAscii(file.extension().string()) == extension;
}

// Copies `source` as `windowsDir` + `name`; an existing file of that name in another case is replaced.
void CopyAs(const fs::path& source, const std::u16string& windowsDir, const std::u16string& name)
{
    fs::copy_file(source, host::LinuxPathOf(windowsDir + name), fs::copy_options::overwrite_existing);
}

std::u16string Wide(const std::string& utf8)
{
    return host::internal::Utf8ToUtf16(utf8);
}

}  // namespace

namespace host {

// Throws std::filesystem::filesystem_error when a named folder or file cannot be read.
__attribute__((visibility("default"))) std::u16string InstallDriverPackage(const DriverPackage& package)
{
    const std::u16string dir = std::u16string(internal::kLocalDriverDirectory) + u"\\3\\";
    // A library GDI keeps loaded must not be written over while mapped.
    internal::RetireDriverLibraries(package.driverName, dir + u"ZBN36WRM.DLL");
    fs::create_directories(LinuxPathOf(dir.substr(0, dir.size() - 1)));
    if (!package.sourceDir.empty()) {
        for (const fs::directory_entry& entry : fs::directory_iterator(package.sourceDir)) {
            const fs::path& file = entry.path();
            const bool wanted = std::any_of(kPackageExtensions.begin(), kPackageExtensions.end(),
                                            [&](const char* extension) { return HasExtension(file, extension); });
            if (entry.is_regular_file() && wanted) {
                CopyAs(file, dir, Wide(file.filename().string()));
            }
        }
    }
    if (!package.buildDir.empty()) {
        for (const fs::directory_entry& entry : fs::directory_iterator(package.buildDir)) {
            if (entry.is_regular_file() && HasExtension(entry.path(), ".res")) {
                CopyAs(entry.path(), dir, Wide(entry.path().stem().string()) + u".DLL");
            }
        }
    }
    if (!package.renderLibrary.empty()) {
        CopyAs(package.renderLibrary, dir, u"ZBN36WRM.DLL");
    }
    if (!package.uiLibrary.empty()) {
        CopyAs(package.uiLibrary, dir, u"ZBN36WUI.DLL");
    }
    DriverSetup driver;
    driver.name = package.driverName;
    driver.driverPath = dir + u"ZBN36WRM.DLL";
    driver.dataFile = package.dataFile.empty() ? std::u16string() : dir + package.dataFile;
    driver.configFile = dir + u"ZBN36WUI.DLL";
    AddPrinterDriver(driver);
    return dir;
}

}  // namespace host
