// The quality modes of the print-mode setting: a mode names a record of fixed-data set 7
// whose code gives the resolution and the grey levels.
#pragma once
#include <windows.h>
#include <winspool.h>

// The quality-mode code of the mode's record in fixed-data set 7; -1 when it has none.
INT GetQualityModeCode(HANDLE printer, PRINTER_INFO_2W* printerInfo, INT printMode);
// 600 when the mode has no record or its code is unknown.
SHORT GetQualityModeDpi(HANDLE printer, PRINTER_INFO_2W* printerInfo, INT printMode);
// 1 when the mode has no record or its code is unknown.
SHORT GetQualityModeLevels(HANDLE printer, PRINTER_INFO_2W* printerInfo, INT printMode);
// qsort order of (x, y) LONG pairs by x, ascending.
int CompareResolutionPairs(const void* left, const void* right);
