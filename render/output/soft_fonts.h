// TrueType fonts downloaded to the printer as PCL soft fonts during one job: the
// records of the list headed in the PDEV's output state. The pool's life (its id mask
// and the whole list) is in output_state.h; the text path builds the records.
#pragma once
#include <windows.h>

struct PDEV;

constexpr UINT kSoftFontIds = 32;
constexpr UINT kGlyphMapGrowth = 100;

struct DownloadedFont {
    ULONG fontUniq;             // FONTOBJ iUniq
    ULONG trueTypeUniq;         // FONTOBJ iTTUniq
    const BYTE* fontData;       // the engine's TrueType file view (not owned)
    ULONG fontDataSize;
    ULONG memberOffset;         // offset of a collection member's table directory
    ULONG* glyphHandles;        // all glyph handles of the font (owned)
    ULONG glyphHandleCount;
    BYTE* verticalTable;        // vertical substitutions (owned) or NULL
    UINT glyphMapCapacity;      // starts at 100, grows by 100
    UINT glyphMapCount;
    WORD* glyphCodes;           // codes already downloaded (owned)
    ULONG* glyphMapHandles;     // their glyph handles, parallel (owned)
    DownloadedFont* next;
    DWORD softFontId;           // 0..31
    DWORD outline;
    DWORD useCount;
};

// Unlinks the record from the PDEV's list, gives its soft-font id back and frees it. TRUE.
BOOL FreeDownloadedFont(PDEV* pdev, DownloadedFont* font);
