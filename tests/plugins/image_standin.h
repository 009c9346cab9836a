// The image plug-in stand-in's contract as the tests see it: its transform, its call log
// and its switch.
// The transform inverts every byte of the area (its own inverse); the output holds only
// the area's rows, in the input's row order, each a multiple of 4 bytes long.
#pragma once

namespace image_standin {

constexpr unsigned char kInvert = 0xFF;

// ImageStandInCalls: the log, one line per call since the last reset:
// "in WxH bpp=B comp=C bytes=N area=L,T,R,B masks=R,G,B".
// ImageStandInSet: "Fail" (0/1: answer FALSE), "BitsPerPixel" (reported instead of the
// input's, 0: the input's).
using CallsProc = const char* (*)();
using SetProc = void (*)(const char* name, int value);
using ResetProc = void (*)();

}  // namespace image_standin
