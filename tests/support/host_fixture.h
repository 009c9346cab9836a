// A test case with a fresh sandbox and every host switch reset. The installed package's
// files are links to the package's own, so a test that writes one in place writes the
// package: each test checks that the package's files kept their sizes and times.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/testing.h"

class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies a file of the build tree into the sandbox under a Windows path.
    void PlaceFile(const std::string& linuxSource, const std::u16string& windowsPath);

    std::string root_;

private:
    struct FileMark {
        std::string path;
        std::uintmax_t size;
        std::filesystem::file_time_type written;
        bool operator==(const FileMark&) const = default;
    };
    static std::vector<FileMark> PackageMarks();
    std::vector<FileMark> packageMarks_;
};

// The built package installed as the spooler does (the rendering library, the UI library
// when asked for), with a printer of this name on its driver; the driver's version folder.
std::u16string InstallPackagePrinter(const char16_t* driverName, const char16_t* printerName, bool withUiLibrary);
