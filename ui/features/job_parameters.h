// Entries of a spooler job's parameter string (JOB_INFO_2W pParameters): "KEY=value;"
// pieces that the driver puts in front of the job's existing parameters.
#pragma once
#include <windows.h>

// Parameter values are escaped so that the value's own '=' and ';' (and backslash, TAB
// and space) cannot end an entry: each becomes a backslash and a digit. A pair is never
// split; the text stops at the first character or pair that no longer fits out
// (outChars including the NUL). Characters written.
UINT EscapeParameterValue(const WCHAR* text, WCHAR* out, UINT outChars);

// Appends piece to text (capacity characters with the NUL) only when the piece is shorter
// than the room still left; a NULL piece is skipped. TRUE when appended.
BOOL AppendParameterPiece(WCHAR* text, UINT capacity, const WCHAR* piece);
