// What the job-information hooks share: plug-in paths beside this library, bounded ANSI
// copies of texts for the plug-ins, and the job's JOB_INFO_2W.
#pragma once
#include <windows.h>
#include <winspool.h>

// This library's folder plus the file the capability INI's model section names under key
// (the section name read with at most sectionChars, the file name with at most fileChars).
// TRUE with out (MAX_PATH characters) set; FALSE with out empty when no file is named.
BOOL BuildPluginPath(HANDLE printer, PRINTER_INFO_2W* printerInfo, const WCHAR* key, UINT sectionChars,
                     UINT fileChars, WCHAR* out);
// text (NULL: empty) in the ANSI code page with WC_COMPOSITECHECK, cut to whole characters
// so that it fits outBytes with its NUL.
void ToAnsiText(const WCHAR* text, char* out, int outBytes);
// The job's JOB_INFO_2W (GetJobW level 2: size query, zero-filled MemAlloc, read), or NULL.
JOB_INFO_2W* ReadJobInfo2(HANDLE printer, DWORD jobId);
