// The stand-in printer: the library placed in the driver directory, a driver and a printer on it,
// and the library held loaded by the test so that its switches are set before GDI enables it.
#include "tests/support/standin_printer.h"

#include <gtest/gtest.h>

namespace {

constexpr const char16_t* kLibrary = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\DDISTAND.DLL";
constexpr const char16_t* kDriver = u"DDI Stand-In";
constexpr const char16_t* kPrinter = u"Stand-In Printer";

}  // namespace

void StandInPrinterTest::SetUp()
{
    HostTest::SetUp();
    PlaceFile(std::string(ZBN36_PLUGIN_DIR) + "/ddi_standin.so", kLibrary);
    host::DriverSetup driver;
    driver.name = kDriver;
    driver.driverPath = kLibrary;
    host::AddPrinterDriver(driver);
    host::PrinterSetup printer;
    printer.name = kPrinter;
    printer.driverName = kDriver;
    host::AddPrinter(printer);
    module_ = LoadLibraryW(kLibrary);
    ASSERT_NE(nullptr, module_) << GetLastError();
    configure_ = reinterpret_cast<ddi_standin::ConfigureProc>(GetProcAddress(module_, "DdiStandInConfigure"));
    calls_ = reinterpret_cast<ddi_standin::CallsProc>(GetProcAddress(module_, "DdiStandInCalls"));
    reset_ = reinterpret_cast<ddi_standin::ResetProc>(GetProcAddress(module_, "DdiStandInReset"));
    ASSERT_TRUE(configure_ != nullptr && calls_ != nullptr && reset_ != nullptr);
}

void StandInPrinterTest::TearDown()
{
    if (hdc_ != nullptr)
        DeleteDC(hdc_);
    if (module_ != nullptr)
        FreeLibrary(module_);
    HostTest::TearDown();
}

HDC StandInPrinterTest::CreateDc(const ddi_standin::Config& config)
{
    configure_(&config);
    reset_();
    hdc_ = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    return hdc_;
}

std::vector<ddi_standin::Call> StandInPrinterTest::Calls() const
{
    return *calls_();
}

void StandInPrinterTest::ClearCalls() const
{
    reset_();
}
