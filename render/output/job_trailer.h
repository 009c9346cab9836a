// The end of a vector job, the short header of a document restarted by a PDEV
// reset, and the print summary for the printer's job accounting.
#pragma once
#include <windows.h>

struct PDEV;

// FALSE when a write of the job failed (JobFlag::WriteFailed).
BOOL WriteJobTrailer(PDEV* pdev);
// Writes nothing until the PDEV reset lands. TRUE.
BOOL WriteRestartHeader(PDEV* pdev);
// Writes nothing until the print summary lands.
void WritePrePrintInfo(PDEV* pdev);
