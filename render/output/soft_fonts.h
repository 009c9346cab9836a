// TrueType fonts downloaded to the printer as PCL soft fonts during one job: the
// records of the list headed in the PDEV's output state, the 32-id pool with its
// eviction, the font headers (outline formats 15 and 16, bitmap format 20) and the
// characters. The pool's life (its id mask and the whole list) is in output_state.h;
// the text path (graphics/truetype_text.cpp) decides when a string goes this way.
#pragma once
#include <windows.h>
#include <winddi.h>

#include "render/output/truetype_file.h"

struct PDEV;

constexpr UINT kSoftFontIds = 32;
constexpr UINT kGlyphMapGrowth = 100;
constexpr DWORD kOutlineStartUses = 10;
constexpr DWORD kComponentCode = 65535;        // the code components are downloaded under
constexpr DWORD kBitmapBlockBytes = 32767;     // the largest ESC(s#W block of a bitmap character
constexpr UINT kDescriptorBytes = 90;          // room for every header form's fixed part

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

// The record's face in its font file.
inline SfntFace FaceOf(const DownloadedFont* font)
{
    return SfntFace{font->fontData, font->fontDataSize, font->memberOffset};
}

// --- the pool (soft_fonts.cpp)
// The record of this realisation (its use counted), else NULL; with all 32 ids in use and no
// match the least-used record is deleted on the printer and freed first.
DownloadedFont* FindDownloadedFont(PDEV* pdev, FONTOBJ* font);
// A new record at the end of the list with the lowest free id (a full pool evicts first,
// so the id is always 0..31); NULL on failure, nothing left allocated.
DownloadedFont* NewDownloadedFont(PDEV* pdev, FONTOBJ* font, STROBJ* str);
// Unlinks the record from the PDEV's list, gives its soft-font id back, frees it and resets
// the text selection the printer has (its font may be gone). TRUE.
BOOL FreeDownloadedFont(PDEV* pdev, DownloadedFont* font);
// TRUE when the record's collection member has the FONTOBJ's face as its family name.
BOOL FindCollectionFont(PDEV* pdev, FONTOBJ* font, DownloadedFont* record);

// --- headers (soft_font_headers.cpp)
// Descriptor bytes 0-63 of a header into descriptor (kDescriptorBytes, zeroed by the caller). TRUE.
BOOL BuildSoftFontDescriptor(PDEV* pdev, FONTOBJ* font, STROBJ* str, BYTE* descriptor, DownloadedFont* record);
// The GT segment's data: a font file of the face's global tables and an empty gdir, allocated
// into *data (MemFree it); FALSE on a bad face or no memory.
BOOL BuildGlyphTableSegment(PDEV* pdev, FONTOBJ* font, DownloadedFont* record, BYTE** data, ULONG* size);
// The record's vertical substitution table from GSUB or mort; none when neither gives one.
void BuildVerticalSubstitution(DownloadedFont* record);
// The font header for the record as ESC)s#W; FALSE when it cannot be built in a valid form.
BOOL DownloadSoftFontHeader(PDEV* pdev, FONTOBJ* font, STROBJ* str, DownloadedFont* record);
// The horizontal glyph's vertical substitute from the record's table; glyph itself without one.
WORD VerticalSubstitute(const DownloadedFont* record, WORD glyph);

// --- characters (soft_font_glyphs.cpp)
// The outline of a character (or of a glyph index string's glyph) after the current
// ESC*c#E. FALSE for an empty or unreadable glyph.
BOOL DownloadGlyphForChar(PDEV* pdev, FONTOBJ* font, DownloadedFont* record, WORD code, WORD glyph, STROBJ* str);
// Glyph id as a format 15 character; a composite's components follow under code 65535.
BOOL DownloadTrueTypeGlyph(PDEV* pdev, WORD glyph, DWORD code, DownloadedFont* record);
// The glyph's bits as a format 20 character, split into blocks of at most 32767 bytes.
BOOL DownloadBitmapGlyph(PDEV* pdev, FONTOBJ* font, GLYPHPOS* glyph);
// The glyph's rows into buffer (size bytes): class 2 (run lengths) when they fit, else
// class 1 (plain rows); the class, or 0 when even plain rows do not fit. *used the bytes.
BYTE PackGlyphBitmap(PDEV* pdev, GLYPHBITS* bits, BYTE* buffer, ULONG size, ULONG* used);
