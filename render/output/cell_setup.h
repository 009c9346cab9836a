// The set-up of a further N-up cell or continuous-paper page, and the page-start
// state (overlays, stamps) of a sheet.
#pragma once
#include <windows.h>

struct PDEV;

BOOL WriteNupPageSetup(PDEV* pdev);
BOOL StartPageState(PDEV* pdev);
