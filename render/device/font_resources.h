// The resident-font tables of the font module (resource types 272, 373 and 258),
// copied into one owned table per PDEV. File offsets become pointers on loading,
// each checked against its table's data area first.
#pragma once
#include <windows.h>

#include <cstddef>

// Resource types and ids of the font module.
constexpr WORD kFontTableType = 272;          // id 1: the device-font table
constexpr WORD kFontTableId = 1;
constexpr WORD kSecondFontTableType = 373;    // id 2: the second table (outline download, no metrics)
constexpr WORD kSecondFontTableId = 2;
constexpr WORD kFontMetricsType = 258;        // id = the record's metricsId

// One character of a font's character table, sorted by code.
struct DeviceFontChar {
    WORD code;
    SHORT advance;   // 1/16 of the design grid
    SHORT height;
};
static_assert(sizeof(DeviceFontChar) == 6, "character table entry");

struct DeviceFontMetrics;

// One resident font. In the module the two pointer fields hold offsets from the
// start of the table's data area; after loading they point into the owned copy.
struct DeviceFontRecord {
    union {
        ULONGLONG faceOffset;
        const WCHAR* faceName;        // NUL-terminated
    };
    WORD encodingId;                  // 6 Shift-JIS, 7 GB 2312, 9 Big5, 10 Hangeul; others single-byte
    WORD encodingSubId;
    WORD metricsId;                   // type 258 resource id
    WORD codePage;                    // 932, 936, 949, 950 mark double-byte fonts
    DWORD unused16;
    DWORD fontFlags;                  // 0x4000 not enumerated, 0x10000 never a substitute, ...
    ULONGLONG unused24;               // zero after loading
    DeviceFontMetrics* metrics;       // first table only; NULL in the second
    union {
        ULONGLONG charTableOffset;
        const DeviceFontChar* chars;  // NULL when charCount is 0
    };
    DWORD charCount;
    DWORD outputFlags;
    DWORD linkedIndex;                // vertical-writing variant, 0-based; 0 none
    DWORD typeface;                   // PCL typeface number
    char symbolSet[4];                // up to 4 characters, NUL-padded
    DWORD unused68;
};
// Invariant: 72 bytes in the module and in memory alike; readers bound linkedIndex by the count.
static_assert(sizeof(DeviceFontRecord) == 72, "DeviceFontRecord is 72 bytes");
static_assert(offsetof(DeviceFontRecord, encodingId) == 8 && offsetof(DeviceFontRecord, metricsId) == 12 &&
              offsetof(DeviceFontRecord, codePage) == 14 && offsetof(DeviceFontRecord, fontFlags) == 20 &&
              offsetof(DeviceFontRecord, metrics) == 32 && offsetof(DeviceFontRecord, chars) == 40 &&
              offsetof(DeviceFontRecord, charCount) == 48 && offsetof(DeviceFontRecord, outputFlags) == 52 &&
              offsetof(DeviceFontRecord, linkedIndex) == 56 && offsetof(DeviceFontRecord, typeface) == 60 &&
              offsetof(DeviceFontRecord, symbolSet) == 64, "DeviceFontRecord offsets");

// Shift-JIS linear index range of the double-byte widths: 60 lead rows x 189 trail bytes.
constexpr UINT kDoubleByteWidthCount = 60 * 189;

// The fixed part of a type 258 block; the IFIMETRICS and the kerning pairs
// (FD_KERNINGPAIR, ended by an all-zero pair) lie after it at the given offsets.
struct DeviceFontMetrics {
    DWORD unused0[3];
    DWORD ifiOffset;                          // 12: IFIMETRICS offset within the block
    DWORD hasKerningPairs;                    // 16: non-zero when present
    DWORD kerningOffset;                      // 20: FD_KERNINGPAIR array offset within the block
    BYTE unused24[56];
    WORD singleByteWidths[256];               // 80
    WORD doubleByteWidths[kDoubleByteWidthCount];   // 592, by Shift-JIS linear index
};
static_assert(offsetof(DeviceFontMetrics, ifiOffset) == 12 && offsetof(DeviceFontMetrics, kerningOffset) == 20 &&
              offsetof(DeviceFontMetrics, singleByteWidths) == 80 &&
              offsetof(DeviceFontMetrics, doubleByteWidths) == 592 && sizeof(DeviceFontMetrics) == 23272,
              "DeviceFontMetrics layout");
// IFIMETRICS on x64 (its trailing pointer-sized Align member included); the block must hold one at
// ifiOffset, and its four names (offsets from its start) must end within the block.
constexpr DWORD kIfiMetricsSize = 224;
constexpr DWORD kKerningPairSize = 6;

// The loaded tables: records of the font module (code-page 932 records kept only on
// a code-page 932 system) and of the second table.
struct DeviceFontTable {
    UINT count;
    UINT count2;
    DeviceFontRecord* records;    // start of the owned copy of the data area
    DeviceFontRecord* records2;
    void** answers;               // count entries: the IFIMETRICS copy DrvQueryFont answered (owned), or NULL
};

// Loads both tables from the font module at path; NULL when the module does not
// load or the first table is missing or damaged. A record whose name, characters or
// metrics block leave their data is skipped (a table of such records only is damaged);
// so are code-page 932 records off a code-page 932 system. The printer is not used.
DeviceFontTable* LoadFontResources(HANDLE printer, LPCWSTR path);
// Frees the records, their metrics blocks, the answers and the table; NULL is allowed.
void FreeFontResources(DeviceFontTable* table);
