// PCL soft-font headers and characters read from bytes, and the TrueType file of a GT segment
// made whole again for FreeType.
#include "tests/support/page_reader_soft_font_format.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace soft_font {

// Reads two bytes, high byte first, whatever the host's byte order: 0x01 0x2C gives 300. It has no
// bounds check, so callers prove the length first.
uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t U32(const uint8_t* p)
{
    // Each byte is widened before its shift; as a plain int, a first byte of 0x80 or more shifted
    // by 24 would reach the sign bit.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

// Reinterprets the 16 bits as two's complement, so 0xFFFE reads as -2.
int16_t I16(const uint8_t* p)
{
    return static_cast<int16_t>(U16(p));
}

namespace {

// Returns false so that a parser can report and leave in one statement; a null `why` drops the
// text.
bool Fail(std::string* why, const std::string& text)
{
    if (why != nullptr)
        *why = text;
    return false;
}

// Adds the bytes of the half-open range [from, to) modulo 256. Callers include the stored checksum
// byte in the range, so an intact block sums to 0.
unsigned SumOf(const uint8_t* data, size_t from, size_t to)
{
    unsigned sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += data[i];
    return sum & 0xFF;
}

// Reads as far as d[63], the last byte of the name, so the caller must have checked for at least
// 64 bytes.
void ReadDescriptor(const uint8_t* d, Header* h)
{
    h->format = d[2];
    h->fontType = d[3];
    h->orientation = d[12];
    h->spacing = d[13];
    h->symbolSet = U16(d + 14);
    h->pitch = U16(d + 16);
    h->height = U16(d + 18);
    // The low byte comes first here, unlike the 16-bit fields read through U16.
    h->typeface = d[26] << 8 | d[25];
    h->serifStyle = d[27];
    h->firstCode = U16(d + 36);
    h->lastCode = U16(d + 38);
    h->heightExtended = d[41];
    const uint8_t* name = d + 48;
    // The name ends at its first zero byte, or after 16 bytes when it has none.
    h->name.assign(reinterpret_cast<const char*>(name), std::find(name, name + 16, 0) - name);
}

// Segments from `at` up to and including the null segment; *end is past it.
bool ReadSegments(const uint8_t* d, size_t size, size_t at, bool wide, Header* h, size_t* end, std::string* why)
{
    // The id takes two bytes and the size field two or four, so a segment's data starts 4 or 6
    // bytes after `at`.
    const size_t sizeBytes = wide ? 4 : 2;
    while (true) {
        // `at` must not exceed `size`, or this unsigned subtraction wraps and the test passes.
        // ParseHeader ensures it for the first segment, and the length check below for each later
        // one.
        if (size - at < 2 + sizeBytes)
            return Fail(why, "segment at " + std::to_string(at) + " runs past the header");
        const uint16_t id = U16(d + at);
        const uint32_t length = wide ? U32(d + at + 2) : U16(d + at + 2);
        const size_t data = at + 2 + sizeBytes;
        if (id == 0xFFFF) {
            if (length != 0)
                return Fail(why, "null segment with size " + std::to_string(length));
            *end = data;
            return true;
        }
        // Compared by subtraction because `data + length` could overflow where size_t is 32 bits
        // wide.
        if (length > size - data)
            return Fail(why, "segment " + std::to_string(id) + " of " + std::to_string(length) +
                                 " bytes runs past the header");
        Segment segment;
        segment.id = {static_cast<char>(d[at]), static_cast<char>(d[at + 1])};
        segment.at = at;
        segment.data.assign(d + data, d + data + length);
        h->segments.push_back(std::move(segment));
        at = data + length;
    }
}

}  // namespace

const Segment* Header::Find(const char* id) const
{
    for (const Segment& segment : segments)
        if (segment.id == id)
            return &segment;
    return nullptr;
}

// Fills *h step by step, so after a failure it may hold the fields and segments read so far. A
// wrong checksum is no failure: it only leaves checksumOk false.
bool ParseHeader(const uint8_t* d, size_t size, Header* h, std::string* why)
{
    *h = Header{};
    // 68 bytes cover the common descriptor fields and also the two resolutions that format 20
    // reads at 64 to 67.
    if (size < 68)
        return Fail(why, "header of " + std::to_string(size) + " bytes is shorter than a descriptor");
    h->descriptorSize = U16(d);
    ReadDescriptor(d, h);
    // The upper bound also keeps the first `size - at` in ReadSegments from wrapping.
    if (h->descriptorSize < 64 || static_cast<size_t>(h->descriptorSize) > size)
        return Fail(why, "descriptor size " + std::to_string(h->descriptorSize) + " in a header of " +
                             std::to_string(size) + " bytes");
    size_t segmentsAt = h->descriptorSize;
    if (h->format == 15 || h->format == 16) {
        if (h->descriptorSize < 72)
            return Fail(why, "outline descriptor of " + std::to_string(h->descriptorSize) + " bytes");
        h->scaleFactor = U16(d + 64);
        h->underlinePosition = I16(d + 66);
        h->underlineThickness = U16(d + 68);
        h->scalingTechnology = d[70];
        // Format 16 has four-byte segment sizes, format 15 two-byte ones.
        h->wideSizes = h->format == 16;
    } else if (h->format == 20) {
        h->xResolution = U16(d + 64);
        h->yResolution = U16(d + 66);
        if (size == static_cast<size_t>(h->descriptorSize)) {   // the single-byte form ends here
            // This form has no checksum to verify, so it counts as good.
            h->checksumOk = true;
            return true;
        }
        segmentsAt = 72;   // the double-byte form's segments follow its extended descriptor
        h->wideSizes = true;
        if (size < segmentsAt)
            return Fail(why, "bitmap header of " + std::to_string(size) + " bytes");
    } else {
        return Fail(why, "font format " + std::to_string(h->format));
    }
    size_t end = 0;
    if (!ReadSegments(d, size, segmentsAt, h->wideSizes, h, &end, why))
        return false;
    if (size - end != 2)
        return Fail(why, std::to_string(size - end) + " bytes after the null segment (reserved and checksum: 2)");
    // The resolutions in the BR segment replace those taken from the descriptor, and a double-byte
    // header without them is refused.
    if (h->format == 20) {
        const Segment* br = h->Find("BR");
        if (br == nullptr || br->data.size() < 4)
            return Fail(why, "double-byte bitmap header without a resolution segment");
        h->xResolution = U16(br->data.data());
        h->yResolution = U16(br->data.data() + 2);
    }
    // The sum starts at byte 64, so a changed byte before that does not show in checksumOk.
    h->checksumOk = SumOf(d, 64, size) == 0;
    return true;
}

// Reads one block by itself. A continued bitmap block yields only its raw bytes, with the size and
// position fields left at their defaults, so joining it to the first block is up to the caller.
bool ParseCharacter(const uint8_t* d, size_t size, CharacterBlock* c, std::string* why)
{
    *c = CharacterBlock{};
    if (size < 2)
        return Fail(why, "character block of " + std::to_string(size) + " bytes");
    c->format = d[0];
    c->continuation = d[1];
    if (c->format == 15) {
        // At least 10 bytes are needed so that the glyph data range, from 8 to size - 2, cannot
        // run backwards; at exactly 10 it is empty.
        if (size < 10 || d[2] != 2 || d[3] != 15)
            return Fail(why, "TrueType character header");
        if (c->continuation != 0)
            return Fail(why, "continued TrueType character");
        // The stored size counts from its own first byte up to the two closing bytes. A 30-byte
        // block must say 24, and its glyph data is the 20 bytes from 8 to 27.
        if (U16(d + 4) != size - 6)
            return Fail(why, "character data size " + std::to_string(U16(d + 4)) + " in a block of " +
                                 std::to_string(size) + " bytes");
        c->glyphId = U16(d + 6);
        c->glyf.assign(d + 8, d + size - 2);
        c->checksumOk = SumOf(d, 4, size) == 0;
        return true;
    }
    if (c->format != 4)
        return Fail(why, "character format " + std::to_string(c->format));
    if (c->continuation != 0) {
        c->bitmapData.assign(d + 2, d + size);
        return true;
    }
    if (size < 16 || d[2] < 14)
        return Fail(why, "bitmap character descriptor");
    c->characterClass = d[3];
    c->left = I16(d + 6);
    c->top = I16(d + 8);
    c->width = U16(d + 10);
    c->height = U16(d + 12);
    c->deltaX = I16(d + 14);
    if (c->characterClass != 1 && c->characterClass != 2)
        return Fail(why, "bitmap character class " + std::to_string(c->characterClass));
    // The descriptor length in d[2] counts from byte 2, so 14 puts the bitmap at byte 16. A longer
    // descriptor is skipped by its stated length.
    const size_t dataAt = 2 + static_cast<size_t>(d[2]);
    if (dataAt > size)
        return Fail(why, "bitmap character descriptor runs past the block");
    c->bitmapData.assign(d + dataAt, d + size);
    return true;
}

// Turns either bitmap class into rows of whole bytes, leftmost pixel in the high bit, black as 1.
// Class 1 is copied and surplus bytes are ignored; class 2 is run-length coded and must be used up
// exactly.
bool UnpackBitmap(int characterClass, int width, int height, const std::vector<uint8_t>& data,
                  std::vector<uint8_t>* rows, std::string* why)
{
    const size_t stride = (static_cast<size_t>(width) + 7) / 8;
    rows->assign(stride * static_cast<size_t>(height), 0);
    if (characterClass == 1) {
        if (data.size() < rows->size())
            return Fail(why, "uncompressed bitmap of " + std::to_string(data.size()) + " bytes, rows need " +
                                 std::to_string(rows->size()));
        std::copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(rows->size()), rows->begin());
        return true;
    }
    if (characterClass != 2)
        return Fail(why, "bitmap character class " + std::to_string(characterClass));
    size_t at = 0;
    int row = 0;
    while (row < height) {
        if (at >= data.size())
            return Fail(why, "compressed bitmap ends at row " + std::to_string(row));
        // A compressed row is a repeat count, then runs that alternate from white until the width
        // is filled. At width 8 the bytes 2, 3, 5 give three white and five black pixels, 0x1F, on
        // three rows in all.
        const int repeat = data[at++];
        uint8_t* out = rows->data() + static_cast<size_t>(row) * stride;
        int x = 0;
        bool black = false;
        while (x < width) {
            if (at >= data.size())
                return Fail(why, "compressed row " + std::to_string(row) + " ends at pixel " + std::to_string(x));
            const int run = data[at++];
            // A run of 0 is valid and only switches colour: a row starting in black opens with
            // one, and a run above 255 is split by one, as in 255, 0, 45 for 300 pixels.
            if (run > width - x)
                return Fail(why, "run of " + std::to_string(run) + " overruns row " + std::to_string(row));
            // White runs write nothing, since the rows were zeroed at the start.
            for (int i = 0; black && i < run; ++i)
                out[(x + i) / 8] |= static_cast<uint8_t>(0x80 >> ((x + i) % 8));
            x += run;
            black = !black;
        }
        for (int copy = 0; copy < repeat; ++copy) {
            // `row` moves along with the copies and ends on the last one, so the increment after
            // the loop reaches the next undecoded row.
            if (++row >= height)
                return Fail(why, "repeat count runs past the last row");
            std::memcpy(rows->data() + static_cast<size_t>(row) * stride, out, stride);
        }
        ++row;
    }
    if (at != data.size())
        return Fail(why, std::to_string(data.size() - at) + " bytes after the last compressed row");
    return true;
}

// Tags are compared at their full four characters, so a padded one needs its space, as in "cvt ".
const SfntTable* Sfnt::Find(const char* tag) const
{
    for (const SfntTable& table : tables)
        if (table.tag == tag)
            return &table;
    return nullptr;
}

// Reads the directory and checks that each table lies inside the data. Checksums and search fields
// are stored without being verified.
bool ParseSfnt(const uint8_t* d, size_t size, Sfnt* s, std::string* why)
{
    *s = Sfnt{};
    if (size < 12)
        return Fail(why, "TrueType data of " + std::to_string(size) + " bytes");
    s->version = U32(d);
    s->numTables = U16(d + 4);
    s->searchRange = U16(d + 6);
    s->entrySelector = U16(d + 8);
    s->rangeShift = U16(d + 10);
    if (12 + 16 * static_cast<size_t>(s->numTables) > size)
        return Fail(why, std::to_string(s->numTables) + " tables do not fit the directory");
    for (int i = 0; i < s->numTables; ++i) {
        const uint8_t* entry = d + 12 + 16 * i;
        SfntTable table;
        table.tag.assign(reinterpret_cast<const char*>(entry), 4);
        table.checksum = U32(entry + 4);
        table.offset = U32(entry + 8);
        table.length = U32(entry + 12);
        // Added in 64 bits, because two large 32-bit values could wrap to a small sum and pass.
        if (static_cast<uint64_t>(table.offset) + table.length > size)
            return Fail(why, "table '" + table.tag + "' runs past the data");
        s->tables.push_back(table);
    }
    return true;
}

namespace {

// Writes the low 16 bits of `v`, high byte first, into bytes that must already exist in `out`.
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = static_cast<uint8_t>(v >> 8);
    out[at + 1] = static_cast<uint8_t>(v);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    Put16(out, at, v >> 16);
    Put16(out, at + 2, v & 0xFFFF);
}

// Adds the data as big-endian 32-bit words modulo 2^32, with a short last word filled up with
// zeros: 00 00 00 01 02 gives 0x02000001.
uint32_t TableChecksum(const std::vector<uint8_t>& data)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < data.size(); i += 4) {
        uint8_t word[4] = {};
        std::memcpy(word, data.data() + i, std::min<size_t>(4, data.size() - i));
        sum += U32(word);
    }
    return sum;
}

}  // namespace

// Builds a complete font file from the segment's tables and the separately sent glyphs, where
// glyphs[g] is the outline of glyph id g. Returns an empty vector on failure.
std::vector<uint8_t> RebuildSfnt(const std::vector<uint8_t>& gt, const std::vector<std::vector<uint8_t>>& glyphs,
                                 std::string* why)
{
    Sfnt sfnt;
    if (!ParseSfnt(gt.data(), gt.size(), &sfnt, why))
        return {};
    std::map<std::string, std::vector<uint8_t>> tables;   // by tag: the sorted directory order
    // loca and glyf are left out because they are built anew below, and gdir has no place in the
    // result. The copy ranges rely on the bounds checked by ParseSfnt.
    for (const SfntTable& table : sfnt.tables) {
        if (table.tag == "gdir" || table.tag == "loca" || table.tag == "glyf")
            continue;
        tables[table.tag].assign(gt.begin() + table.offset, gt.begin() + table.offset + table.length);
    }
    auto head = tables.find("head");
    auto maxp = tables.find("maxp");
    if (head == tables.end() || head->second.size() < 54 || maxp == tables.end() || maxp->second.size() < 6 ||
        tables.count("hhea") == 0) {
        Fail(why, "the TrueType data lacks head, hhea or maxp");
        return {};
    }
    // Both edits to head must come before the directory loop, which computes the table's checksum.
    // The adjustment stays 0 in the result.
    Put16(head->second, 50, 1);   // long loca offsets
    Put32(head->second, 8, 0);    // checkSumAdjustment
    const size_t numGlyphs = U16(maxp->second.data() + 4);
    // One entry more than there are glyphs, because a glyph's length is the difference between its
    // offset and the next.
    std::vector<uint8_t> loca((numGlyphs + 1) * 4, 0);
    std::vector<uint8_t> glyf;
    for (size_t g = 0; g < numGlyphs; ++g) {
        Put32(loca, 4 * g, static_cast<uint32_t>(glyf.size()));
        // An id beyond the vector, or one with no bytes, gets the same offset as its successor and
        // so reads as an empty glyph. Outlines past numGlyphs are dropped.
        if (g < glyphs.size()) {
            glyf.insert(glyf.end(), glyphs[g].begin(), glyphs[g].end());
            glyf.resize((glyf.size() + 3) & ~size_t{3}, 0);
        }
    }
    Put32(loca, 4 * numGlyphs, static_cast<uint32_t>(glyf.size()));
    tables["loca"] = std::move(loca);
    tables["glyf"] = std::move(glyf);

    const size_t count = tables.size();
    int selector = 0;
    // Finds the largest power of two not above the table count. Ten tables give selector 3, a
    // search range of 128 and a range shift of 160 - 128 = 32.
    while ((size_t{2} << selector) <= count)
        ++selector;
    // The whole directory is reserved first, so the offsets taken from out.size() are final: with
    // ten tables the first one starts at 172.
    std::vector<uint8_t> out(12 + 16 * count, 0);
    Put32(out, 0, 0x00010000);
    Put16(out, 4, static_cast<uint32_t>(count));
    Put16(out, 6, 16u << selector);
    Put16(out, 8, static_cast<uint32_t>(selector));
    Put16(out, 10, static_cast<uint32_t>(16 * count - (16u << selector)));
    size_t entry = 12;
    for (const auto& [tag, data] : tables) {
        std::memcpy(out.data() + entry, tag.data(), 4);
        Put32(out, entry + 4, TableChecksum(data));
        // The offset must be taken before the data is appended. The length recorded is the
        // unpadded one, while the padding keeps the next table on a four-byte boundary.
        Put32(out, entry + 8, static_cast<uint32_t>(out.size()));
        Put32(out, entry + 12, static_cast<uint32_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
        out.resize((out.size() + 3) & ~size_t{3}, 0);
        entry += 16;
    }
    return out;
}

}  // namespace soft_font
