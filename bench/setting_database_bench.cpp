// The per-process cost of reading the package's FunctionDefinition file, the
// first use of a printer's whole setting database from its files beside a later
// use (the files compared, nothing read), and the per-access cost of a lookup by id.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/bench_printer.h"
#include "common/constraints/conflict_checker.h"
#include "common/database/constant_view.h"
#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/function_definition_reader.h"
#include "common/database/setting_ids.h"
#include "common/paper/paper_info.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "host/testing.h"

namespace {

// Times the setting database at three depths: parsing the definition file alone, loading what a
// printer uses, and a single lookup by id. The parse and lookup runs build a node by hand from a
// sandbox copy of the package's file, while the two database runs go through an installed printer.
// Loaded nodes are process-wide state, so the database and lookup runs end with FreeAllDriverData
// and leave nothing for the next run.
const char16_t* PackageDefinitions()
{
    static const char16_t* path = [] {
        host::MakeFreshSandbox();
        CreateDirectoryW(u"C:\\bench", nullptr);
        std::filesystem::copy_file(ZBN36_PACKAGE_SOURCE_DIR "/ZBN36FD.XML", host::LinuxPathOf(u"C:\\bench\\FD.XML"),
                                   std::filesystem::copy_options::overwrite_existing);
        return u"C:\\bench\\FD.XML";
    }();
    return path;
}

DriverData* ParsedNode()
{
    // No constructor runs on this memory, so the zeroing gives the reader its starting state of
    // null pointers and zero counts. The caller owns the node it gets back.
    auto* node = static_cast<DriverData*>(MemAlloc(GMEM_ZEROINIT, sizeof(DriverData)));
    auto* reader = new FunctionDefinitionReader(node);
    ParseXmlFile(PackageDefinitions(), reader);
    delete reader;
    return node;
}

}  // namespace

static void BM_ParseFunctionDefinition(benchmark::State& state)
{
    for (auto _ : state) {
        DriverData* node = ParsedNode();
        benchmark::DoNotOptimize(node->functionCount);
        // The release is timed with the parse, and keeps nodes from piling up across passes.
        FreeDriverData(node);
    }
}
BENCHMARK(BM_ParseFunctionDefinition)->Unit(benchmark::kMillisecond);

namespace {

struct DatabasePrinter {
    HANDLE printer = nullptr;
    PRINTER_INFO_2W* info = nullptr;
};

const DatabasePrinter& InstalledPrinter()
{
    static DatabasePrinter bench = [] {
        DatabasePrinter b;
        InstallBenchPrinter(u"Bench Database Printer", "");
        OpenPrinterW(const_cast<LPWSTR>(u"Bench Database Printer"), &b.printer, nullptr);
        b.info = QueryPrinterInfo2(b.printer);
        return b;
    }();
    return bench;
}

// Every reader of the package once, as a job and its property sheets use them.
void UseDatabase(const DatabasePrinter& bench)
{
    RefreshDriverData(bench.printer, bench.info);
    DefinitionView definitions(bench.printer, bench.info);
    PaperInfo papers(bench.printer, bench.info);
    ConstantView constants(bench.printer, bench.info, nullptr, nullptr, 0);
    ConflictChecker checker(bench.printer, bench.info);
    // Adding the three results gives DoNotOptimize one value that depends on them all.
    benchmark::DoNotOptimize(definitions.Count() + papers.StandardCount() +
                             GetPreferencePages(bench.printer, bench.info, nullptr));
}

void BM_SettingDatabaseFirstUse(benchmark::State& state)
{
    const DatabasePrinter& bench = InstalledPrinter();
    for (auto _ : state) {
        // Emptying the list puts each pass back at first use; the time to free the previous pass's
        // data is therefore counted too.
        FreeAllDriverData();
        UseDatabase(bench);
    }
    FreeAllDriverData();
}
BENCHMARK(BM_SettingDatabaseFirstUse)->Unit(benchmark::kMicrosecond);

void BM_SettingDatabaseLaterUse(benchmark::State& state)
{
    const DatabasePrinter& bench = InstalledPrinter();
    FreeAllDriverData();
    // One untimed use after the emptying loads the database, so the loop measures later uses only.
    UseDatabase(bench);
    for (auto _ : state)
        UseDatabase(bench);
    FreeAllDriverData();
}
BENCHMARK(BM_SettingDatabaseLaterUse)->Unit(benchmark::kMicrosecond);

}  // namespace

static void BM_FindById(benchmark::State& state)
{
    DriverData* node = ParsedNode();
    static WCHAR name[] = u"Bench Driver";
    lstrcpynW(node->fileList.driverName, name, 260);
    // The name points into the node itself, so it lives as long as the node does.
    node->name = node->fileList.driverName;
    node->next = g_driverDataList;
    // Once linked at the head, the node belongs to the list: FreeAllDriverData below releases it,
    // so FreeDriverData must not be called on it as well.
    g_driverDataList = node;
    PRINTER_INFO_2W info{};
    info.pDriverName = name;
    DefinitionView view(nullptr, &info);
    const INT ids[] = {static_cast<INT>(SettingId::PaperSize), static_cast<INT>(SettingId::ColorMode),
                       static_cast<INT>(SettingId::RasterMode)};
    size_t i = 0;
    // The ids are taken in turn, index 0, 1, 2, 0 and so on, so the figure is not that of one
    // entry alone.
    for (auto _ : state)
        benchmark::DoNotOptimize(view.Find(ids[i++ % 3]));
    FreeAllDriverData();
}
BENCHMARK(BM_FindById);
