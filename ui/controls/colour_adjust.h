// Palette colour adjustment: brightness, contrast and saturation applied to a colour
// table, all in integer arithmetic so that a preview matches for every input.
#pragma once
#include <windows.h>

#include <cstddef>

// Seven signed 16-bit values: brightness -255..255 and contrast -128..128 per primary,
// then the saturation change in percentage points (0 = no saturation step).
struct ColourAdjustmentRequest {
    SHORT redBrightness;
    SHORT greenBrightness;
    SHORT blueBrightness;
    SHORT redContrast;
    SHORT greenContrast;
    SHORT blueContrast;
    SHORT saturationChange;
};
static_assert(sizeof(ColourAdjustmentRequest) == 14);
static_assert(offsetof(ColourAdjustmentRequest, redContrast) == 6);
static_assert(offsetof(ColourAdjustmentRequest, saturationChange) == 12);

// A channel value c becomes (c * gain + offset) / 100.
struct ColourAdjustment {
    SHORT redGain;
    SHORT redOffset;
    SHORT greenGain;
    SHORT greenOffset;
    SHORT blueGain;
    SHORT blueOffset;
    SHORT saturationChange;
};
static_assert(sizeof(ColourAdjustment) == 14);
static_assert(offsetof(ColourAdjustment, blueOffset) == 10);

// Gain and offset of one primary. The offset is kept modulo 65536 and read back
// signed, so large contrasts wrap (contrast 100 at brightness 0 gives 19836).
void ContrastBrightnessToGainOffset(SHORT contrast, SHORT brightness, WORD* gain, WORD* offset);
// The adjustment of a request; returns 14, the size written.
UINT BuildColourAdjustment(ColourAdjustment* adjustment, const ColourAdjustmentRequest* request);
// Red, green and blue of every destination entry from its source entry; the fourth
// byte of the destination is left as it is.
void AdjustPaletteEntries(const RGBQUAD* source, RGBQUAD* destination, UINT count, const ColourAdjustment* adjustment);
// Hue 0..359, saturation 0..100 and value 0..255 of a colour of 0..255 channels.
void RgbToHsv(SHORT red, SHORT green, SHORT blue, WORD* hue, WORD* saturation, WORD* value);
// The colour of hue 0..360, saturation 0..100, value 0..255; black for a hue past 360.
void HsvToRgb(WORD hue, WORD saturation, WORD value, WORD* red, WORD* green, WORD* blue);
