// Where the next logical page goes on its sheet, the set-up of a further N-up cell or
// continuous-paper page, and the page-start state of a sheet (its overlay macros).
#pragma once
#include <windows.h>

struct PDEV;

// CellOrigin of the page about to be drawn: its N-up cell or booklet half, its place on
// continuous paper, else the page origin; then the image-shift margins. A further cell
// (`first` FALSE) of an N-up sheet also gets its cursor, picture frame anchor and
// HP-GL/2 frame; the sheet set-up passes TRUE and writes its own.
void SetupPictureFrame(PDEV* pdev, BOOL first);

// Columns and rows of the N-up sheet as it is fed: exchanged on a landscape sheet,
// never 0.
void NupSheetGrid(const PDEV* pdev, LONG* columns, LONG* rows);

// The N-up sheet in device pixels, in the orientation it is printed in: the cell
// (the GDI surface) times the cells along each side.
SIZEL NupSheetExtent(const PDEV* pdev);

// The short set-up of a further cell of a started sheet: picture frame size, page
// origin, cell origin and the frame anchor. FALSE when a write of the job failed.
BOOL WriteNupPageSetup(PDEV* pdev);

// Calls the macros of the overlays that select this sheet, then brings the font,
// colour and line state back to what the writers' caches assume. FALSE when a write
// of the job failed.
BOOL StartPageState(PDEV* pdev);
