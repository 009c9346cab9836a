// The end of a vector job, the short header of a document restarted by a PDEV
// reset, and the print summary for the printer's job accounting.
#pragma once
#include <windows.h>

struct PDEV;

// FALSE when a write of the job failed (JobFlag::WriteFailed).
BOOL WriteJobTrailer(PDEV* pdev);
// Nothing when the reset kept the print quality (JobFlag::ResolutionChanged clear);
// else the language, resolution, source, copies and duplex of the job again, with
// BackSide cleared. FALSE when a write failed.
BOOL WriteRestartHeader(PDEV* pdev);
// The print summary: eleven PJL comment lines for the printer's job accounting.
void WritePrePrintInfo(PDEV* pdev);
