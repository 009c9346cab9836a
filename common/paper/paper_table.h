// The paper table of a driver, read once from its paper file into the
// driver's node. Paper records are copied whole (212 bytes), so they hold no pointers.
#pragma once
#include <windows.h>

#include <cstddef>

// The dot of the paper records: 1/300 inch. The shipped table is made at this resolution (its
// PaperDpi) and the rendering library reads record sizes, areas and margins in it.
constexpr LONG kPaperDotsPerInch = 300;

// The printable area of one orientation, in paper dots.
struct PaperArea {
    INT pageX;            // printable width
    INT pageY;            // printable length
    INT marginX;          // width minus printable width
    INT marginY;          // length minus printable length
    WORD selectCommand;   // the model's paper selection number; 0 for custom papers
    BYTE reserved[10];    // zero
};
static_assert(sizeof(PaperArea) == 28 && offsetof(PaperArea, selectCommand) == 16, "paper area is 28 bytes");

struct Paper {
    WORD dmPaperId;          // DMPAPER code; 256 user size; 356 and up custom papers
    BYTE reserved[4];        // zero
    WCHAR name[64];          // display name, at most 63 characters and a NUL
    WORD paperTypeFlag;      // model flags from the file (0x20: see the constraint rules)
    DWORD paperSourceFlag;   // model flags from the file
    INT width;               // 0.1 mm
    INT length;              // 0.1 mm
    INT widthDots;           // paper dots
    INT lengthDots;          // paper dots
    PaperArea portrait;
    PaperArea landscape;
};
// Invariant: natural x64 alignment; the layout is what both libraries copy and compare.
static_assert(sizeof(Paper) == 212, "paper record is 212 bytes");
static_assert(offsetof(Paper, name) == 6 && offsetof(Paper, paperTypeFlag) == 134 &&
              offsetof(Paper, paperSourceFlag) == 136 && offsetof(Paper, width) == 140 &&
              offsetof(Paper, widthDots) == 148 && offsetof(Paper, portrait) == 156 &&
              offsetof(Paper, landscape) == 184, "paper record offsets");

constexpr int kPaperNameChars = 64;

// The node's table: records in file order (MemAlloc, freed with the node).
struct PaperTable {
    UINT count;
    Paper* records;
};

// Frees the records and the table; NULL is allowed.
void FreePaperTable(PaperTable* table);
