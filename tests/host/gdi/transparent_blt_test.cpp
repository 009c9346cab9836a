// TransparentBlt between memory DCs over 32-bit DIB sections: the key colour's pixels keep the
// target, every other pixel is the source's, stretched; bad extents are refused.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace {

// A memory DC with a 32-bit bitmap selected into it. Drawing goes through the DC, while the test
// reads and writes the same pixels through the pointer to the bits.
struct Dib {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    DWORD* bits = nullptr;
    int width = 0;
    Dib(int w, int h, DWORD fill) : width(w)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        // A negative height makes the bitmap top-down, so row 0 in memory is the top row and At
        // can use y as it stands.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<DWORD*>(p);
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
        for (int i = 0; i < w * h; ++i)
            bits[i] = fill;
    }
    ~Dib()
    {
        // The old bitmap goes back first, because GDI does not delete a bitmap properly while it
        // is selected into a DC.
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // Rows of 32-bit pixels need no padding, so a row is exactly width elements long.
    DWORD& At(int x, int y) { return bits[y * width + x]; }
};

// A COLORREF keeps red in the low byte, the reverse of these values. Magenta has equal red and
// blue, so it reads the same as RGB(255, 0, 255).
constexpr DWORD kMagenta = 0xFF00FF;   // as DIB bytes B, G, R: 0x00RRGGBB
constexpr DWORD kBlue = 0x0000FF;
constexpr DWORD kGrey = 0x808080;

}  // namespace

TEST(TransparentBlt, KeyColourKeepsTheTargetAndTheRestIsStretched)
{
    Dib source(2, 2, kMagenta);
    source.At(1, 0) = kBlue;   // one coloured pixel, top right
    Dib target(4, 4, kGrey);
    ASSERT_TRUE(TransparentBlt(target.dc, 0, 0, 4, 4, source.dc, 0, 0, 2, 2, RGB(255, 0, 255)));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            // Doubling turns the source pixel (1, 0) into x 2 to 3 and y 0 to 1 of the target. The
            // mask drops the top byte, which is no part of the colour.
            EXPECT_EQ(x >= 2 && y < 2 ? kBlue : kGrey, target.At(x, y) & 0xFFFFFF);
        }
    }
}

TEST(TransparentBlt, RefusesExtentsOfNoSizeOrMirrored)
{
    Dib source(2, 2, kBlue);
    Dib target(4, 4, kGrey);
    // Target width and height, then source width and height. Each row has one bad value, zero or
    // negative, so each extent is tested by itself.
    const int cases[][4] = {{0, 4, 2, 2}, {4, -4, 2, 2}, {4, 4, 0, 2}, {4, 4, 2, -1}};
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(TransparentBlt(target.dc, 0, 0, c[0], c[1], source.dc, 0, 0, c[2], c[3], 0));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    }
    // The source is all blue and the key is black, so a call that drew anyway would have turned
    // this pixel blue.
    EXPECT_EQ(kGrey, target.At(0, 0) & 0xFFFFFF);
}
