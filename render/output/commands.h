// The command primitives every printer-language writer is built from: the PCL /
// HP-GL/2 context switch, the combining PCL escape writer, PJL lines, raw PCL
// data, formatted HP-GL/2, the work-buffer escape appender and the driver's formatter.
#pragma once
#include <windows.h>

#include <cstdarg>

#include "render/output/output_state.h"

struct PDEV;

// Universal Exit Language: ends the current printer language and returns to PJL.
constexpr char kUel[] = "\x1b%-12345X";

constexpr DWORD kLanguagePcl = 0;
constexpr DWORD kLanguageHpgl2 = 1;

BOOL SetHpgl2Mode(PDEV* pdev, BOOL hpgl2);
// letter in lower case (0: none), upper-cased when final; value NULL for none.
BOOL WritePclEscape(PDEV* pdev, const char* prefix, char letter, const char* value, BOOL final);
// prefix, value, suffix, each when not NULL.
BOOL WritePjlLine(PDEV* pdev, const char* prefix, const char* suffix, const char* value);
BOOL WritePclData(PDEV* pdev, const BYTE* data, DWORD length);
void Hpgl2Printf(PDEV* pdev, const char* format, ...);
// Bytes appended, or -1 (nothing appended) for a letter outside 'a'..'z' or no room.
int AppendEscape(OutputBuffer* buffer, const char* prefix, WORD value, char letter, BOOL final);

// The driver's printf: d (width), l, u, s, c, x/X, b, f (24.8 fixed point).
// Characters written without the NUL; never beyond out + size - 1.
int FormatTextV(char* out, DWORD size, const char* format, va_list args);
int FormatText(char* out, DWORD size, const char* format, ...);
// value / 10 with one decimal ("1234.5"); out holds at least 8 characters.
void FormatOneDecimal(char* out, int value);
// value / 10 truncated, '.', value mod 10 ("12.7"). TRUE.
BOOL FormatTenths(int value, char* out);
