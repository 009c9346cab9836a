// PCL raster graphics and user patterns for the page reader. Rows are decoded by the
// tests' reference decoder (methods 0, 1, 2, 3 and 5, with the pixel form of ESC/b5M)
// and drawn at the raster resolution from where ESC*r#A started them, in print
// direction 0; pixels take their colour from the active palette (one bit a pixel by
// default, indexed or direct by pixel after ESC*v#W, or one plane a bit of the index
// after the simple colour palettes of ESC*r3U and ESC*r-3U, each plane with its seed). User patterns keep their bits for
// the HP-GL/2 fills that name them (FT22).
#include <algorithm>
#include <cmath>

#include "tests/support/page_reader_state.h"

namespace page_reader {

namespace {

int BitsPerPixel(const Palette& palette)
{
    if (palette.kind == PaletteKind::Configured)
        return palette.encoding == 3 ? 24 : palette.bitsPerIndex;
    return 1;
}

uint32_t PixelColour(const Palette& palette, const std::vector<uint8_t>& row, size_t x, int bits)
{
    if (bits == 24) {
        const size_t at = 3 * x;
        return static_cast<uint32_t>(row[at]) << 16 | static_cast<uint32_t>(row[at + 1]) << 8 | row[at + 2];
    }
    const size_t bit = x * static_cast<size_t>(bits);
    const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    return palette.colours.empty() ? kBlack : palette.colours[index % palette.colours.size()];
}

// Rows sent for one pixel row: the simple eight-colour palettes come as three planes.
size_t PlanesOf(const Palette& palette)
{
    return palette.kind == PaletteKind::Simple && palette.colours.size() == 8 ? 3 : 1;
}

// The palette index of pixel x from its planes' rows (plane 0 the lowest bit).
uint32_t PlanePixelColour(const Palette& palette, const std::vector<adaptive::Row>& rows, size_t first,
                          size_t planes, size_t x)
{
    unsigned index = 0;
    for (size_t p = 0; p < planes; ++p)
        index |= ((rows[first + p][x / 8] >> (7 - x % 8)) & 1u) << p;
    return palette.colours[index % palette.colours.size()];
}

size_t RowBytes(const Reader& r, int bits)
{
    const double width = r.pcl.rasterWidth > 0
                             ? r.pcl.rasterWidth
                             : std::max(0.0, LogicalWidth(r) - r.pcl.rasterOrigin.x) * r.pcl.rasterResolution;
    return (static_cast<size_t>(std::max(0.0, width)) * static_cast<size_t>(bits) + 7) / 8;
}

// The rows decoded since the last call, onto the canvas.
void DrawNewRows(Reader& r)
{
    PclState& pcl = r.pcl;
    const std::vector<adaptive::Row>& rows = pcl.rasterRows.rows;
    if (pcl.rowsDrawn >= rows.size() || !EnsureCanvas(r))
        return;
    MarkPage(r);
    const Palette& palette = r.palettes.active;
    const int bits = BitsPerPixel(palette);
    const size_t planes = pcl.rasterRows.planes;
    const double dpi = r.options->dpi;
    const double left = LogicalLeft(r) + pcl.rasterOrigin.x;
    const double top = LogicalTop(r) + pcl.rasterOrigin.y;
    Canvas& canvas = r.canvas;
    // A pixel row is drawn once all its planes have come.
    for (; pcl.rowsDrawn + planes <= rows.size(); pcl.rowsDrawn += planes) {
        const adaptive::Row& row = rows[pcl.rowsDrawn];
        const size_t pixelRow = pcl.rowsDrawn / planes;
        const size_t pixels = row.size() * 8 / static_cast<size_t>(bits);
        const int y0 = static_cast<int>(std::ceil((top + pixelRow * pcl.pixelHeight) * dpi - 0.5));
        const int y1 = static_cast<int>(std::ceil((top + (pixelRow + 1) * pcl.pixelHeight) * dpi - 0.5));
        for (int y = std::max(0, y0); y < std::min(canvas.height, y1); ++y) {
            uint32_t* out = canvas.pixels.data() + static_cast<size_t>(y) * canvas.width;
            const int x0 = std::max(0, static_cast<int>(std::ceil(left * dpi - 0.5)));
            const int x1 =
                std::min(canvas.width, static_cast<int>(std::ceil((left + pixels * pcl.pixelWidth) * dpi - 0.5)));
            for (int x = x0; x < x1; ++x) {
                const auto px = static_cast<size_t>(((x + 0.5) / dpi - left) / pcl.pixelWidth);
                if (px >= pixels)
                    continue;
                uint32_t colour = planes > 1 ? PlanePixelColour(palette, rows, pcl.rowsDrawn, planes, px)
                                             : PixelColour(palette, row, px, bits);
                if (r.pcl.monochrome)
                    colour = GreyOf(colour);
                if (pcl.sourceTransparent && colour == kWhite)
                    continue;
                // An opaque source goes through the logical operation in force (PCL and
                // HP-GL/2 share it), with the solid foreground as the texture.
                out[x] = ApplyRop3(out[x], colour, r.pcl.foregroundColour, r.gl.rop);
            }
        }
    }
}

}  // namespace

void RasterStart(Reader& r, const PclCommandView& c)
{
    PclState& pcl = r.pcl;
    if (pcl.printDirection != 0)
        Report(r, c.offset, c.text, "raster in a turned print direction is not drawn by the reader");
    // Scaled raster fills the destination size when both sides and the source size are known.
    pcl.pixelWidth = 1 / pcl.rasterResolution;
    pcl.pixelHeight = 1 / pcl.rasterResolution;
    if (c.value >= 2) {
        if (pcl.destinationWidth > 0 && pcl.destinationHeight > 0 && pcl.rasterWidth > 0 && pcl.rasterHeight > 0) {
            pcl.pixelWidth = pcl.destinationWidth / 720 / pcl.rasterWidth;
            pcl.pixelHeight = pcl.destinationHeight / 720 / pcl.rasterHeight;
        } else {
            Report(r, c.offset, c.text, "scaled raster without a destination and source size is drawn unscaled");
        }
    }
    pcl.rasterOrigin = {(c.value % 2) == 1 ? pcl.cursor.x : 0.0, pcl.cursor.y};
    const int bits = BitsPerPixel(r.palettes.active);
    pcl.rasterRows = adaptive::Decoder(RowBytes(r, bits), PlanesOf(r.palettes.active));
    pcl.rowsDrawn = 0;
    pcl.rasterActive = true;
}

void RasterTransfer(Reader& r, const PclCommandView& c)
{
    PclState& pcl = r.pcl;
    if (!pcl.rasterActive) {
        // Raster data without ESC*r#A starts a graphic at the cursor (left edge), as PCL has it.
        PclCommandView start = c;
        start.value = 0;
        RasterStart(r, start);
    }
    adaptive::Decoder& decoder = pcl.rasterRows;
    decoder.pixelPackBits = pcl.pixelPackBits;
    const std::string before = decoder.error;
    if (pcl.compression == 5)
        decoder.Block(c.bytes, c.byteCount);
    else
        decoder.Method(pcl.compression, c.bytes, c.byteCount);
    if (decoder.error != before)
        Report(r, c.offset, c.text, decoder.error);
    if (pcl.printDirection == 0)
        DrawNewRows(r);
    else
        MarkPage(r);
}

void RasterYOffset(Reader& r, const PclCommandView& c)
{
    PclState& pcl = r.pcl;
    if (!pcl.rasterActive || c.value <= 0)
        return;
    for (size_t i = 0; i < static_cast<size_t>(c.value) * pcl.rasterRows.planes; ++i)
        pcl.rasterRows.Emit(adaptive::Row(pcl.rasterRows.width, 0));
    pcl.rasterRows.StartGraphic();
    if (pcl.printDirection == 0)
        DrawNewRows(r);
}

void RasterEnd(Reader& r)
{
    PclState& pcl = r.pcl;
    if (pcl.rasterActive)
        pcl.cursor.y = pcl.rasterOrigin.y +
                       static_cast<double>(pcl.rasterRows.rows.size() / pcl.rasterRows.planes) / pcl.rasterResolution;
    pcl.rasterActive = false;
}

void PatternDownload(Reader& r, const PclCommandView& c)
{
    if (c.byteCount < 8) {
        Report(r, c.offset, c.text, "user pattern shorter than its header");
        return;
    }
    const unsigned char* h = c.bytes;
    const int format = h[0];
    const bool continued = h[1] != 0;
    if (h[2] != 1) {
        Report(r, c.offset, c.text, "user pattern of " + std::to_string(h[2]) + " bits a pixel is not modelled");
        return;
    }
    const size_t headerBytes = format >= 20 ? 12 : 8;
    if (c.byteCount < headerBytes) {
        Report(r, c.offset, c.text, "user pattern shorter than its header");
        return;
    }
    UserPattern& pattern = r.pcl.patterns[r.pcl.patternId];
    if (!continued) {
        pattern = UserPattern{};
        pattern.height = h[4] << 8 | h[5];
        pattern.width = h[6] << 8 | h[7];
        pattern.dpi = format >= 20 ? (h[8] << 8 | h[9]) : 300;
        if (pattern.dpi <= 0)
            pattern.dpi = 300;
    }
    pattern.bits.insert(pattern.bits.end(), c.bytes + headerBytes, c.bytes + c.byteCount);
    if (pattern.width == 0 || pattern.height == 0)
        Report(r, c.offset, c.text, "user pattern without pixels");
}

const UserPattern* FindUserPattern(const Reader& r, int id)
{
    const auto found = r.pcl.patterns.find(id);
    if (found == r.pcl.patterns.end() || found->second.width == 0 || found->second.height == 0)
        return nullptr;
    return &found->second;
}

}  // namespace page_reader
