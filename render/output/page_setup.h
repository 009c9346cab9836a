// The full set-up of a sheet: source, media, orientation, size, margins, duplex side.
#pragma once
#include <windows.h>

struct PDEV;

// Writes nothing until the page set-up lands: the sheet opens with the printer's own
// defaults. TRUE.
BOOL WritePageSetup(PDEV* pdev);
