// The palette colour adjustment: gains and offsets (with their 16-bit wrap), the
// hue-saturation-value steps and whole colour tables.
#include <gtest/gtest.h>

#include <vector>

#include "ui/controls/colour_adjust.h"

namespace {

// Checks the colour adjustment from its parameters up to finished palettes. Brightness and
// contrast become a gain in percent and an offset in hundredths of a level; BuildColourAdjustment
// does this per primary and carries the saturation change along, and AdjustPaletteEntries applies
// the result to a table. The tests follow that order and then check the two HSV conversions on
// their own. Expected values include integer truncation and 16-bit wrapping, so changing the order
// of the arithmetic or widening a type can break them.
struct GainCase {
    SHORT contrast;
    SHORT brightness;
    WORD gain;
    SHORT offset;  // as read back, signed
};
// For contrasts 1 to 127 the rows fit gain = 12800 / (128 - contrast) and offset = 100 *
// brightness - gain * contrast, cut to 16 bits. Contrast 100 gives 12800 / 28 = 457 and -45700,
// which wraps to -45700 + 65536 = 19836.
constexpr GainCase kGainCases[] = {
    {0, 0, 100, 0},
    {0, 55, 100, 5500},
    {0, 300, 100, 25500},     // brightness clamped to 255
    {0, -300, 100, -25500},   // and to -255
    {64, 0, 200, -12800},
    {-64, 0, 50, 6400},
    {-128, 0, 0, 12800},
    {-200, 0, 0, 12800},      // contrast clamped to -128
    {100, 0, 457, 19836},     // base -45700 wraps
    {93, 0, 365, 31591},      // base -33945 wraps to a positive offset
    {127, 0, 12800, 12800},   // base -1625600 wraps to 12800
    {128, 0, 0, 12800},
    {128, 200, 0, -32736},    // 20000 + 12800 wraps negative
    {128, -200, 0, -7200},
    {400, 0, 0, 12800},       // contrast clamped to 128
    {1, 10, 100, 900},
    {32, -255, 133, -29756},  // -25500 - 4256
};

TEST(ColourAdjust, GainsAndOffsets)
{
    for (size_t i = 0; i < std::size(kGainCases); ++i) {
        SCOPED_TRACE(i);
        const GainCase& row = kGainCases[i];
        // Neither marker value matches an expected result, so an output left unwritten fails the
        // row.
        WORD gain = 0xDEAD;
        WORD offset = 0xDEAD;
        ContrastBrightnessToGainOffset(row.contrast, row.brightness, &gain, &offset);
        EXPECT_EQ(row.gain, gain);
        EXPECT_EQ(row.offset, static_cast<SHORT>(offset));
    }
}

TEST(ColourAdjust, BuildTakesEachPrimaryAndTheSaturation)
{
    // The order is brightness for red, green and blue, then contrast for the same three, then
    // saturation. Green thus combines -20 and 64: -2000 - 12800 = -14800.
    const ColourAdjustmentRequest request = {10, -20, 300, 0, 64, 128, -45};
    ColourAdjustment adjustment;
    // Prefilling with a pattern exposes a member that the build leaves unset, which zeroed memory
    // could hide where 0 is expected.
    memset(&adjustment, 0x5A, sizeof(adjustment));
    EXPECT_EQ(14u, BuildColourAdjustment(&adjustment, &request));
    EXPECT_EQ(100, adjustment.redGain);
    EXPECT_EQ(1000, adjustment.redOffset);
    EXPECT_EQ(200, adjustment.greenGain);
    EXPECT_EQ(-14800, adjustment.greenOffset);
    EXPECT_EQ(0, adjustment.blueGain);
    // Brightness 300 is clamped to 255, and the sum 38300 does not fit a signed 16-bit value. The
    // cast gives the wrapped -27236.
    EXPECT_EQ(static_cast<SHORT>(25500 + 12800), adjustment.blueOffset);
    EXPECT_EQ(-45, adjustment.saturationChange);
}

std::vector<RGBQUAD> Grey(std::initializer_list<BYTE> levels)
{
    std::vector<RGBQUAD> table;
    for (BYTE level : levels)
        table.push_back({level, level, level, 0x77});
    return table;
}

std::vector<int> Reds(const std::vector<RGBQUAD>& table)
{
    std::vector<int> reds;
    for (const RGBQUAD& entry : table)
        reds.push_back(entry.rgbRed);
    return reds;
}

// The channel a grey level becomes under {b, b, b, c, c, c, 0}.
struct TableCase {
    SHORT brightness;
    SHORT contrast;
    std::vector<int> reds;  // for levels 0, 64, 128, 200, 255
};

// Each channel is level * gain + offset, divided by 100 and clamped to 0..255. With contrast -64,
// level 200 gives (200 * 50 + 6400) / 100 = 164.
TEST(ColourAdjust, GreyLevelsThroughGainAndOffset)
{
    const TableCase cases[] = {
        {0, 0, {0, 64, 128, 200, 255}},
        {300, 0, {255, 255, 255, 255, 255}},
        {-60, 0, {0, 4, 68, 140, 195}},
        {0, 64, {0, 0, 128, 255, 255}},
        {0, -64, {64, 96, 128, 164, 191}},
        {0, -128, {128, 128, 128, 128, 128}},
        {30, 128, {158, 158, 158, 158, 158}},
        {0, 100, {198, 255, 255, 255, 255}},   // the wrapped offset: 128 gives 783, clamped
        {0, 93, {255, 255, 255, 255, 255}},    // wrapped positive: even black turns white
        {0, 127, {128, 255, 255, 255, 0}},     // 12800 gain; 255 gives 32768, read as -32768: 0
        {200, 128, {0, 0, 0, 0, 0}},           // offset wrapped to -32736
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const TableCase& row = cases[i];
        // All three channels get the same values and saturation stays 0, so grey must remain grey
        // and the red channel can stand for the others.
        const ColourAdjustmentRequest request = {row.brightness, row.brightness, row.brightness,
                                                 row.contrast,   row.contrast,   row.contrast, 0};
        ColourAdjustment adjustment;
        BuildColourAdjustment(&adjustment, &request);
        const std::vector<RGBQUAD> source = Grey({0, 64, 128, 200, 255});
        std::vector<RGBQUAD> destination = Grey({9, 9, 9, 9, 9});
        // The source carries 0x77 in the reserved byte and the destination 0xC3, so the check
        // below notices if that byte is copied or cleared.
        for (RGBQUAD& entry : destination)
            entry.rgbReserved = 0xC3;
        AdjustPaletteEntries(source.data(), destination.data(), 5, &adjustment);
        EXPECT_EQ(row.reds, Reds(destination));
        for (const RGBQUAD& entry : destination) {
            EXPECT_EQ(entry.rgbRed, entry.rgbGreen);
            EXPECT_EQ(entry.rgbRed, entry.rgbBlue);
            EXPECT_EQ(0xC3, entry.rgbReserved);
        }
    }
}

TEST(ColourAdjust, SaturationSteps)
{
    // RGBQUAD lists blue first, so the first entry is red 255, green 0, blue 128, while the
    // expected bytes below are in red, green, blue order.
    const std::vector<RGBQUAD> source = {{128, 0, 255, 0}, {100, 200, 200, 0}, {40, 40, 40, 0}};
    const struct {
        SHORT change;
        std::vector<BYTE> rgb;  // red, green, blue of each entry
    } rows[] = {
        {-100, {255, 255, 255, 200, 200, 200, 40, 40, 40}},  // grey at the value
        {-50, {255, 127, 191, 200, 200, 200, 40, 40, 40}},   // 50 - 50 is grey
        {100, {255, 0, 127, 200, 200, 0, 40, 0, 0}},         // past 100 is full; grey has hue 0: red
        {0, {255, 0, 128, 200, 200, 100, 40, 40, 40}},       // no saturation step at all
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        // Zero brightness and contrast give gain 100 and offset 0, so the colours reach the
        // saturation step unchanged. With change 0 that step is skipped, which keeps blue at 128;
        // a trip through HSV would return 127.
        const ColourAdjustmentRequest request = {0, 0, 0, 0, 0, 0, rows[i].change};
        ColourAdjustment adjustment;
        BuildColourAdjustment(&adjustment, &request);
        std::vector<RGBQUAD> destination(source.size());
        AdjustPaletteEntries(source.data(), destination.data(), 3, &adjustment);
        std::vector<BYTE> rgb;
        for (const RGBQUAD& entry : destination)
            rgb.insert(rgb.end(), {entry.rgbRed, entry.rgbGreen, entry.rgbBlue});
        EXPECT_EQ(rows[i].rgb, rgb);
    }
}

// Hue is in degrees, saturation in percent, and value is the largest channel. For 255, 0, 128 the
// hue is 60 * (0 - 128) / 255 = -30, raised by 360 to 330. Black and grey give hue and saturation
// 0.
TEST(ColourAdjust, RgbToHsv)
{
    const struct {
        SHORT r, g, b;
        WORD h, s, v;
    } rows[] = {
        {255, 0, 128, 330, 100, 255},
        {200, 200, 100, 60, 50, 200},  // red and green share the maximum: green's case
        {0, 0, 0, 0, 0, 0},
        {90, 90, 90, 0, 0, 90},
        {255, 0, 0, 0, 100, 255},
        {0, 255, 0, 120, 100, 255},
        {0, 0, 255, 240, 100, 255},
        {100, 50, 200, 260, 75, 200},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        WORD h = 999, s = 999, v = 999;
        RgbToHsv(rows[i].r, rows[i].g, rows[i].b, &h, &s, &v);
        EXPECT_EQ(rows[i].h, h);
        EXPECT_EQ(rows[i].s, s);
        EXPECT_EQ(rows[i].v, v);
    }
}

// For hue 90, saturation 50 and value 200 the lowest channel is 200 * 50 / 100 = 100, and red,
// halfway through its fall from 200, is 150.
TEST(ColourAdjust, HsvToRgb)
{
    const struct {
        WORD h, s, v;
        WORD r, g, b;
    } rows[] = {
        {90, 50, 200, 150, 200, 100},
        {0, 100, 255, 255, 0, 0},
        {360, 100, 255, 255, 0, 0},    // 360 counts as 0
        {240, 100, 255, 0, 0, 255},
        {330, 100, 255, 255, 0, 127},
        {200, 0, 77, 77, 77, 77},
        {361, 50, 200, 0, 0, 0},       // past 360: the outputs stay as initialised
        {0xFFFF, 50, 200, 0, 0, 0},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        // Starting from 999 shows that hues past 360 still get zeros written to the outputs,
        // instead of leaving the caller's values in place.
        WORD r = 999, g = 999, b = 999;
        HsvToRgb(rows[i].h, rows[i].s, rows[i].v, &r, &g, &b);
        EXPECT_EQ(rows[i].r, r);
        EXPECT_EQ(rows[i].g, g);
        EXPECT_EQ(rows[i].b, b);
    }
}

}  // namespace
