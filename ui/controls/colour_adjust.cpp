// Palette colour adjustment (colour_adjust.h). Divisions truncate toward zero; the
// 16-bit casts are the widths the previews are defined in.
#include "ui/controls/colour_adjust.h"

#include <algorithm>

namespace {

constexpr int kFlatContrast = 128;

BYTE AdjustChannel(int channel, SHORT gain, SHORT offset)
{
    // The sum is formed in int and only the quotient is narrowed to 16 bits, before the clamp;
    // swapping those two steps would change results for quotients past 32767. With gain 200 and
    // offset -12800, channel 200 gives 272 and is stored as 255.
    const auto quotient = static_cast<SHORT>((channel * gain + offset) / 100);
    return static_cast<BYTE>(std::clamp<int>(quotient, 0, 255));
}

}  // namespace

void ContrastBrightnessToGainOffset(SHORT contrast, SHORT brightness, WORD* gain, WORD* offset)
{
    const int c = std::clamp<int>(contrast, -kFlatContrast, kFlatContrast);
    const int b = std::clamp<int>(brightness, -255, 255);
    int g = 0;
    int base = 0;
    // Both sloped branches turn about channel 128, which keeps its value when brightness is 0.
    // Contrast -64 gives gain 50 and base 6400, so 128 becomes (6400 + 6400) / 100 = 128, while 0
    // rises to 64.
    if (c < 0) {
        g = (c + 128) * 100 / 128;
        base = -100 * c;
    } else if (c < kFlatContrast) {
        // Contrast 64 gives gain 200 and base -12800, so 128 stays and 64 drops to 0. Contrast 128
        // would divide by zero here, hence the last branch, which makes each channel 128 before
        // brightness is added.
        g = 12800 / (128 - c);
        base = -(g * c);
    } else {
        g = 0;
        base = 12800;
    }
    *gain = static_cast<WORD>(g);
    *offset = static_cast<WORD>(b * 100 + base);  // modulo 65536 by design
}

UINT BuildColourAdjustment(ColourAdjustment* adjustment, const ColourAdjustmentRequest* request)
{
    WORD gain = 0;
    WORD offset = 0;
    ContrastBrightnessToGainOffset(request->redContrast, request->redBrightness, &gain, &offset);
    // The cast back to SHORT restores the sign of an offset that came through a WORD: 52736 is
    // read as -12800.
    adjustment->redGain = static_cast<SHORT>(gain);
    adjustment->redOffset = static_cast<SHORT>(offset);
    ContrastBrightnessToGainOffset(request->greenContrast, request->greenBrightness, &gain, &offset);
    adjustment->greenGain = static_cast<SHORT>(gain);
    adjustment->greenOffset = static_cast<SHORT>(offset);
    ContrastBrightnessToGainOffset(request->blueContrast, request->blueBrightness, &gain, &offset);
    adjustment->blueGain = static_cast<SHORT>(gain);
    adjustment->blueOffset = static_cast<SHORT>(offset);
    adjustment->saturationChange = request->saturationChange;
    return sizeof(ColourAdjustment);
}

void AdjustPaletteEntries(const RGBQUAD* source, RGBQUAD* destination, UINT count, const ColourAdjustment* adjustment)
{
    for (UINT i = 0; i < count; ++i) {
        WORD r = source[i].rgbRed;
        WORD g = source[i].rgbGreen;
        WORD b = source[i].rgbBlue;
        // A zero change must skip the HSV round trip, because its integer divisions lose
        // precision: (255, 254, 0) would come back as (255, 249, 0). Saturation is changed before
        // gain and offset are applied. An entry is read in full before it is written, so source
        // and destination may be the same array.
        if (adjustment->saturationChange != 0) {
            WORD hue = 0;
            WORD saturation = 0;
            WORD value = 0;
            RgbToHsv(static_cast<SHORT>(r), static_cast<SHORT>(g), static_cast<SHORT>(b), &hue, &saturation, &value);
            const auto changed = static_cast<SHORT>(saturation + adjustment->saturationChange);
            if (changed > 100)
                HsvToRgb(hue, 100, value, &r, &g, &b);
            else if (changed <= 0)
                r = g = b = value;
            else
                HsvToRgb(hue, static_cast<WORD>(changed), value, &r, &g, &b);
        }
        destination[i].rgbRed = AdjustChannel(r, adjustment->redGain, adjustment->redOffset);
        destination[i].rgbGreen = AdjustChannel(g, adjustment->greenGain, adjustment->greenOffset);
        destination[i].rgbBlue = AdjustChannel(b, adjustment->blueGain, adjustment->blueOffset);
    }
}

void RgbToHsv(SHORT red, SHORT green, SHORT blue, WORD* hue, WORD* saturation, WORD* value)
{
    const int maximum = std::max({red, green, blue});
    const int minimum = std::min({red, green, blue});
    *value = static_cast<WORD>(maximum);
    // This return keeps both divisions below from dividing by zero: black has no maximum, and grey
    // has no difference between channels.
    if (maximum == 0 || maximum == minimum) {
        *hue = 0;
        *saturation = 0;
        return;
    }
    const int d = maximum - minimum;
    *saturation = static_cast<WORD>(d * 100 / maximum);
    int h = 0;
    // A later case replaces an earlier one when two channels share the maximum.
    if (red == maximum)
        h = (green - blue) * 60 / d + 360;
    if (green == maximum)
        h = (blue - red) * 60 / d + 480;
    if (blue == maximum)
        h = (red - green) * 60 / d + 600;
    // The quotients lie in -60..60, so the bases 360, 480 and 600 keep h within 300..660 and one
    // subtraction is enough. Red 200, green 100, blue 150 gives -30 + 360 = 330.
    if (h >= 360)
        h -= 360;
    *hue = static_cast<WORD>(h);
}

void HsvToRgb(WORD hue, WORD saturation, WORD value, WORD* red, WORD* green, WORD* blue)
{
    *red = *green = *blue = 0;
    const int h = hue == 360 ? 0 : hue;
    const int i = h / 60;
    // The position inside the 60-degree sextant, in percent. Hue 90 gives i = 1 and f = 150 - 100
    // = 50; with saturation 100 and value 200 that makes p 0, q 100 and w 200, so the result is
    // (100, 200, 0).
    const int f = h * 100 / 60 - 100 * i;
    const int s = saturation;
    const int v = value;
    const auto p = static_cast<WORD>((100 - s) * v / 100);
    const auto q = static_cast<WORD>((100 - f * s / 100) * v / 100);
    const auto t = static_cast<WORD>((100 - (100 - f) * s / 100) * v / 100);
    const auto w = static_cast<WORD>(v);
    struct Triple { WORD r, g, b; };
    const Triple sextants[6] = {{w, t, p}, {q, w, p}, {p, w, t}, {p, q, w}, {t, p, w}, {w, p, q}};
    if (i >= 6)
        return;
    *red = sextants[i].r;
    *green = sextants[i].g;
    *blue = sextants[i].b;
}
