// The setting-database cache: lookup and creation of driver nodes, the one
// routine through which every definition file is parsed, the comparison of the
// files a node was read from, and the release at process detach.
#include "common/database/driver_data.h"

#include <msxml6.h>

#include <initializer_list>
#include <iterator>
#include <new>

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

// Parses `path` with `handler`; S_OK when the reader ran it to the end, else why not.
HRESULT RunSaxParse(const WCHAR* path, XmlHandlerBase* handler)
{
    ComScope com;
    ISAXXMLReader* reader = nullptr;
    HRESULT result = CoCreateInstance(CLSID_SAXXMLReader, nullptr, CLSCTX_ALL, IID_ISAXXMLReader,
                                      reinterpret_cast<void**>(&reader));
    if (FAILED(result) || reader == nullptr) {
        TRACE_FAILURE("SAX reader not created");
        return FAILED(result) ? result : E_FAIL;
    }
    result = reader->putContentHandler(handler);
    if (SUCCEEDED(result))
        result = reader->parseURL(path);
    reader->Release();
    return result;
}

void TakeStamp(const WCHAR* path, FileStamp* stamp)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    *stamp = FileStamp{};
    stamp->path = path;
    if (path == nullptr || !GetFileAttributesExW(path, GetFileExInfoStandard, &data))
        return;
    stamp->present = TRUE;
    stamp->sizeHigh = data.nFileSizeHigh;
    stamp->sizeLow = data.nFileSizeLow;
    stamp->lastWrite = data.ftLastWriteTime;
}

bool StampStillHolds(const FileStamp& stamp)
{
    if (stamp.path == nullptr)
        return true;
    FileStamp now;
    TakeStamp(stamp.path, &now);
    return now.present == stamp.present && now.sizeHigh == stamp.sizeHigh && now.sizeLow == stamp.sizeLow &&
           now.lastWrite.dwLowDateTime == stamp.lastWrite.dwLowDateTime &&
           now.lastWrite.dwHighDateTime == stamp.lastWrite.dwHighDateTime;
}

bool NodeFilesUnchanged(const DriverData* node)
{
    for (const FileStamp& stamp : node->stamps)
        if (!StampStillHolds(stamp))
            return false;
    return true;
}

// DRIVER_INFO_2W of the printer in MemAlloc memory, or NULL with the reason in *result.
DRIVER_INFO_2W* QueryDriverInfo2(HANDLE printer, HRESULT* result)
{
    DWORD size = 0;
    if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &size) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        *result = HRESULT_FROM_WIN32(GetLastError());
        return nullptr;
    }
    auto* info = static_cast<DRIVER_INFO_2W*>(MemAlloc(GMEM_ZEROINIT, size));
    if (info == nullptr) {
        *result = E_OUTOFMEMORY;
        return nullptr;
    }
    if (!GetPrinterDriverW(printer, nullptr, 2, reinterpret_cast<LPBYTE>(info), size, &size)) {
        *result = HRESULT_FROM_WIN32(GetLastError());
        MemFree(info);
        return nullptr;
    }
    return info;
}

// Driver names are keys: equal only unit for unit, never by linguistic weights.
bool SameName(const WCHAR* a, const WCHAR* b)
{
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

DriverData* FindNode(const WCHAR* driverName)
{
    for (DriverData* node = g_driverDataList; node != nullptr; node = node->next)
        if (!node->retired && (SameName(node->name, driverName) || SameName(node->lookupName, driverName)))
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

// One node per record of the reader, all or none (NULL when memory ran out).
DriverData* MakeNodes(const FileListReader& reader, const WCHAR* dataFile, const FileStamp& stamp)
{
    DriverData* first = nullptr;
    DriverData** tail = &first;
    for (UINT i = 0; i < reader.RecordCount(); ++i) {
        auto* node = static_cast<DriverData*>(MemAlloc(GMEM_ZEROINIT, sizeof(DriverData)));
        if (node == nullptr) {
            while (first != nullptr) {
                DriverData* next = first->next;
                MemFree(first);
                first = next;
            }
            return nullptr;
        }
        node->fileList = *reader.Record(i);
        node->name = node->fileList.driverName;
        lstrcpynW(node->dataFile, dataFile, kDataFileChars);
        node->stamps[static_cast<UINT>(StampSlot::DataFile)] = stamp;
        node->stamps[static_cast<UINT>(StampSlot::DataFile)].path = node->dataFile;
        *tail = node;
        tail = &node->next;
    }
    return first;
}

// Reads the driver data file and appends one node per FileList; the last one
// appended is the result. A read that failed part-way appends none (*read says why).
DriverData* BuildNodes(const WCHAR* dataFile, const WCHAR* driverName, HRESULT* read)
{
    WCHAR path[kDataFileChars];
    lstrcpynW(path, dataFile != nullptr ? dataFile : u"", kDataFileChars);
    auto* reader = new (std::nothrow) FileListReader();
    if (reader == nullptr) {
        *read = E_OUTOFMEMORY;
        return nullptr;
    }
    FileStamp stamp;
    TakeStamp(path, &stamp);
    DriverData* result = nullptr;
    *read = RunSaxParse(path, reader);
    DriverData* made = SUCCEEDED(*read) ? MakeNodes(*reader, path, stamp) : nullptr;
    if (SUCCEEDED(*read) && made == nullptr && reader->RecordCount() != 0)
        *read = E_OUTOFMEMORY;
    delete reader;
    for (DriverData* node = made; node != nullptr;) {
        DriverData* next = node->next;
        node->next = nullptr;
        AppendNode(node);
        result = node;
        node = next;
    }
    // A package whose data file names another driver is still found again by
    // the name it was looked up by.
    if (result != nullptr && FindNode(driverName) == nullptr)
        lstrcpynW(result->lookupName, driverName, static_cast<int>(std::size(result->lookupName)));
    return result;
}

}  // namespace

DriverData* GetDriverData(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    HRESULT read = S_OK;
    return GetDriverData(printer, printerInfo, &read);
}

DriverData* GetDriverData(HANDLE printer, PRINTER_INFO_2W* printerInfo, HRESULT* read)
{
    *read = S_OK;
    if (printerInfo == nullptr)
        return nullptr;
    EnterDriverLock();
    DRIVER_INFO_2W* driverInfo = nullptr;
    const WCHAR* driverName = printerInfo->pDriverName;
    if (driverName == nullptr) {
        driverInfo = QueryDriverInfo2(printer, read);
        driverName = driverInfo != nullptr ? driverInfo->pName : nullptr;
    }
    DriverData* node = driverName != nullptr ? FindNode(driverName) : nullptr;
    if (node == nullptr && driverName != nullptr) {
        if (driverInfo == nullptr)
            driverInfo = QueryDriverInfo2(printer, read);
        if (driverInfo != nullptr)
            node = BuildNodes(driverInfo->pDataFile, driverName, read);
    }
    if (driverInfo != nullptr)
        MemFree(driverInfo);
    LeaveDriverLock();
    return node;
}

DriverData* RefreshDriverData(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    HRESULT read = S_OK;
    return RefreshDriverData(printer, printerInfo, &read);
}

DriverData* RefreshDriverData(HANDLE printer, PRINTER_INFO_2W* printerInfo, HRESULT* read)
{
    DriverData* node = GetDriverData(printer, printerInfo, read);
    if (node == nullptr)
        return nullptr;
    EnterDriverLock();
    // A driver added again may name another data file (compared as the node keeps it, cut).
    bool moved = false;
    DRIVER_INFO_2W* driverInfo = node->dataFile[0] != 0 ? QueryDriverInfo2(printer, read) : nullptr;
    if (driverInfo != nullptr) {
        WCHAR dataFile[kDataFileChars];
        lstrcpynW(dataFile, driverInfo->pDataFile != nullptr ? driverInfo->pDataFile : u"", kDataFileChars);
        moved = lstrcmpiW(dataFile, node->dataFile) != 0;
        MemFree(driverInfo);
    }
    if (ReadFailedPartWay(*read)) {
        LeaveDriverLock();
        return nullptr;   // not compared: the caller may not trust the node
    }
    *read = S_OK;
    const bool changed = !node->retired && (moved || !NodeFilesUnchanged(node));
    if (changed)
        node->retired = TRUE;   // views made on it keep working; it goes at process detach
    LeaveDriverLock();
    return changed ? GetDriverData(printer, printerInfo, read) : node;
}

HRESULT ParseXmlFile(const WCHAR* path, XmlHandlerBase* handler)
{
    if (path == nullptr || handler == nullptr)
        return E_INVALIDARG;
    EnterDriverLock();
    HRESULT result = RunSaxParse(path, handler);
    LeaveDriverLock();
    return result;
}

HRESULT ReadDefinitionFile(DriverData* node, StampSlot slot, const WCHAR* path, XmlHandlerBase* reader)
{
    if (node == nullptr || slot == StampSlot::DataFile || slot >= StampSlot::Count)
        return E_INVALIDARG;
    EnterDriverLock();
    // Stamped before the read: a change while it runs shows at the next comparison.
    TakeStamp(path, &node->stamps[static_cast<UINT>(slot)]);
    HRESULT result = ParseXmlFile(path, reader);
    LeaveDriverLock();
    return result;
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
    // The kept default DEVMODE holds the defaults before this run: the next one is built anew.
    if (node->defaultDevmode != nullptr) {
        MemFree(node->defaultDevmode);
        node->defaultDevmode = nullptr;
    }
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
    if (node->defaultDevmode != nullptr)
        MemFree(node->defaultDevmode);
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
