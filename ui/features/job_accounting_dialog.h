// The job accounting dialogs: the settings dialog of the pages and the prompt at print time.
#pragma once
#include <windows.h>
#include <winspool.h>

struct DocumentHookState;

constexpr UINT kAccountingSettingsDialog = 10040;
constexpr UINT kAccountPromptDialog = 10042;          // the account id
constexpr UINT kAccountAndCodePromptDialog = 10043;   // the account id and the user code
constexpr UINT kAccountCodeBytes = 32;                // the code buffer a prompt fills (31 and a NUL)

// The print-time prompt of the record's AccountMode (1: 10042, 2: 10043) over the definitions'
// defaults. IDOK hands back the account id and, in mode 2, the encoded user code (at most
// codeSize - 1 characters and a NUL); 2 when no dialog can run.
INT_PTR RunAccountingDialog(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, DocumentHookState* state,
                            UINT* accountId, char* code, UINT codeSize);
