// The context of one property sheet as the settings core sees it: what the
// constraint engine reads and the change list it attaches while a check runs.
// The UI library's page framework extends it with its own fields.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <cstddef>

class DefinitionView;
class PrinterInfoView;
class SettingTable;
class ConflictChecker;
struct SettingChangeList;
struct ContextSlot;

struct SheetContext {
    HANDLE printer;
    PRINTER_INFO_2W* printerInfo;
    HMODULE uiModule;              // the UI library itself (owner of the dialogs it runs)
    HMODULE dialogModule;          // FileKind::DialogModule: holds dialog template 10032
    DefinitionView* definitions;
    PrinterInfoView* printerInfos;
    ConflictChecker* checker;      // made when the sheet is initialised
    SettingTable* table;
    SettingChangeList* changes;    // the running check's proposals; NULL outside a check
    ContextSlot* slots;            // the UI library's private state of this sheet, by slot id
};

// Messages of the page framework to its controls' handlers.
namespace SheetMsg {
// wParam = control id, lParam = the control's HWND: show the current value again.
constexpr UINT RefreshControl = WM_USER + 0x101;
}  // namespace SheetMsg

// The creation parameter of every dialog the page framework runs.
struct PageRecord {
    UINT size;               // 48
    UINT dialogId;           // the template's id
    SheetContext* owner;
    BYTE reserved[32];       // the page framework's own bookkeeping; zero from other callers
};
// Invariant: size is sizeof(PageRecord); the framework reads owner only after checking it.
static_assert(sizeof(PageRecord) == 48, "page record is 48 bytes");
static_assert(offsetof(PageRecord, dialogId) == 4 && offsetof(PageRecord, owner) == 8, "page record offsets");
