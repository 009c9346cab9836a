// One constraint check on the package's rules, as every click on a page runs it.
// No resource modules are installed, so a proposed dialog counts as declined and
// the working block stays as it was: every iteration checks the same change.
#include <benchmark/benchmark.h>

#include "common/constraints/conflict_checker.h"
#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "host/testing.h"

static void BM_CheckSettingChange(benchmark::State& state)
{
    host::MakeFreshSandbox();
    host::ResetHost();
    host::DriverPackage package;
    package.driverName = u"ZBN36 Colour Laser";
    package.sourceDir = ZBN36_PACKAGE_SOURCE_DIR;
    package.dataFile = u"ZBN36.XML";
    host::InstallDriverPackage(package);
    host::PrinterSetup printerSetup;
    printerSetup.name = u"Bench Printer";
    printerSetup.driverName = package.driverName;
    host::AddPrinter(printerSetup);
    HANDLE printer = nullptr;
    OpenPrinterW(const_cast<LPWSTR>(u"Bench Printer"), &printer, nullptr);
    PRINTER_INFO_2W* info = QueryPrinterInfo2(printer);

    DefinitionView definitions(printer, info);
    PrinterInfoView infos(printer, info);
    ConflictChecker checker(printer, info);
    SettingTable table(&definitions);
    table.AddBlock(BuildSettingBlock(&definitions, kCategoryDocument, kWorkingBlock), nullptr, 0);
    table.Select(kCategoryDocument, kWorkingBlock);
    SheetContext sheet{};
    sheet.printer = printer;
    sheet.printerInfo = info;
    sheet.definitions = &definitions;
    sheet.printerInfos = &infos;
    sheet.checker = &checker;
    sheet.table = &table;
    const UINT duplex = static_cast<UINT>(SettingId::Duplex);
    for (auto _ : state) {
        benchmark::DoNotOptimize(checker.CheckSettingChange(nullptr, duplex, 2, &sheet));
        table.changeCount = 0;
    }
    state.counters["rules"] = checker.node != nullptr && checker.node->conditions != nullptr ? 1 : 0;
    ClosePrinter(printer);
    MemFree(info);
    FreeAllDriverData();
}
BENCHMARK(BM_CheckSettingChange)->Unit(benchmark::kMicrosecond);
