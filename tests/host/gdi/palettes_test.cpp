// Logical palettes on a true-colour host: their entries, a DC's selection, realising, deletion.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "tests/support/host_fixture.h"

namespace {

// Checks logical palettes from creation to deletion, then one-pixel outlines drawn into a DIB. A
// helper lays out the variable-length LOGPALETTE so that tests can state just entries and a
// version. The selection test relies on SelectPalette handing back the previous palette, so each
// call also reports what the one before it left in the DC. The outline test reads pixels straight
// from the DIB's memory and compares them row by row as text.
class PalettesTest : public HostTest {};

HPALETTE Make(std::vector<PALETTEENTRY> entries, WORD version = 0x300)
{
    // The structure declares room for one entry, so the real size is computed. The header takes 4
    // bytes and an entry 4, so three entries need 16; the extra 4 keep a whole LOGPALETTE in the
    // buffer even when there are no entries.
    std::vector<BYTE> bytes(offsetof(LOGPALETTE, palPalEntry) + entries.size() * sizeof(PALETTEENTRY) + 4);
    auto* logical = reinterpret_cast<LOGPALETTE*>(bytes.data());
    logical->palVersion = version;
    logical->palNumEntries = static_cast<WORD>(entries.size());
    if (!entries.empty())
        memcpy(logical->palPalEntry, entries.data(), entries.size() * sizeof(PALETTEENTRY));
    return CreatePalette(logical);
}

TEST_F(PalettesTest, EntriesComeBackAsMade)
{
    HPALETTE palette = Make({{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}});
    ASSERT_NE(nullptr, palette);
    EXPECT_EQ(static_cast<DWORD>(OBJ_PAL), GetObjectType(palette));
    // A null buffer asks for the number of entries.
    EXPECT_EQ(3u, GetPaletteEntries(palette, 0, 0, nullptr));
    PALETTEENTRY got[4];
    memset(got, 0xCC, sizeof(got));
    // Four entries are asked for from index 1 but two remain, so got[0] is entry 1, got[1] is
    // entry 2 and got[2] keeps its fill.
    EXPECT_EQ(2u, GetPaletteEntries(palette, 1, 4, got));  // cut at the palette's end
    EXPECT_EQ(4, got[0].peRed);
    EXPECT_EQ(9, got[1].peBlue);
    EXPECT_EQ(0xCC, got[2].peRed);
    // A start equal to the entry count is already past the end and yields 0.
    EXPECT_EQ(0u, GetPaletteEntries(palette, 3, 1, got));
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_EQ(0u, GetPaletteEntries(palette, 0, 1, got));
    EXPECT_EQ(0u, GetObjectType(palette));
}

TEST_F(PalettesTest, RefusesWhatIsNoPalette)
{
    EXPECT_EQ(nullptr, Make({{1, 2, 3, 0}}, 0x200));
    EXPECT_EQ(nullptr, Make({}));
    EXPECT_EQ(nullptr, CreatePalette(nullptr));
    HDC dc = CreateCompatibleDC(nullptr);
    // The cast gets a brush past the compiler; the call must check the kind of object itself.
    EXPECT_EQ(nullptr, SelectPalette(dc, reinterpret_cast<HPALETTE>(GetStockObject(BLACK_BRUSH)), FALSE));
    EXPECT_EQ(GDI_ERROR, RealizePalette(nullptr));
    DeleteDC(dc);
}

TEST_F(PalettesTest, DcKeepsItsSelection)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HPALETTE first = Make({{1, 2, 3, 0}});
    HPALETTE second = Make({{4, 5, 6, 0}});
    // A new DC already holds a default palette, which is returned here and kept for putting back.
    HPALETTE original = SelectPalette(dc, first, FALSE);
    ASSERT_NE(nullptr, original);
    EXPECT_NE(first, original);
    EXPECT_EQ(0u, RealizePalette(dc));  // no system palette to map into
    EXPECT_EQ(first, SelectPalette(dc, second, TRUE));
    EXPECT_EQ(second, SelectPalette(dc, original, FALSE));
    EXPECT_EQ(original, SelectPalette(dc, original, FALSE));
    EXPECT_TRUE(DeleteObject(original));  // the default palette stays
    // Getting the same handle back shows that the default palette survived DeleteObject, although
    // that call reported success.
    EXPECT_EQ(original, SelectPalette(dc, first, FALSE));
    DeleteObject(first);
    DeleteObject(second);
    DeleteDC(dc);
}

// FrameRect outlines with the brush; DrawFocusRect inverts every other border pixel, twice
// leaves the pixels as they were.
TEST_F(PalettesTest, OutlinesOnAMemoryDc)
{
    BITMAPINFO info = {};
    // The negative height puts the top row first, and six 32-bit pixels make 24 bytes with no row
    // padding, so y * 6 + x finds a pixel.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 6, -5, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, target);
    auto* pixels = static_cast<DWORD*>(bits);
    auto row = [&](int y) {
        std::string text;
        for (int x = 0; x < 6; ++x) {
            const DWORD p = pixels[y * 6 + x] & 0xFFFFFF;  // the unused byte is the engine's
            text += p == 0 ? '.' : p == 0xFFFFFF ? 'W' : '#';
        }
        return text;
    };
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Right and bottom are exclusive: the outline covers x 1 to 4 and y 1 to 3.
    const RECT r{1, 1, 5, 4};
    EXPECT_EQ(1, FrameRect(dc, &r, red));
    EXPECT_EQ("......", row(0));
    EXPECT_EQ(".####.", row(1));
    EXPECT_EQ(".#..#.", row(2));
    EXPECT_EQ(".####.", row(3));
    EXPECT_EQ(0, FrameRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_PEN))));
    // Clearing to black makes each inverted pixel read as white.
    memset(bits, 0, 6 * 5 * 4);
    EXPECT_TRUE(DrawFocusRect(dc, &r));
    EXPECT_EQ("......", row(0));
    // The inverted border pixels are those where x + y is even: (1, 1) and (3, 1) here, then (4,
    // 2) in the next row.
    EXPECT_EQ(".W.W..", row(1));
    EXPECT_EQ("....W.", row(2));
    EXPECT_EQ(".W.W..", row(3));
    EXPECT_TRUE(DrawFocusRect(dc, &r));
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ("......", row(y)) << y;
    DeleteObject(red);
    // The bitmap must leave the DC before it is deleted, since GDI does not delete one that is
    // still selected.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
}

}  // namespace
