// The vector path's document and page flow: when the job header goes out, when
// a sheet gets its full set-up or only a further cell's, when a sheet is ejected
// and when the spool buffer is flushed. Its entries are in output_bodies.h.
#pragma once
#include <windows.h>

constexpr INT kContinuousPaperId = 278;
constexpr DWORD kContinuousPaperType = 0x10;   // paper type bit of the continuous paper

// Logical pages per cut of continuous paper for a feed length in 0.1 mm.
DWORD ContinuousPagesPerCut(LONG feedLength);

struct PDEV;
// The text writers' caches as at a document start (a page's overlay macros may have
// changed what they remember), and whether device text may go out as PCL text.
void ResetTextCaches(PDEV* pdev);
