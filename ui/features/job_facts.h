// Print-time job facts for the rendering library's job header, sent at the job's first page.
#pragma once
#include <windows.h>
#include <winspool.h>

struct DocumentHookState;

// Document-event hook (HookSlot::DocumentEvent). So far it sends the job's document name
// (PrivateEscape::DocumentName) at the job's first STARTPAGE; the other job facts and the
// accounting prompt are still to come. 1, or -1 when the name of a known job could not be
// read or handed over (the page fails rather than print the job under no name).
INT JobAccountingDocHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, INT event, DocumentHookState* state,
                         ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
// Cleans `length` bytes of ANSI text in place for a quoted PJL value and gives the bytes kept:
// a NUL or another control byte ends it, TAB stays, '"' becomes a space. Bytes from 0x80 are
// kept whole: the host's code pages have no double-byte lead bytes to check.
INT SanitizeAnsiText(char* text, INT length);
