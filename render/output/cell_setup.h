// The set-up of a further N-up cell or continuous-paper page, and the page-start
// state (overlays, stamps) of a sheet.
#pragma once
#include <windows.h>

struct PDEV;

// Both write nothing until the N-up cell set-up and the page start land. TRUE.
BOOL WriteNupPageSetup(PDEV* pdev);
BOOL StartPageState(PDEV* pdev);
