// The end of a sheet on the vector path: the N-up cell frames or the poster cutting
// marks, the form feed, and after a transparency the blank interleaf sheet.
#pragma once
#include <windows.h>

struct PDEV;

// The sheet's frames or marks, then the form feed. FALSE when a write of the job
// failed (JobFlag::WriteFailed).
BOOL WritePageEject(PDEV* pdev);
// WritePageEject, then the interleaf sheet a transparency asks for. FALSE as above.
BOOL WritePageTrailer(PDEV* pdev);

// The poster grid of the job (columns x rows); each at least 1.
void PosterGrid(const PDEV* pdev, LONG* columns, LONG* rows);
