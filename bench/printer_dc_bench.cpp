// What an application pays for a printer DC of the package's model: CreateDCW (library
// load, PDEV, surface) to DeleteDC. Built when the rendering library's path is defined.
#include <benchmark/benchmark.h>

#include "host/testing.h"

#ifdef ZBN36_RENDER_LIBRARY
namespace {

constexpr const char16_t* kBenchDcPrinter = u"Bench DC Printer";

void InstallOnce()
{
    static const bool installed = [] {
        if (host::SandboxRoot().empty())
            host::MakeFreshSandbox();
        host::DriverPackage package;
        package.driverName = u"ZBN36 Colour Laser";
        package.sourceDir = ZBN36_PACKAGE_SOURCE_DIR;
        package.buildDir = ZBN36_PACKAGE_BUILD_DIR;
        package.renderLibrary = ZBN36_RENDER_LIBRARY;
        package.dataFile = u"ZBN36.XML";
        host::InstallDriverPackage(package);
        host::PrinterSetup printer;
        printer.name = kBenchDcPrinter;
        printer.driverName = package.driverName;
        host::AddPrinter(printer);
        return true;
    }();
    (void)installed;
}

void BM_CreateDcToDeleteDc(benchmark::State& state)
{
    InstallOnce();
    for (auto _ : state) {
        HDC hdc = CreateDCW(nullptr, kBenchDcPrinter, nullptr, nullptr);
        if (hdc == nullptr) {
            state.SkipWithError("CreateDCW failed");
            break;
        }
        benchmark::DoNotOptimize(GetDeviceCaps(hdc, HORZRES));
        DeleteDC(hdc);
    }
}
BENCHMARK(BM_CreateDcToDeleteDc);

}  // namespace
#endif
