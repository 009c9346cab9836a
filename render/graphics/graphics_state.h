// The graphics layer's part of the PDEV: the printer's resident fonts as the PDEV
// holds them (the loaded table owns its records and their metrics blocks), the user's
// TrueType substitution table, and the text bitmap surface of the bitmap text.
#pragma once
#include <windows.h>

#include <cstddef>

struct PDEV;

// One entry of the font-substitution table sent by private escape.
struct FontSubstitutionEntry {
    WCHAR face[32];   // TrueType face, at most 31 characters and a NUL
    DWORD value;      // 0-based index in the current device-font table; 0xFFFFFFFF none
};
// Invariant: 68 bytes each, as the escape payload is cut (input size / 68).
static_assert(sizeof(FontSubstitutionEntry) == 68 && offsetof(FontSubstitutionEntry, value) == 64,
              "FontSubstitutionEntry");
constexpr DWORD kNoSubstitution = 0xFFFFFFFF;
// Records with this flag are loaded but not offered to GDI.
constexpr DWORD kFontNotEnumerated = 0x4000;

// At vector-path PDEV creation: both tables of the font module (FileKind::FontModule),
// the current table = the first, the count of records not enumerated. On failure
// the counts are 0, the pointers NULL and the result FALSE.
BOOL LoadDeviceFontTable(PDEV* pdev);
// Frees the loaded table (records, metrics blocks, both tables); the fields become empty.
void FreeDeviceFontTable(PDEV* pdev);

// Frees the page's text bitmap surface, when one was made; run at every vector page end.
void FreeTextBitmapSurface(PDEV* pdev);
