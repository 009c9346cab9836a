// The control-type handlers: each shows one kind of control from the setting its
// record names and turns user input into that setting. All have the handler form.
#pragma once
#include <windows.h>

#include "common/constraints/sheet_context.h"

LRESULT CALLBACK CmnButtonProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CmnCheckBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CmnRadioButtonProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CmnListBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CmnComboBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CmnEditProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CmnSpinEditProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CmnTrackBarProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CmnScrollBarProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CmnTrackBarEditProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CmnListViewProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CmnBitmapProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CmnDialogEndProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CmnStaticTextProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CmnUpDownProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The subclass procedure of framework edits: filters typed characters by the setting's CharType.
LRESULT CALLBACK CmnEditCharFilterProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);

// Sets the columns of a list view from a ListViewColumns option {n; n (title string id, weight)}.
void CmnSetupListViewColumns(SheetContext* sheet, HWND listView, const INT* values, UINT count);
// Refreshes the controls of the first RefreshControls option of the control's record.
void CmnRefreshLinkedControls(SheetContext* sheet, UINT controlId, HWND dialog);

// The custom colours every colour dialog of the process shares.
COLORREF* CmnCustomColours();
