// LoadBitmapW and LoadImageW: the package's pictures, stretching, and damaged bitmap
// resources, which are refused without a byte read past their size.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "host/testing.h"
#include "tests/support/host_fixture.h"
#include "tests/support/res_builder.h"

namespace {

// Writes bitmap resources into a module, loads them through LoadBitmapW and LoadImageW, and
// compares the resulting pixels or expects a null handle. Staircase makes a small picture whose
// rows all differ, so a flipped or shifted image shows up in the comparison. LoadModule puts the
// resources where LoadLibraryW finds them, and Pixels reads a loaded bitmap back through a blit.
// The damage test alters copies of one staircase, while the last test reads the package's own
// pictures. Callers delete the bitmaps and free the module they get.
constexpr WORD kBitmapType = 2;
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A bottom-up 8-bit DIB of w x h: entry 0 magenta, entry 1 `colour`; row y (from the
// top) holds index 1 in its first y + 1 pixels.
std::vector<BYTE> Staircase(LONG w, LONG h, COLORREF colour)
{
    BITMAPINFOHEADER header = {sizeof(BITMAPINFOHEADER), w, h, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
    // RGBQUAD stores blue, green, red, the reverse of the order RGB() takes them in, so the colour
    // is taken apart and written back to front.
    const RGBQUAD table[2] = {{255, 0, 255, 0}, {GetBValue(colour), GetGValue(colour), GetRValue(colour), 0}};
    std::vector<BYTE> dib(sizeof(header) + sizeof(table));
    memcpy(dib.data(), &header, sizeof(header));
    memcpy(dib.data() + sizeof(header), table, sizeof(table));
    // DIB rows are padded to a multiple of four bytes: a width of 3 gives a stride of 4, so a 3 x
    // 3 picture has 12 bytes of pixels.
    const LONG stride = (w + 3) / 4 * 4;
    // A positive height means the bottom row is stored first. For 3 x 3 this emits 1 1 1 0, then 1
    // 1 0 0, then 1 0 0 0. The check against w keeps index 1 out of the padding when the picture
    // is taller than it is wide.
    for (LONG row = h - 1; row >= 0; --row)
        for (LONG x = 0; x < stride; ++x)
            dib.push_back(x <= row && x < w ? 1 : 0);
    return dib;
}

class LoadImageTest : public HostTest {
protected:
    HMODULE LoadModule(const std::vector<ResEntry>& entries)
    {
        const std::vector<BYTE> res = BuildRes(entries);
        // The system directory is on LoadLibraryW's search path, so the bare file name below is
        // enough. Each call overwrites the same file, and fclose must come before the load so that
        // the bytes have left the stream's buffer.
        const std::string path = root_ + "/C/Windows/System32/PICTURES.DLL";
        FILE* out = fopen(path.c_str(), "wb");
        EXPECT_NE(nullptr, out);
        fwrite(res.data(), 1, res.size(), out);
        fclose(out);
        return LoadLibraryW(u"PICTURES.DLL");
    }

    // The pixels of `bitmap` (w x h of them), read through a blit into a 32-bit DIB section.
    static std::vector<COLORREF> Pixels(HBITMAP bitmap, LONG w, LONG h)
    {
        BITMAPINFO info = {};
        // The negative height makes the section top-down, so pixel (x, y) is at index y * w + x;
        // 32-bit rows need no padding.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC to = CreateCompatibleDC(nullptr);
        HDC from = CreateCompatibleDC(nullptr);
        HGDIOBJ oldTo = SelectObject(to, target);
        HGDIOBJ oldFrom = SelectObject(from, bitmap);
        BitBlt(to, 0, 0, w, h, from, 0, 0, SRCCOPY);
        std::vector<COLORREF> pixels;
        for (LONG i = 0; i < w * h; ++i) {
            const DWORD p = static_cast<const DWORD*>(bits)[i];
            // A 32-bit DIB pixel reads as 0x00RRGGBB but a COLORREF is 0x00BBGGRR, so red and blue
            // change places here.
            pixels.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
        // A bitmap cannot be deleted while it is selected into a DC, so the old objects go back
        // first. This also releases the caller's bitmap, which the caller deletes afterwards.
        SelectObject(to, oldTo);
        SelectObject(from, oldFrom);
        DeleteDC(to);
        DeleteDC(from);
        DeleteObject(target);
        return pixels;
    }
};

TEST_F(LoadImageTest, BitmapKeepsThePicturesPixels)
{
    HMODULE module = LoadModule({{kBitmapType, 7, 0, Staircase(3, 3, RGB(10, 20, 30))}});
    ASSERT_NE(nullptr, module);
    HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(7));
    ASSERT_NE(nullptr, bitmap);
    const COLORREF c = RGB(10, 20, 30), m = kMagenta;
    EXPECT_EQ((std::vector<COLORREF>{c, m, m, c, c, m, c, c, c}), Pixels(bitmap, 3, 3));
    DeleteObject(bitmap);
    // Stretched to twice the width, the same height.
    HANDLE wide = LoadImageW(module, MAKEINTRESOURCEW(7), IMAGE_BITMAP, 6, 0, LR_DEFAULTCOLOR);
    ASSERT_NE(nullptr, wide);
    // Each source pixel appears twice in its row, so the top row c m m becomes c c m m m m. The
    // height of 0 in the call keeps the picture's own three rows.
    EXPECT_EQ((std::vector<COLORREF>{c, c, m, m, m, m, c, c, c, c, m, m, c, c, c, c, c, c}),
              Pixels(static_cast<HBITMAP>(wide), 6, 3));
    DeleteObject(wide);
    FreeLibrary(module);
}

TEST_F(LoadImageTest, RefusesWhatItDoesNotServe)
{
    HMODULE module = LoadModule({{kBitmapType, 7, 0, Staircase(3, 3, 0)}});
    ASSERT_NE(nullptr, module);
    EXPECT_EQ(nullptr, LoadBitmapW(module, MAKEINTRESOURCEW(8)));
    EXPECT_EQ(nullptr, LoadBitmapW(nullptr, MAKEINTRESOURCEW(7)));  // no system bitmaps
    EXPECT_EQ(nullptr, LoadImageW(module, MAKEINTRESOURCEW(7), 1 /* IMAGE_ICON */, 0, 0, 0));
    EXPECT_EQ(nullptr, LoadImageW(module, MAKEINTRESOURCEW(7), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    EXPECT_EQ(nullptr, LoadImageW(module, MAKEINTRESOURCEW(7), IMAGE_BITMAP, -1, 0, 0));
    FreeLibrary(module);
}

struct DamageCase {
    const char* what;
    size_t keep;         // bytes of the staircase kept (0: all)
    // Offsets used below: 4 is biWidth, 8 biHeight, 20 biSizeImage and 32 biClrUsed; 0 is biSize.
    int field;           // header offset to overwrite, -1 none
    DWORD value;
    bool loads;
};

TEST_F(LoadImageTest, DamagedResourcesAreRefused)
{
    const std::vector<BYTE> whole = Staircase(3, 3, RGB(1, 2, 3));   // 40 + 8 + 12 bytes
    // The sound resource is 60 bytes, and the cuts at 39, 47 and 59 each stop one byte short of
    // the end of the header, the colour table and the rows. A biClrUsed of 300 counts as 256
    // entries, or 1024 bytes, which is more than the resource holds.
    const DamageCase cases[] = {
        {"whole", 0, -1, 0, true},
        {"header cut", 39, -1, 0, false},
        {"colour table cut", 47, -1, 0, false},
        {"last row cut", 59, -1, 0, false},
        {"biSize past the resource", 0, 0, 61, false},
        {"biClrUsed past 256 reads the whole table", 0, 32, 300, false},
        {"biSizeImage small does not shorten the rows", 59, 20, 4, false},
        {"zero width", 0, 4, 0, false},
        {"rows far past the bytes", 0, 8, 0x7FFFFFFF, false},
    };
    std::vector<ResEntry> entries;
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::vector<BYTE> dib = whole;
        if (cases[i].keep != 0)
            dib.resize(cases[i].keep);
        if (cases[i].field >= 0)
            memcpy(dib.data() + cases[i].field, &cases[i].value, sizeof(DWORD));
        entries.push_back({kBitmapType, static_cast<WORD>(100 + i), 0, dib});
    }
    HMODULE module = LoadModule(entries);
    ASSERT_NE(nullptr, module);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(100 + i));
        EXPECT_EQ(cases[i].loads, bitmap != nullptr);
        // Stretching to 4 x 4 into a DIB section must accept and refuse the same resources as the
        // plain load above.
        HANDLE image = LoadImageW(module, MAKEINTRESOURCEW(100 + i), IMAGE_BITMAP, 4, 4, LR_CREATEDIBSECTION);
        EXPECT_EQ(cases[i].loads, image != nullptr);
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        if (image != nullptr)
            DeleteObject(image);
    }
    FreeLibrary(module);
}

// Every picture the package's dialog module holds loads at its drawn size.
TEST_F(LoadImageTest, PackagePicturesLoad)
{
    PlaceFile(ZBN36_PACKAGE_BUILD_DIR "/ZBN36WDG.res", u"C:\\Windows\\System32\\ZBN36WDG.DLL");
    HMODULE module = LoadLibraryW(u"ZBN36WDG.DLL");
    ASSERT_NE(nullptr, module);
    const COLORREF m = kMagenta, red = RGB(255, 0, 0), edge = RGB(64, 64, 64);
    const struct {
        WORD id;
        LONG w, h;
        COLORREF corner;  // the top-left pixel: magenta where the picture is transparent
    } pictures[] = {{200, 120, 36, red}, {210, 120, 36, 0},   {241, 36, 36, m},   {244, 36, 36, m},
                    {251, 48, 32, m},    {258, 48, 32, m},    {260, 64, 32, m},   {485, 64, 4, red},
                    {486, 4, 64, red},   {487, 480, 2, edge}, {488, 2, 480, edge}, {498, 16, 16, RGB(236, 240, 246)},
                    {221, 111, 97, m},   {235, 111, 97, m}};
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.id);
        HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(picture.id));
        ASSERT_NE(nullptr, bitmap);
        // Pixels returns the rows from the top, so element 0 is the top-left corner.
        EXPECT_EQ(picture.corner, Pixels(bitmap, picture.w, picture.h)[0]);
        DeleteObject(bitmap);
    }
    FreeLibrary(module);
}

}  // namespace
