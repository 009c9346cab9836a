// Package installation shared by the benchmarks that need a printer of the real driver.
#include "bench/bench_printer.h"

#include "host/testing.h"

void InstallBenchPrinter(const char16_t* printerName, const std::string& renderLibrary)
{
    InstallBenchPrinter(printerName, renderLibrary, "");
}

void InstallBenchPrinter(const char16_t* printerName, const std::string& renderLibrary, const std::string& uiLibrary)
{
    // The sandbox is made only while there is no root, so a second benchmark in the process adds
    // its printer to the existing sandbox instead of starting a new one.
    if (host::SandboxRoot().empty())
        host::MakeFreshSandbox();
    host::DriverPackage package;
    package.driverName = u"ZBN36 Colour Laser";
    package.sourceDir = ZBN36_PACKAGE_SOURCE_DIR;
    package.buildDir = ZBN36_PACKAGE_BUILD_DIR;
    package.renderLibrary = renderLibrary;
    package.uiLibrary = uiLibrary;
    package.dataFile = u"ZBN36.XML";
    host::InstallDriverPackage(package);
    // The printer comes after the package because it refers to the driver by the name installed
    // just above.
    host::PrinterSetup printer;
    printer.name = printerName;
    printer.driverName = package.driverName;
    host::AddPrinter(printer);
}
