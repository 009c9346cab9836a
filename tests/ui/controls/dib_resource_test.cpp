// Bitmap resources are read only within their size: header, colour table and rows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ui/controls/dib_resource.h"

namespace {

struct Shape {
    LONG width;
    LONG height;
    WORD bits;
    DWORD compression;
    DWORD coloursUsed;
    DWORD sizeImage;
};

// A DIB of the shape: header, masks for BI_BITFIELDS, the colour table, stride x rows.
std::vector<BYTE> Dib(const Shape& s, DWORD headerSize = sizeof(BITMAPINFOHEADER))
{
    BITMAPINFOHEADER h = {};
    h.biSize = headerSize;
    h.biWidth = s.width;
    h.biHeight = s.height;
    h.biPlanes = 1;
    h.biBitCount = s.bits;
    h.biCompression = s.compression;
    h.biClrUsed = s.coloursUsed;
    h.biSizeImage = s.sizeImage;
    std::vector<BYTE> bytes(headerSize, 0);
    memcpy(bytes.data(), &h, sizeof(h));
    if (s.compression == BI_BITFIELDS && headerSize == sizeof(BITMAPINFOHEADER))
        bytes.insert(bytes.end(), 12, 0xFF);
    const DWORD colours = s.bits <= 8 ? (s.coloursUsed != 0 ? s.coloursUsed : 1u << s.bits) : 0;
    bytes.insert(bytes.end(), colours * 4, 0x11);
    const LONG rows = s.height < 0 ? -s.height : s.height;
    const size_t stride = (static_cast<size_t>(s.width) * s.bits + 31) / 32 * 4;
    bytes.insert(bytes.end(), stride * static_cast<size_t>(rows), 0x22);
    return bytes;
}

struct ReadCase {
    Shape shape;
    int cut;           // bytes taken off the end (negative: extra bytes)
    bool read;
    UINT colourCount;
    DWORD bitsBytes;
};

const ReadCase kReadCases[] = {
    {{3, 2, 8, BI_RGB, 0, 0}, 0, true, 256, 8},          // biSizeImage 0: stride x rows
    {{3, 2, 8, BI_RGB, 0, 0}, 1, false, 0, 0},           // the last row short by one
    {{3, 2, 8, BI_RGB, 0, 1}, 1, false, 0, 0},           // a small biSizeImage does not excuse it
    {{3, 2, 8, BI_RGB, 0, 0}, -5, true, 256, 8},         // trailing bytes are not rows
    {{3, -2, 8, BI_RGB, 4, 0}, 0, true, 4, 8},           // top-down, four colours used
    {{3, 2, 8, BI_RGB, 257, 0}, 0, false, 0, 0},         // more colours than 8 bits hold
    {{3, 2, 4, BI_RGB, 17, 0}, 0, false, 0, 0},
    {{3, 2, 4, BI_RGB, 16, 0}, 0, true, 16, 8},
    {{17, 1, 1, BI_RGB, 0, 0}, 0, true, 2, 4},
    {{2, 2, 24, BI_RGB, 0, 0}, 0, true, 0, 16},          // no colour table above 8 bits
    {{2, 2, 24, BI_RGB, 5, 0}, 0, true, 0, 16},
    {{2, 2, 32, BI_BITFIELDS, 0, 0}, 0, true, 0, 16},
    {{2, 2, 32, BI_BITFIELDS, 0, 0}, 1, false, 0, 0},
    {{2, 2, 24, BI_BITFIELDS, 0, 0}, 0, false, 0, 0},    // masks only at 16 and 32 bits
    {{2, 2, 8, 1 /* BI_RLE8 */, 0, 0}, 0, false, 0, 0},
    {{2, 2, 7, BI_RGB, 0, 0}, 0, false, 0, 0},
    {{0, 2, 8, BI_RGB, 0, 0}, 0, false, 0, 0},
    {{2, 0, 8, BI_RGB, 0, 0}, 0, false, 0, 0},
    {{0x40000000, 0x40000000, 32, BI_RGB, 0, 0}, 0, false, 0, 0},  // rows far past the bytes
};

TEST(DibResource, ReadsOnlyWithinTheResource)
{
    for (size_t i = 0; i < std::size(kReadCases); ++i) {
        SCOPED_TRACE(i);
        const ReadCase& row = kReadCases[i];
        std::vector<BYTE> bytes = row.shape.width < 0x10000 ? Dib(row.shape) : Dib({1, 1, 32, BI_RGB, 0, 0});
        if (row.shape.width >= 0x10000) {
            LONG big = row.shape.width;
            memcpy(bytes.data() + 4, &big, 4);
            memcpy(bytes.data() + 8, &big, 4);
        }
        if (row.cut < 0)
            bytes.insert(bytes.end(), static_cast<size_t>(-row.cut), 0);
        const DWORD size = static_cast<DWORD>(bytes.size() - (row.cut > 0 ? row.cut : 0));
        DibResource dib;
        ASSERT_EQ(row.read, ReadDibResource(bytes.data(), size, &dib));
        if (!row.read)
            continue;
        EXPECT_EQ(row.colourCount, dib.colourCount);
        EXPECT_EQ(row.bitsBytes, dib.bitsBytes);
        EXPECT_LE(dib.bits + dib.bitsBytes, bytes.data() + size);
        EXPECT_EQ(row.colourCount == 0, dib.colours == nullptr);
    }
}

TEST(DibResource, HeaderMustFit)
{
    const std::vector<BYTE> dib = Dib({2, 2, 8, BI_RGB, 2, 0});
    DibResource read;
    for (DWORD size : {0u, 1u, 39u})
        EXPECT_FALSE(ReadDibResource(dib.data(), size, &read)) << size;
    std::vector<BYTE> longHeader = dib;
    const DWORD claimed = static_cast<DWORD>(dib.size()) + 1;  // biSize past the resource
    memcpy(longHeader.data(), &claimed, 4);
    EXPECT_FALSE(ReadDibResource(longHeader.data(), static_cast<DWORD>(longHeader.size()), &read));
    const DWORD small = 12;                                      // an OS/2 core header is not taken
    memcpy(longHeader.data(), &small, 4);
    EXPECT_FALSE(ReadDibResource(longHeader.data(), static_cast<DWORD>(longHeader.size()), &read));
    // A longer header (a version 5 one) puts the colour table after itself.
    const std::vector<BYTE> v5 = Dib({2, 2, 8, BI_RGB, 2, 0}, 124);
    ASSERT_TRUE(ReadDibResource(v5.data(), static_cast<DWORD>(v5.size()), &read));
    EXPECT_EQ(v5.data() + 124, reinterpret_cast<const BYTE*>(read.colours));
    EXPECT_EQ(v5.data() + 124 + 8, read.bits);
    EXPECT_FALSE(ReadDibResource(nullptr, 100, &read));
}

TEST(DibResource, InfoCarriesTheGivenColourTable)
{
    const std::vector<BYTE> bytes = Dib({3, 2, 8, BI_RGB, 3, 0});
    DibResource dib;
    ASSERT_TRUE(ReadDibResource(bytes.data(), static_cast<DWORD>(bytes.size()), &dib));
    const RGBQUAD table[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    BITMAPINFO* info = NewDibInfo(dib, table);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(40u, info->bmiHeader.biSize);
    EXPECT_EQ(3u, info->bmiHeader.biClrUsed);
    EXPECT_EQ(8u, info->bmiHeader.biSizeImage);
    EXPECT_EQ(0, memcmp(info->bmiColors, table, sizeof(table)));
    delete[] reinterpret_cast<BYTE*>(info);
}

}  // namespace
