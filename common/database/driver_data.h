// The per-driver cache of the setting database: one node per driver name in
// a process-wide list, built on first use under the driver lock and freed at
// process detach. Filled fields never change again, so they are read without a lock.
#pragma once
#include <windows.h>
#include <winspool.h>

#include "common/database/file_list.h"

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

struct DriverData {
    const WCHAR* name;            // the key: this node's own fileList.driverName
    DriverData* next;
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
    // The driver name the node was looked up by, when the data file names
    // another driver: so a mismatched package is parsed once, not per call.
    WCHAR lookupName[260];
};

extern DriverData* g_driverDataList;

DriverData* GetDriverData(HANDLE printer, PRINTER_INFO_2W* printerInfo);
void FreeDriverData(DriverData* node);
// Process detach: every node from the head (its next read first), then an empty list.
void FreeAllDriverData();
// Reads one file through the SAX reader under the driver lock; success shows
// only in what the handler stored.
void ParseXmlFile(const WCHAR* path, XmlHandlerBase* handler);
void RunDefinitionHooks(HANDLE printer, PRINTER_INFO_2W* printerInfo);
