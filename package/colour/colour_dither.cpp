// The package's colour and dither module: turns a row of 24-bit (or 32-bit) pixels into
// three 1-bit planes, cyan, magenta and yellow, by an 8 x 8 ordered dither. Black and
// grey take all three planes, so neutral colours print as one composite ink.
// The work area keeps the row count, so the dither runs on across calls and bands.
#include <cstdint>
#include <cstring>

#include "render/output/color_plugin.h"

namespace {

struct WorkArea {
    uint32_t rows;   // rows converted so far: the dither phase
    uint8_t thresholds[64];
};

// Bayer's 8 x 8 order, as thresholds 2 .. 254 over 0 .. 255 of ink.
void FillThresholds(uint8_t* table)
{
    static const uint8_t kOrder[64] = {0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26,
                                       12, 44, 4,  36, 14, 46, 6,  38, 60, 28, 52, 20, 62, 30, 54, 22,
                                       3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27, 49, 17, 57, 25,
                                       15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21};
    for (int i = 0; i < 64; ++i)
        table[i] = static_cast<uint8_t>(kOrder[i] * 4 + 2);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) DWORD InitDitherMode()
{
    return sizeof(WorkArea);
}

__attribute__((visibility("default"))) void MakeDitherPatternTable(BYTE* table, DWORD size)
{
    if (table != nullptr && size >= 64)
        FillThresholds(table);
}

__attribute__((visibility("default"))) void MakeDDBitmap(BYTE* yellow, BYTE* magenta, BYTE* cyan, DWORD, DWORD,
                                                         DWORD, const BYTE* row, DWORD, DWORD width,
                                                         DWORD bitsPerPixel, DWORD, DWORD, void* work)
{
    const DWORD bytes = (width + 7) / 8;
    if (yellow == nullptr || magenta == nullptr || cyan == nullptr)
        return;
    std::memset(cyan, 0, bytes);
    std::memset(magenta, 0, bytes);
    std::memset(yellow, 0, bytes);
    if (row == nullptr || work == nullptr || (bitsPerPixel != 24 && bitsPerPixel != 32))
        return;
    WorkArea* area = static_cast<WorkArea*>(work);
    if (area->thresholds[63] == 0)
        FillThresholds(area->thresholds);
    const uint8_t* line = area->thresholds + 8 * (area->rows & 7);
    const DWORD step = bitsPerPixel / 8;
    for (DWORD x = 0; x < width; ++x) {
        // The band's pixels are the driver's RGB palette entries: red in the low byte.
        const BYTE* p = row + static_cast<size_t>(x) * step;   // red, green, blue
        const uint8_t t = line[x & 7];
        const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
        if (255 - p[0] > t)
            cyan[x >> 3] |= bit;
        if (255 - p[1] > t)
            magenta[x >> 3] |= bit;
        if (255 - p[2] > t)
            yellow[x >> 3] |= bit;
    }
    ++area->rows;
}

#ifndef COLOUR_MODULE_WITHOUT_BLACK
// Where all three planes carry ink: the black a printer with its own black ink would use.
__attribute__((visibility("default"))) void ExtractBlackPlane(BYTE* black, const BYTE* cyan, const BYTE* magenta,
                                                              const BYTE* yellow, DWORD bytes)
{
    for (DWORD i = 0; i < bytes; ++i)
        black[i] = static_cast<BYTE>(cyan[i] & magenta[i] & yellow[i]);
}
#endif
}
