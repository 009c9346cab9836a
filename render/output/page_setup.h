// The full set-up of a sheet: source, media, orientation, size, margins, duplex side.
#pragma once
#include <windows.h>

struct PDEV;

BOOL WritePageSetup(PDEV* pdev);
