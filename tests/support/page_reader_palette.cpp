// Palettes of the page reader: the black-and-white palette of a reset, the simple
// colour palettes (ESC*r#U), the configured ones (ESC*v#W) and the HP-GL/2 pen palette
// that IN creates. One palette is active and shared by PCL and HP-GL/2.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "tests/support/page_reader_state.h"

namespace page_reader {

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
constexpr uint32_t kYellow = 0xFFFF00, kMagenta = 0xFF00FF, kCyan = 0x00FFFF;

constexpr uint32_t kRgbEight[8] = {kBlack, kRed, kGreen, kYellow, kBlue, kMagenta, kCyan, kWhite};
constexpr uint32_t kCmyEight[8] = {kWhite, kCyan, kMagenta, kBlue, kYellow, kGreen, kRed, kBlack};
constexpr uint32_t kPenEight[8] = {kWhite, kBlack, kRed, kGreen, kYellow, kBlue, kMagenta, kCyan};

std::vector<uint32_t> DefaultEntries(size_t size, bool cmy)
{
    std::vector<uint32_t> colours(size, kBlack);
    if (size == 2) {
        colours[0] = cmy ? kWhite : kBlack;
        colours[1] = cmy ? kBlack : kWhite;
        return colours;
    }
    for (size_t i = 0; i < size && i < 8; ++i)
        colours[i] = cmy ? kCmyEight[i] : kRgbEight[i];
    return colours;
}

int Signed16(const unsigned char* p)
{
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] << 8 | p[1]));
}

}  // namespace

Palette BlackAndWhitePalette()
{
    Palette palette;
    palette.kind = PaletteKind::Simple;
    palette.colours = {kWhite, kBlack};
    return palette;
}

Palette SimpleColourPalette(int mode, bool* known)
{
    *known = true;
    Palette palette;
    palette.kind = PaletteKind::Simple;
    if (mode == 1) {
        palette.colours = {kWhite, kBlack};
    } else if (mode == 3) {
        palette.colours.assign(std::begin(kRgbEight), std::end(kRgbEight));
    } else if (mode == -3) {
        palette.colours.assign(std::begin(kCmyEight), std::end(kCmyEight));
        palette.cmy = true;
    } else {
        *known = false;
    }
    return palette;
}

uint32_t DefaultHpgl2PenColour(size_t pen)
{
    return kPenEight[pen % 8];   // pens past the eighth repeat the eight defaults
}

Palette Hpgl2DefaultPalette(size_t size)
{
    Palette palette;
    palette.kind = PaletteKind::Hpgl2;
    palette.colours.resize(size);
    for (size_t i = 0; i < size; ++i)
        palette.colours[i] = DefaultHpgl2PenColour(i);
    return palette;
}

bool ConfiguredPalette(const unsigned char* data, size_t length, Palette* palette, std::string* why)
{
    if (length < 6) {
        *why = "configure image data shorter than 6 bytes";
        return false;
    }
    const int space = data[0];
    const int encoding = data[1];
    const int bitsPerIndex = data[2];
    // Colorimetric RGB (2) in its short form: the reader takes it as device RGB.
    if (space > 2) {
        *why = "colour space " + std::to_string(space) + " not modelled";
        return false;
    }
    if (encoding > 3 || (encoding <= 1 && (bitsPerIndex < 1 || bitsPerIndex > 8))) {
        *why = "pixel encoding " + std::to_string(encoding) + " with " + std::to_string(bitsPerIndex) +
               " bits per index not valid";
        return false;
    }
    Palette made;
    made.kind = PaletteKind::Configured;
    made.encoding = encoding;
    made.bitsPerIndex = encoding <= 1 ? bitsPerIndex : 24;
    made.cmy = space == 1;
    const size_t size = encoding <= 1 ? size_t{1} << bitsPerIndex : 8;
    made.colours = DefaultEntries(size, made.cmy);
    for (int c = 0; c < 3; ++c) {
        const int bits = std::clamp<int>(data[3 + c], 1, 16);
        const double top = std::ldexp(1.0, bits) - 1;
        made.white[c] = made.cmy ? 0 : top;
        made.black[c] = made.cmy ? top : 0;
    }
    if (length >= 18 && !made.cmy) {
        for (int c = 0; c < 3; ++c) {
            made.white[c] = Signed16(data + 6 + 2 * c);
            made.black[c] = Signed16(data + 12 + 2 * c);
        }
    }
    *palette = made;
    return true;
}

uint32_t ComponentsToColour(const Palette& palette, const std::array<double, 3>& components)
{
    uint32_t colour = 0;
    for (int c = 0; c < 3; ++c) {
        const double span = palette.white[c] - palette.black[c];
        const double t = span != 0 ? (components[c] - palette.black[c]) / span : 0;
        const auto level = static_cast<uint32_t>(std::lround(std::clamp(t, 0.0, 1.0) * 255));
        colour = colour << 8 | level;
    }
    return colour;
}

uint32_t GreyOf(uint32_t colour)
{
    const double r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    const auto level = static_cast<uint32_t>(std::lround(0.30 * r + 0.59 * g + 0.11 * b));
    return level << 16 | level << 8 | level;
}

}  // namespace page_reader
