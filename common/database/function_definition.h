// The records of the FunctionDefinition file as the views and many callers
// read them directly: setting definitions, printer informations, control
// records and fixed-data sets. Strings and lists live in the node's arena.
#pragma once
#include <windows.h>

#include "common/database/hook_registry.h"

enum class SettingType : UINT { None = 0, Bool = 1, UShort = 2, Short = 3, Int = 4, String = 5, Binary = 6 };
// Bool to Binary; a definition of another type is no setting.
constexpr bool IsKnownSettingType(UINT type)
{
    return type >= static_cast<UINT>(SettingType::Bool) && type <= static_cast<UINT>(SettingType::Binary);
}

union SettingDefault {
    INT number;        // Bool and Int; UShort and Short keep their low 16 bits
    WCHAR* text;       // String, in the arena
    BYTE* bytes;       // Binary, in the arena
    ULONGLONG raw;
};
static_assert(sizeof(SettingDefault) == 8);

struct FunctionData {
    INT id;             // SettingId
    UINT nameId;        // string id of the display name
    UINT dataClass;     // 0 document, 1 device option, 2..5 user-data records
    UINT dataMode;
    UINT type;          // SettingType
    SettingDefault defaultValue;
    UINT dataSize;      // String: capacity in characters; Binary: bytes
    UINT dataOption;
    UINT maxChar;
    UINT charType;
    WCHAR* prohibitionChar;   // NULL when absent
    INT upper;
    INT lower;
    UINT dataSet;
    UINT listCount;
    INT* list;                // the DataList values; NULL when absent
    UINT dependentCount;      // control ids to refresh after the setting changed
    UINT* dependents;
};
static_assert(offsetof(FunctionData, defaultValue) == 24 && offsetof(FunctionData, prohibitionChar) == 48);
static_assert(offsetof(FunctionData, list) == 72 && sizeof(FunctionData) == 96, "FunctionData layout");

// A printer information: one value (i32 or string) or a list of them.
struct SupportData {
    INT id;             // PrinterInfoId
    UINT type;          // SettingType::Int for Bool and Int values, String, or None when nothing is stored
    union {
        INT number;
        WCHAR* text;
        INT* numbers;       // valueCount > 1, type 4
        WCHAR** texts;      // valueCount > 1, type 5
        ULONGLONG raw;
    } value;
    UINT dataSize;
    UINT valueCount;
};
static_assert(offsetof(SupportData, value) == 8 && sizeof(SupportData) == 24, "SupportData layout");

struct ControlOption {
    UINT type;      // ControlOptionType
    UINT count;
    INT values[1];  // count values
};

struct ResourceData {
    INT id;             // the dialog control id
    UINT controlTypeId;
    UINT attribute;
    UINT stringId;
    UINT helpId;
    UINT settingCount;  // at least 1
    INT* settings;
    UINT optionCount;
    ControlOption** options;
    ControlHandlerProc handler;   // bound once per node
};
static_assert(offsetof(ResourceData, settings) == 24 && sizeof(ResourceData) == 56, "ResourceData layout");

struct FixedDataSet {
    INT id;
    UINT recordCount;
    UINT structId;
    UINT recordSize;     // by structid
    BYTE* records;       // recordCount x recordSize bytes, sorted by their leading id
    BYTE* currentRecord; // reading state
    BYTE* cursor;
};
static_assert(sizeof(FixedDataSet) == 40, "FixedDataSet layout");

// Record size of a fixed-data structure id; 0 for unknown ones.
UINT FixedRecordSize(UINT structId);
