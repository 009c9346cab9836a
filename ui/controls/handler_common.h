// What every control-type handler reads per call, and the few steps they share:
// bounded reads of option values, the current value, the change contract.
#pragma once
#include <windows.h>

#include "common/constraints/sheet_context.h"
#include "common/database/function_definition.h"
#include "ui/controls/page_framework.h"

struct SettingBlock;

struct ControlCall {
    HWND dialog;
    SheetContext* sheet;
    UINT id;
    ResourceData* record;
    FunctionData* definition;   // of the record's first setting; NULL when it has none
    HWND control;
};

// False (nothing to handle) without a sheet or a record; `definition` may still be NULL.
bool LoadControlCall(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, ControlCall* call);
// As LoadControlCall, and false without a definition of the record's first setting.
bool LoadSettingCall(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, ControlCall* call);

INT FirstSetting(const ResourceData* record);
FunctionData* FindDefinition(SheetContext* sheet, INT settingId);
SettingBlock* CurrentBlock(SheetContext* sheet);
// The current value of a scalar setting; 0 without a current block or entry.
DWORD CurrentDword(SheetContext* sheet, INT settingId);

// Value `index` of the option; false past the option's own count.
bool OptionValue(const ControlOption* option, UINT index, INT* value);
// The n of an option whose values are {prefix..., n, n groups of `width`}: n, bounded to what
// the option holds, so no group is read past its count.
UINT OptionGroupCount(const ControlOption* option, UINT prefix, UINT width);

// The conflict check's answer for the record's first setting; 1 kept (also without a checker), 0 refused.
INT CheckChange(const ControlCall& call, DWORD value);
// Asks the conflict check and stores the value when it keeps it; 1 kept, 0 refused.
INT CheckAndStore(const ControlCall& call, DWORD value);
// SheetMsg::RefreshControl to the dialog for the control itself (lParam the sheet).
LRESULT RefreshSelf(const ControlCall& call);
// Applies a visibility rule to the control; other options are left to the caller.
void ApplyRuleOption(const ControlCall& call, const ControlOption* option);

// Decimals of a fixed-point setting by its DataOption.
int SettingDecimals(const FunctionData* definition);
// The text of a window, at most `capacity` - 1 characters.
void ReadWindowText(HWND window, WCHAR* text, int capacity);
// Replaces the window text when it differs from what a read of `readChars` shows.
void SetTextWhenDifferent(HWND window, const WCHAR* text, int readChars);
// The window's class name is `name` (read with at most 32 characters).
bool HasClass(HWND window, const WCHAR* name);
// The first dependant of the setting other than the control whose window has the class.
HWND FindPartner(const ControlCall& call, const WCHAR* className);
