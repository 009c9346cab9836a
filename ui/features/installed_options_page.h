// The installed-options page's services: the network-extension plug-in, the read at the
// page's opening and the option list.
#pragma once
#include <windows.h>

struct SheetContext;

// The plug-in the capability INI names ("NetExtDll"), from the system folder; NULL without one.
HMODULE LoadNetExtPlugin(const WCHAR* driverName, SheetContext* sheet);
// Reads what the printer has into the sheet's device options, left for OK to store.
void AutoReadPrinterOptions(SheetContext* sheet, HWND page);
// The plug-in INI's keys of the section (but the hidden ones) in list 1181, a row per comma part.
void FillOptionList(HWND page, const WCHAR* section, const WCHAR* ini, SheetContext* sheet);
