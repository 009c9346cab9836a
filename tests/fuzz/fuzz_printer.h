// The package's printer in a fresh sandbox, for the fuzz targets that read a live
// driver's settings; the package paths come from the build.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <string>

#include "host/testing.h"

constexpr const char16_t* kFuzzPrinterName = u"Fuzz Printer";

// renderLibrary: a file installed as the rendering library, or empty for none.
// The printer's handle, opened for use.
inline HANDLE InstallFuzzPrinter(const std::string& renderLibrary = std::string())
{
    host::MakeFreshSandbox();
    host::DriverPackage package;
    package.driverName = u"ZBN36 Colour Laser";
    package.sourceDir = ZBN36_PACKAGE_SOURCE_DIR;
    package.buildDir = ZBN36_PACKAGE_BUILD_DIR;
    package.dataFile = u"ZBN36.XML";
    package.renderLibrary = renderLibrary;
    host::InstallDriverPackage(package);
    host::PrinterSetup printer;
    printer.name = kFuzzPrinterName;
    printer.driverName = package.driverName;
    host::AddPrinter(printer);
    HANDLE handle = nullptr;
    OpenPrinterW(const_cast<LPWSTR>(kFuzzPrinterName), &handle, nullptr);
    return handle;
}
