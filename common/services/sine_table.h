// The integer sine table both libraries turn watermarks with: sin k degrees x 10000, rounded,
// for k = 0..90, then one more 10000; cos k is entry 90 - k.
#pragma once
#include <windows.h>

constexpr int kSineTableEntries = 92;
extern const SHORT kSineTable[kSineTableEntries];

// sin(degrees) x 10000 for 0..90; the angle is brought into 0..90 first so no read leaves the table.
INT SineTimes10000(INT degrees);
