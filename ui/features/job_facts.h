// Print-time job facts for the rendering library's job header, sent at the job's first page.
#pragma once
#include <windows.h>
#include <winspool.h>

#include "ui/features/job_fact_texts.h"

struct DocumentHookState;

constexpr UINT kValCodeFileMaxBytes = 0x10000;   // the most of a validation-code file that is sent

// Document-event hook (HookSlot::DocumentEvent). At the job's first STARTPAGE: the
// validation-code files, the document and port names, the reception time, the host and
// adapter addresses, the account (after the accounting prompt) and the embedded job data,
// each after QUERYESCSUPPORT reported it. 1; -1 when the user cancelled the accounting
// prompt and the document was aborted.
INT JobAccountingDocHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, INT event, DocumentHookState* state,
                         ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
