// The end of a vector job, the short header of a document restarted by a PDEV
// reset, and the print summary for the printer's job accounting.
#pragma once
#include <windows.h>

struct PDEV;

BOOL WriteJobTrailer(PDEV* pdev);
BOOL WriteRestartHeader(PDEV* pdev);
void WritePrePrintInfo(PDEV* pdev);
