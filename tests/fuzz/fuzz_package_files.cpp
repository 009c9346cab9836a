// The package's paper, constant-data, GenericInfo, capability INI and colour INI files
// are data any installer can replace. Input: a selector byte (which file), then the file.
// The XML readers run on a fresh node; the INI files replace the installed ones of a live
// printer, read through the driver's own look-ups.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "common/database/constant_data.h"
#include "common/database/constant_data_reader.h"
#include "common/database/driver_data.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/paper/paper_size_reader.h"
#include "common/paper/paper_table.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/stores/devopt_store.h"
#include "render/device/render_settings.h"
#include "tests/fuzz/fuzz_file.h"
#include "tests/fuzz/fuzz_printer.h"

namespace {
constexpr const char16_t* kPath = u"C:\\fuzz\\PACKAGE.XML";
enum Selector : uint8_t { kPaperSizes, kConstantData, kGenericInfo, kCapabilityIni, kColourIni, kSelectors };
constexpr const WCHAR* kPluginKeys[] = {u"CryptoDll", u"CARD_DLL", u"JobInfoDll", u"UA_DLL", u"NetExtDll", u"JobInfoWMK"};

HANDLE g_printer = nullptr;
PRINTER_INFO_2W* g_info = nullptr;
std::string g_xmlFile;   // Linux paths: kPath and the installed INI files
std::string g_capabilityIni;
std::string g_colourIni;
std::string g_capabilityBytes;   // the package's capability INI, put back after each input

// A text field holds its NUL within its room.
template <size_t N>
void CheckEnded(const WCHAR (&text)[N])
{
    for (WCHAR c : text)
        if (c == 0)
            return;
    __builtin_trap();
}

template <typename Reader>
DriverData* ReadWith(const uint8_t* data, size_t size)
{
    WriteFileBytes(g_xmlFile, data, size);
    auto* node = static_cast<DriverData*>(MemAlloc(GMEM_ZEROINIT, sizeof(DriverData)));
    auto* reader = new Reader(node);
    ParseXmlFile(kPath, reader);
    delete reader;
    return node;
}

void ReadPaperSizes(const uint8_t* data, size_t size)
{
    DriverData* node = ReadWith<PaperSizeReader>(data, size);
    if (const PaperTable* table = node->paperTable)
        for (UINT i = 0; i < table->count; ++i)
            CheckEnded(table->records[i].name);
    FreeDriverData(node);
}

void ReadConstantData(const uint8_t* data, size_t size)
{
    DriverData* node = ReadWith<ConstantDataReader>(data, size);
    for (INT i = 0; i < node->constantSetCount; ++i) {
        const ConstantDataSet& set = node->constantSets[i];
        for (UINT k = 0; set.records != nullptr && k < set.count; ++k)
            (void)set.records[k];
    }
    FreeDriverData(node);
}

void ReadGenericInfo(const uint8_t* data, size_t size)
{
    DriverData* node = ReadWith<GenericInfoReader>(data, size);
    const GenericInfo& info = node->genericInfo;
    CheckEnded(info.sdbVersion);
    CheckEnded(info.pjfVersion);
    if (info.preferencePages[10] != 0 || info.propertyPages[10] != 0)
        __builtin_trap();   // both page lists end with a 0
    FreeDriverData(node);
}

void ReadCapabilityIni(const uint8_t* data, size_t size)
{
    WriteFileBytes(g_capabilityIni, data, size);
    WCHAR path[MAX_PATH];
    GetCcmInfoFilePath(g_printer, path);
    CheckEnded(path);
    for (const WCHAR* key : kPluginKeys) {
        GetCapabilityPluginPath(g_printer, key, u"C:\\Windows\\System32\\", path);
        CheckEnded(path);
    }
    DriverFileTable files(g_printer, g_info);
    WCHAR wmk[260];
    if (files.GetJobInfoWmkPath(u"JobInfoWMK", wmk, 260) >= 260)
        __builtin_trap();
    WriteFileBytes(g_capabilityIni, g_capabilityBytes.data(), g_capabilityBytes.size());
}

void ReadColourIni(const uint8_t* data, size_t size)
{
    WriteFileBytes(g_colourIni, data, size);
    for (INT kind = 0; kind <= 1; ++kind)
        for (INT number = 0; number < 2; ++number) {   // the package's two presets
            // Exact heap buffers, so a write past the record is caught.
            std::unique_ptr<BYTE[]> first(new BYTE[kColorDataRecordBytes]);
            std::unique_ptr<BYTE[]> second(new BYTE[kColorDataRecordBytes]);
            UINT firstLength = 0;
            UINT secondLength = 0;
            ReadColorDataIni(g_printer, kind, number, first.get(), kColorDataRecordBytes, &firstLength, second.get(),
                             kColorDataRecordBytes, &secondLength);
            if (firstLength > kColorDataMaxBytes || secondLength > kColorDataMaxBytes)
                __builtin_trap();
        }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_printer = InstallFuzzPrinter();
    g_info = QueryPrinterInfo2(g_printer);
    CreateDirectoryW(u"C:\\fuzz", nullptr);
    g_xmlFile = host::LinuxPathOf(kPath);
    DriverFileTable files(g_printer, g_info);
    const WCHAR* ini = files.FindFile(static_cast<UINT>(FileKind::CapabilityIni));
    if (ini == nullptr)
        return 0;
    std::u16string folder(ini);
    folder.erase(folder.rfind(u'\\') + 1);
    g_capabilityIni = host::LinuxPathOf(ini);
    std::ifstream in(g_capabilityIni, std::ios::binary);
    g_capabilityBytes.assign(std::istreambuf_iterator<char>(in), {});
    // The colour INI sits beside the driver module, here a resource module in the driver folder.
    std::filesystem::copy_file(std::string(ZBN36_PACKAGE_BUILD_DIR) + "/ZBN36WST.res",
                               host::LinuxPathOf(folder + u"FUZZ.DLL"),
                               std::filesystem::copy_options::overwrite_existing);
    g_driverModule = LoadLibraryW((folder + u"FUZZ.DLL").c_str());
    WCHAR colour[MAX_PATH];
    if (GetCcmInfoFilePath(g_printer, colour))
        g_colourIni = host::LinuxPathOf(colour);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || g_info == nullptr || g_colourIni.empty())
        return 0;
    switch (data[0] % kSelectors) {
    case kPaperSizes: ReadPaperSizes(data + 1, size - 1); break;
    case kConstantData: ReadConstantData(data + 1, size - 1); break;
    case kGenericInfo: ReadGenericInfo(data + 1, size - 1); break;
    case kCapabilityIni: ReadCapabilityIni(data + 1, size - 1); break;
    default: ReadColourIni(data + 1, size - 1); break;
    }
    return 0;
}
