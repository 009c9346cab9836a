// A sandbox with a printer whose driver's files a test writes itself, or the
// installed driver package; the setting-database cache starts empty.
#pragma once
#include <winddi.h>
#include <winspool.h>

#include <filesystem>
#include <string>

#include "tests/support/host_fixture.h"

class DriverTest : public HostTest {
protected:
    static constexpr const char16_t* kDriverName = u"ZBN36 Colour Laser";
    static constexpr const char16_t* kPrinterName = u"Office Colour";

    void SetUp() override;
    void TearDown() override;

    // Writes a file into the driver directory's version folder; its Windows path.
    std::u16string WriteDriverFile(const std::u16string& name, const std::string& content);
    // An installed file made a file of its own (same bytes and times) instead of a link to the
    // package's, so that the test may change it in place; its Linux path.
    std::filesystem::path OwnDriverFile(const std::u16string& name);
    // Adds the driver (with this data file) and a printer using it, and opens the printer.
    void AddDriverAndPrinter(const std::u16string& dataFile);
    // Installs the real package as the spooler does, then adds and opens the printer.
    void InstallPackage();

    std::u16string driverFolder_;
    HANDLE printer_ = nullptr;
    PRINTER_INFO_2W* info_ = nullptr;
};

// The installed package's printer, added and opened before every test of the fixture.
class PackageDriverTest : public DriverTest {
protected:
    void SetUp() override;
};

// The PDEV handle behind a printer DC's device surface, read with the surface locked and
// unlocked again; NULL, and a test failure, when the DC has no device surface.
DHPDEV DhpdevOfDc(HDC hdc);
