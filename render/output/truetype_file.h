// Bounded readers over a TrueType font file as the engine hands it to the driver. Font
// files come from applications and documents, so every offset and count is checked
// against its table's length and the file's size; a read that does not fit fails.
#pragma once
#include <windows.h>

// A run of bytes inside the font file; empty when absent.
struct FontSpan {
    const BYTE* data;
    ULONG size;
};

// One face: the file and the offset of its table directory (0, or a collection member's).
struct SfntFace {
    const BYTE* file;
    ULONG fileSize;
    ULONG directory;
};

constexpr DWORD FontTag(char a, char b, char c, char d)
{
    return static_cast<DWORD>(static_cast<BYTE>(a)) << 24 | static_cast<DWORD>(static_cast<BYTE>(b)) << 16 |
           static_cast<DWORD>(static_cast<BYTE>(c)) << 8 | static_cast<BYTE>(d);
}

constexpr DWORD kCollectionTag = FontTag('t', 't', 'c', 'f');
constexpr UINT kMaxCompositeDepth = 8;   // nesting of composite glyphs followed

// Big-endian reads at offset; false (and *value 0) when the bytes are not all inside the span.
bool ReadU16(FontSpan span, ULONG offset, WORD* value);
bool ReadU32(FontSpan span, ULONG offset, DWORD* value);
// The bytes [offset, offset + size) of span; empty when they do not fit.
FontSpan SubSpan(FontSpan span, ULONG offset, ULONG size);

// Number of collection members (1 for a plain font file); 0 for a file that is neither.
ULONG FontMemberCount(const BYTE* file, ULONG fileSize);
// The table directory offset of member index; false when it lies outside the file.
bool FontMemberOffset(const BYTE* file, ULONG fileSize, ULONG index, ULONG* offset);
// The face's directory is whole and inside the file.
bool IsValidFace(const SfntFace& face);
// Table count of the face's directory (0 when invalid).
WORD FaceTableCount(const SfntFace& face);
// Directory entry i: tag, checksum and the table's bytes; false when the entry or its table is outside the file.
bool FaceTableEntry(const SfntFace& face, WORD i, DWORD* tag, DWORD* checksum, FontSpan* table);
// The table with this tag; false when missing or outside the file.
bool FindFontTable(const SfntFace& face, DWORD tag, FontSpan* table);

// The "glyf" bytes of glyph id, checked against maxp's glyph count, loca's length and glyf's
// length; false for a glyph that cannot be read. An empty glyph is a success with size 0.
bool GlyphOutline(const SfntFace& face, WORD glyph, FontSpan* outline);

// The glyph of code in a format 4 subtable; 0 for none or a malformed subtable. With the
// symbol rule a code of the symbol area (U+F0xx) and a one-byte code meet a subtable of either kind.
WORD LookupCmapFormat4(FontSpan subtable, WORD code, BOOL symbol);
// The glyph of a character through the face's cmap (see soft_font_glyphs.cpp for the order
// of encodings); false when the face has no usable cmap.
bool CmapGlyph(const SfntFace& face, WCHAR unicode, WORD code, WORD* glyph);

// The face's family names (name id 1 of platform 3, encoding 1, in any language) compared
// with name whole: TRUE when one is equal or the face has no such record, FALSE otherwise
// or for a record outside its table.
BOOL FamilyNameMatches(const SfntFace& face, const WCHAR* name);

// Vertical substitutes {vertical, horizontal} from GSUB (preferred) or mort, at most
// capacity pairs, unsorted; the count written (0 when neither table gives any).
struct VerticalPair {
    WORD vertical;
    WORD horizontal;
};
ULONG ReadVerticalPairs(const SfntFace& face, VerticalPair* pairs, ULONG capacity);
// The most pairs the face's tables could give, for sizing the buffer of ReadVerticalPairs.
ULONG VerticalPairBound(const SfntFace& face);
