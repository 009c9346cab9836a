// The image-processing plug-in's procedure as the colour image sender calls it: a
// BITMAPINFOHEADER-shaped description of the pixels in and out, and the area of the
// input (rows counted in memory order) that the output holds.
#pragma once
#include <windows.h>

#include <cstddef>

constexpr char kImagePluginProcName[] = "ZRT_img_proc_ex_2";
constexpr DWORD kImagePluginHeaderSize = 40;        // biSize: the BITMAPINFOHEADER part
constexpr DWORD kImagePluginSwappedRgb = 0x10000;   // 24-bit pixels whose first and third byte swap
constexpr DWORD kImagePluginBitFields = 3;          // 32-bit pixels described by the three masks

struct ImagePluginHeader {
    DWORD size;            // kImagePluginHeaderSize
    LONG width;
    LONG height;
    WORD planes;           // 1
    WORD bitsPerPixel;     // 24 or 32
    DWORD compression;     // 0, kImagePluginSwappedRgb or kImagePluginBitFields
    DWORD imageBytes;
    DWORD unused[4];       // resolutions and colour counts: zero
    DWORD masks[3];        // with kImagePluginBitFields only
};
static_assert(sizeof(ImagePluginHeader) == 52 && offsetof(ImagePluginHeader, imageBytes) == 20 &&
                  offsetof(ImagePluginHeader, masks) == 40,
              "ImagePluginHeader");

// TRUE: the output header and bits (in the buffer the driver made) hold the processed area.
using ImagePluginProc = BOOL (*)(ImagePluginHeader* in, void* bitsIn, RECT* area, ImagePluginHeader* out,
                                 void* bitsOut);
