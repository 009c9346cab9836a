// Views over the arrays of a driver's FunctionDefinition file. Each
// constructor makes sure the file was read (once per node); views own
// nothing and may be copied freely. Complete() is FALSE when that read
// failed part-way: the view is empty, and the next view reads again.
#pragma once
#include <windows.h>
#include <winspool.h>

#include "common/database/function_definition.h"
#include "common/database/printer_info_ids.h"
#include "common/database/setting_ids.h"

struct DriverData;

class ResourceView;

class DefinitionView {
public:
    DefinitionView(HANDLE printer, PRINTER_INFO_2W* printerInfo);
    ~DefinitionView() = default;

    FunctionData* Find(INT id);
    FunctionData* Find(SettingId id) { return Find(static_cast<INT>(id)); }
    // The default of a scalar setting (Short sign-extended, UShort zero-extended); 0 otherwise.
    INT GetDefault(INT id);
    INT GetDefault(SettingId id) { return GetDefault(static_cast<INT>(id)); }
    // The next definition of the data class (-1: any), NULL at the end.
    FunctionData* Next(INT dataClass);
    // Which controls show each setting; 1 when built by this call.
    BOOL BuildDependents(ResourceView* resources);

    UINT iteration = 0;

    INT Count() const { return count_; }
    DriverData* Node() const { return node_; }
    BOOL Complete() const { return complete_; }

private:
    BOOL complete_ = TRUE;
    FunctionData* lastHit_ = nullptr;
    DriverData* node_ = nullptr;
    INT count_ = 0;
    FunctionData* array_ = nullptr;
};

class ResourceView {
public:
    ResourceView(HANDLE printer, PRINTER_INFO_2W* printerInfo);

    // By the low 16 bits of the argument, so a notification code in the high word is ignored.
    ResourceData* Find(INT controlId);
    ResourceData* Next();
    // 1 when the handlers are bound (now or before), 0 without records.
    BOOL BindHandlers();

    UINT iteration = 0;

    INT Count() const { return count_; }
    BOOL Complete() const { return complete_; }

private:
    BOOL complete_ = TRUE;
    DriverData* node_ = nullptr;
    INT count_ = 0;
    ResourceData* array_ = nullptr;
};

class PrinterInfoView {
public:
    PrinterInfoView(HANDLE printer, PRINTER_INFO_2W* printerInfo);
    ~PrinterInfoView() = default;

    // The argument is taken as an unsigned 16-bit number.
    SupportData* Find(INT id);
    SupportData* Find(PrinterInfoId id) { return Find(static_cast<INT>(id)); }

    INT Count() const { return count_; }
    BOOL Complete() const { return complete_; }

private:
    BOOL complete_ = TRUE;
    INT count_ = 0;
    SupportData* array_ = nullptr;
};

// The one reader of a printer information as a number: TRUE and *value when it is held as one Int
// (type Int, a single value); FALSE, *value untouched, when the view is NULL or the information is
// absent, a list or of another type.
BOOL FindPrinterInfoInt(PrinterInfoView* view, PrinterInfoId id, INT* value);
// Its value, or `fallback` when FindPrinterInfoInt finds none.
INT GetPrinterInfoInt(PrinterInfoView* view, PrinterInfoId id, INT fallback = 0);

class FixedDataView {
public:
    FixedDataView(HANDLE printer, PRINTER_INFO_2W* printerInfo);
    static FixedDataView ForSet(HANDLE printer, PRINTER_INFO_2W* printerInfo, INT setId);

    // 1 when selected; on a miss the earlier selection stays.
    BOOL SelectSet(INT setId);
    // The record in the selected set, or NULL.
    const BYTE* Find(INT recordId);

    INT SetId() const { return setId_; }
    UINT StructId() const { return structId_; }
    const FixedDataSet* Selected() const { return selected_; }
    BOOL Complete() const { return complete_; }

private:
    BOOL complete_ = TRUE;
    INT setId_ = 0;
    UINT structId_ = 0;
    DriverData* node_ = nullptr;
    FixedDataSet* selected_ = nullptr;
};

// Copies a String setting's default into a slot of `slotChars` characters,
// cut at the definition's DataSize and at the slot; always terminated.
void CopyStringDefault(const FunctionData& definition, WCHAR* slot, UINT slotChars);
