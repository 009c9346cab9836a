// The per-process cost of reading the package's FunctionDefinition file, and
// the per-access cost of a lookup by id.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/function_definition_reader.h"
#include "common/database/setting_ids.h"
#include "common/services/memory.h"
#include "host/testing.h"

namespace {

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
        FreeDriverData(node);
    }
}
BENCHMARK(BM_ParseFunctionDefinition)->Unit(benchmark::kMillisecond);

static void BM_FindById(benchmark::State& state)
{
    DriverData* node = ParsedNode();
    static WCHAR name[] = u"Bench Driver";
    lstrcpynW(node->fileList.driverName, name, 260);
    node->name = node->fileList.driverName;
    node->next = g_driverDataList;
    g_driverDataList = node;
    PRINTER_INFO_2W info{};
    info.pDriverName = name;
    DefinitionView view(nullptr, &info);
    const INT ids[] = {static_cast<INT>(SettingId::PaperSize), static_cast<INT>(SettingId::ColorMode),
                       static_cast<INT>(SettingId::RasterMode)};
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(view.Find(ids[i++ % 3]));
    FreeAllDriverData();
}
BENCHMARK(BM_FindById);
