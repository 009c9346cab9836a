// The context of one property sheet (or of a dialog run outside a sheet): the
// printer, the resource modules, the views of the setting database and the
// setting table the pages edit. Built by the sheet host at INIT, read by the
// page framework, the control handlers and the constraint engine.
#pragma once
#include <compstui.h>
#include <windows.h>
#include <winspool.h>

#include <cstddef>

class DefinitionView;
class ResourceView;
class PrinterInfoView;
class ConstantView;
class SettingTable;
class ConflictChecker;
struct SettingChangeList;
struct ContextSlot;
struct PageRecord;

constexpr UINT kMaxSheetPages = 10;
constexpr UINT kHelpPathChars = 260;

struct SheetContext {
    PageRecord* pages;             // pageCount records (MemAlloc)
    UINT pageCount;                // at most kMaxSheetPages
    HANDLE printer;                // the caller's; not owned
    PRINTER_INFO_2W* printerInfo;  // own copy (QueryPrinterInfo2)
    UINT locked;                   // non-zero: opened without permission to change settings
    HANDLE comPropSheet;           // the property-sheet UI's handle and callback; NULL outside a sheet
    PFNCOMPROPSHEET comPropSheetProc;
    HMODULE uiModule;              // the UI library itself (owner of the dialogs it runs)
    HMODULE dialogModule;          // FileKind::DialogModule
    HMODULE stringModule;          // FileKind::StringModule
    UINT changed;                  // a page applied changes
    ContextSlot* slots;            // the UI library's private state of this sheet, by slot id
    DefinitionView* definitions;   // the views and tables below are owned
    ResourceView* resources;
    PrinterInfoView* printerInfos;
    ConstantView* constants;
    ConflictChecker* checker;
    SettingTable* table;
    WCHAR helpFile[kHelpPathChars];  // the driver's help file; empty without one
    SettingChangeList* changes;    // the running check's proposals; NULL outside a check
};

// The framework's private messages to the handlers of a dialog's controls
// (WM_APP + 100 to 103). lParam is the SheetContext.
namespace SheetMsg {
// Low word of wParam: the control id. Once per control when its dialog is made.
constexpr UINT InitControl = 0x8064;
// Low word: the control to reload; high word: the control whose change caused it, else 0.
constexpr UINT RefreshControl = 0x8065;
// High word: the dialog's id. Once at WM_INITDIALOG to the handler of the dialog's own record.
constexpr UINT InitPage = 0x8066;
// High word: the dialog's id; low word: IDOK, IDCANCEL, IDABORT or IDCLOSE.
constexpr UINT PageCommand = 0x8067;
}  // namespace SheetMsg

// The window data (DWLP_USER) of every dialog the framework runs.
struct PageRecord {
    UINT size;               // 48
    UINT dialogId;           // the template's id
    LONG_PTR pageHandle;     // the property-sheet UI's handle of the added page; 0 for other dialogs
    ULONG_PTR frameworkData[2];
    DLGTEMPLATE* templateCopy;   // the sheet's own copy of the page's template (MemAlloc), or NULL
    SheetContext* owner;
};
// Invariant: size is sizeof(PageRecord); the framework reads owner only after checking it.
static_assert(sizeof(PageRecord) == 48, "page record is 48 bytes");
static_assert(offsetof(PageRecord, dialogId) == 4 && offsetof(PageRecord, pageHandle) == 8 &&
                  offsetof(PageRecord, templateCopy) == 32 && offsetof(PageRecord, owner) == 40,
              "page record offsets");

// A record for a dialog that is no sheet page: {48, id, no page handle, the owner}.
inline PageRecord MakeDialogRecord(UINT dialogId, SheetContext* owner)
{
    PageRecord record = {};
    record.size = sizeof(PageRecord);
    record.dialogId = dialogId;
    record.owner = owner;
    return record;
}
