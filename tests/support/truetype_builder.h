// Small TrueType files made in test code from the table layouts: simple, composite and
// empty glyphs, short or long loca, cmap formats 0 and 4, a family name, GSUB single
// substitutions and mort pairs, collections; and a font source that serves such a file
// to the driver as the engine would (file bytes, glyph handles, cell-sized glyph bits).
// Header-only, so the fuzz targets and benchmarks use it too.
#pragma once
#include <windows.h>
#include <winddi.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/gdi/text_objects.h"
#include "tests/support/cell_font_source.h"

namespace truetype_builder {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
inline void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}
inline void Set16(Bytes& b, size_t at, unsigned v)
{
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}
inline void Set32(Bytes& b, size_t at, uint32_t v)
{
    Set16(b, at, v >> 16);
    Set16(b, at + 2, v & 0xFFFF);
}
inline uint32_t TableChecksum(const Bytes& data)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < data.size(); ++i)
        sum += static_cast<uint32_t>(data[i]) << (24 - 8 * (i % 4));
    return sum;
}

struct Table {
    std::string tag;
    Bytes data;
};

// An offset table and directory (in the order given) with the tables after it, each padded to 4;
// `base` is added to every table offset (a collection member's place in its file).
inline Bytes Sfnt(const std::vector<Table>& tables, uint32_t base = 0, uint32_t version = 0x00010000)
{
    Bytes out;
    const unsigned n = static_cast<unsigned>(tables.size());
    unsigned range = 16, selector = 0;
    while (range * 2 <= 16 * n) {
        range *= 2;
        ++selector;
    }
    Put32(out, version);
    Put16(out, n);
    Put16(out, range);
    Put16(out, selector);
    Put16(out, 16 * n - range);
    uint32_t offset = 12 + 16 * n;
    for (const Table& t : tables) {
        for (char c : t.tag)
            out.push_back(static_cast<uint8_t>(c));
        Put32(out, TableChecksum(t.data));
        Put32(out, base + offset);
        Put32(out, static_cast<uint32_t>(t.data.size()));
        offset += (static_cast<uint32_t>(t.data.size()) + 3) & ~3u;
    }
    for (const Table& t : tables) {
        out.insert(out.end(), t.data.begin(), t.data.end());
        out.resize((out.size() + 3) & ~size_t{3}, 0);
    }
    return out;
}

// A one-point contour whose x marks the glyph, padded to an even length as in glyf.
inline Bytes SimpleGlyph(int x)
{
    Bytes g;
    Put16(g, 1);
    for (int v : {0, 0, x, 100})
        Put16(g, static_cast<unsigned>(v));
    Put16(g, 0);      // end point of contour 0
    Put16(g, 0);      // no instructions
    g.push_back(1);   // on curve, x and y as words
    Put16(g, static_cast<unsigned>(x));
    Put16(g, 100);
    g.push_back(0);   // glyf data keeps an even length
    return g;
}

struct Component {
    uint16_t glyph;
    uint16_t flags = 0;   // besides MORE_COMPONENTS, which the builder sets
};
// A composite of the components with word arguments (and the option bytes their flags ask for).
inline Bytes CompositeGlyph(const std::vector<Component>& parts)
{
    Bytes g;
    Put16(g, 0xFFFF);
    for (int v : {0, 0, 500, 500})
        Put16(g, static_cast<unsigned>(v));
    for (size_t i = 0; i < parts.size(); ++i) {
        const uint16_t flags = static_cast<uint16_t>(parts[i].flags | 0x0001 | (i + 1 < parts.size() ? 0x0020 : 0));
        Put16(g, flags);
        Put16(g, parts[i].glyph);
        Put32(g, 0);   // dx, dy
        if ((flags & 0x0080) != 0)
            Put32(g, 0x40000000), Put32(g, 0x00004000);
        else if ((flags & 0x0040) != 0)
            Put32(g, 0x40004000);
        else if ((flags & 0x0008) != 0)
            Put16(g, 0x4000);
    }
    return g;
}

struct Segment {
    uint16_t start, end;
    int16_t delta = 0;
    std::vector<uint16_t> ids;   // non-empty: the segment maps through the glyphIdArray
};
// A format 4 subtable of the segments (the 0xFFFF end segment is added).
inline Bytes CmapFormat4(std::vector<Segment> segments)
{
    segments.push_back(Segment{0xFFFF, 0xFFFF, 1, {}});
    const unsigned n = static_cast<unsigned>(segments.size());
    Bytes b;
    Put16(b, 4);
    Put16(b, 0);   // length, set below
    Put16(b, 0);
    Put16(b, 2 * n);
    unsigned range = 2, selector = 0;
    while (range * 2 <= 2 * n) {
        range *= 2;
        ++selector;
    }
    Put16(b, range);
    Put16(b, selector);
    Put16(b, 2 * n - range);
    for (const Segment& s : segments)
        Put16(b, s.end);
    Put16(b, 0);
    for (const Segment& s : segments)
        Put16(b, s.start);
    for (const Segment& s : segments)
        Put16(b, static_cast<uint16_t>(s.delta));
    unsigned arrayWords = 0;
    for (unsigned i = 0; i < n; ++i) {
        const Segment& s = segments[i];
        Put16(b, s.ids.empty() ? 0 : 2 * (n - i + arrayWords));
        arrayWords += static_cast<unsigned>(s.ids.size());
    }
    for (const Segment& s : segments)
        for (uint16_t id : s.ids)
            Put16(b, id);
    Set16(b, 2, static_cast<unsigned>(b.size()));
    return b;
}

inline Bytes CmapFormat0(const std::vector<std::pair<uint8_t, uint8_t>>& codes)
{
    Bytes b;
    Put16(b, 0);
    Put16(b, 262);
    Put16(b, 0);
    b.resize(262, 0);
    for (auto [code, glyph] : codes)
        b[6 + code] = glyph;
    return b;
}

struct Encoding {
    uint16_t platform, encoding;
    Bytes subtable;
};
inline Bytes Cmap(const std::vector<Encoding>& encodings)
{
    Bytes b;
    Put16(b, 0);
    Put16(b, static_cast<unsigned>(encodings.size()));
    uint32_t offset = 4 + 8 * static_cast<uint32_t>(encodings.size());
    for (const Encoding& e : encodings) {
        Put16(b, e.platform);
        Put16(b, e.encoding);
        Put32(b, offset);
        offset += static_cast<uint32_t>(e.subtable.size());
    }
    for (const Encoding& e : encodings)
        b.insert(b.end(), e.subtable.begin(), e.subtable.end());
    return b;
}

// Family records (platform 3, encoding 1, name id 1), each in its language.
inline Bytes NameTable(const std::vector<std::pair<uint16_t, std::u16string>>& families)
{
    Bytes b;
    Put16(b, 0);
    Put16(b, static_cast<unsigned>(families.size()));
    Put16(b, static_cast<unsigned>(6 + 12 * families.size()));
    unsigned offset = 0;
    for (const auto& [language, family] : families) {
        for (unsigned v : {3u, 1u, static_cast<unsigned>(language), 1u, static_cast<unsigned>(family.size() * 2), offset})
            Put16(b, v);
        offset += static_cast<unsigned>(family.size() * 2);
    }
    for (const auto& [language, family] : families)
        for (char16_t c : family)
            Put16(b, c);
    return b;
}

// One lookup of one single substitution (format 2) over a coverage of format 1.
inline Bytes Gsub(const std::vector<std::pair<uint16_t, uint16_t>>& horizontalToVertical)
{
    const unsigned n = static_cast<unsigned>(horizontalToVertical.size());
    Bytes b;
    Put32(b, 0x00010000);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, 10);   // lookup list
    Put16(b, 1);
    Put16(b, 4);    // lookup at 14
    Put16(b, 1);    // single substitution
    Put16(b, 0);
    Put16(b, 1);
    Put16(b, 8);    // subtable at 22
    Put16(b, 2);
    Put16(b, 6 + 2 * n);   // coverage after the substitutes
    Put16(b, n);
    for (auto [h, v] : horizontalToVertical)
        Put16(b, v);
    Put16(b, 1);
    Put16(b, n);
    for (auto [h, v] : horizontalToVertical)
        Put16(b, h);
    return b;
}

// The pair count at byte 68 (as claimed) and pairs {horizontal, vertical} from byte 76.
inline Bytes Mort(const std::vector<std::pair<uint16_t, uint16_t>>& horizontalToVertical, unsigned claimed)
{
    Bytes b(76, 0);
    Set16(b, 68, claimed);
    for (auto [h, v] : horizontalToVertical) {
        Put16(b, h);
        Put16(b, v);
    }
    return b;
}

struct FontLayout {
    std::vector<Bytes> glyphs;          // glyf data by glyph id (empty: an empty glyph)
    bool longLoca = false;
    Bytes cmap;
    std::u16string family = u"Test Sans";
    std::u16string localFamily;         // non-empty: a family record in Chinese (0x404) before the English one
    Bytes gsub, mort;                   // empty: no such table
    Bytes hmtx = Bytes(8, 0);           // stands for the global tables the GT segment carries
    Bytes fpgm, prep, cvt;
};

inline std::vector<Table> FontTables(const FontLayout& layout)
{
    Bytes glyf, loca;
    auto offset = [&](size_t at) {
        if (layout.longLoca)
            Put32(loca, static_cast<uint32_t>(at));
        else
            Put16(loca, static_cast<unsigned>(at / 2));
    };
    for (const Bytes& g : layout.glyphs) {
        offset(glyf.size());
        glyf.insert(glyf.end(), g.begin(), g.end());
        glyf.resize((glyf.size() + 1) & ~size_t{1}, 0);
    }
    offset(glyf.size());
    Bytes head(54, 0);
    Set32(head, 0, 0x00010000);
    Set32(head, 12, 0x5F0F3CF5);
    Set16(head, 18, 1000);
    Set16(head, 50, layout.longLoca ? 1 : 0);
    Bytes hhea(36, 0);
    Set32(hhea, 0, 0x00010000);
    Set16(hhea, 34, 1);
    Bytes maxp(32, 0);
    Set32(maxp, 0, 0x00010000);
    Set16(maxp, 4, static_cast<unsigned>(layout.glyphs.size()));
    std::vector<Table> tables;
    if (!layout.gsub.empty())
        tables.push_back({"GSUB", layout.gsub});
    tables.push_back({"cmap", layout.cmap});
    if (!layout.cvt.empty())
        tables.push_back({"cvt ", layout.cvt});
    if (!layout.fpgm.empty())
        tables.push_back({"fpgm", layout.fpgm});
    tables.push_back({"glyf", glyf});
    tables.push_back({"head", head});
    tables.push_back({"hhea", hhea});
    tables.push_back({"hmtx", layout.hmtx});
    tables.push_back({"loca", loca});
    tables.push_back({"maxp", maxp});
    if (!layout.mort.empty())
        tables.push_back({"mort", layout.mort});
    std::vector<std::pair<uint16_t, std::u16string>> families;
    if (!layout.localFamily.empty())
        families.emplace_back(0x404, layout.localFamily);
    families.emplace_back(0x409, layout.family);
    tables.push_back({"name", NameTable(families)});
    if (!layout.prep.empty())
        tables.push_back({"prep", layout.prep});
    return tables;
}

inline Bytes MakeFont(const FontLayout& layout) { return Sfnt(FontTables(layout)); }

// A "ttcf" file of the members, each with its own tables.
inline Bytes Collection(const std::vector<FontLayout>& members)
{
    Bytes out;
    Put32(out, 0x74746366);
    Put32(out, 0x00010000);
    Put32(out, static_cast<uint32_t>(members.size()));
    const size_t directory = out.size();
    out.resize(out.size() + 4 * members.size(), 0);
    for (size_t i = 0; i < members.size(); ++i) {
        const uint32_t base = static_cast<uint32_t>(out.size());
        Set32(out, directory + 4 * i, base);
        const Bytes face = Sfnt(FontTables(members[i]), base);
        out.insert(out.end(), face.begin(), face.end());
    }
    return out;
}

// The cmap most tests use: 'A'.. as glyphs 1.. through idDelta.
inline Bytes UnicodeCmap(uint16_t first, uint16_t last, uint16_t firstGlyph)
{
    return Cmap({{3, 1, CmapFormat4({Segment{first, last, static_cast<int16_t>(firstGlyph - first), {}}})}});
}

// A realised font over a built file: the cell source's metrics with the face's charset,
// 2048 units an em and an underline; every glyph id a handle, characters mapped as
// `handle = code`, glyph bits of cell x height pixels whose rows repeat the bytes of `rows`
// in turn (one byte per row).
class BuiltFontSource : public testsupport::CellFontSource {
public:
    BuiltFontSource(std::u16string face, Bytes file, ULONG glyphCount, BYTE charset = 0, LONG cell = 10,
                    LONG height = 12, std::vector<BYTE> rows = {0xFF})
        : CellFontSource(std::move(face), cell, height), file_(std::move(file)), glyphCount_(glyphCount),
          cell_(cell), height_(height), rows_(std::move(rows))
    {
        IFIMETRICS* ifi = MutableMetrics();
        ifi->jWinCharSet = charset;
        ifi->jWinPitchAndFamily = 0x22;   // FF_SWISS, variable pitch
        ifi->flInfo = FM_INFO_TECH_TRUETYPE;
        ifi->fwdUnitsPerEm = 2048;
        ifi->fwdUnderscoreSize = 100;
        ifi->fwdUnderscorePosition = -200;
    }
    bool GlyphBits(HGLYPH, host::GlyphImage* image) override
    {
        image->origin = POINTL{1, -height_};
        image->size = SIZEL{cell_, height_};
        const size_t rowBytes = static_cast<size_t>((cell_ + 7) / 8);
        image->bits.clear();
        for (LONG y = 0; y < height_; ++y)
            image->bits.insert(image->bits.end(), rowBytes, rows_[static_cast<size_t>(y) % rows_.size()]);
        return true;
    }
    void GlyphHandles(const WCHAR* text, ULONG count, HGLYPH* handles) override
    {
        for (ULONG i = 0; i < count; ++i)
            handles[i] = text[i];
    }
    ULONG AllGlyphHandles(HGLYPH* handles) override
    {
        for (ULONG i = 0; handles != nullptr && i < glyphCount_; ++i)
            handles[i] = i;
        return glyphCount_;
    }
    const void* TrueTypeFile(ULONG* size) override
    {
        if (size != nullptr)
            *size = static_cast<ULONG>(file_.size());
        return file_.empty() ? nullptr : file_.data();
    }

private:
    Bytes file_;
    ULONG glyphCount_;
    LONG cell_, height_;
    std::vector<BYTE> rows_;
};

}  // namespace truetype_builder
