// The last values sent to the printer, so each writer sends only what changed.
// Start values are chosen so the first command of each kind always goes out.
#pragma once
#include <windows.h>

struct DownloadedFont;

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

// Zeroes the block (the font list head included: free the list first) and sets the start values.
void ResetOutputState(OutputState* state);
