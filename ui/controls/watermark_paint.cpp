// The watermark preview's painting: border, paper with edge and shadow, then the watermark drawn
// off-screen (frame, text, tiles) and copied onto the control in one blit.
#include "common/services/memory.h"
#include "common/services/sine_table.h"
#include "ui/controls/control_painting.h"
#include "ui/controls/watermark_preview.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Paints the preview from the locked window state. PaintWatermarkPreview draws the border and
// paper edges straight on the target, prepares a palette if the display needs one, and has
// DrawWatermark fill a white memory page before copying the paper's part back. DrawWatermark
// selects the font first, since the layout depends on the text's measured size, then draws the
// frame and the text over it. Frames are built from strips of a picture tinted in the watermark's
// colour, loaded and freed for each band or circle.
constexpr int kColourTableEntries = 256;
constexpr int kGlyphRoom = 64;
constexpr COLORREF kBandWhite = static_cast<COLORREF>(-1);

// A high byte of 1 tells GDI that the low word is an index into the selected palette, not an RGB
// value.
COLORREF PaletteIndex(UINT index)
{
    return 0x01000000u | (index & 0xFFFF);
}

// One piece of the paper's edge: the picture once from its top-left corner over the rectangle,
// read from the resource only as far as it holds a whole DIB.
void DrawEdgePiece(HDC dc, HMODULE module, UINT pictureId, const RECT& rect)
{
    HRSRC found = module != nullptr ? FindResourceW(module, MAKEINTRESOURCEW(pictureId), RT_BITMAP) : nullptr;
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const auto* bytes = loaded != nullptr ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    const DWORD size = bytes != nullptr ? SizeofResource(module, found) : 0;
    // A failed find, load or lock leaves size at 0, so this one test covers those cases too.
    if (size < sizeof(BITMAPINFOHEADER))
        return;
    BITMAPINFOHEADER header{};
    MemCopy(&header, sizeof(header), bytes, sizeof(header));
    const LONG rows = std::labs(header.biHeight);
    // Compressed rows have no fixed length, so the size check below could not be made for them.
    if (header.biSize != sizeof(header) || header.biWidth <= 0 || rows == 0 || header.biCompression != BI_RGB ||
        (header.biBitCount != 24 && header.biBitCount != 32 && header.biBitCount > 8))
        return;
    // A zero colour count in the header means the full table for that depth, for example 256
    // entries at 8 bits.
    const SIZE_T colours = header.biBitCount <= 8 ? (header.biClrUsed != 0 ? header.biClrUsed : 1u << header.biBitCount) : 0;
    const SIZE_T table = sizeof(RGBQUAD) * std::min<SIZE_T>(colours, 256);
    // DIB rows are padded to 4 bytes: 10 pixels at 24 bits take 30 bytes and occupy 32.
    const SIZE_T stride = ((static_cast<SIZE_T>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
    if (colours > 256 || size < header.biSize + table + stride * static_cast<SIZE_T>(rows))
        return;
    // The picture is neither stretched nor repeated, so a rectangle larger than it stays partly
    // undrawn.
    const int width = std::min<int>(rect.right - rect.left, header.biWidth);
    const int height = std::min<int>(rect.bottom - rect.top, static_cast<int>(rows));
    const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes);
    // Rows of a bottom-up picture count from the bottom: with 20 rows and a height of 2 the source
    // starts at 18.
    const int sourceY = header.biHeight > 0 ? static_cast<int>(rows) - height : 0;   // the top rows
    SetDIBitsToDevice(dc, rect.left, rect.top, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, sourceY, 0,
                      static_cast<UINT>(rows), bytes + header.biSize + table, info, DIB_RGB_COLORS);
}

// The strips are 1 pixel wide at the top and left and 2 at the right and bottom, where the shadow
// falls. They lie outside the paper and do not overlap, so the later copy of the paper leaves them
// intact.
void DrawPaperEdges(HDC dc, HMODULE module, const PreviewPaper& p)
{
    DrawEdgePiece(dc, module, kEdgeAcross, RECT{p.left - 1, p.top - 1, p.left + p.pw, p.top});
    DrawEdgePiece(dc, module, kEdgeDown, RECT{p.left + p.pw, p.top - 1, p.left + p.pw + 2, p.top + p.ph + 2});
    DrawEdgePiece(dc, module, kEdgeAcross, RECT{p.left - 1, p.top + p.ph, p.left + p.pw, p.top + p.ph + 2});
    DrawEdgePiece(dc, module, kEdgeDown, RECT{p.left - 1, p.top, p.left, p.top + p.ph});
}

// A palette holding the colour, made once on displays that have palettes.
void EnsurePalette(HDC dc, WatermarkPreviewState* state)
{
    // Nothing is made when a palette exists already, when the device shows the colour exactly, or
    // when it has no palette.
    if (state->palette != nullptr || GetNearestColor(dc, state->colour) == state->colour ||
        (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) == 0)
        return;
    const int n = GetDeviceCaps(dc, SIZEPALETTE);
    if (n < 1 || n > 256)
        return;
    // LOGPALETTE already contains one entry, so the buffer has room for one more than n.
    std::vector<BYTE> bytes(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(n));
    auto* logical = reinterpret_cast<LOGPALETTE*>(bytes.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(n);
    GetSystemPaletteEntries(dc, 0, static_cast<UINT>(n), logical->palPalEntry);
    // Starting from the system's colours, the middle entry is replaced by the watermark's.
    // PaletteMiddle finds it again by the same halving, so the two must change together.
    // PC_RESERVED keeps GDI from matching other windows' colours to this entry.
    PALETTEENTRY& entry = logical->palPalEntry[n / 2];
    entry = PALETTEENTRY{GetRValue(state->colour), GetGValue(state->colour), GetBValue(state->colour), PC_RESERVED};
    state->palette = CreatePalette(logical);
}

// For a palette GetObjectW writes just a 16-bit entry count; 256 entries give index 128.
UINT PaletteMiddle(HPALETTE palette)
{
    WORD count = 0;
    GetObjectW(palette, sizeof(count), &count);
    return count / 2;
}

// The tinted texture: an 8-bit picture whose colour-table entry 253 becomes the colour, read only
// as far as the resource holds it, in a DIB section selected into its own memory DC.
struct Texture {
    // Null means that no texture was loaded; the drawing functions test this before anything else.
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // The bitmap the DC was created with, which has to be selected back before the DC is deleted.
    HGDIOBJ previous = nullptr;
    int width = 0;
    int height = 0;
};

// On failure the result has a null dc. On success the caller owns the DC and the bitmap and must
// hand them to FreeTexture. The tint is written to a copy of the header and colour table, as the
// resource itself is not to be written to.
Texture LoadTexture(HDC page, HMODULE module, UINT pictureId, COLORREF colour)
{
    Texture texture;
    HRSRC found = module != nullptr ? FindResourceW(module, MAKEINTRESOURCEW(pictureId), RT_BITMAP) : nullptr;
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const auto* bytes = loaded != nullptr ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    const DWORD size = bytes != nullptr ? SizeofResource(module, found) : 0;
    constexpr DWORD kHeaderAndTable = sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * kColourTableEntries;
    if (size < kHeaderAndTable)
        return texture;
    std::vector<BYTE> info(kHeaderAndTable);
    MemCopy(info.data(), info.size(), bytes, kHeaderAndTable);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    const LONG rows = std::labs(header->biHeight);
    // Rejecting zero rows and non-positive widths here also matters to Tile, whose loops advance
    // by these sizes.
    if (header->biSize != sizeof(BITMAPINFOHEADER) || header->biBitCount != 8 || header->biWidth <= 0 || rows == 0)
        return texture;
    auto* table = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
    // RGBQUAD stores blue first, the reverse of COLORREF, hence the order of the three parts.
    table[kTintEntry] = colour == kBandWhite ? RGBQUAD{255, 255, 255, 0}
                                             : RGBQUAD{GetBValue(colour), GetGValue(colour), GetRValue(colour), 0};
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(page, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (bitmap == nullptr || pixels == nullptr)
        return texture;
    // The pixel bytes: the header's image size (or the rows' own when it is 0), within the section and the resource.
    const SIZE_T stride = ((static_cast<SIZE_T>(header->biWidth) * 8 + 31) / 32) * 4;
    const SIZE_T section = stride * static_cast<SIZE_T>(rows);
    SIZE_T count = header->biSizeImage != 0 ? header->biSizeImage : section;
    // The smallest of the three counts keeps the copy from reading past the resource or writing
    // past the section.
    count = std::min<SIZE_T>({count, section, size - kHeaderAndTable});
    MemCopy(pixels, section, bytes + kHeaderAndTable, count);
    texture.dc = CreateCompatibleDC(page);
    // The bitmap is not yet in the result, so FreeTexture would never see it; it is deleted here.
    if (texture.dc == nullptr) {
        DeleteObject(bitmap);
        return texture;
    }
    texture.bitmap = bitmap;
    texture.previous = SelectObject(texture.dc, bitmap);
    texture.width = header->biWidth;
    texture.height = static_cast<int>(rows);
    return texture;
}

// The old bitmap goes back first, because GDI does not delete a bitmap that is selected into a DC.
// Clearing the struct makes a second call do nothing.
void FreeTexture(Texture& texture)
{
    if (texture.dc != nullptr) {
        SelectObject(texture.dc, texture.previous);
        DeleteDC(texture.dc);
    }
    if (texture.bitmap != nullptr)
        DeleteObject(texture.bitmap);
    texture = Texture{};
}

// Fills the rectangle with the texture, tiled from its top-left corner.
void Tile(HDC page, const Texture& t, int x, int y, int width, int height, DWORD rop)
{
    // The last tile in each direction is cut to what remains: 20 pixels from an 8-pixel texture
    // are drawn as 8, 8 and 4. A zero or negative size draws nothing.
    for (int dy = 0; dy < height; dy += t.height) {
        for (int dx = 0; dx < width; dx += t.width)
            BitBlt(page, x + dx, y + dy, std::min(t.width, width - dx), std::min(t.height, height - dy), t.dc, 0, 0, rop);
    }
}

// A run 1 wide (columns) or 1 high (rows) along the circle's axis.
void Run(HDC page, const Texture& t, bool columns, int across, int along, int length)
{
    if (length <= 0)
        return;
    // SRCAND can only clear bits, so on the white page the texture appears as it is, and runs that
    // overlap do not erase each other.
    if (columns)
        Tile(page, t, across, along, 1, length, SRCAND);
    else
        Tile(page, t, along, across, length, 1, SRCAND);
}

// Draws the ring between radius ri and radius ro as straight runs 1 pixel thick, stepping the
// distance d from the centre. The runs lie along the paper's longer side, and along and across
// stand for x and y accordingly.
void DrawCircle(HDC page, const WatermarkPreviewState& state, const WatermarkLayout& layout)
{
    const bool rows = layout.paper.pw >= layout.paper.ph;
    Texture t = LoadTexture(page, state.module, rows ? kRowTexture : kColumnTexture, state.colour);
    if (t.dc == nullptr)
        return;
    const int ri = layout.frame.diag / 2;
    const int ro = ri + (state.fontSize >= kLargeFontPoints ? 3 : 2);
    // Columns run down at x = centre +- d; rows run across at y = centre +- d.
    const int cAcross = rows ? layout.boxY + ri : layout.boxX + ri;
    const int cAlong = rows ? layout.boxX + ri : layout.boxY + ri;
    const bool columns = !rows;
    // Beyond the inner circle a line crosses the ring in one piece, so the full chord is drawn. At
    // d = ro its length is 0 and Run skips it.
    for (int d = ro; d >= ri; --d) {
        const int l = IntegerSquareRoot(static_cast<LONGLONG>(ro) * ro - static_cast<LONGLONG>(d) * d);
        Run(page, t, columns, cAcross + d, cAlong - l, 2 * l);
        Run(page, t, columns, cAcross - d, cAlong - l, 2 * l);
    }
    int lo = ro, li = ri, k = 0;
    for (int d = ri - 1; d >= 1; --d) {
        // Nearer the centre a line meets the ring twice. With ri 10, ro 12 and d 6, lo is 10 and
        // li is 8, so two runs of 2 start at -10 and at +8.
        lo = IntegerSquareRoot(static_cast<LONGLONG>(ro) * ro - static_cast<LONGLONG>(d) * d);
        li = IntegerSquareRoot(static_cast<LONGLONG>(ri) * ri - static_cast<LONGLONG>(d) * d);
        k = std::abs(lo - li);
        for (int side : {d, -d}) {
            Run(page, t, columns, cAcross + side, cAlong - lo, k);
            Run(page, t, columns, cAcross + side, cAlong + li, k);
        }
    }
    // For such a small circle the loop above has not run, so k is taken from the starting radii.
    if (ri - 1 < 1)
        k = std::abs(lo - li);
    // The centre line has no mirrored partner, so it is drawn outside the loop. It reuses lo, li
    // and k from d = 1.
    Run(page, t, columns, cAcross, cAlong - lo, k);
    Run(page, t, columns, cAcross, cAlong + li, k);
    FreeTexture(t);
}

// One edge of a rectangle frame: direction 1 rises from bottom-left to top-right, 2 falls.
void DrawBand(HDC page, const WatermarkPreviewState& state, UINT pictureId, RECT r, int direction, int thickness,
              COLORREF colour)
{
    Texture t = LoadTexture(page, state.module, pictureId, colour);
    if (t.dc == nullptr)
        return;
    const int wd = std::abs(r.right - r.left);
    const int ht = std::abs(r.bottom - r.top);
    if (pictureId == kColumnTexture) {
        // An edge narrower than the band is nearly upright and is drawn as one straight bar.
        if (wd < thickness) {
            Tile(page, t, r.left, r.top, thickness, ht, SRCCOPY);
        } else {
            // The slope is a staircase of n + 1 pieces, each 1 pixel further right. The step is
            // kept in thousandths so that rounding does not add up: with wd 13, thickness 3 and ht
            // 25 it is 2272, and the pieces end at 2, 5 and so on up to 25.
            const int n = wd - thickness;
            const LONGLONG step = static_cast<LONGLONG>(ht) * 1000 / (n + 1);
            int previous = 0;
            for (int i = 0; i <= n; ++i) {
                const int yi = static_cast<int>((step * (i + 1) + 500) / 1000);
                if (direction == 1) {
                    // Rising edges are built from the bottom up, and the limit keeps the piece
                    // from starting above the rectangle.
                    Tile(page, t, r.left + i, std::max<int>(r.bottom - yi, r.top), thickness, yi - previous, SRCCOPY);
                } else {
                    const int end = r.top + yi > r.bottom ? ht : yi;
                    // Falling edges are built from the top down, and a piece that rounds to no
                    // height still gets 1 pixel.
                    Tile(page, t, r.left + i, r.top + previous, thickness, std::max(end - previous, 1), SRCCOPY);
                }
                previous = yi;
            }
        }
    } else if (ht < thickness) {
        Tile(page, t, r.left, r.top, wd, thickness, SRCCOPY);
    } else {
        // The same staircase with the axes exchanged: pieces of the band's thickness, each 1 pixel
        // lower or higher than the last.
        const int n = ht - thickness;
        const LONGLONG step = static_cast<LONGLONG>(wd) * 1000 / (n + 1);
        int previous = 0;
        for (int i = 0; i <= n; ++i) {
            const int xi = static_cast<int>((step * (i + 1) + 500) / 1000);
            const int y = direction == 1 ? r.bottom - i - thickness + 1 : r.bottom - ht + i;
            Tile(page, t, r.left + previous, y, xi - previous, thickness, SRCCOPY);
            previous = xi;
        }
    }
    FreeTexture(t);
}

// A turned rectangle of sides l1 (along the text) and l2 whose bounding box starts at (x, y).
void DrawRectangleFrame(HDC page, const WatermarkPreviewState& state, const WatermarkLayout& layout, int x, int y,
                        int l1, int l2, int thickness, bool whiteBands)
{
    // The shape is worked out for 0 to 90 degrees. In quadrants 2 and 4 the remaining quarter turn
    // is made by exchanging the sides.
    const INT reduced = ReducedAngle(state.angle);
    const INT sa = SineTimes10000(reduced);
    const INT ca = SineTimes10000(90 - reduced);
    const bool swapped = layout.turn.quadrant == 2 || layout.turn.quadrant == 4;
    const int side1 = swapped ? l2 : l1;
    const int side2 = swapped ? l1 : l2;
    const int bxw = static_cast<int>((static_cast<LONGLONG>(sa) * side2 + static_cast<LONGLONG>(ca) * side1) / 10000);
    const int bxh = static_cast<int>((static_cast<LONGLONG>(sa) * side1 + static_cast<LONGLONG>(ca) * side2) / 10000);
    // The four corners are named by where they lie on the box. With sa 0, ca 10000 and sides 100
    // and 40, left is (x, y), top is (x + 100, y), right is (x + 100, y + 40) and bottom is (x, y
    // + 40).
    const POINT top{x + static_cast<int>(static_cast<LONGLONG>(ca) * side1 / 10000), y};
    const POINT right{x + bxw, y + static_cast<int>(static_cast<LONGLONG>(ca) * side2 / 10000)};
    const POINT bottom{x + static_cast<int>(static_cast<LONGLONG>(sa) * side2 / 10000), y + bxh};
    const POINT left{x, y + static_cast<int>(static_cast<LONGLONG>(sa) * side1 / 10000)};
    // Centres the band on the edge: thicknesses 3 and 4 both put 1 pixel before it.
    const int before = (thickness - 1) / 2;
    const bool steep = reduced > 45;
    struct Edge {
        POINT a, b;
        int direction;
    } edges[] = {{left, top, 1}, {bottom, right, 1}, {top, right, 2}, {left, bottom, 2}};
    // The coloured bands are finished before the white pass starts. Bands are copied, not
    // combined, so a white one replaces whatever it covers.
    for (int pass = 0; pass < (whiteBands ? 2 : 1); ++pass) {
        for (const Edge& e : edges) {
            // An edge closer to upright is cut into columns, the others into rows. At a reduced
            // angle of 60 the rising edges use columns and the falling ones rows.
            const bool columns = (e.direction == 1) == steep;
            const UINT picture = columns ? kColumnTexture : kRowTexture;
            RECT r{std::min(e.a.x, e.b.x), std::min(e.a.y, e.b.y), std::max(e.a.x, e.b.x), std::max(e.a.y, e.b.y)};
            if (columns) {
                // A perfectly upright edge has no width of its own, so the rectangle is widened to
                // the band's thickness.
                r.left -= before, r.right = std::max<LONG>(r.right, r.left + thickness);
            } else {
                r.top -= before, r.bottom = std::max<LONG>(r.bottom, r.top + thickness);
            }
            if (pass == 1) {
                // The white shadow lies one thickness further out from the rectangle's inside.
                const bool outerFirst = e.a.x == left.x && e.a.y == left.y;
                const int away = outerFirst ? -thickness : thickness;
                const int shift = e.direction == 1 ? away : -away;
                if (columns)
                    r.left += shift, r.right += shift;
                else
                    r.top += shift, r.bottom += shift;
            }
            DrawBand(page, state, picture, r, e.direction, thickness, pass == 0 ? state.colour : kBandWhite);
        }
    }
}

void DrawFrame(HDC page, const WatermarkPreviewState& state, const WatermarkLayout& layout)
{
    const FrameMetrics& f = layout.frame;
    switch (f.kind) {
    case WatermarkFrame::Circle:
        DrawCircle(page, state, layout);
        break;
    case WatermarkFrame::Single:
        DrawRectangleFrame(page, state, layout, layout.boxX, layout.boxY, f.fw, f.fh, f.thickness, true);
        break;
    case WatermarkFrame::Double: {
        // The outer frame defines the box, so the inner one is centred in it. It is drawn first,
        // and the outer bands go over it.
        const int innerX = layout.boxX + f.boxW / 2 - f.singleW / 2;
        const int innerY = layout.boxY + f.boxH / 2 - f.singleH / 2;
        DrawRectangleFrame(page, state, layout, innerX, innerY, f.fw, f.fh, f.thickness, true);
        // The outer frame goes without white bands when it is 1 pixel thick and the reduced angle
        // is 45 or less.
        const bool outerWhite = ReducedAngle(state.angle) > 45 || f.thickness >= 2;
        DrawRectangleFrame(page, state, layout, layout.boxX, layout.boxY, f.w2, f.h2, f.thickness, outerWhite);
        break;
    }
    default:
        break;
    }
}

void DrawText(HDC page, const WatermarkPreviewState& state, const WatermarkLayout& layout, int length)
{
    WCHAR glyphs[kGlyphRoom] = {};
    // The text is turned into glyph indexes once, and the same array then serves every tile.
    GCP_RESULTSW results{};
    results.lStructSize = sizeof(results);
    results.lpGlyphs = glyphs;
    results.nGlyphs = kGlyphRoom;
    UINT count = static_cast<UINT>(length);
    if (GetCharacterPlacementW(page, state.text, length, 0, &results, 0) != 0)
        count = std::min<UINT>(results.nGlyphs, kGlyphRoom);
    else
        MemCopy(glyphs, sizeof(glyphs), state.text, sizeof(WCHAR) * static_cast<SIZE_T>(length));
    // A single watermark is cut at the clip rectangle, which leaves out the clip margins.
    if (state.placement != kTiledPlacement) {
        ExtTextOutW(page, layout.reference.x, layout.reference.y, ETO_GLYPH_INDEX | ETO_CLIPPED, &layout.clip, glyphs,
                    count, nullptr);
        return;
    }
    // Tiles are drawn unclipped and may run past the paper; the final copy takes just the paper's
    // rectangle.
    for (const POINT& point : layout.tiles)
        ExtTextOutW(page, point.x, point.y, ETO_GLYPH_INDEX, nullptr, glyphs, count, nullptr);
}

void DrawWatermark(HDC page, WatermarkPreviewState* state, const PreviewPaper& paper)
{
    LOGFONTW logical = state->font;
    // The page height in the state's font is replaced by the scaled one, and width 0 lets GDI
    // choose a width to match.
    logical.lfHeight = PreviewFontHeight(state->fontSize, paper.p);
    logical.lfWidth = 0;
    // GDI counts escapement in tenths of a degree, anticlockwise, which is also the turn
    // RotateText computes.
    logical.lfEscapement = state->angle * 10;
    HFONT font = CreateFontIndirectW(&logical);
    HGDIOBJ previousFont = font != nullptr ? SelectObject(page, font) : nullptr;
    SetBkMode(page, TRANSPARENT);
    // The layout's reference points are bottom-left corners of the text, so another alignment
    // would shift it out of its frame.
    SetTextAlign(page, TA_BOTTOM | TA_LEFT);
    if (state->palette != nullptr) {
        HPALETTE previous = SelectPalette(page, state->palette, FALSE);
        ::RealizePalette(page);
        SetTextColor(page, PaletteIndex(PaletteMiddle(state->palette)));
        SelectPalette(page, previous, FALSE);
    } else {
        SetTextColor(page, state->colour);
    }
    int length = 0;
    // Stops before the last array element even when no terminator is found.
    while (length < kWatermarkTextChars - 1 && state->text[length] != 0)
        ++length;
    SIZE extent{0, 0};
    SIZE space{0, 0};
    // GDI measures as if the text were horizontal, whatever the font's escapement, so the layout
    // does the turning itself.
    GetTextExtentPoint32W(page, state->text, length, &extent);
    GetTextExtentPoint32W(page, u" ", 1, &space);
    const WatermarkLayout layout = LayoutWatermark(*state, paper, extent.cx, extent.cy, space.cx);
    if (length > 0)
        DrawFrame(page, *state, layout);
    // A font size of 0 still gets its frame, laid out with the minimum height, but no text.
    if (length > 0 && state->fontSize != 0) {
        HPALETTE previous = state->palette != nullptr ? SelectPalette(page, state->palette, FALSE) : nullptr;
        if (state->palette != nullptr)
            ::RealizePalette(page);
        DrawText(page, *state, layout, length);
        if (previous != nullptr)
            SelectPalette(page, previous, FALSE);
    }
    // The font has to leave the DC before it can be deleted.
    if (font != nullptr) {
        SelectObject(page, previousFont);
        DeleteObject(font);
    }
}

}  // namespace

// Returns the watermark's colour with or without a palette. If realizing it changed any system
// entries, the window is redrawn, because pixels already shown may now have other colours.
LRESULT RealizeWatermarkPalette(HWND window, WatermarkPreviewState* state)
{
    if (state->palette == nullptr)
        return static_cast<LRESULT>(state->colour);
    HDC dc = GetDC(window);
    if (dc != nullptr) {
        HPALETTE previous = SelectPalette(dc, state->palette, FALSE);
        const UINT changed = ::RealizePalette(dc);
        if (changed != 0 && changed != GDI_ERROR)
            InvalidateRect(window, nullptr, TRUE);
        if (previous != nullptr)
            SelectPalette(dc, previous, FALSE);
        ReleaseDC(window, dc);
    }
    return static_cast<LRESULT>(state->colour);
}

BOOL PaintWatermarkPreview(HWND window, HDC dc)
{
    // The window's extra bytes at offset 0 hold the state's memory handle. Without one the
    // function returns FALSE and has drawn nothing.
    auto handle = reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(window, 0));
    auto* state = handle != nullptr ? static_cast<WatermarkPreviewState*>(MemLock(handle)) : nullptr;
    if (state == nullptr)
        return FALSE;
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right;
    const int height = client.bottom;
    DrawSunkenBorder(dc, width, height);
    const PreviewPaper paper =
        ScalePreviewPaper(width, height, static_cast<SHORT>(state->pageWidth), static_cast<SHORT>(state->pageHeight));
    if (paper.ok)
        DrawPaperEdges(dc, state->module, paper);
    // Comes before DrawWatermark, which chooses between a palette index and a plain RGB text
    // colour by whether the palette exists.
    EnsurePalette(dc, state);
    HDC page = CreateCompatibleDC(dc);
    // Made from dc rather than page, because a new memory DC holds a monochrome bitmap and would
    // yield another like it.
    HBITMAP bitmap = page != nullptr ? CreateCompatibleBitmap(dc, width, height) : nullptr;
    if (bitmap != nullptr) {
        HGDIOBJ previousBitmap = SelectObject(page, bitmap);
        // This white becomes the paper's colour and is what the SRCAND runs of the circle need
        // beneath them.
        PatBlt(page, 0, 0, width, height, WHITENESS);
        if (paper.ok)
            DrawWatermark(page, state, paper);
        HPALETTE previous = state->palette != nullptr ? SelectPalette(dc, state->palette, FALSE) : nullptr;
        if (state->palette != nullptr)
            ::RealizePalette(dc);
        // Copying just the paper's area leaves the border and edges drawn earlier on dc untouched.
        if (paper.ok)
            BitBlt(dc, paper.left, paper.top, paper.pw, paper.ph, page, paper.left, paper.top, SRCCOPY);
        if (previous != nullptr)
            SelectPalette(dc, previous, FALSE);
        // Taken out of the DC first, so that the bitmap can be deleted.
        SelectObject(page, previousBitmap);
        DeleteObject(bitmap);
    }
    if (page != nullptr)
        DeleteDC(page);
    // Matches the MemLock above; the state pointer must not be used after this.
    MemUnlock(handle);
    return TRUE;
}
