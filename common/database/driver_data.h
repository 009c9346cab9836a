// The per-driver cache of the setting database: one node per driver name in
// a process-wide list, built on first use under the driver lock and freed at
// process detach. Filled fields never change again, so they are read without a lock.
// A node records the identity of each file it read; when one changed, the node is
// retired (kept, so that nothing pointing into it dangles) and a new one is built.
#pragma once
#include <windows.h>
#include <winspool.h>

#include "common/database/file_list.h"
#include "common/database/setting_ids.h"

struct Arena;
struct FunctionData;
struct SupportData;
struct ResourceData;
struct FixedDataSet;
struct ConstantDataSet;
struct ConditionEvaluator;
struct PaperTable;
class XmlHandlerBase;

// Versions of the setting database and the page dialog ids of the two sheets,
// each id list ended by 0.
struct GenericInfo {
    WCHAR sdbVersion[32];
    WCHAR pjfVersion[32];
    WORD preferencePages[11];
    WORD propertyPages[11];
};
static_assert(sizeof(GenericInfo) == 172, "generic info block");

// A file's identity when a node read it: absent, or its size and last-write time.
struct FileStamp {
    const WCHAR* path;   // NULL: not read by this node
    BOOL present;
    DWORD sizeHigh;
    DWORD sizeLow;
    FILETIME lastWrite;
};

// The files a node stamps: its driver data file, then the definition files it reads.
enum class StampSlot : UINT {
    DataFile, FunctionDefinition, ConstantDataSetList, GenericInfo, PaperSizeDefinition, ErrorCheckDefinition, Count
};

struct DriverData {
    const WCHAR* name;            // the key: this node's own fileList.driverName
    DriverData* next;
    BOOL retired;                 // a file it was read from changed: lookups pass it by
    FileList fileList;
    GenericInfo genericInfo;
    Arena* arena;                 // NULL until the FunctionDefinition file was read
    INT functionCount;
    INT supportCount;
    INT resourceCount;
    INT fixedSetCount;
    INT constantSetCount;
    FunctionData* functions;      // sorted by id
    SupportData* supports;
    ResourceData* resources;
    FixedDataSet* fixedSets;
    ConstantDataSet* constantSets;   // file order
    ConditionEvaluator* conditions;
    UINT hooksRun;
    UINT dependentsBuilt;
    UINT handlersBound;
    BYTE* halftonePatterns;       // rendering library only
    PaperTable* paperTable;
    // The default DEVMODE of these definitions, device name and driver hash left 0
    // (the printer's own go in per copy); built under the driver lock, MemAlloc, and read
    // only under it: a run of the definition hooks drops it, so it follows the new defaults.
    DEVMODEW* defaultDevmode;
    // The watermark face a definition-defaults hook gave the defaults: 64 bytes of the
    // arena, taken once per node and written again at each later run.
    WCHAR* watermarkFace;
    // The driver name the node was looked up by, when the data file names
    // another driver: so a mismatched package is parsed once, not per call.
    WCHAR lookupName[260];
    WCHAR dataFile[260];          // the driver data file the node was built from
    FileStamp stamps[static_cast<UINT>(StampSlot::Count)];
};

extern DriverData* g_driverDataList;

// The printer's current node, built (its data file read) when there is none. NULL
// without a readable data file, or when its read failed part-way (nothing is kept
// then, and the next call reads again).
DriverData* GetDriverData(HANDLE printer, PRINTER_INFO_2W* printerInfo);
// The same, with why there is no node in *read (S_OK when there is one or nothing was read).
DriverData* GetDriverData(HANDLE printer, PRINTER_INFO_2W* printerInfo, HRESULT* read);
// GetDriverData after comparing every file the node was read from with the file now
// (and its data file with the one the driver names); a changed one retires the node,
// so a new node reads the files again. Entry points call it once per use of the
// database (a PDEV), before their views bind the node. NULL with a want of memory in
// *read when the comparison could not be made.
DriverData* RefreshDriverData(HANDLE printer, PRINTER_INFO_2W* printerInfo);
DriverData* RefreshDriverData(HANDLE printer, PRINTER_INFO_2W* printerInfo, HRESULT* read);
void FreeDriverData(DriverData* node);
// Process detach: every node from the head (its next read first), then an empty list.
void FreeAllDriverData();
// Reads one file through the SAX reader under the driver lock; S_OK when it was read
// to the end (what the handler stored shows the rest).
HRESULT ParseXmlFile(const WCHAR* path, XmlHandlerBase* handler);
// ParseXmlFile for a definition file of the node, stamping the file first.
HRESULT ReadDefinitionFile(DriverData* node, StampSlot slot, const WCHAR* path, XmlHandlerBase* reader);
// A read that ran out of memory part-way: its reader kept nothing, and it is tried
// again at the next use. Other failures (no file, not XML) are results of the file.
inline bool ReadFailedPartWay(HRESULT result)
{
    return result == E_OUTOFMEMORY || result == HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY);
}
void RunDefinitionHooks(HANDLE printer, PRINTER_INFO_2W* printerInfo);
