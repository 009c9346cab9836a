// The pattern brushes and images of a job file: `brush pattern "FILE.bmp"` and `image ...
// "FILE.bmp"` name a BMP file next to the job file (a plain file name: no folder, no path). Each
// file is read once per command after parsing, checked against its own sizes, and kept as the
// packed DIB that CreateDIBPatternBrushPt and StretchDIBits take.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "tools/zbn36print/job_file.h"

// A pattern's sides are at most this many pixels, an image's this many (a page at 600 dpi).
constexpr LONG kMaxPatternSide = 1024;
constexpr LONG kMaxImageSide = 8192;

// The packed DIB (40-byte header, colour table, rows) of an uncompressed BMP of 1, 4, 8 or 24
// bits per pixel; false with what is wrong. Every size the file claims is checked against
// the bytes it has.
bool ReadBmpPattern(std::string_view file, std::vector<BYTE>* packedDib, std::string* why);
// The same for an image, whose sides may be up to kMaxImageSide.
bool ReadBmpImage(std::string_view file, std::vector<BYTE>* packedDib, std::string* why);

// Reads every pattern and image file the job names from `jobDir`; FALSE at the first that cannot be
// read or is not such a BMP, naming the command's line.
BOOL LoadJobPatterns(JobFile* job, const std::string& jobDir, JobMessage* error);
