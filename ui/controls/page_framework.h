// The property-page framework: the one dialog procedure of every page and dialog
// of the driver's user interface, the dispatch to the control handlers, the
// dialog runners, the walks over a control's option records and the window
// classes of the custom controls.
#pragma once
#include <windows.h>

#include "common/constraints/sheet_context.h"
#include "common/database/function_definition.h"

enum class ControlType : UINT {
    PushButton = 1, CheckBox = 2, RadioButton = 3, ListBox = 4, ComboBox = 5, Edit = 6, SpinEdit = 7,
    TrackBar = 8, ScrollBar = 9, TrackBarEdit = 10, ListView = 11, Bitmap = 12, DialogEnd = 13,
    ValueText = 14, StaticText = 15, UpDown = 18,
};

enum class ControlOptionType : UINT {
    End = 0, TickSize = 1, ValueList = 2, VisibilityRule = 4, RefreshControls = 5, SubDialogByValue = 10,
    ListEntryEdit = 11, CommonDialog = 12, RadioValue = 20, ListRows = 30, ListViewColumns = 51,
    ListViewRows = 53, BitmapByValue = 70, BuddyControl = 80, DisplayOtherSetting = 90,
};

// Attribute bits of a control record the framework reads.
constexpr UINT kAttributeInverted = 0x1;
constexpr UINT kAttributeEnabledWhenLocked = 0x8;

// Dialogs and controls the framework itself knows.
constexpr UINT kAboutDialogId = 10027;
constexpr UINT kAboutControlId = 1046;
constexpr UINT kDialogHelpButtonId = 110;

// The SheetContext of a dialog the framework runs (DWLP_USER -> PageRecord -> owner); NULL for others.
SheetContext* CmnGetSheetContext(HWND dialog);

INT_PTR CALLBACK PropPageDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The handler's result; 0 when the control has no record or the record no handler.
LRESULT DispatchControlMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, SheetContext* sheet);
// The id of the control a framework message is for; 0 for other messages.
UINT CmnGetControlId(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The control-type handler of the record's type, called with the four arguments; 0 without one.
LRESULT CallControlTypeHandler(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, SheetContext* sheet,
                               const ResourceData* record);

// EnumChildWindows callbacks; lParam is the SheetContext. Always TRUE.
BOOL CALLBACK InitPageChildProc(HWND child, LPARAM lParam);
BOOL CALLBACK InitDialogChildProc(HWND child, LPARAM lParam);
BOOL CALLBACK RefreshChildProc(HWND child, LPARAM lParam);

// A modal dialog with the owner's context; 2 when the owner has no PageRecord.
INT_PTR RunSubDialog(HMODULE uiModule, HMODULE dialogModule, UINT dialogId, HWND owner, DLGPROC procedure,
                     BOOL notify);
// A print-time dialog outside any sheet, over a copy of `block` that is written back whatever the
// result; 2 when its context cannot be made.
INT_PTR RunStandaloneDialog(HANDLE printer, PRINTER_INFO_2W* printerInfo, HWND owner, UINT dialogId,
                            SettingBlock* block);

// The option after `current` (the first for NULL), then the end marker {0, 0}, then NULL. An option
// whose inner count claims more values than the record holds is never returned.
const ControlOption* CmnNextControlOption(const ResourceData* record, const ControlOption* current);
// The first ValueList option, or NULL; the second argument is not read.
const ControlOption* CmnFindValueListOption(const ResourceData* record, const void* unused);
// Applies one VisibilityRule option to the control (nothing on a locked sheet).
void CmnApplyControlRule(HWND control, const ControlOption* rule, const ResourceData* record, SheetContext* sheet);
// Whether the id is in the list; checks its radio button as the only one of the list.
BOOL CheckRadioInList(HWND dialog, UINT count, const UINT* ids, UINT id);


// 1 when the class is registered with the procedure, 0 on failure.
BOOL RegisterControlClass(LPCWSTR className, WNDPROC procedure, HINSTANCE instance, HCURSOR cursor,
                          HBRUSH background);

// The About box's procedure (dialog 10027).
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
