// Test-side soft fonts made from real TrueType files (headers and characters as a printer
// receives them), and the glyph FreeType draws from the original face, to compare a page's
// pixels with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/page_reader.h"

namespace soft_font_samples {

std::vector<uint8_t> ReadFileBytes(const std::string& path);

// FreeType's glyph index of a character in a face (0 for none).
unsigned GlyphIndexOf(const std::string& path, long face, unsigned long c);

// A TrueType file (a collection's member `face`) as its tables.
struct TrueTypeFile {
    std::vector<uint8_t> bytes;
    size_t memberOffset = 0;   // of the member's offset table
    bool Table(const char* tag, const uint8_t** data, uint32_t* length) const;
    // The glyf bytes of a glyph (empty for an empty glyph or a bad id).
    std::vector<uint8_t> Glyph(unsigned glyph) const;
    // The glyph ids a composite glyph uses, in order (empty for a simple glyph).
    std::vector<unsigned> Components(unsigned glyph) const;
};
bool LoadTrueType(const std::string& path, long face, TrueTypeFile* file);

// The GT segment data: cvt, hhea, head, fpgm, prep, maxp, hmtx in the file's directory order
// behind an empty gdir.
std::vector<uint8_t> GlobalTables(const TrueTypeFile& file);

// The data of ESC)s#W for an outline font: format 15 (u16 sizes) or 16 (double-byte, u32).
std::vector<uint8_t> OutlineHeader(const TrueTypeFile& file, bool doubleByte);
// The data of ESC(s#W for a TrueType glyph.
std::vector<uint8_t> OutlineCharacter(unsigned glyph, const std::vector<uint8_t>& glyf);
// ESC*c<id>D, the header, and for each code its glyph (components under 65535 first).
std::string DownloadOutlineFont(const TrueTypeFile& file, int id, bool doubleByte,
                                const std::vector<std::pair<int, unsigned>>& codeGlyphs);

// A PCL command with binary data: `prefix` then the byte count, `letter` and the data.
std::string WithData(const std::string& prefix, char letter, const std::vector<uint8_t>& data);

// FreeType's 1-bit glyph from the original face at `points` and `dpi`, hinted like the reader.
struct ReferenceGlyph {
    int left = 0;    // image's left edge from the origin, pixels
    int top = 0;     // image's top row above the baseline
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rows;   // (width + 7) / 8 bytes a row
    int advance = 0;             // pixels, rounded
    bool Bit(int x, int y) const;
};
bool RenderReference(const std::string& path, long face, unsigned glyph, double points, double dpi,
                     ReferenceGlyph* out);

// Pixels in the glyph's box (grown by `margin`) where the page and the reference disagree
// (page: any colour other than white is ink), with the glyph's origin at pixel (x, y); and the
// reference's ink count.
struct Difference {
    size_t differing = 0;
    size_t ink = 0;
};
Difference CompareGlyph(const page_reader::PageBitmap& page, const ReferenceGlyph& glyph, int x, int y,
                        int margin = 2);
// A reference glyph at its origin on the page, and the line of glyphs it stands in.
struct PlacedGlyph {
    ReferenceGlyph glyph;
    int x = 0;
    int y = 0;
};
// CompareGlyph for line[index] where the expected ink is every glyph of the line (an italic's
// overhang reaches into its neighbours' boxes), with that glyph's origin moved by up to
// `slack` pixels each way for the least difference (positions rounded to another resolution).
Difference CompareInLine(const page_reader::PageBitmap& page, const std::vector<PlacedGlyph>& line, size_t index,
                         int slack = 1, int margin = 2);

}  // namespace soft_font_samples
