// The full set-up of a sheet: source, media, orientation, size, margins, duplex side.
#pragma once
#include <windows.h>

struct PDEV;

// In the part the drawing needs until the full set-up lands: the printable frame, the
// PCL picture frame at the frame's corner and the HP-GL/2 frame of one user unit per
// device pixel. TRUE.
BOOL WritePageSetup(PDEV* pdev);
