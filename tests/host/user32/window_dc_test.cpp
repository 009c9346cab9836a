// Drawing on a window's DC as its WM_PAINT does: the pixels of shapes, lines, text, regions and
// images on the window's bitmap (read back through a blit), palettes, the drawing log, and the
// monochrome conversions of blits between memory DCs.
#include "host/testing.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Draws on a window's paint DC and checks the resulting pixels or the drawing log; a second
// fixture checks where mouse messages go. A drawing test hands a lambda to WindowDcTest::Paint,
// which stores it in g_paint, lets UpdateWindow bring WM_PAINT to PaintProc, and copies the window
// into a Pixels through ReadBack. The window, the copy and the indexing in Pixels share these two
// sizes. MouseTest works without painting: its windows record what they hear in g_heard.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr COLORREF kWhite = RGB(255, 255, 255);

// PaintProc is a plain callback that knows nothing of the fixture, so the drawing code reaches it
// through this global.
std::function<void(HDC)> g_paint;

LRESULT CALLBACK PaintProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        // The background is erased with the class's white brush before the lambda draws, so a
        // white pixel in a test is one that nothing touched. BeginPaint and EndPaint stay paired
        // even when there is no lambda.
        HDC dc = BeginPaint(hwnd, &ps);
        if (g_paint)
            g_paint(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The pixels of a 32-bit DIB section as COLORREFs.
struct Pixels {
    std::vector<COLORREF> colors;
    // Rows are stored top first without padding: pixel (5, 2) is at 2 * 64 + 5 = 133. The caller
    // keeps x in 0 to 63 and y in 0 to 47.
    COLORREF At(int x, int y) const { return colors[static_cast<size_t>(y) * kWidth + x]; }
    int CountOf(COLORREF c, const RECT& r) const
    {
        // Right and bottom are left out, as in GDI, so a RECT of {0, 0, kWidth, kHeight} counts
        // the whole picture.
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += At(x, y) == c ? 1 : 0;
        return n;
    }
    // The box of the pixels that are not white; empty when there are none.
    RECT Inked() const
    {
        // Starts inside out so that the first inked pixel sets all four edges: a single one at (5,
        // 7) gives {5, 7, 6, 8}. Without ink the box stays {64, 48, 0, 0}, so left < right tells
        // whether anything was drawn.
        RECT box{kWidth, kHeight, 0, 0};
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (At(x, y) != kWhite)
                    box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                               std::max<LONG>(box.bottom, y + 1)};
        return box;
    }
};

BITMAPINFO TopDown32(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory; with a positive one At would read the
    // picture upside down. At 32 bits a row needs no padding, so ReadBack can walk the pixels as
    // one flat array.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Copies a DC's pixels out through a DIB section of our own.
Pixels ReadBack(HDC from)
{
    BITMAPINFO info = TopDown32(kWidth, kHeight);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC copy = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(copy, section);
    EXPECT_TRUE(BitBlt(copy, 0, 0, kWidth, kHeight, from, 0, 0, SRCCOPY));
    Pixels pixels;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        // A DIB pixel is 0x00RRGGBB while a COLORREF is 0x00BBGGRR, so red and blue change places:
        // 0x00FF0000 becomes 0x000000FF. The masks also drop the unused top byte, which would
        // spoil comparisons.
        const uint32_t p = static_cast<const uint32_t*>(bits)[i];
        pixels.colors.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    }
    // The section must be out of the DC before it can be deleted, and `bits` dies with the
    // section, so the pixels are copied out before this point.
    SelectObject(copy, previous);
    DeleteDC(copy);
    DeleteObject(section);
    return pixels;
}

class WindowDcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetHost();
        WNDCLASSW wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = PaintProc;
        wc.lpszClassName = u"WindowDcTest";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        ASSERT_NE(0, RegisterClassW(&wc));
        // A popup without a border has a client area of the full 64 by 48, which is what ReadBack
        // copies.
        window_ = CreateWindowExW(0, u"WindowDcTest", u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window_);
    }
    void TearDown() override
    {
        // Emptied before the window goes: the lambdas hold references to locals of the test body,
        // which has ended by now, so they must not run again.
        g_paint = nullptr;
        DestroyWindow(window_);
        UnregisterClassW(u"WindowDcTest", nullptr);
        host::ResetHost();
    }

    // Paints the window with `draw` (on its erased white background) and reads its pixels back.
    Pixels Paint(std::function<void(HDC)> draw)
    {
        g_paint = std::move(draw);
        // Paint counts on UpdateWindow to run PaintProc before it returns, so a lambda may capture
        // the caller's locals by reference. It also counts on this for repeated calls, as nothing
        // here invalidates the window.
        EXPECT_TRUE(UpdateWindow(window_));
        // The paint DC ended with EndPaint, but the pixels belong to the window and can be read
        // through another DC.
        HDC dc = GetDC(window_);
        EXPECT_NE(nullptr, dc);
        Pixels pixels = ReadBack(dc);
        EXPECT_EQ(1, ReleaseDC(window_, dc));
        return pixels;
    }

    HWND window_ = nullptr;
};

// Selects a pen and a brush for `draw` and deletes them after.
void WithPenAndBrush(HDC dc, HPEN pen, HBRUSH brush, const std::function<void()>& draw)
{
    // Null stands for "none" here. Leaving the DC alone instead would draw with its default black
    // pen and fill with its default white brush.
    HGDIOBJ oldPen = SelectObject(dc, pen != nullptr ? pen : GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, brush != nullptr ? brush : GetStockObject(NULL_BRUSH));
    draw();
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    // The function owns what it is given, so callers can pass CreatePen or CreateSolidBrush
    // directly. Deletion has to follow the two SelectObject calls above, because a selected object
    // cannot be deleted.
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST_F(WindowDcTest, ShapesAndLinesLightThePixelsGdiLights)
{
    const COLORREF red = RGB(255, 0, 0);
    const COLORREF blue = RGB(0, 0, 255);
    const COLORREF black = RGB(0, 0, 0);
    struct Probe {
        int x, y;
        COLORREF color;
    };
    // The probes sit just inside and just outside the edges, where off-by-one errors show.
    // Rectangle(10, 10, 30, 20) covers columns 10 to 29 and rows 10 to 19, so (29, 19) is outline
    // and (30, 20) is still white.
    const struct {
        const char* name;
        std::function<void(HDC)> draw;
        std::vector<Probe> probes;
    } cases[] = {
        {"rectangle: outline on its first and last pixels, filled inside, right and bottom left out",
         [&](HDC dc) { WithPenAndBrush(dc, CreatePen(PS_SOLID, 1, black), CreateSolidBrush(red), [&] { Rectangle(dc, 10, 10, 30, 20); }); },
         {{10, 10, black}, {29, 19, black}, {20, 15, red}, {30, 20, kWhite}, {9, 10, kWhite}}},
        {"ellipse without a pen: its middle filled, its box's corners not",
         [&](HDC dc) { WithPenAndBrush(dc, nullptr, CreateSolidBrush(blue), [&] { Ellipse(dc, 0, 0, 21, 21); }); },
         {{10, 10, blue}, {0, 0, kWhite}, {19, 1, kWhite}}},
        {"round rectangle: corners rounded off",
         [&](HDC dc) { WithPenAndBrush(dc, nullptr, CreateSolidBrush(red), [&] { RoundRect(dc, 0, 0, 40, 30, 16, 16); }); },
         {{20, 15, red}, {0, 0, kWhite}, {20, 1, red}}},
        {"a line leaves out its last pixel",
         [&](HDC dc) { MoveToEx(dc, 5, 5, nullptr); LineTo(dc, 15, 5); },
         {{5, 5, black}, {14, 5, black}, {15, 5, kWhite}, {10, 6, kWhite}}},
        {"a geometric pen is as wide as asked",
         [&](HDC dc) { WithPenAndBrush(dc, CreatePen(PS_SOLID, 5, blue), nullptr, [&] { MoveToEx(dc, 5, 20, nullptr); LineTo(dc, 50, 20); }); },
         {{20, 18, blue}, {20, 22, blue}, {20, 24, kWhite}, {20, 16, kWhite}}},
        {"a polyline through three points",
         [&](HDC dc) { const POINT p[] = {{2, 2}, {2, 12}, {12, 12}}; Polyline(dc, p, 3); },
         {{2, 6, black}, {7, 12, black}, {7, 7, kWhite}}},
        {"a crossed figure: alternate leaves its middle open",
         [&](HDC dc) {
             SetPolyFillMode(dc, ALTERNATE);
             // The star is one closed line that crosses itself and encloses its middle twice. A
             // ray going right from (30, 22) meets two edges, an even number, so ALTERNATE leaves
             // that pixel open; from (30, 8), in the tip, it meets one and the pixel is filled.
             const POINT star[] = {{30, 2}, {40, 40}, {10, 14}, {50, 14}, {20, 40}};
             WithPenAndBrush(dc, nullptr, CreateSolidBrush(red), [&] { Polygon(dc, star, 5); });
         },
         {{30, 22, kWhite}, {30, 8, red}}},
        {"a crossed figure: winding fills its middle",
         [&](HDC dc) {
             // WINDING adds up directions instead. Both edges right of (30, 22) run downward, so
             // they count as 2 rather than cancelling out, and the middle is filled.
             SetPolyFillMode(dc, WINDING);
             const POINT star[] = {{30, 2}, {40, 40}, {10, 14}, {50, 14}, {20, 40}};
             WithPenAndBrush(dc, nullptr, CreateSolidBrush(red), [&] { Polygon(dc, star, 5); });
         },
         {{30, 22, red}, {30, 8, red}}},
        {"two polygons at once",
         [&](HDC dc) {
             const POINT p[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {20, 0}, {30, 0}, {30, 10}, {20, 10}};
             // The points are one flat list that the counts cut into two squares. Each is closed
             // on its own, so nothing joins them across x = 10 to 20.
             const INT counts[] = {4, 4};
             WithPenAndBrush(dc, nullptr, CreateSolidBrush(blue), [&] { PolyPolygon(dc, p, counts, 2); });
         },
         {{5, 5, blue}, {25, 5, blue}, {15, 5, kWhite}}},
        {"frame rectangle: the border in the brush, the inside kept",
         [&](HDC dc) { HBRUSH b = CreateSolidBrush(red); const RECT r{4, 4, 20, 16}; FrameRect(dc, &r, b); DeleteObject(b); },
         {{4, 4, red}, {19, 15, red}, {4, 10, red}, {10, 10, kWhite}, {20, 16, kWhite}}},
        {"fill rectangle with a system colour index",
         [&](HDC dc) { const RECT r{0, 0, 8, 8}; FillRect(dc, &r, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1)); },
         {{3, 3, GetSysColor(COLOR_HIGHLIGHT)}, {8, 8, kWhite}}},
        {"a hatch brush paints its lines and, opaque, its gaps in the background colour",
         [&](HDC dc) {
             // The gaps take the DC's background colour at the time of the fill, so it is set
             // first. The background mode is left at its default, OPAQUE; TRANSPARENT would leave
             // the gaps white.
             SetBkColor(dc, blue);
             HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, red);
             const RECT r{0, 0, 16, 16};
             FillRect(dc, &r, hatch);
             DeleteObject(hatch);
         },
         {{1, 1, blue}}},
        {"a clip rectangle keeps the drawing inside it",
         [&](HDC dc) {
             // The clip box leaves out its right and bottom edges too, which is why (20, 20) stays
             // white.
             IntersectClipRect(dc, 10, 10, 20, 20);
             HBRUSH b = CreateSolidBrush(red);
             const RECT r{0, 0, kWidth, kHeight};
             FillRect(dc, &r, b);
             DeleteObject(b);
         },
         {{15, 15, red}, {5, 5, kWhite}, {20, 20, kWhite}}},
        {"an elliptic clip region bounds a rectangle",
         [&](HDC dc) {
             HRGN round = CreateEllipticRgn(0, 0, 40, 40);
             SelectClipRgn(dc, round);
             // SelectClipRgn works with a copy of the region, so the handle can go before the
             // drawing starts.
             DeleteObject(round);
             // Without a pen Rectangle ends one pixel earlier, so 41 is needed to fill the 40 by
             // 40 box around the ellipse.
             WithPenAndBrush(dc, nullptr, CreateSolidBrush(blue), [&] { Rectangle(dc, 0, 0, 41, 41); });
         },
         {{20, 20, blue}, {1, 1, kWhite}}},
        {"inverting turns white black",
         [&](HDC dc) { const RECT r{0, 0, 4, 4}; InvertRect(dc, &r); },
         {{1, 1, black}, {5, 5, kWhite}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Pixels pixels = Paint(c.draw);
        for (const Probe& p : c.probes)
            EXPECT_EQ(p.color, pixels.At(p.x, p.y)) << "at " << p.x << "," << p.y;
    }
}

// The first lambda leaves a null pen, a red text colour and a one-pixel clip behind and restores
// nothing. If any of the pen or clip survived into the second paint, the line at y = 20 would be
// missing.
TEST_F(WindowDcTest, EachPaintStartsWithTheDcsDefaults)
{
    Paint([](HDC dc) {
        SelectObject(dc, GetStockObject(NULL_PEN));
        SetTextColor(dc, RGB(255, 0, 0));
        IntersectClipRect(dc, 0, 0, 1, 1);
    });
    const Pixels pixels = Paint([](HDC dc) {
        MoveToEx(dc, 20, 20, nullptr);
        LineTo(dc, 30, 20);
    });
    EXPECT_EQ(RGB(0, 0, 0), pixels.At(25, 20)) << "the black pen again, no clip";
}

TEST_F(WindowDcTest, FocusRectanglesInvertEveryOtherBorderPixelAndUndoThemselves)
{
    // The border is inverted in every second pixel, so on white (2, 2) turns black and (3, 2)
    // stays. Inverting the same pixels again restores them, hence no black at all after two calls.
    const RECT r{2, 2, 22, 12};
    const Pixels once = Paint([&](HDC dc) { DrawFocusRect(dc, &r); });
    EXPECT_EQ(RGB(0, 0, 0), once.At(2, 2));
    EXPECT_EQ(kWhite, once.At(3, 2));
    EXPECT_EQ(kWhite, once.At(10, 6)) << "the inside stays";
    const Pixels twice = Paint([&](HDC dc) {
        DrawFocusRect(dc, &r);
        DrawFocusRect(dc, &r);
    });
    EXPECT_EQ(0, twice.CountOf(RGB(0, 0, 0), RECT{0, 0, kWidth, kHeight}));
}

// A negative height asks for the height of the characters rather than of the cell. Escapement is
// in tenths of a degree, counter-clockwise, so 900 is a quarter turn. The orientation is set to
// match it, as GDI's default graphics mode expects the two to agree.
LOGFONTW Face(LONG height, LONG escapement)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    lf.lfWeight = FW_BOLD;
    const char16_t face[] = u"Arial";
    // The range includes the terminating zero, so six characters are copied into the 32 of
    // lfFaceName.
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    return lf;
}

TEST_F(WindowDcTest, TextRunsAlongItsEscapement)
{
    const struct {
        const char* name;
        LONG escapement;
        int x, y;
        bool wide;  // the ink is wider than high
    } cases[] = {
        {"upright", 0, 4, 10, true},
        {"turned a quarter: it runs upward", 900, 20, 44, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Pixels pixels = Paint([&](HDC dc) {
            const LOGFONTW lf = Face(-14, c.escapement);
            HFONT font = CreateFontIndirectW(&lf);
            HGDIOBJ previous = SelectObject(dc, font);
            SetBkMode(dc, TRANSPARENT);
            EXPECT_TRUE(TextOutW(dc, c.x, c.y, u"HHHHH", 5));
            SelectObject(dc, previous);
            DeleteObject(font);
        });
        const RECT ink = pixels.Inked();
        // A blank picture would give the inside-out box of Inked, whose width and height mean
        // nothing, so ink is required first.
        ASSERT_LT(ink.left, ink.right);
        EXPECT_EQ(c.wide, ink.right - ink.left > ink.bottom - ink.top);
        // The box's bottom is one past the last inked row, so c.y + 1 still allows ink on the row
        // of the reference point itself.
        if (c.escapement == 900)
            EXPECT_LE(ink.bottom, c.y + 1) << "the string goes up from its reference point";
        else
            EXPECT_GE(ink.top, c.y) << "top-aligned text lies below its reference point";
    }
}

TEST_F(WindowDcTest, GlyphIndicesFromCharacterPlacementDrawTheSameText)
{
    auto draw = [](bool byGlyphs) {
        // Captured by value: the outer lambda has returned by the time Paint runs the inner one,
        // and a reference to its parameter would dangle.
        return [byGlyphs](HDC dc) {
            const LOGFONTW lf = Face(-16, 0);
            HFONT font = CreateFontIndirectW(&lf);
            HGDIOBJ previous = SelectObject(dc, font);
            const char16_t text[] = u"Wm";
            if (byGlyphs) {
                WCHAR glyphs[64] = {};
                GCP_RESULTSW results{};
                results.lStructSize = sizeof(results);
                results.lpGlyphs = glyphs;
                // This field goes both ways: it tells the room in the buffer on the way in and the
                // glyphs written on the way out, 2 for "Wm". It is then used as the length for
                // ExtTextOutW.
                results.nGlyphs = 64;
                const DWORD extent = GetCharacterPlacementW(dc, text, 2, 0, &results, 0);
                SIZE size{};
                GetTextExtentPoint32W(dc, text, 2, &size);
                EXPECT_EQ(size.cx, static_cast<LONG>(LOWORD(extent)));
                EXPECT_EQ(2u, results.nGlyphs);
                EXPECT_NE(glyphs[0], u'W') << "indices, not characters";
                // Without ETO_GLYPH_INDEX the indices would be taken for characters and other
                // shapes drawn.
                ExtTextOutW(dc, 4, 4, ETO_GLYPH_INDEX, nullptr, glyphs, results.nGlyphs, nullptr);
            } else {
                ExtTextOutW(dc, 4, 4, 0, nullptr, text, 2, nullptr);
            }
            SelectObject(dc, previous);
            DeleteObject(font);
        };
    };
    const Pixels byChars = Paint(draw(false));
    const Pixels byGlyphs = Paint(draw(true));
    // Two blank pictures would be equal as well, so some ink is required before the comparison
    // means anything.
    EXPECT_GT(byChars.CountOf(RGB(0, 0, 0), RECT{0, 0, kWidth, kHeight}), 20);
    EXPECT_EQ(byChars.colors, byGlyphs.colors);
}

// An 8-bit DIB of 2 x 1 pixels whose colour table is WORD indexes (DIB_PAL_COLORS) or RGBQUADs.
struct IndexedDib {
    // The whole struct is passed as a BITMAPINFO, whose colour table starts right after the
    // header, so these two members must stay next to each other in this order.
    BITMAPINFOHEADER header{};
    WORD table[256] = {};
    // Two pixels with the indexes 0 and 1, then two bytes of padding, because a DIB row is a
    // multiple of four bytes.
    BYTE bits[4] = {0, 1, 0, 0};
};

TEST_F(WindowDcTest, PaletteIndexedImagesTakeTheSelectedPalettesColours)
{
    struct {
        LOGPALETTE head;
        // LOGPALETTE declares room for one entry only; this member continues its array in memory,
        // which is what lets palNumEntries be 2.
        PALETTEENTRY more[1];
    } logical{};
    logical.head.palVersion = 0x300;
    logical.head.palNumEntries = 2;
    logical.head.palPalEntry[0] = PALETTEENTRY{10, 200, 30, 0};
    logical.more[0] = PALETTEENTRY{250, 5, 128, 0};
    HPALETTE palette = CreatePalette(&logical.head);
    ASSERT_NE(nullptr, palette);
    PALETTEENTRY read[2] = {};
    EXPECT_EQ(2u, GetPaletteEntries(palette, 0, 2, read));
    EXPECT_EQ(250, read[1].peRed);
    IndexedDib dib;
    dib.header.biSize = sizeof(BITMAPINFOHEADER);
    dib.header.biWidth = 2;
    dib.header.biHeight = 1;
    dib.header.biPlanes = 1;
    dib.header.biBitCount = 8;
    dib.header.biClrUsed = 2;
    dib.table[0] = 1;  // pixel 0 shows palette entry 1
    // The table swaps the two entries, so a blit that took the pixel values for palette indexes
    // directly would show the colours the wrong way round.
    dib.table[1] = 0;
    const Pixels pixels = Paint([&](HDC dc) {
        HPALETTE previous = SelectPalette(dc, palette, FALSE);
        EXPECT_EQ(GetStockObject(DEFAULT_PALETTE), previous);
        EXPECT_EQ(0u, RealizePalette(dc)) << "a true-colour DC has no palette to set";
        // Two pixels stretched over 20 columns get ten each, so x = 3 shows pixel 0 and x = 15
        // pixel 1. The result counts the source's scan lines, 1, not the ten rows drawn.
        EXPECT_EQ(1, StretchDIBits(dc, 0, 0, 20, 10, 0, 0, 2, 1, dib.bits, reinterpret_cast<BITMAPINFO*>(&dib),
                                   DIB_PAL_COLORS, SRCCOPY));
        // This call does not stretch: the two pixels land at x = 30 and 31.
        EXPECT_EQ(static_cast<int>(1), SetDIBitsToDevice(dc, 30, 0, 2, 1, 0, 0, 0, 1, dib.bits,
                                                         reinterpret_cast<BITMAPINFO*>(&dib), DIB_PAL_COLORS));
        // Put back so that the palette is no longer in use when it is deleted at the end.
        SelectPalette(dc, previous, FALSE);
    });
    EXPECT_EQ(RGB(250, 5, 128), pixels.At(3, 3));
    EXPECT_EQ(RGB(10, 200, 30), pixels.At(15, 3));
    EXPECT_EQ(RGB(250, 5, 128), pixels.At(30, 0));
    EXPECT_EQ(RGB(10, 200, 30), pixels.At(31, 0));
    EXPECT_TRUE(DeleteObject(palette)) << "selected back out";
}

TEST_F(WindowDcTest, AWindowDcIsATrueColourDisplay)
{
    // The expectations are inside the lambda because the DC exists only between BeginPaint and
    // EndPaint.
    Paint([](HDC dc) {
        EXPECT_EQ(96, GetDeviceCaps(dc, LOGPIXELSX));
        EXPECT_EQ(32, GetDeviceCaps(dc, BITSPIXEL));
        EXPECT_EQ(DT_RASDISPLAY, GetDeviceCaps(dc, TECHNOLOGY));
        EXPECT_EQ(0, GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE);
        EXPECT_EQ(kWidth, GetDeviceCaps(dc, HORZRES));
        EXPECT_EQ(RGB(1, 2, 3), GetNearestColor(dc, RGB(1, 2, 3)));
        PALETTEENTRY entries[4];
        EXPECT_EQ(0u, GetSystemPaletteEntries(dc, 0, 4, entries));
        HBITMAP colour = CreateCompatibleBitmap(dc, 5, 3);
        BITMAP bm{};
        EXPECT_EQ(static_cast<int>(sizeof(bm)), GetObjectW(colour, sizeof(bm), &bm));
        EXPECT_EQ(5, bm.bmWidth);
        EXPECT_EQ(32, bm.bmBitsPixel);
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP mono = CreateCompatibleBitmap(memory, 5, 3);  // its first bitmap is monochrome
        EXPECT_EQ(static_cast<int>(sizeof(bm)), GetObjectW(mono, sizeof(bm), &bm));
        EXPECT_EQ(1, bm.bmBitsPixel);
        DeleteDC(memory);
        DeleteObject(colour);
        DeleteObject(mono);
    });
}

// Follows two pixels through both conversions: (1, 1) goes from magenta to a 1 bit to yellow, and
// (6, 1) from green to a 0 bit to blue. The colours seen at the end occur nowhere in the picture,
// so they can only come from the window DC's settings.
TEST_F(WindowDcTest, BlitsBetweenColourAndMonochromeUseTheDcsColours)
{
    const COLORREF magenta = RGB(255, 0, 255);
    const Pixels pixels = Paint([&](HDC dc) {
        // A colour picture: magenta left half, green right half.
        HDC picture = CreateCompatibleDC(dc);
        HBITMAP colour = CreateCompatibleBitmap(dc, 8, 4);
        HGDIOBJ oldColour = SelectObject(picture, colour);
        HBRUSH m = CreateSolidBrush(magenta);
        HBRUSH g = CreateSolidBrush(RGB(0, 160, 0));
        const RECT left{0, 0, 4, 4}, right{4, 0, 8, 4};
        FillRect(picture, &left, m);
        FillRect(picture, &right, g);
        // Its mask: magenta (the picture DC's background colour) white, the rest black.
        HDC maskDc = CreateCompatibleDC(dc);
        HBITMAP mask = CreateBitmap(8, 4, 1, 1, nullptr);
        HGDIOBJ oldMask = SelectObject(maskDc, mask);
        // Set on the source DC, since that is the one whose background colour decides which pixels
        // become 1 bits. Setting it on the mask's DC would not help.
        SetBkColor(picture, magenta);
        EXPECT_TRUE(BitBlt(maskDc, 0, 0, 8, 4, picture, 0, 0, SRCCOPY));
        // The mask onto the window: 0 bits in its text colour, 1 bits in its background colour.
        SetTextColor(dc, RGB(0, 0, 255));
        SetBkColor(dc, RGB(255, 255, 0));
        EXPECT_TRUE(BitBlt(dc, 0, 0, 8, 4, maskDc, 0, 0, SRCCOPY));
        // The bitmaps leave their DCs first, then the DCs go, then the bitmaps, as a bitmap that
        // is still selected cannot be deleted.
        SelectObject(maskDc, oldMask);
        SelectObject(picture, oldColour);
        DeleteDC(maskDc);
        DeleteDC(picture);
        DeleteObject(mask);
        DeleteObject(colour);
        DeleteObject(m);
        DeleteObject(g);
    });
    EXPECT_EQ(RGB(255, 255, 0), pixels.At(1, 1)) << "magenta was the background: a 1 bit";
    EXPECT_EQ(RGB(0, 0, 255), pixels.At(6, 1)) << "green was not: a 0 bit";
}

TEST_F(WindowDcTest, PolygonRegionsAreHitTestedAndPainted)
{
    // The slanted side is the line x + y = 20, so (5, 10) with the sum 15 lies inside and (15, 15)
    // with 30 outside.
    const POINT triangle[] = {{0, 0}, {20, 0}, {0, 20}};
    HRGN region = CreatePolygonRgn(triangle, 3, ALTERNATE);
    ASSERT_NE(nullptr, region);
    const struct {
        int x, y;
        bool inside;
    } hits[] = {{1, 1, true}, {5, 10, true}, {15, 15, false}, {19, 19, false}, {-1, 0, false}, {25, 2, false}};
    for (const auto& h : hits)
        EXPECT_EQ(h.inside, PtInRegion(region, h.x, h.y) != FALSE) << h.x << "," << h.y;
    RECT box{};
    EXPECT_EQ(COMPLEXREGION, GetRgnBox(region, &box));
    EXPECT_EQ(0, box.left);
    EXPECT_EQ(20, box.bottom);
    // The region is the pixels the polygon's fill covers.
    const Pixels filled = Paint([&](HDC dc) {
        WithPenAndBrush(dc, nullptr, CreateSolidBrush(RGB(255, 0, 0)), [&] { Polygon(dc, triangle, 3); });
    });
    // The scan goes to 24, past the triangle's 20, so that the pixels just beyond its edges are
    // compared too. ASSERT stops at the first difference instead of reporting hundreds.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(filled.At(x, y) == RGB(255, 0, 0), PtInRegion(region, x, y) != FALSE) << x << "," << y;
    HRGN square = CreateRectRgn(30, 10, 40, 20);
    const Pixels pixels = Paint([&](HDC dc) {
        // A checkerboard pattern masked onto the triangle turns every other pixel black.
        static const WORD kChecker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
        // Rows of such a bitmap are padded to 16 bits, hence one WORD for each row of eight
        // pixels.
        HBITMAP bits = CreateBitmap(8, 8, 1, 1, kChecker);
        HBRUSH checker = CreatePatternBrush(bits);
        HGDIOBJ previous = SelectObject(dc, checker);
        // R2_MASKPEN combines brush and window with AND: black pattern pixels turn the window
        // black, white ones keep what is there. With the default mode the brush would simply
        // replace the pixels.
        SetROP2(dc, R2_MASKPEN);
        EXPECT_TRUE(PaintRgn(dc, region));
        SelectObject(dc, previous);
        // The frame lies inside the region's edge and is 2 pixels thick, so (31, 11) is on it and
        // (35, 15) is not. The brush is a stock object and is not deleted.
        EXPECT_TRUE(FrameRgn(dc, square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 2, 2));
        DeleteObject(checker);
        DeleteObject(bits);
    });
    EXPECT_NE(pixels.At(2, 2), pixels.At(3, 2)) << "alternate pixels of the pattern";
    EXPECT_EQ(kWhite, pixels.At(18, 18)) << "outside the triangle";
    EXPECT_EQ(RGB(0, 0, 0), pixels.At(31, 11));
    EXPECT_EQ(kWhite, pixels.At(35, 15)) << "the frame's inside";
    EXPECT_EQ(kWhite, pixels.At(40, 15));
    // Moves the square's corner from (30, 10) to the origin, which is why (0, 0) now hits. A moved
    // rectangle is still a simple region.
    EXPECT_EQ(SIMPLEREGION, OffsetRgn(square, -30, -10));
    EXPECT_TRUE(PtInRegion(square, 0, 0));
    DeleteObject(region);
    DeleteObject(square);
}

TEST_F(WindowDcTest, TheDrawingLogHoldsTheLastPaintsCallsWithTheirAttributes)
{
    const LOGFONTW turnedFace = Face(-12, 450);
    HFONT turned = CreateFontIndirectW(&turnedFace);
    Paint([&](HDC dc) {
        HPEN pen = CreatePen(PS_DOT, 1, RGB(1, 2, 3));
        HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
        SelectObject(dc, pen);
        SelectObject(dc, brush);
        Rectangle(dc, 1, 2, 30, 40);
        const POINT p[] = {{0, 0}, {8, 0}, {8, 9}};
        Polygon(dc, p, 3);
        HGDIOBJ oldFont = SelectObject(dc, turned);
        SetTextColor(dc, RGB(7, 8, 9));
        TextOutW(dc, 5, 6, u"Draft", 5);
        SelectObject(dc, oldFont);
        HDC offscreen = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, 10, 10);
        HGDIOBJ oldBitmap = SelectObject(offscreen, bitmap);
        // Drawing on the memory DC is part of the window's log too, with its record marked
        // offscreen; the blit that brings it to the window is not marked.
        Ellipse(offscreen, 0, 0, 10, 10);
        BitBlt(dc, 3, 4, 10, 10, offscreen, 0, 0, SRCCOPY);
        SelectObject(offscreen, oldBitmap);
        DeleteDC(offscreen);
        DeleteObject(bitmap);
        // The handles that were selected before were not kept, so stock objects take the place of
        // the pen and brush to let them be deleted.
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(pen);
        DeleteObject(brush);
    });
    const std::vector<host::DrawingRecord> log = host::WindowDrawingLog(window_);
    std::vector<host::DrawingKind> kinds;
    for (const host::DrawingRecord& r : log)
        kinds.push_back(r.kind);
    // The erased background is record 0, so the lambda's calls start at 1. Only drawing is logged:
    // selecting objects, setting colours and creating the memory DC leave no record.
    const std::vector<host::DrawingKind> expected = {host::DrawingKind::FillRect,  // the background
                                                     host::DrawingKind::Rectangle, host::DrawingKind::Polygon,
                                                     host::DrawingKind::TextOut,   host::DrawingKind::Ellipse,
                                                     host::DrawingKind::BitBlt};
    ASSERT_EQ(expected, kinds);
    EXPECT_EQ(1, log[1].rect.left);
    EXPECT_EQ(40, log[1].rect.bottom);
    EXPECT_EQ(static_cast<DWORD>(PS_DOT), log[1].penStyle);
    EXPECT_EQ(RGB(1, 2, 3), log[1].penColor);
    EXPECT_EQ(RGB(4, 5, 6), log[1].brushColor);
    ASSERT_EQ(3u, log[2].points.size());
    EXPECT_EQ(9, log[2].points[2].y);
    EXPECT_EQ(std::u16string(u"Draft"), log[3].text);
    EXPECT_EQ(450, log[3].escapement);
    EXPECT_EQ(RGB(7, 8, 9), log[3].textColor);
    EXPECT_EQ(std::u16string(u"Arial"), log[3].faceName);
    EXPECT_TRUE(log[4].offscreen);
    EXPECT_FALSE(log[5].offscreen);
    EXPECT_EQ(static_cast<DWORD>(SRCCOPY), log[5].rop);
    // The record holds edges, not a size: x = 3 plus the width 10.
    EXPECT_EQ(13, log[5].rect.right);

    Paint([](HDC dc) { PatBlt(dc, 0, 0, 2, 2, BLACKNESS); });
    // The erased background and the PatBlt; none of the six earlier records is left.
    ASSERT_EQ(2u, host::WindowDrawingLog(window_).size()) << "a new paint, a new log";
    // Called with no window, this empties the log of window_ as well.
    host::ClearWindowDrawingLog(nullptr);
    EXPECT_TRUE(host::WindowDrawingLog(window_).empty());
    DeleteObject(turned);
}

// --- the mouse

struct Heard {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    // For moves and buttons these are client coordinates of hwnd. For WM_SETCURSOR the same lParam
    // halves carry a hit-test code and a message number, so x and y are no position there.
    int x, y;
};
std::vector<Heard> g_heard;

LRESULT CALLBACK ListeningProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SETCURSOR || msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP ||
        msg == WM_LBUTTONDBLCLK || msg == WM_MOUSELEAVE) {
        // The casts keep the sign: with the mouse captured a point can lie left of or above the
        // window, and LOWORD alone would turn -5 into 65531.
        g_heard.push_back(Heard{hwnd, msg, wParam, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        if (msg == WM_MOUSEMOVE) {
            // WM_MOUSELEAVE comes only on request, and each request is used up by one leave, so it
            // is renewed at every move.
            TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
            TrackMouseEvent(&track);
        }
        // Stopping here matters for WM_SETCURSOR: DefWindowProcW would offer it to the parent
        // first, and the click test expects the parent to hear nothing.
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetHost();
        g_heard.clear();
        WNDCLASSW wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ListeningProc;
        wc.lpszClassName = u"MouseTestDbl";
        ASSERT_NE(0, RegisterClassW(&wc));
        // The second class differs from the first only in lacking CS_DBLCLKS, so any difference in
        // the messages comes from that style.
        wc.style = 0;
        wc.lpszClassName = u"MouseTestPlain";
        ASSERT_NE(0, RegisterClassW(&wc));
        parent_ = CreateWindowExW(0, u"MouseTestPlain", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
        // The left child covers x from 10 to 59 and the right one x from 100 to 149, both y from
        // 10 to 49. Points between them belong to the parent alone.
        left_ = Child(u"MouseTestDbl", 10, 10, 50, 40, 1);
        right_ = Child(u"MouseTestPlain", 100, 10, 50, 40, 2);
    }
    void TearDown() override
    {
        // The capture is not tied to the fixture, and a test that fails an ASSERT midway can leave
        // it set.
        ReleaseCapture();
        // Destroys both children as well. This comes before the classes are unregistered, since a
        // class with a living window cannot be.
        DestroyWindow(parent_);
        UnregisterClassW(u"MouseTestDbl", nullptr);
        UnregisterClassW(u"MouseTestPlain", nullptr);
        host::ResetHost();
    }
    HWND Child(const char16_t* cls, int x, int y, int w, int h, int id)
    {
        // For a child window the menu parameter carries the control's id.
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE, x, y, w, h, parent_,
                               reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr, nullptr);
    }
    std::vector<UINT> Messages(HWND hwnd) const
    {
        std::vector<UINT> messages;
        for (const Heard& h : g_heard)
            if (h.hwnd == hwnd)
                messages.push_back(h.msg);
        return messages;
    }

    HWND parent_ = nullptr;
    HWND left_ = nullptr;
    HWND right_ = nullptr;
};

TEST_F(MouseTest, AClickReachesTheChildUnderThePointInItsOwnCoordinates)
{
    ASSERT_TRUE(host::UserClickAt(parent_, 25, 30));
    // A click is a move, a press and a release, each preceded by WM_SETCURSOR, which puts the
    // press at index 3.
    const std::vector<UINT> expected = {WM_SETCURSOR, WM_MOUSEMOVE, WM_SETCURSOR, WM_LBUTTONDOWN,
                                        WM_SETCURSOR, WM_LBUTTONUP};
    EXPECT_EQ(expected, Messages(left_));
    EXPECT_TRUE(Messages(parent_).empty());
    ASSERT_FALSE(g_heard.empty());
    const Heard& down = g_heard[3];
    // The child's corner is at (10, 10), so (25, 30) in the parent is (15, 20) in the child.
    EXPECT_EQ(15, down.x);
    EXPECT_EQ(20, down.y);
    EXPECT_EQ(static_cast<WPARAM>(MK_LBUTTON), down.wParam & MK_LBUTTON);

    g_heard.clear();
    ASSERT_TRUE(host::UserClickAt(parent_, 80, 30));  // between the children: the parent
    EXPECT_FALSE(Messages(parent_).empty());
    EXPECT_EQ(std::vector<UINT>{WM_MOUSELEAVE}, Messages(left_)) << "it asked to hear the mouse leave";
}

TEST_F(MouseTest, HitTestingSkipsHiddenAndDisabledChildrenAndRefusesPointsOutside)
{
    EXPECT_EQ(left_, ChildWindowFromPoint(parent_, POINT{20, 20}));
    EXPECT_EQ(parent_, ChildWindowFromPoint(parent_, POINT{80, 20}));
    EXPECT_EQ(nullptr, ChildWindowFromPoint(parent_, POINT{300, 20}));
    ShowWindow(left_, SW_HIDE);
    EXPECT_EQ(left_, ChildWindowFromPoint(parent_, POINT{20, 20})) << "CWP_ALL finds hidden ones";
    EXPECT_EQ(parent_, ChildWindowFromPointEx(parent_, POINT{20, 20}, CWP_SKIPINVISIBLE));
    ASSERT_TRUE(host::UserMouseDown(parent_, 20, 20));
    EXPECT_TRUE(Messages(left_).empty());
    // The right child is still visible here; being disabled is enough for the press to pass it by.
    EnableWindow(right_, FALSE);
    g_heard.clear();
    ASSERT_TRUE(host::UserMouseDown(parent_, 110, 20));
    EXPECT_TRUE(Messages(right_).empty());
    // The parent is 200 wide, so 250 and -1 both miss it and the helper reports that no click was
    // made.
    EXPECT_FALSE(host::UserClickAt(parent_, 250, 20));
    EXPECT_FALSE(host::UserClickAt(parent_, -1, 20));
}

TEST_F(MouseTest, TheCaptureTakesEveryMouseMessage)
{
    // SetCapture returns the window that had the capture before, here none.
    EXPECT_EQ(nullptr, SetCapture(left_));
    EXPECT_EQ(left_, GetCapture());
    g_heard.clear();
    ASSERT_TRUE(host::UserMouseMove(parent_, 120, 30));  // over the right child
    EXPECT_EQ(std::vector<UINT>{WM_MOUSEMOVE}, Messages(left_)) << "no WM_SETCURSOR while captured";
    // 120 - 10 = 110, although the left child is only 50 wide: captured coordinates are not
    // clipped to the window.
    EXPECT_EQ(110, g_heard.back().x) << "in the captured window's client coordinates";
    EXPECT_TRUE(Messages(right_).empty());
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(nullptr, GetCapture());
    // The same point again, which now reaches the window under it.
    ASSERT_TRUE(host::UserMouseMove(parent_, 120, 30));
    EXPECT_FALSE(Messages(right_).empty());
}

TEST_F(MouseTest, DoubleClicksNeedTheClassToAskForThem)
{
    ASSERT_TRUE(host::UserDoubleClickAt(parent_, 20, 20));
    std::vector<UINT> left = Messages(left_);
    EXPECT_NE(left.end(), std::find(left.begin(), left.end(), static_cast<UINT>(WM_LBUTTONDBLCLK)));
    ASSERT_TRUE(host::UserDoubleClickAt(parent_, 110, 20));
    std::vector<UINT> right = Messages(right_);
    EXPECT_EQ(right.end(), std::find(right.begin(), right.end(), static_cast<UINT>(WM_LBUTTONDBLCLK)));
    // Without CS_DBLCLKS the second press arrives as another plain WM_LBUTTONDOWN.
    EXPECT_EQ(2, std::count(right.begin(), right.end(), static_cast<UINT>(WM_LBUTTONDOWN)));
}

}  // namespace
