// The colour and dither plug-in of colour raster jobs: a module of the driver package
// that turns each 24-bit band row into three 1-bit planes. It is loaded by full path
// from the driver directory only, never through the DLL search.
#pragma once
#include <windows.h>

struct PDEV;

constexpr WCHAR kColorPluginName[] = u"QELCOLOR.DLL";
constexpr UINT kColorProcCount = 4;
// The procedures bound, in the order of PDEV::colorProcs; all are required.
constexpr const char* kColorProcNames[kColorProcCount] = {"InitDitherMode", "MakeDitherPatternTable", "MakeDDBitmap",
                                                          "ExtractBlackPlane"};
enum ColorProc : UINT { kInitDitherMode = 0, kMakeDitherPatternTable = 1, kMakeDDBitmap = 2, kExtractBlackPlane = 3 };

// The calls as the driver makes them. MakeDDBitmap fills the planes of one row:
// (third plane, second plane, first plane, 0, 0, 0, the row, 0, width in pixels,
// bits per pixel, 1, 0, work area). The first plane is the cyan one, sent first.
using InitDitherModeProc = DWORD (*)();
using MakeDDBitmapProc = void (*)(BYTE* plane3, BYTE* plane2, BYTE* plane1, DWORD, DWORD, DWORD, const BYTE* row,
                                  DWORD, DWORD width, DWORD bitsPerPixel, DWORD, DWORD, void* work);
// Not called by the driver, but a module without them is refused.
using MakeDitherPatternTableProc = void (*)(BYTE* table, DWORD size);
using ExtractBlackPlaneProc = void (*)(BYTE* black, const BYTE* cyan, const BYTE* magenta, const BYTE* yellow,
                                       DWORD bytes);

// Loads the plug-in from the driver directory, binds the four procedures and makes its
// zero-filled work area. FALSE when any step fails; the PDEV then holds what was made,
// for ReleaseColorDll.
BOOL LoadColorDll(PDEV* pdev);
// The work area: InitDitherMode's size, allocated, then InitDitherMode again. FALSE
// when the area cannot be made.
BOOL InitColorDll(PDEV* pdev);
// Frees the work area and the module; the procedures are cleared.
void ReleaseColorDll(PDEV* pdev);
