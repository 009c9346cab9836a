// The end of a sheet on the vector path. For now back to PCL and the form feed; the
// frames, poster marks and interleaf sheet of transparencies come with the page eject.
#pragma once
#include <windows.h>

struct PDEV;

// FALSE when a write of the job failed (JobFlag::WriteFailed).
BOOL WritePageEject(PDEV* pdev);
BOOL WritePageTrailer(PDEV* pdev);
