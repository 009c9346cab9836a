// The setting-database cache: lookup and creation of driver nodes, the one
// routine through which every definition file is parsed, and the release at
// process detach.
#include "common/database/driver_data.h"

#include <msxml6.h>

#include <initializer_list>
#include <iterator>

#include "common/constraints/condition_evaluator.h"
#include "common/database/constant_data.h"
#include "common/database/file_list_reader.h"
#include "common/database/function_definition.h"
#include "common/database/hook_registry.h"
#include "common/paper/paper_table.h"
#include "common/services/arena.h"
#include "common/services/driver_lock.h"
#include "common/services/memory.h"
#include "common/services/trace.h"

DriverData* g_driverDataList = nullptr;

namespace {

constexpr int kDataFileChars = 260;

// CoInitialize for one call; RPC_E_CHANGED_MODE means the thread already has
// an apartment, which serves as well but must not be uninitialised.
class ComScope {
public:
    ComScope() : initialized_(SUCCEEDED(CoInitialize(nullptr))) {}
    ~ComScope()
    {
        if (initialized_)
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool initialized_;
};

// Parses `path` with `handler`; false when the reader could not run it to the end.
bool RunSaxParse(const WCHAR* path, XmlHandlerBase* handler)
{
    ComScope com;
    ISAXXMLReader* reader = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SAXXMLReader, nullptr, CLSCTX_ALL, IID_ISAXXMLReader,
                                reinterpret_cast<void**>(&reader))) ||
        reader == nullptr) {
        TRACE_FAILURE("SAX reader not created");
        return false;
    }
    bool parsed = SUCCEEDED(reader->putContentHandler(handler)) && SUCCEEDED(reader->parseURL(path));
    reader->Release();
    return parsed;
}

// DRIVER_INFO_2W of the printer in MemAlloc memory, or NULL.
DRIVER_INFO_2W* QueryDriverInfo2(HANDLE printer)
{
    DWORD size = 0;
    if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &size) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return nullptr;
    auto* info = static_cast<DRIVER_INFO_2W*>(MemAlloc(GMEM_ZEROINIT, size));
    if (info == nullptr)
        return nullptr;
    if (!GetPrinterDriverW(printer, nullptr, 2, reinterpret_cast<LPBYTE>(info), size, &size)) {
        MemFree(info);
        return nullptr;
    }
    return info;
}

DriverData* FindNode(const WCHAR* driverName)
{
    for (DriverData* node = g_driverDataList; node != nullptr; node = node->next)
        if (lstrcmpW(node->name, driverName) == 0 || lstrcmpW(node->lookupName, driverName) == 0)
            return node;
    return nullptr;
}

void AppendNode(DriverData* node)
{
    DriverData** tail = &g_driverDataList;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = node;
}

// Reads the driver data file and appends one node per FileList; the last one
// appended is the result.
DriverData* BuildNodes(const WCHAR* dataFile, const WCHAR* driverName)
{
    WCHAR path[kDataFileChars];
    lstrcpynW(path, dataFile != nullptr ? dataFile : u"", kDataFileChars);
    auto* reader = new FileListReader();
    DriverData* result = nullptr;
    if (RunSaxParse(path, reader)) {
        for (UINT i = 0; i < reader->RecordCount(); ++i) {
            auto* node = static_cast<DriverData*>(MemAlloc(GMEM_ZEROINIT, sizeof(DriverData)));
            if (node == nullptr)
                break;
            node->fileList = *reader->Record(i);
            node->name = node->fileList.driverName;
            AppendNode(node);
            result = node;
        }
    }
    delete reader;
    // A package whose data file names another driver is still found again by
    // the name it was looked up by.
    if (result != nullptr && FindNode(driverName) == nullptr)
        lstrcpynW(result->lookupName, driverName, static_cast<int>(std::size(result->lookupName)));
    return result;
}

}  // namespace

DriverData* GetDriverData(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    if (printerInfo == nullptr)
        return nullptr;
    EnterDriverLock();
    DRIVER_INFO_2W* driverInfo = nullptr;
    const WCHAR* driverName = printerInfo->pDriverName;
    if (driverName == nullptr) {
        driverInfo = QueryDriverInfo2(printer);
        driverName = driverInfo != nullptr ? driverInfo->pName : nullptr;
    }
    DriverData* node = driverName != nullptr ? FindNode(driverName) : nullptr;
    if (node == nullptr && driverName != nullptr) {
        if (driverInfo == nullptr)
            driverInfo = QueryDriverInfo2(printer);
        if (driverInfo != nullptr)
            node = BuildNodes(driverInfo->pDataFile, driverName);
    }
    if (driverInfo != nullptr)
        MemFree(driverInfo);
    LeaveDriverLock();
    return node;
}

void ParseXmlFile(const WCHAR* path, XmlHandlerBase* handler)
{
    if (path == nullptr || handler == nullptr)
        return;
    EnterDriverLock();
    RunSaxParse(path, handler);
    LeaveDriverLock();
}

void RunDefinitionHooks(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    DriverData* node = GetDriverData(printer, printerInfo);
    DefinitionDefaultsHook hook = GetHook<HookSlot::DefinitionDefaults>(0);
    if (node == nullptr || hook == nullptr || node->functionCount <= 0)
        return;
    EnterDriverLock();
    for (INT i = 0; i < node->functionCount; ++i)
        hook(printer, printerInfo, node->arena, &node->functions[i], node->functionCount, node->functions);
    LeaveDriverLock();
}

void FreeDriverData(DriverData* node)
{
    if (node == nullptr)
        return;
    for (void* array : {static_cast<void*>(node->functions), static_cast<void*>(node->supports),
                        static_cast<void*>(node->resources)})
        if (array != nullptr)
            MemFree(array);
    if (node->fixedSets != nullptr) {
        for (INT i = 0; i < node->fixedSetCount; ++i)
            if (node->fixedSets[i].records != nullptr)
                MemFree(node->fixedSets[i].records);
        MemFree(node->fixedSets);
    }
    if (node->constantSets != nullptr) {
        for (INT i = 0; i < node->constantSetCount; ++i)
            if (node->constantSets[i].records != nullptr)
                MemFree(node->constantSets[i].records);
        MemFree(node->constantSets);
    }
    ArenaDestroy(node->arena);
    FreePaperTable(node->paperTable);
    if (node->conditions != nullptr) {
        DeleteConditionEvaluator(node->conditions);
        node->conditions = nullptr;
    }
    if (node->halftonePatterns != nullptr)
        MemFree(node->halftonePatterns);
    MemFree(node);
}

void FreeAllDriverData()
{
    EnterDriverLock();
    DriverData* node = g_driverDataList;
    while (node != nullptr) {
        DriverData* next = node->next;
        FreeDriverData(node);
        node = next;
    }
    g_driverDataList = nullptr;
    LeaveDriverLock();
}
