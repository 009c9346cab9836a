// A test case with a fresh sandbox and every host switch reset.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "host/testing.h"

class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies a file of the build tree into the sandbox under a Windows path.
    void PlaceFile(const std::string& linuxSource, const std::u16string& windowsPath);

    std::string root_;
};

// The built package installed as the spooler does (the rendering library, the UI library
// when asked for), with a printer of this name on its driver; the driver's version folder.
std::u16string InstallPackagePrinter(const char16_t* driverName, const char16_t* printerName, bool withUiLibrary);
