// The printer's resident fonts as the font-substitution page lists them (the device-font
// directory of the font module), and the screen's TrueType faces it maps to them.
#pragma once
#include <windows.h>

#include <cstddef>

// The device-font directory: resource type 272, id 1 of FileKind::FontModule.
constexpr WORD kDeviceFontDirectoryType = 272;
constexpr WORD kDeviceFontDirectoryId = 1;
constexpr DWORD kDeviceFontRecordBytes = 72;
// Flags of a record.
constexpr DWORD kResidentVariablePitch = 0x80;      // proportional spacing, as the font module marks it
constexpr DWORD kResidentOfferedForSubstitution = 0x800;
constexpr WORD kResidentDoubleByteSubId = 12;
constexpr WORD kResidentDoubleByteCodePage = 932;

// One 72-byte directory record. In the module `name` holds the offset of the face (UTF-16,
// NUL-terminated) from the first record; in a loaded table it points at it.
struct ResidentFontRecord {
    union {
        ULONGLONG nameOffset;
        const WCHAR* name;
    };
    WORD encodingId;
    WORD encodingSubId;      // 12: the double-byte encoding the TrueType DBCS faces need
    WORD metricsId;
    WORD codePage;           // 932 records serve a code-page 932 system only
    DWORD unused16;
    DWORD flags;             // kResident* bits
    void* slot24;            // empty in a loaded table
    void* slot32;            // a buffer freed with the table when set
    BYTE rest[32];           // carried unchanged
};
static_assert(sizeof(ResidentFontRecord) == kDeviceFontRecordBytes, "directory record is 72 bytes");
static_assert(offsetof(ResidentFontRecord, encodingSubId) == 10 && offsetof(ResidentFontRecord, codePage) == 14 &&
                  offsetof(ResidentFontRecord, flags) == 20 && offsetof(ResidentFontRecord, slot24) == 24 &&
                  offsetof(ResidentFontRecord, slot32) == 32,
              "directory record offsets");

// The kept records in directory order; a record's index here is the device-font value the
// substitution table sends. Invariant: records[0..count) and every name lie in one MemAlloc block.
struct ResidentFontTable {
    UINT count;
    ResidentFontRecord* records;   // MemAlloc: the directory's data part, kept records packed first
};

// The table read from a directory's bytes {u32 count; u32 data size; records; names}: NULL
// unless the bytes are exactly data size + 8 long, hold count x 72 bytes of records and every
// kept record's name starts after the records, 2-byte aligned, and ends within the data.
ResidentFontTable* ReadResidentFontDirectory(const BYTE* bytes, DWORD size);
// The table of the font module at `path` (loaded and freed here); NULL without one.
ResidentFontTable* LoadResidentFontTable(HANDLE printer, LPCWSTR path);
// The records' slot-32 buffers, the records and the table; NULL is allowed.
void FreeResidentFontTable(ResidentFontTable* table);

// Among the records offered for substitution, the first named `name`: mode 1 gives 1 when it
// is variable-pitch, mode 2 when its sub-id is the double-byte one; otherwise 0.
INT QueryResidentFont(HWND window, const ResidentFontTable* table, LPCWSTR name, INT mode);
// The table index of the first offered record named `name`, or -1.
INT FindOfferedResidentFont(const ResidentFontTable* table, LPCWSTR name);

// 1 when every font of the face on the window's screen DC answers 1: mode 1 variable pitch
// (IsVariablePitchProc), mode 2 a double-byte charset (IsDbcsCharsetProc); 0 otherwise.
INT EnumScreenFonts(HWND window, LPCWSTR face, INT mode);
// EnumFontFamiliesW callbacks; lParam is an INT answer the callback writes.
int CALLBACK IsVariablePitchProc(const LOGFONTW* logFont, const TEXTMETRICW* metrics, DWORD type, LPARAM lParam);
int CALLBACK IsDbcsCharsetProc(const LOGFONTW* logFont, const TEXTMETRICW* metrics, DWORD type, LPARAM lParam);
// Adds a TrueType face not beginning with '@' to the list box (lParam); always 1.
int CALLBACK AddTrueTypeFaceProc(const LOGFONTW* logFont, const TEXTMETRICW* metrics, DWORD type, LPARAM lParam);
