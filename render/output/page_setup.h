// The full set-up of a sheet on the vector path: paper source and feed direction,
// media, orientation, page size, margins and top offset, the PCL picture frame and the
// cursor at its corner, the print direction and HP-GL/2 rotation, the duplex side, and
// the HP-GL/2 frame, scale and anchor corner.
#pragma once
#include <windows.h>

struct PDEV;

// The plain duplex sheet (no N-up, booklet, poster, manual duplex, output paper or
// continuous paper) set up here, every other sheet by WriteSheetSetup. FALSE when a
// write of the job failed (JobFlag::WriteFailed): the sheet did not reach the spooler.
BOOL WritePageSetup(PDEV* pdev);
// The general sheet set-up; a manual duplex job restarts the printer for its passes.
// FALSE when a write of the job failed.
BOOL WriteSheetSetup(PDEV* pdev);
