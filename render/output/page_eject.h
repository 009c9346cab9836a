// The end of a sheet on the vector path: frames or poster marks, the form feed,
// and the interleaf sheet of transparencies.
#pragma once
#include <windows.h>

struct PDEV;

BOOL WritePageEject(PDEV* pdev);
BOOL WritePageTrailer(PDEV* pdev);
