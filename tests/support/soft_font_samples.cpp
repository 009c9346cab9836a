// Soft fonts made from real TrueType files for the reader's tests, and FreeType's own glyphs.
#include "tests/support/soft_font_samples.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/support/page_reader_soft_font_format.h"

namespace soft_font_samples {

using soft_font::U16;
using soft_font::U32;

namespace {

// Appends the low 16 bits, high byte first, as TrueType tables and PCL headers store numbers.
// Higher bits are dropped.
void Add16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void Add32(std::vector<uint8_t>& out, uint32_t v)
{
    Add16(out, v >> 16);
    Add16(out, v & 0xFFFF);
}

// A segment is a two-letter id, the data size and the data. The size field is 4 bytes when wide
// and 2 otherwise, so a narrow segment can describe at most 65535 bytes.
void AddSegment(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& data, bool wide)
{
    out.push_back(static_cast<uint8_t>(id[0]));
    out.push_back(static_cast<uint8_t>(id[1]));
    if (wide)
        Add32(out, static_cast<uint32_t>(data.size()));
    else
        Add16(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

// Flag bits of a composite glyph's components.
constexpr uint16_t kWords = 0x0001, kScale = 0x0008, kMore = 0x0020, kXYScale = 0x0040, kTwoByTwo = 0x0080;

}  // namespace

// A file that cannot be opened gives an empty vector, which LoadTrueType then refuses by its size
// check.
std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned GlyphIndexOf(const std::string& path, long face, unsigned long c)
{
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0)
        return 0;
    FT_Face ft;
    unsigned glyph = 0;
    // The result stays 0 when the face cannot be opened, the same answer as for a character the
    // face lacks.
    if (FT_New_Face(library, path.c_str(), face, &ft) == 0) {
        glyph = FT_Get_Char_Index(ft, c);
        FT_Done_Face(ft);
    }
    FT_Done_FreeType(library);
    return glyph;
}

bool LoadTrueType(const std::string& path, long face, TrueTypeFile* file)
{
    file->bytes = ReadFileBytes(path);
    file->memberOffset = 0;
    const std::vector<uint8_t>& b = file->bytes;
    // A collection holds its member count at byte 8 and 4-byte member offsets from byte 12, so
    // face 2 is read at byte 20. For a plain font file `face` is ignored and the offset stays 0.
    if (b.size() >= 12 && std::memcmp(b.data(), "ttcf", 4) == 0) {
        const size_t entry = 12 + 4 * static_cast<size_t>(face);
        if (face < 0 || static_cast<uint32_t>(face) >= U32(b.data() + 8) || entry + 4 > b.size())
            return false;
        file->memberOffset = U32(b.data() + entry);
    }
    // The 12-byte offset table must fit, because Table and GlobalTables read the table count from
    // it without checking again.
    return file->memberOffset + 12 <= b.size();
}

bool TrueTypeFile::Table(const char* tag, const uint8_t** data, uint32_t* length) const
{
    const uint8_t* member = bytes.data() + memberOffset;
    const size_t count = U16(member + 4);
    // Entries are 16 bytes: tag, checksum, offset, length. The bound ends the search at a
    // directory cut off by the end of the file.
    for (size_t i = 0; i < count && memberOffset + 12 + 16 * (i + 1) <= bytes.size(); ++i) {
        const uint8_t* entry = member + 12 + 16 * i;
        if (std::memcmp(entry, tag, 4) != 0)
            continue;
        const uint32_t offset = U32(entry + 8), size = U32(entry + 12);
        // Table offsets count from the start of the file, even in a collection. The sum is taken
        // in 64 bits so that a huge offset cannot wrap round and pass.
        if (static_cast<uint64_t>(offset) + size > bytes.size())
            return false;
        *data = bytes.data() + offset;
        *length = size;
        return true;
    }
    return false;
}

std::vector<uint8_t> TrueTypeFile::Glyph(unsigned glyph) const
{
    const uint8_t *head, *loca, *glyf;
    uint32_t headLength, locaLength, glyfLength;
    if (!Table("head", &head, &headLength) || !Table("loca", &loca, &locaLength) ||
        !Table("glyf", &glyf, &glyfLength) || headLength < 54)
        return {};
    // The format word at byte 50 of head selects 4-byte loca entries, or 2-byte ones that hold
    // half the offset.
    const bool wide = U16(head + 50) != 0;
    const size_t entry = wide ? 4 : 2;
    // A glyph's end is the next entry's start, so entries `glyph` and `glyph + 1` must both exist:
    // glyph 3 with 2-byte entries needs (3 + 2) * 2 = 10 bytes.
    if ((glyph + 2) * entry > locaLength)
        return {};
    auto at = [&](unsigned g) -> uint32_t { return wide ? U32(loca + 4 * g) : 2u * U16(loca + 2 * g); };
    const uint32_t from = at(glyph), to = at(glyph + 1);
    // Equal offsets mean a glyph without an outline, such as a space.
    if (from >= to || to > glyfLength)
        return {};
    return std::vector<uint8_t>(glyf + from, glyf + to);
}

std::vector<unsigned> TrueTypeFile::Components(unsigned glyph) const
{
    const std::vector<uint8_t> data = Glyph(glyph);
    std::vector<unsigned> ids;
    // A negative contour count marks a composite glyph; the component records follow the 10-byte
    // glyph header.
    if (data.size() < 10 || soft_font::I16(data.data()) >= 0)
        return ids;
    size_t at = 10;
    // Starts with the "more" bit set so that the first record is read; after that each record says
    // whether another follows.
    uint16_t flags = kMore;
    while ((flags & kMore) != 0 && at + 4 <= data.size()) {
        flags = U16(data.data() + at);
        ids.push_back(U16(data.data() + at + 2));
        at += 4 + ((flags & kWords) != 0 ? 4 : 2);
        // Skips the optional transform: one, two or four 2-byte values. With kWords and kScale
        // set, a record takes 4 + 4 + 2 = 10 bytes.
        at += (flags & kScale) != 0 ? 2 : (flags & kXYScale) != 0 ? 4 : (flags & kTwoByTwo) != 0 ? 8 : 0;
    }
    return ids;
}

std::vector<uint8_t> GlobalTables(const TrueTypeFile& file)
{
    static const char* const kKept[] = {"cvt ", "hhea", "head", "fpgm", "prep", "maxp", "hmtx"};
    const uint8_t* member = file.bytes.data() + file.memberOffset;
    struct Kept {
        std::string tag;
        uint32_t checksum;
        const uint8_t* data;
        uint32_t length;
    };
    // The entries point into file.bytes, which must stay unchanged until the tables are copied
    // below.
    std::vector<Kept> kept;
    for (size_t i = 0; i < U16(member + 4); ++i) {
        const uint8_t* entry = member + 12 + 16 * i;
        const std::string tag(reinterpret_cast<const char*>(entry), 4);
        if (std::find(std::begin(kKept), std::end(kKept), tag) != std::end(kKept))
            kept.push_back({tag, U32(entry + 4), file.bytes.data() + U32(entry + 8), U32(entry + 12)});
    }
    // One more than the tables kept, for the gdir entry.
    const uint32_t count = static_cast<uint32_t>(kept.size() + 1);
    uint32_t selector = 0;
    // Finds the largest power of two not above count, for the directory's search fields. Count 8
    // gives selector 3, range 128 and shift 0; count 6 gives 2, 64 and 32.
    while ((2u << selector) <= count)
        ++selector;
    std::vector<uint8_t> out;
    Add32(out, U32(member));
    Add16(out, count);
    Add16(out, 16u << selector);
    Add16(out, selector);
    Add16(out, 16 * count - (16u << selector));
    out.insert(out.end(), {'g', 'd', 'i', 'r'});
    Add32(out, 0);
    Add32(out, 0);
    Add32(out, 0);
    // Offsets are recalculated from the start of this output, as the tables no longer lie where
    // the file had them. With 8 entries the first table starts at 12 + 128 = 140.
    uint32_t offset = 12 + 16 * count;
    for (const Kept& table : kept) {
        out.insert(out.end(), table.tag.begin(), table.tag.end());
        Add32(out, table.checksum);
        Add32(out, offset);
        Add32(out, table.length);
        // Rounds up to a multiple of 4 (a length of 5 advances by 8), which has to match the
        // padding written in the loop below.
        offset += (table.length + 3) & ~3u;
    }
    for (const Kept& table : kept) {
        out.insert(out.end(), table.data, table.data + table.length);
        out.resize((out.size() + 3) & ~size_t{3}, 0);
    }
    return out;
}

std::vector<uint8_t> OutlineHeader(const TrueTypeFile& file, bool doubleByte)
{
    // Fields not set below stay zero. Byte 1 repeats this descriptor size, so the two must change
    // together.
    std::vector<uint8_t> out(72, 0);
    out[1] = 72;
    out[2] = doubleByte ? 16 : 15;
    out[3] = doubleByte ? 3 : 2;
    out[13] = 1;
    out[14] = 0x01;   // 14-15: symbol set 277 (8U)
    out[15] = 0x15;
    out[38] = out[39] = 0xFF;
    std::memcpy(out.data() + 48, "SAMPLE", 6);
    const uint8_t* head;
    uint32_t length;
    // Units per em come from byte 18 of head, with 2048 used when the table is missing or short.
    const uint16_t upem = file.Table("head", &head, &length) && length >= 54 ? U16(head + 18) : 2048;
    out[64] = static_cast<uint8_t>(upem >> 8);
    out[65] = static_cast<uint8_t>(upem);
    out[70] = 1;
    AddSegment(out, "CE", {0, 0, 0, 2, 0x1F, 0, 0x0F, 3}, doubleByte);
    AddSegment(out, "GT", GlobalTables(file), doubleByte);
    // The closing segment has id 0xFFFF and size 0; the double-byte format needs two more zero
    // bytes for its wider size field.
    out.insert(out.end(), {0xFF, 0xFF, 0, 0});
    if (doubleByte)
        out.insert(out.end(), {0, 0});
    out.push_back(0);
    unsigned sum = 0;
    // The checksum covers everything from byte 64 on and makes those bytes add up to 0 modulo 256:
    // a sum of 0x1F5 gives 0x0B.
    for (size_t i = 64; i < out.size(); ++i)
        sum += out[i];
    out.push_back(static_cast<uint8_t>(-sum));
    return out;
}

std::vector<uint8_t> OutlineCharacter(unsigned glyph, const std::vector<uint8_t>& glyf)
{
    std::vector<uint8_t> out = {15, 0, 2, 15};
    // The size counts itself and the glyph id besides the outline, so 100 glyf bytes give 104. An
    // empty glyph still gets a record, with size 4.
    Add16(out, static_cast<uint32_t>(glyf.size() + 4));
    Add16(out, glyph);
    out.insert(out.end(), glyf.begin(), glyf.end());
    out.push_back(0);
    unsigned sum = 0;
    // Here the sum skips only the four descriptor bytes at the front.
    for (size_t i = 4; i < out.size(); ++i)
        sum += out[i];
    out.push_back(static_cast<uint8_t>(-sum));
    return out;
}

// The data is copied by range, so zero bytes inside it survive in the string.
std::string WithData(const std::string& prefix, char letter, const std::vector<uint8_t>& data)
{
    return prefix + std::to_string(data.size()) + letter + std::string(data.begin(), data.end());
}

std::string DownloadOutlineFont(const TrueTypeFile& file, int id, bool doubleByte,
                                const std::vector<std::pair<int, unsigned>>& codeGlyphs)
{
    std::string out = "\x1b*c" + std::to_string(id) + "D" + WithData("\x1b)s", 'W', OutlineHeader(file, doubleByte));
    // A component has no character code of its own, so it goes out under 65535 and is known by the
    // glyph id in its data. Only direct components are sent, and one shared by two glyphs is sent
    // with each.
    for (const auto& [code, glyph] : codeGlyphs) {
        for (unsigned component : file.Components(glyph))
            out += "\x1b*c65535E" + WithData("\x1b(s", 'W', OutlineCharacter(component, file.Glyph(component)));
        out += "\x1b*c" + std::to_string(code) + "E" +
               WithData("\x1b(s", 'W', OutlineCharacter(glyph, file.Glyph(glyph)));
    }
    return out;
}

bool ReferenceGlyph::Bit(int x, int y) const
{
    // Pixels outside the box read as blank, which lets the comparisons probe a margin around the
    // glyph.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    const size_t stride = (static_cast<size_t>(width) + 7) / 8;
    // The leftmost pixel is the highest bit: x = 10 is in byte 1 of the row, shifted down by 5.
    return ((rows[static_cast<size_t>(y) * stride + static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1) != 0;
}

bool RenderReference(const std::string& path, long face, unsigned glyph, double points, double dpi,
                     ReferenceGlyph* out)
{
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face ft = nullptr;
    const auto resolution = static_cast<FT_UInt>(std::lround(dpi));
    // Each step runs only if the one before succeeded. Sizes are in 1/64 point, so 12 points
    // become 768. The pixel mode is checked because the copy below assumes 1 bit per pixel.
    bool ok = FT_New_Face(library, path.c_str(), face, &ft) == 0 &&
              FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(points * 64)), resolution, resolution) == 0 &&
              FT_Load_Glyph(ft, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0 &&
              ft->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (ok) {
        const FT_GlyphSlot slot = ft->glyph;
        out->left = slot->bitmap_left;
        out->top = slot->bitmap_top;
        out->width = static_cast<int>(slot->bitmap.width);
        out->height = static_cast<int>(slot->bitmap.rows);
        // The advance is in 1/64 pixel; adding 32 rounds to the nearest pixel, so 672 (10.5)
        // becomes 11.
        out->advance = static_cast<int>((slot->advance.x + 32) >> 6);
        const size_t stride = (static_cast<size_t>(out->width) + 7) / 8;
        out->rows.assign(stride * static_cast<size_t>(out->height), 0);
        // Rows are copied one at a time because FreeType's pitch may be longer than the packed
        // stride that Bit expects.
        for (int y = 0; y < out->height; ++y)
            std::memcpy(out->rows.data() + stride * static_cast<size_t>(y),
                        slot->bitmap.buffer + y * slot->bitmap.pitch, stride);
    }
    if (ft != nullptr)
        FT_Done_Face(ft);
    FT_Done_FreeType(library);
    return ok;
}

Difference CompareGlyph(const page_reader::PageBitmap& page, const ReferenceGlyph& glyph, int x, int y, int margin)
{
    Difference d;
    for (int gy = -margin; gy < glyph.height + margin; ++gy) {
        for (int gx = -margin; gx < glyph.width + margin; ++gx) {
            // Page rows grow downwards while top counts up from the baseline, so it is subtracted:
            // origin y 200 with top 20 starts at row 180.
            const int px = x + glyph.left + gx, py = y - glyph.top + gy;
            const bool want = glyph.Bit(gx, gy);
            // Positions off the page count as blank, so reference ink falling there adds to the
            // difference.
            const bool have = page.Inside(px, py) && page.At(px, py) != page_reader::kWhite;
            d.ink += want ? 1 : 0;
            d.differing += want != have ? 1 : 0;
        }
    }
    return d;
}

Difference CompareInLine(const page_reader::PageBitmap& page, const std::vector<PlacedGlyph>& line, size_t index,
                         int slack, int margin)
{
    const PlacedGlyph& own = line[index];
    // Tells whether any glyph of the line inks a page pixel. Only the glyph under test moves by
    // (dx, dy); its neighbours keep their places.
    auto expected = [&](int px, int py, int dx, int dy) {
        for (size_t j = 0; j < line.size(); ++j) {
            const PlacedGlyph& g = line[j];
            const int ox = g.x + (j == index ? dx : 0), oy = g.y + (j == index ? dy : 0);
            if (g.glyph.Bit(px - ox - g.glyph.left, py - oy + g.glyph.top))
                return true;
        }
        return false;
    };
    Difference best;
    bool first = true;
    // Tries every offset, 9 of them for a slack of 1, and moves the compared box along with the
    // glyph.
    for (int dy = -slack; dy <= slack; ++dy) {
        for (int dx = -slack; dx <= slack; ++dx) {
            Difference d;
            for (int gy = -margin; gy < own.glyph.height + margin; ++gy) {
                for (int gx = -margin; gx < own.glyph.width + margin; ++gx) {
                    const int px = own.x + dx + own.glyph.left + gx, py = own.y + dy - own.glyph.top + gy;
                    const bool want = expected(px, py, dx, dy);
                    const bool have = page.Inside(px, py) && page.At(px, py) != page_reader::kWhite;
                    // Ink counts the glyph's own pixels only, though `want` includes the
                    // neighbours, so it is the same at each offset.
                    d.ink += own.glyph.Bit(gx, gy) ? 1 : 0;
                    d.differing += want != have ? 1 : 0;
                }
            }
            // The first offset is taken unconditionally, since a default Difference of 0 could not
            // be beaten. On a tie the earlier offset stays.
            if (first || d.differing < best.differing)
                best = d;
            first = false;
        }
    }
    return best;
}

}  // namespace soft_font_samples
