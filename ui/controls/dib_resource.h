// A bitmap resource (a DIB: header, colour table, pixel rows) read within the bytes the
// resource holds, and turned into what the picture controls draw from.
#pragma once
#include <windows.h>

// What the picture controls take of a bitmap resource; every pointer lies in the resource.
struct DibResource {
    BITMAPINFOHEADER header;  // the first 40 bytes, copied
    const DWORD* masks;       // the three BI_BITFIELDS masks, else NULL
    const RGBQUAD* colours;   // the colour table, NULL without one
    UINT colourCount;         // 0 above 8 bits per pixel; at most 256
    const BYTE* bits;         // the pixel rows
    DWORD bitsBytes;          // stride x rows, all within the resource
    LONG width;
    LONG height;              // rows, positive
};

// False for anything that is not a whole DIB within `size` bytes: a header short of
// 40 bytes or longer than the resource, a depth other than 1, 4, 8, 16, 24 or 32, a
// compression other than BI_RGB (or BI_BITFIELDS at 16 and 32 bits), a used-colour
// count past 2^depth, or rows that do not fit. biSizeImage 0 means stride x rows.
bool ReadDibResource(const void* data, DWORD size, DibResource* dib);

// The bitmap resource `pictureId` (its low word) of `module` and its size in *size:
// FindResourceW with RT_BITMAP, LoadResource, SizeofResource. NULL when a step fails.
HGLOBAL LoadBitmapResource(HMODULE module, ULONG_PTR pictureId, DWORD* size);

// A 40-byte header, masks and the given colour table (count entries of the DIB's own
// when colours is NULL) as one BITMAPINFO for CreateDIBSection; the caller frees it
// with delete[].
BITMAPINFO* NewDibInfo(const DibResource& dib, const RGBQUAD* colours);
// A DIB section on `dc` holding the picture's pixels with `colours` as its colour table
// (the DIB's own when NULL); NULL when it cannot be made.
HBITMAP CreatePictureBitmap(HDC dc, const DibResource& dib, const RGBQUAD* colours);
