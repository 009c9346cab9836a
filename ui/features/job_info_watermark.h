// The job-information watermark: a plug-in decides per job whether each page carries a
// protection text and supplies it; the UI library draws it on the application's DC at every
// page end and hands the job to the helper program through a parameter file.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <cstddef>

// The plug-in's block, in the driver's zero-filled memory of the size the plug-in asked for;
// the texts may lie in the same buffer behind the members.
struct ProtectionInfo {
    const WCHAR* text;    // NULL or empty: nothing to print
    const WCHAR* face;    // at most 31 characters are used
    SHORT size;           // points
    SHORT angle;          // degrees
    SHORT weight;         // lfWeight
    BYTE italic;
    BYTE pad23;
    BYTE charSet;
    BYTE pad25;
    SHORT density;        // percent of the glyphs' pixels printed
    COLORREF color;
    SHORT position;       // placement code of the page stamp; 7 repeated over the page
    SHORT posX;           // points, positive right
    SHORT posY;           // points, positive down
    SHORT lineSpacing;    // code 7: < 0 that many text heights, > 0 points, 0 one text height
};
static_assert(sizeof(ProtectionInfo) == 40, "ProtectionInfo is 40 bytes");
static_assert(offsetof(ProtectionInfo, size) == 16 && offsetof(ProtectionInfo, angle) == 18 &&
              offsetof(ProtectionInfo, weight) == 20 && offsetof(ProtectionInfo, italic) == 22 &&
              offsetof(ProtectionInfo, charSet) == 24 && offsetof(ProtectionInfo, density) == 26 &&
              offsetof(ProtectionInfo, color) == 28 && offsetof(ProtectionInfo, position) == 32 &&
              offsetof(ProtectionInfo, posX) == 34 && offsetof(ProtectionInfo, posY) == 36 &&
              offsetof(ProtectionInfo, lineSpacing) == 38, "ProtectionInfo offsets");
// A block the plug-in sized smaller than its members is no block.
constexpr DWORD kProtectionInfoMinBytes = sizeof(ProtectionInfo);
// The most glyphs of a protection text drawn.
constexpr UINT kProtectionGlyphs = 1024;

// The helper program's parameter file (little-endian, reserved bytes 0).
constexpr DWORD kZxpreParameterBytes = 468;
constexpr DWORD kZxpreJobIdOffset = 424;
constexpr DWORD kZxpreLibraryNameOffset = 428;
constexpr DWORD kZxpreLibraryNameChars = 20;   // NUL included

// The plug-in's procedures, by their names.
using JobInfoWmkSettingProc = void (*)(HWND page, const WCHAR* printerName);
using JobInfoWmkIsOnProc = DWORD (*)(const WCHAR* printerName);
using JobInfoWmkGetProtecInfoProc = DWORD (*)(HANDLE printer, DWORD jobId, DWORD mode, BYTE* buffer, DWORD size,
                                              DWORD* needed);
using JobInfoWmkGetProtecInfo2Proc = DWORD (*)(const JOB_INFO_1W* job, const WCHAR* printerName, DWORD zero,
                                               BYTE* buffer, DWORD size, DWORD* needed);

// The plug-in's block for the job (mode 0 or, for an EMF job, 2), or NULL; MemAlloc memory.
ProtectionInfo* GetProtectionInfo(HANDLE printer, DWORD jobId, BOOL isEmfJob, DWORD mode);
ProtectionInfo* GetProtectionInfo2(HANDLE printer, const JOB_INFO_1W* job);
// User, document, date and time of the job as JobInfoItems' low four bits choose, single
// spaces between, none at the end; at most outChars characters with the NUL.
void FormatJobInfoText(const JOB_INFO_1W* job, WORD items, WCHAR* out, UINT outChars);
// The helper program and library: the driver's listed files, else beside this library.
BOOL GetZxpreProgramPath(HANDLE printer, WCHAR* out, UINT outChars);
BOOL GetZxpreLibraryPath(HANDLE printer, WCHAR* out, UINT outChars, BOOL fullPath);
// An 8 x 8 one-bit pattern: a pixel is 0 (text colour) where the ordered-dither value is below
// count; every pixel 0 outside 0..64.
void MakeDensityPattern(SHORT count, WORD rows[8]);
// The protection text as filled glyph paths in the block's density pattern.
void DrawTextWatermark(HDC hdc, const ProtectionInfo* info, int deviceDpi, int marginX, int marginY);

// How long STARTDOCPOST waits for the helper to take the paused job before it resumes the
// job itself and removes the parameter file, in milliseconds (tests shorten it).
extern DWORD g_helperAnswerMilliseconds;
