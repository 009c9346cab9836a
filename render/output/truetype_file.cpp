// The font file readers: the offset table and collections, the table directory,
// maxp/loca/glyf, cmap formats 0 and 4, name records, and GSUB or mort for vertical
// substitutes. Every read goes through ReadU16/ReadU32 on a span that fits the file.
#include "render/output/truetype_file.h"

#include <algorithm>

namespace {

// Turns raw font bytes into glyph outlines, glyph numbers, family-name answers and vertical glyph
// pairs. An SfntFace names the file and one directory in it; FaceTableCount checks that directory,
// FaceTableEntry cuts a table out of the file, and FindFontTable gives the higher-level lookups
// their table. Those lookups work on spans, so offsets inside a table are relative to the table,
// not the file. Nothing is copied or cached: returned spans point into the caller's file bytes,
// and the directory is checked again on each search.
constexpr DWORD kTagHead = FontTag('h', 'e', 'a', 'd');
constexpr DWORD kTagMaxp = FontTag('m', 'a', 'x', 'p');
constexpr DWORD kTagLoca = FontTag('l', 'o', 'c', 'a');
constexpr DWORD kTagGlyf = FontTag('g', 'l', 'y', 'f');
constexpr DWORD kTagCmap = FontTag('c', 'm', 'a', 'p');
constexpr DWORD kTagName = FontTag('n', 'a', 'm', 'e');
constexpr DWORD kTagGsub = FontTag('G', 'S', 'U', 'B');
constexpr DWORD kTagMort = FontTag('m', 'o', 'r', 't');
constexpr ULONG kDirectoryEntry = 16;
constexpr ULONG kOffsetTable = 12;
constexpr WORD kSymbolArea = 0xF000;

// A null file becomes a span of size 0, whatever fileSize says, so reads through it fail instead
// of touching memory.
FontSpan FileSpan(const SfntFace& face) { return FontSpan{face.file, face.file != nullptr ? face.fileSize : 0}; }

// Mac Roman codes of the three characters a format 0 subtable answers.
struct MacRomanCode {
    WCHAR unicode;
    BYTE code;
};
constexpr MacRomanCode kMacRomanCodes[] = {{0x0131, 0xF5}, {0x02C7, 0xFF}, {0x02DA, 0xFB}};

bool Format0Glyph(FontSpan subtable, WCHAR unicode, WORD* glyph)
{
    WORD format = 0;
    if (!ReadU16(subtable, 0, &format) || format != 0)
        return false;
    for (const MacRomanCode& row : kMacRomanCodes) {
        if (row.unicode != unicode)
            continue;
        // The glyph ids are single bytes after a 6-byte header, indexed by character code, so the
        // subtable must hold at least 262 bytes.
        const FontSpan ids = SubSpan(subtable, 6, 256);
        if (ids.data == nullptr)
            return false;
        *glyph = ids.data[row.code];
        return true;
    }
    return false;
}

// The encoding record's subtable; empty when it lies outside the cmap.
FontSpan CmapSubtable(FontSpan cmap, DWORD offset)
{
    WORD length = 0;
    // For an offset near the top of its range the sum offset + 2 can wrap and still read. The
    // second test rejects such an offset, and also keeps cmap.size - offset below from wrapping.
    if (!ReadU16(cmap, offset + 2, &length) || offset >= cmap.size)
        return FontSpan{nullptr, 0};
    // A format 4 subtable's length is its own; never past the cmap.
    return SubSpan(cmap, offset, std::min<ULONG>(length, cmap.size - offset));
}

// Follows one fixed path: the first lookup of the list, which must be of type 1, then its first
// subtable in format 2 with a format 1 coverage table. Scripts and features are not consulted, and
// any other layout gives 0. The k-th coverage glyph is the horizontal form and the k-th substitute
// its vertical form.
ULONG GsubPairs(FontSpan gsub, VerticalPair* pairs, ULONG capacity, bool countOnly)
{
    WORD lookupList = 0, lookupCount = 0, lookup = 0, type = 0, subtables = 0, subtable = 0;
    if (!ReadU16(gsub, 8, &lookupList) || !ReadU16(gsub, lookupList, &lookupCount) || lookupCount == 0 ||
        !ReadU16(gsub, lookupList + 2u, &lookup))
        return 0;
    // Each offset counts from the structure that holds it. With lookupList 100, lookup 4, subtable
    // 8 and coverage 20, the lookup is at 104, the subtable at 112 and the coverage at 132, so the
    // substitutes start at 118 and the covered glyphs at 136.
    const ULONG lookupAt = static_cast<ULONG>(lookupList) + lookup;
    if (!ReadU16(gsub, lookupAt, &type) || type != 1 || !ReadU16(gsub, lookupAt + 4, &subtables) || subtables == 0 ||
        !ReadU16(gsub, lookupAt + 6, &subtable))
        return 0;
    const ULONG at = lookupAt + subtable;
    WORD format = 0, coverage = 0, count = 0, coverageFormat = 0, covered = 0;
    if (!ReadU16(gsub, at, &format) || format != 2 || !ReadU16(gsub, at + 2, &coverage) ||
        !ReadU16(gsub, at + 4, &count))
        return 0;
    const ULONG coverageAt = at + coverage;
    if (!ReadU16(gsub, coverageAt, &coverageFormat) || coverageFormat != 1 ||
        !ReadU16(gsub, coverageAt + 2, &covered))
        return 0;
    // The two arrays carry separate counts; only positions present in both form a pair.
    const ULONG n = std::min<ULONG>(count, covered);
    // Both arrays are checked whole here, so the reads in the loop below cannot fail and their
    // results are ignored.
    if (SubSpan(gsub, at + 6, 2 * n).data == nullptr || SubSpan(gsub, coverageAt + 4, 2 * n).data == nullptr)
        return 0;
    // Must come before pairs is touched: VerticalPairBound passes a null buffer.
    if (countOnly)
        return n;
    ULONG written = 0;
    for (ULONG k = 0; k < n && written < capacity; ++k, ++written) {
        ReadU16(gsub, at + 6 + 2 * k, &pairs[written].vertical);
        ReadU16(gsub, coverageAt + 4 + 2 * k, &pairs[written].horizontal);
    }
    return written;
}

// The count at byte 68 and pairs from byte 76, as far as the table holds them.
ULONG MortPairs(FontSpan mort, VerticalPair* pairs, ULONG capacity, bool countOnly)
{
    WORD count = 0;
    // The size test guards the subtraction below: a table of 70 to 75 bytes holds the count, but
    // size - 76 would wrap.
    if (!ReadU16(mort, 68, &count) || mort.size < 76)
        return 0;
    // A count larger than the table is cut to the whole 4-byte pairs present: with 96 bytes and a
    // count of 8, (96 - 76) / 4 leaves 5.
    const ULONG n = std::min<ULONG>(count, (mort.size - 76) / 4);
    if (countOnly)
        return n;
    ULONG written = 0;
    for (ULONG k = 0; k < n && written < capacity; ++k, ++written) {
        // The horizontal glyph comes first in the stored pair, the reverse of the order in
        // VerticalPair.
        ReadU16(mort, 78 + 4 * k, &pairs[written].vertical);
        ReadU16(mort, 76 + 4 * k, &pairs[written].horizontal);
    }
    return written;
}

// Counting and writing share this path, so the bound and the later read apply the same checks. The
// mort table is tried only when GSUB is missing or lies outside the file; a GSUB that yields no
// pairs ends the search with 0.
ULONG VerticalPairsOf(const SfntFace& face, VerticalPair* pairs, ULONG capacity, bool countOnly)
{
    FontSpan table{};
    if (FindFontTable(face, kTagGsub, &table))
        return GsubPairs(table, pairs, capacity, countOnly);
    if (FindFontTable(face, kTagMort, &table))
        return MortPairs(table, pairs, capacity, countOnly);
    return 0;
}

}  // namespace

bool ReadU16(FontSpan span, ULONG offset, WORD* value)
{
    *value = 0;
    // Comparing the bytes left, rather than offset + 2, avoids wraparound: offset 0xFFFFFFFF fails
    // the second test, where the sum would have wrapped to 1. In a 10-byte span offset 8 is the
    // last that reads.
    if (span.data == nullptr || offset > span.size || span.size - offset < 2)
        return false;
    *value = static_cast<WORD>(span.data[offset] << 8 | span.data[offset + 1]);
    return true;
}

bool ReadU32(FontSpan span, ULONG offset, DWORD* value)
{
    *value = 0;
    if (span.data == nullptr || offset > span.size || span.size - offset < 4)
        return false;
    const BYTE* p = span.data + offset;
    *value = static_cast<DWORD>(p[0]) << 24 | static_cast<DWORD>(p[1]) << 16 | static_cast<DWORD>(p[2]) << 8 | p[3];
    return true;
}

// Failure shows as null data, not as size 0. A zero-size request at the very end of a span
// succeeds with a non-null pointer, which is how empty tables and empty glyphs stay distinct from
// missing ones.
FontSpan SubSpan(FontSpan span, ULONG offset, ULONG size)
{
    if (span.data == nullptr || offset > span.size || span.size - offset < size)
        return FontSpan{nullptr, 0};
    return FontSpan{span.data + offset, size};
}

ULONG FontMemberCount(const BYTE* file, ULONG fileSize)
{
    const FontSpan span{file, file != nullptr ? fileSize : 0};
    DWORD tag = 0;
    if (!ReadU32(span, 0, &tag))
        return 0;
    if (tag != kCollectionTag)
        return 1;
    DWORD count = 0;
    // The count must fit the offsets that can follow the 12-byte header: a 20-byte file allows (20
    // - 12) / 4 = 2 members. Dividing the room avoids the overflow that multiplying a huge count
    // by 4 could cause.
    if (!ReadU32(span, 8, &count) || SubSpan(span, 12, 0).data == nullptr || count > (fileSize - 12) / 4)
        return 0;
    return count;
}

bool FontMemberOffset(const BYTE* file, ULONG fileSize, ULONG index, ULONG* offset)
{
    *offset = 0;
    const FontSpan span{file, file != nullptr ? fileSize : 0};
    DWORD tag = 0;
    if (!ReadU32(span, 0, &tag))
        return false;
    // A plain file has the single member 0 at offset 0, and its directory is not checked here; a
    // collection member's is checked below.
    if (tag != kCollectionTag)
        return index == 0;
    if (index >= FontMemberCount(file, fileSize))
        return false;
    DWORD at = 0;
    if (!ReadU32(span, 12 + 4 * index, &at))
        return false;
    *offset = at;
    // The offset is already stored when this check fails, so callers must go by the return value.
    return IsValidFace(SfntFace{file, fileSize, at});
}

bool IsValidFace(const SfntFace& face)
{
    const FontSpan file = FileSpan(face);
    WORD count = 0;
    // The sum directory + 4 can wrap for a huge directory offset and read near the file's start;
    // the comparison with the file size rejects that case. The whole directory must then fit: 10
    // tables need 12 + 16 * 10 = 172 bytes.
    return ReadU16(file, face.directory + 4, &count) && face.directory <= file.size &&
           SubSpan(file, face.directory, kOffsetTable + kDirectoryEntry * count).data != nullptr;
}

WORD FaceTableCount(const SfntFace& face)
{
    WORD count = 0;
    if (!IsValidFace(face))
        return 0;
    ReadU16(FileSpan(face), face.directory + 4, &count);
    return count;
}

bool FaceTableEntry(const SfntFace& face, WORD i, DWORD* tag, DWORD* checksum, FontSpan* table)
{
    *table = FontSpan{nullptr, 0};
    // Passing this test proves the directory is whole, so the four reads below need no checks.
    // When it fails, tag and checksum are left untouched.
    if (i >= FaceTableCount(face))
        return false;
    const FontSpan file = FileSpan(face);
    const ULONG entry = face.directory + kOffsetTable + kDirectoryEntry * i;
    DWORD offset = 0, length = 0;
    ReadU32(file, entry, tag);
    ReadU32(file, entry + 4, checksum);
    ReadU32(file, entry + 8, &offset);
    ReadU32(file, entry + 12, &length);
    *table = SubSpan(file, offset, length);
    // Tag and checksum are already set when the table itself does not fit, which lets
    // FindFontTable recognise the entry and report it as unusable.
    return table->data != nullptr;
}

bool FindFontTable(const SfntFace& face, DWORD tag, FontSpan* table)
{
    const WORD count = FaceTableCount(face);
    for (WORD i = 0; i < count; ++i) {
        DWORD entryTag = 0, checksum = 0;
        FontSpan found{};
        const bool inside = FaceTableEntry(face, i, &entryTag, &checksum, &found);
        // The first entry with the tag decides, even when its table lies outside the file; a later
        // duplicate is not tried.
        if (entryTag == tag) {
            *table = found;
            return inside;
        }
    }
    *table = FontSpan{nullptr, 0};
    return false;
}

bool GlyphOutline(const SfntFace& face, WORD glyph, FontSpan* outline)
{
    *outline = FontSpan{nullptr, 0};
    FontSpan head{}, maxp{}, loca{}, glyf{};
    if (!FindFontTable(face, kTagHead, &head) || !FindFontTable(face, kTagMaxp, &maxp) ||
        !FindFontTable(face, kTagLoca, &loca) || !FindFontTable(face, kTagGlyf, &glyf))
        return false;
    WORD longOffsets = 0, glyphs = 0;
    // The word at head 50 selects the width of the loca entries, and the word at maxp 4 is the
    // glyph count.
    if (!ReadU16(head, 50, &longOffsets) || !ReadU16(maxp, 4, &glyphs) || glyph >= glyphs)
        return false;
    DWORD start = 0, end = 0;
    if (longOffsets != 0) {
        // A glyph ends where the next one starts, so the entry after it must be present too, even
        // for the last glyph.
        if (!ReadU32(loca, 4u * glyph, &start) || !ReadU32(loca, 4u * glyph + 4, &end))
            return false;
    } else {
        WORD s = 0, e = 0;
        if (!ReadU16(loca, 2u * glyph, &s) || !ReadU16(loca, 2u * glyph + 2, &e))
            return false;
        // Short entries hold half the byte offset: 100 and 130 give bytes 200 to 260, an outline
        // of 60 bytes.
        start = 2u * s;
        end = 2u * e;
    }
    // Rejecting start > end keeps the size below from wrapping. Equal offsets pass and give the
    // empty glyph.
    if (start > end || end > glyf.size)
        return false;
    *outline = FontSpan{glyf.data + start, end - start};
    return true;
}

WORD LookupCmapFormat4(FontSpan subtable, WORD code, BOOL symbol)
{
    WORD format = 0, segX2 = 0;
    if (!ReadU16(subtable, 0, &format) || format != 4 || !ReadU16(subtable, 6, &segX2) || segX2 == 0)
        return 0;
    const ULONG segments = segX2 / 2u;
    // Four parallel arrays of segX2 bytes each, with a 2-byte gap after the end codes. For segX2 =
    // 8 there are 4 segments, with ends at 14, starts at 24, deltas at 32 and ranges at 40.
    const ULONG ends = 14, starts = 16 + segX2, deltas = 16 + 2u * segX2, ranges = 16 + 3u * segX2;
    // The range array is the last of the four, so if it fits the others do, and the reads of them
    // below go unchecked.
    if (SubSpan(subtable, ranges, segX2).data == nullptr)
        return 0;
    // The first segment's end code tells which kind of map this is. With a first end of 0xF0FF,
    // code 0x41 becomes 0xF041; with 0x7E, code 0xF041 becomes 0x41.
    if (symbol) {
        WORD firstEnd = 0;
        ReadU16(subtable, ends, &firstEnd);
        // Symbol fonts map their characters at U+F0xx or at the plain byte codes.
        if (firstEnd >= kSymbolArea && code < 0x100)
            code = static_cast<WORD>(code + kSymbolArea);
        else if (firstEnd < kSymbolArea && code >= kSymbolArea && code <= kSymbolArea + 0xFF)
            code = static_cast<WORD>(code - kSymbolArea);
    }
    for (ULONG i = 0; i < segments; ++i) {
        WORD end = 0, start = 0, delta = 0, range = 0;
        ReadU16(subtable, ends + 2 * i, &end);
        ReadU16(subtable, starts + 2 * i, &start);
        ReadU16(subtable, deltas + 2 * i, &delta);
        ReadU16(subtable, ranges + 2 * i, &range);
        // A segment ending at 0xFFFF is taken as the list's end marker, so the search stops
        // without a glyph.
        if (end == 0xFFFF)
            return 0;
        if (code < start || code > end)
            continue;
        // The delta is added modulo 65536, so it can act as a negative number: code 0x41 with
        // delta 0xFFE0 gives 65 - 32 = glyph 33.
        if (range == 0)
            return static_cast<WORD>(code + delta);
        WORD glyph = 0;
        // The range value counts from its own position in the array. With ranges at 40, segment 1,
        // range 6 and a code 2 past the start, the glyph is read at 40 + 2 + 6 + 4 = 52. A stored
        // 0 means no glyph and must not have the delta added.
        if (!ReadU16(subtable, ranges + 2 * i + range + 2u * (code - start), &glyph) || glyph == 0)
            return 0;
        return static_cast<WORD>(glyph + delta);
    }
    return 0;
}

// Takes the records in file order. A platform 1 record answers only the few characters of
// kMacRomanCodes and otherwise lets the search go on; the first platform 3 record with encoding 0
// to 2 settles the result. True with glyph 0 therefore means a usable cmap that lacks the
// character.
bool CmapGlyph(const SfntFace& face, WCHAR unicode, WORD code, WORD* glyph)
{
    *glyph = 0;
    FontSpan cmap{};
    WORD count = 0;
    if (!FindFontTable(face, kTagCmap, &cmap) || !ReadU16(cmap, 2, &count))
        return false;
    for (WORD i = 0; i < count; ++i) {
        WORD platform = 0, encoding = 0;
        DWORD offset = 0;
        if (!ReadU16(cmap, 4 + 8u * i, &platform) || !ReadU16(cmap, 6 + 8u * i, &encoding) ||
            !ReadU32(cmap, 8 + 8u * i, &offset))
            return false;
        const FontSpan subtable = CmapSubtable(cmap, offset);
        if (platform == 1 && encoding == 0) {
            if (Format0Glyph(subtable, unicode, glyph))
                return true;
            continue;
        }
        if (platform != 3 || encoding > 2)
            continue;
        if (subtable.data == nullptr)
            return false;
        // Encoding 2 is keyed by the caller's character code, the other two by the Unicode value.
        const WORD key = encoding == 2 ? code : unicode;
        *glyph = LookupCmapFormat4(subtable, key, encoding == 0 ? TRUE : FALSE);
        return true;
    }
    return false;
}

BOOL FamilyNameMatches(const SfntFace& face, const WCHAR* name)
{
    FontSpan table{};
    // Having nothing to compare counts as a match; a name table that is present but damaged does
    // not.
    if (!FindFontTable(face, kTagName, &table))
        return TRUE;
    WORD count = 0, strings = 0;
    if (!ReadU16(table, 2, &count) || !ReadU16(table, 4, &strings))
        return FALSE;
    // A leading '@' is the Windows mark for the vertical variant of a font and is not part of the
    // stored family name.
    if (name != nullptr && name[0] == u'@')
        ++name;
    // Every family record counts (a face names itself in several languages), each compared whole.
    bool anyFamily = false;
    for (WORD i = 0; i < count; ++i) {
        const ULONG record = 6 + 12u * i;
        WORD platform = 0, encoding = 0, language = 0, id = 0, length = 0, offset = 0;
        if (!ReadU16(table, record, &platform) || !ReadU16(table, record + 2, &encoding) ||
            !ReadU16(table, record + 4, &language) || !ReadU16(table, record + 6, &id) ||
            !ReadU16(table, record + 8, &length) || !ReadU16(table, record + 10, &offset))
            return FALSE;
        if (platform != 3 || encoding != 1 || id != 1)
            continue;
        anyFamily = true;
        // The mask drops an odd last byte, so the text is a whole number of 16-bit characters.
        const FontSpan text = SubSpan(table, static_cast<ULONG>(strings) + offset, length & ~1u);
        if (text.data == nullptr)
            return FALSE;
        // Placed after the bounds check, so a null name still fails on a bad record. It matches no
        // family record, so it gives TRUE only for a face without one.
        if (name == nullptr)
            continue;
        ULONG k = 0;
        bool same = true;
        // A NUL inside the record never matches, so the walk never passes the name's end.
        for (; k < text.size / 2 && same; ++k) {
            WORD c = 0;
            ReadU16(text, 2 * k, &c);
            same = name[k] != 0 && name[k] == c;
        }
        // The name must end exactly where the record does: the record "Gothic" does not match the
        // name "Gothic Bold", and in the reverse case the loop has already stopped at the name's
        // NUL. The comparison is case-sensitive.
        if (same && name[k] == 0)
            return TRUE;
    }
    return anyFamily ? FALSE : TRUE;
}

ULONG ReadVerticalPairs(const SfntFace& face, VerticalPair* pairs, ULONG capacity)
{
    return VerticalPairsOf(face, pairs, capacity, false);
}

ULONG VerticalPairBound(const SfntFace& face) { return VerticalPairsOf(face, nullptr, 0, true); }
