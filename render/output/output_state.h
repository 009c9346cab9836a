// The output layer's part of the PDEV: its byte buffers, the page flow of the vector
// path, the last values sent to the printer (so each writer sends only what changed),
// the secure job, and the soft fonts downloaded to the printer during the job. Start
// values of the caches are chosen so the first command of each kind always goes out.
#pragma once
#include <windows.h>

#include "render/output/crypto_plugin.h"

struct PDEV;
struct DownloadedFont;

// A byte buffer of the output path: base (owned), cursor = base + fill, capacity bytes.
struct OutputBuffer {
    BYTE* base;
    BYTE* cursor;
    DWORD fill;
    DWORD capacity;
};
using SpoolBuffer = OutputBuffer;
using SecureBlockBuffer = OutputBuffer;
using StagingBuffer = OutputBuffer;

constexpr UINT kPenPalettes = 8;
constexpr UINT kPenPaletteEntries = 256;

struct OutputState {
    LONG lineCap;                 // 512: no command uses it
    LONG lineJoin;                // 8192: no command uses it
    LONG sourceTransparency;      // -1 unknown
    LONG patternTransparency;     // -1 unknown
    LONG pattern;                 // -1 unknown
    LONG userPattern;             // 6
    LONG palette;                 // -1 unknown
    LONG foreground;              // -1 unknown
    DWORD solidColor;             // 0xFFFFFF
    LONG inputWindow;             // 1
    float textTransform[4];       // {1, 0, 0, 1}
    LONG textSize;                // 2560
    LONG textFont;                // -1
    LONG pageSetup[2];            // 0, -1
    BYTE pageSetupByte;           // 255
    LONG rotation;                // -1 unknown
    LONG rasterWidth;             // -1 unknown
    LONG rasterHeight;            // -1 unknown
    DWORD penColors[kPenPalettes][kPenPaletteEntries];   // -1 unknown; entry 255 stays 0
    DownloadedFont* downloadedFonts;                     // head of the job's soft-font list
    // Language context of the command primitives (0 after the reset: PCL, no escape open).
    DWORD currentLanguage;        // kLanguagePcl / kLanguageHpgl2
    char lastEscapePrefix[32];    // prefix of the last PCL escape, terminated; "" for none
    DWORD lastEscapeClosed;       // 1: closed with an upper-case letter; 0: open for combining
    // The switch the primitives may take back: the spool fill right after the last
    // switch they wrote (0: none), cleared by every other write and every hand-over.
    DWORD switchMark;
    DWORD switchLanguage;         // the language that switch went to
};

// The page-flow group of the vector path: counters and sheet state of one document.
struct PageFlow {
    DWORD sheetCount;            // sheets ejected; the sheet being built is sheetCount + 1
    DWORD cellsOnSheet;          // logical pages placed on the current N-up sheet
    LONG nupSheetOrientation;    // dmOrientation at the start of the current N-up sheet
    POINTL cellOrigin;           // device-pixel origin of the cell being drawn
    POINTL pageOrigin;           // device-pixel origin of a sheet's first cell
    DWORD continuousCount;       // logical pages on the current length of continuous paper
    DWORD logicalPageCount;      // StartPage calls of the document
    DWORD facesSent;             // sheet faces sent
    BOOL resendAll;              // cached writers send even unchanged values
    BOOL backSide;               // toggled at every page
    DWORD pageRotation;          // degrees
    DWORD baseRotation;
    DWORD totalRotation;         // (pageRotation + baseRotation) mod 360
    BOOL pclTextAllowed;         // device text may go out as PCL text
    DWORD rowBytes;              // one 24-bit row of the longer page side
    DWORD bandIndex;             // raster path: band of the page being sent, 0 at its start
    BYTE pageByte;               // raster path: low byte of RasterPageByte, taken at each page start
};

// The text commands last sent, outside the OutputState block: emptied at every
// document start, not by ResetOutputState.
struct TextCaches {
    DWORD selectedFont;          // 0: none
    LONG printDirection;         // -1: none sent yet
    BOOL fontDefinitionValid;
    DWORD labelTerminator;       // kNoSelectedFont: none
    LONG scalableFont[2];        // height and pitch last sent
    LONG textParsing;            // -1: none sent yet
    LONG textPath;
    LONG labelDirection[2];
};

constexpr UINT kClearHeaderBytes = 2048;

// Secure-job state of the spool writer.
struct SecureJobState {
    HMODULE module;              // the loaded crypto plug-in; NULL when none
    CryptoContext context;
    CryptoProcs procs;           // all NULL while no plug-in is bound
    DWORD startPending;          // the first write of the job is still to come
    DWORD passThrough;           // writes bypass the encryption
    BYTE* clearHeader;           // owned, kClearHeaderBytes; NULL when not allocated or sent
    DWORD clearHeaderLength;
};

// Zeroes the block (the font list head included: free the list first) and sets the start values.
void ResetOutputState(OutputState* state);

// --- the soft-font pool: the DownloadedFont list headed in OutputState and the PDEV's
// 4-byte id mask (bit i = soft-font id i in use). Made with the PDEV, freed with it.
// FALSE when the mask cannot be allocated.
BOOL AllocSoftFontPool(PDEV* pdev);
// Frees every record of the list (their ids given back); the mask stays.
void FreeDownloadedFontList(PDEV* pdev);
// FreeDownloadedFontList, then the mask.
void FreeSoftFontPool(PDEV* pdev);
