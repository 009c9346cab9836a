// The layout preview control as the page drives it: setters, one repaint, then the sheet and
// cell rectangles its WM_PAINT draws (the window's drawing log), over a resource module whose
// pictures have chosen sizes, so that a whole-picture stretch names its picture.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "host/testing.h"
#include "tests/support/host_fixture.h"
#include "tests/support/res_builder.h"
#include "ui/controls/layout_preview.h"
#include "ui/controls/page_framework.h"
#include "ui/features/feature_hooks.h"

// Rectangles compare and print by their edges.
inline bool operator==(const RECT& a, const RECT& b)
{
    // Both operators stay outside the unnamed namespace: RECT is a global type, so the vector
    // comparison and gtest's printing look for them in the global namespace.
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::ostream& operator<<(std::ostream& out, const RECT& r)
{
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// The resource type as a plain number for a ResEntry; the system's RT_BITMAP is a pointer-typed
// name.
constexpr WORD kRtBitmap = 2;
constexpr int kWidth = 224;   // client size: min(cw, ch) - 24 = 160
// The height is the smaller side and sets the scale. The 160 pixels stand for the 4200 of the
// reference, so a 2100 x 2970 sheet is 80 x 113 pixels. Changing either size moves the expected
// rectangles in the tests below.
constexpr int kHeight = 184;

// Picture sizes; the page pictures' differ, so a stretch from a whole picture names it.
const std::map<int, SIZE> kPictureSizes = {
    {340, {34, 48}}, {341, {48, 34}}, {350, {35, 49}}, {351, {49, 35}}, {360, {36, 50}}, {361, {50, 36}},
    {370, {37, 51}}, {371, {51, 37}}, {450, {256, 256}}, {451, {255, 255}}, {455, {254, 254}}, {456, {256, 4}},
    {457, {4, 256}}, {458, {10, 10}}, {459, {10, 10}}, {460, {10, 10}}, {461, {10, 10}}, {462, {10, 10}},
    {463, {60, 68}}, {464, {68, 60}}, {465, {60, 30}}, {466, {30, 60}}, {467, {30, 60}}, {468, {60, 30}},
    {469, {60, 68}}, {470, {68, 60}}, {471, {60, 68}}, {472, {68, 60}}, {473, {60, 68}}, {474, {68, 60}},
    {475, {60, 68}}, {476, {68, 60}}, {477, {253, 253}}, {480, {10, 10}}, {481, {256, 10}}, {482, {10, 256}},
    {489, {6, 52}}, {490, {40, 6}}, {491, {40, 6}}, {492, {6, 52}}, {493, {32, 32}}, {494, {148, 120}},
    {495, {128, 128}}, {496, {128, 128}}, {497, {128, 128}},
};

// Makes a 24-bit bottom-up bitmap without a colour table. The buffer starts as 0xFF throughout,
// which is white, and the header is then copied over its first 40 bytes.
std::vector<BYTE> WhiteDib(int width, int height)
{
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    // Rows are padded to a multiple of four bytes: a width of 34 needs 102 bytes and takes 104.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    std::vector<BYTE> bytes(sizeof(header) + stride * static_cast<size_t>(height), 0xFF);
    std::memcpy(bytes.data(), &header, sizeof(header));
    return bytes;
}

// The parts of a drawing record that the tests compare. The source rectangle matters as much as
// the target, since its size tells which picture was stretched.
struct Blit {
    host::DrawingKind kind;
    RECT rect;
    RECT source;
    DWORD rop;
};

// Tests set the control's state with Page and Send, then read the result either as drawing records
// from Paint and Blits or as stored fields from State. The state lives as long as the window, so
// within a test a setting stays until another message replaces it.
class LayoutPreview : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        std::vector<ResEntry> entries;
        for (const auto& [id, size] : kPictureSizes)
            entries.push_back({kRtBitmap, static_cast<WORD>(id), 0, WhiteDib(size.cx, size.cy)});
        std::vector<BYTE> bytes = BuildRes(entries);
        std::filesystem::create_directories(host::LinuxPathOf(u"C:\\test"));
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before LoadLibraryW opens it.
        std::ofstream(host::LinuxPathOf(u"C:\\test\\LAYOUT.DLL"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        module_ = LoadLibraryW(u"C:\\test\\LAYOUT.DLL");
        ASSERT_NE(nullptr, module_);
        // The window class has to be registered before MakeControl can create a window of it.
        ASSERT_EQ(1, RegisterPreviewControlClasses(0, nullptr));
        control_ = MakeControl(kWidth, kHeight);
        ASSERT_NE(nullptr, control_);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when there may be no window yet.
        // The control goes before the module, because Page hands it the module's handle.
        if (control_ != nullptr)
            DestroyWindow(control_);
        FreeLibrary(module_);
        HostTest::TearDown();
    }

    static HWND MakeControl(int width, int height)
    {
        // A popup without border or caption has a client area as large as the window, so the sizes
        // passed here are the ones the painter works with.
        return CreateWindowExW(0, u"QEL_LAYOUTPREVIEW_CTL", u"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                               nullptr, nullptr, nullptr);
    }

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) { return SendMessageW(control_, message, wParam, lParam); }
    // Packs two signed 16-bit values. Going through DWORD keeps a high half with its top bit set
    // from spreading into the upper part of a 64-bit LPARAM: Pair(-2, 40000) is 0x9C40FFFE.
    static LPARAM Pair(int lo, int hi) { return static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(lo, hi))); }

    // A page of OW x OH on the 2970 x 4200 reference, colour pictures, no duplex or binding.
    void Page(WORD orientation, int outputWidth, int outputHeight)
    {
        // Sets these five things and resets nothing else, so n-up, poster, duplex and layout
        // selection from earlier messages stay in force when a test calls it again.
        Send(LayoutPreviewMsg::SetResourceModule, reinterpret_cast<WPARAM>(module_), 0);
        Send(LayoutPreviewMsg::SetOrientation, 0, orientation);
        // The reference sheet is turned along with the page; for orientation 2 its long side lies
        // across.
        Send(LayoutPreviewMsg::SetPaperSize, 0, orientation == 2 ? Pair(4200, 2970) : Pair(2970, 4200));
        Send(LayoutPreviewMsg::SetOutputPaperSize, 0, Pair(outputWidth, outputHeight));
        Send(LayoutPreviewMsg::SetColorMode, 1, 0);
    }

    std::vector<host::DrawingRecord> Paint()
    {
        // Setters are followed by one Repaint and one paint. The tests compare exact lists after
        // painting the same control several times, so the log returned must hold the latest paint
        // only.
        Send(LayoutPreviewMsg::Repaint, 1, 0);
        EXPECT_TRUE(host::PaintWindowTree(control_));
        return host::WindowDrawingLog(control_);
    }

    // The blits drawn on the control itself (not into the masks and images it builds, nor the
    // class brush's erase).
    std::vector<Blit> Blits()
    {
        std::vector<Blit> blits;
        for (const host::DrawingRecord& r : Paint()) {
            // MaskBlt and text records are dropped here too. Tests for turn marks, letters and
            // page numbers therefore go through the raw log.
            if (!r.offscreen && r.rop != PATCOPY &&
                (r.kind == host::DrawingKind::BitBlt || r.kind == host::DrawingKind::StretchBlt))
                blits.push_back({r.kind, r.rect, r.source, r.rop});
        }
        return blits;
    }

    // The whole-picture stretches of a picture id (its source is the whole picture).
    static std::vector<RECT> Stretches(const std::vector<Blit>& blits, int id, DWORD rop)
    {
        // An id missing from the table throws. Ask only for pictures whose size is unique, such as
        // the page pictures: 458 to 462 are all 10 x 10 and could not be told apart.
        const SIZE size = kPictureSizes.at(id);
        std::vector<RECT> found;
        for (const Blit& b : blits) {
            if (b.kind == host::DrawingKind::StretchBlt && b.rop == rop && b.source == RECT{0, 0, size.cx, size.cy})
                found.push_back(b.rect);
        }
        return found;
    }

    // Compares target and raster operation only. It ignores the kind, the source, the order and
    // how often the blit was drawn, so use Stretches or a count where those matter.
    static bool Has(const std::vector<Blit>& blits, const RECT& rect, DWORD rop)
    {
        for (const Blit& b : blits) {
            if (b.rect == rect && b.rop == rop)
                return true;
        }
        return false;
    }

    LayoutPreviewState State()
    {
        // The control keeps its state in a global memory block whose handle is in the window's
        // extra bytes at offset 0. The caller gets a copy, so a state taken before a paint can be
        // compared with one taken after it. A failed lock gives a zeroed state.
        auto handle = reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(control_, 0));
        LayoutPreviewState state = {};
        if (void* p = GlobalLock(handle)) {
            std::memcpy(&state, p, sizeof(state));
            GlobalUnlock(handle);
        }
        return state;
    }

    HMODULE module_ = nullptr;
    // Send, Paint and State work on this handle, which lets a test put another window in its place
    // for a while.
    HWND control_ = nullptr;
};

}  // namespace

TEST(NupGeometry, GridWordsAndTable)
{
    struct Case { WORD grid; WORD orientation; BOOL found; WORD count, across, down, turned; };
    // A grid word has the columns in its high byte and the rows in its low byte: 0x0203 is 2
    // across, 3 down, 6 pages. A plain page count is looked up with the orientation, so 2 gives 2
    // x 1 in portrait but 1 x 2 in landscape. Unknown counts and orientations are not found.
    const Case cases[] = {
        {0x0203, 1, TRUE, 6, 2, 3, 1}, {0x0303, 2, TRUE, 9, 3, 3, 0}, {2, 1, TRUE, 2, 2, 1, 1},
        {2, 2, TRUE, 2, 1, 2, 1},      {16, 2, TRUE, 16, 4, 4, 0},     {3, 1, FALSE, 0, 0, 0, 0},
        {4, 3, FALSE, 0, 0, 0, 0},     {0x0200, 1, FALSE, 0, 0, 0, 0},  // a grid word with no rows
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        NupGeometry g = {};
        ASSERT_EQ(cases[i].found, FindNupGeometry(cases[i].grid, cases[i].orientation, &g));
        if (!cases[i].found)
            continue;
        EXPECT_EQ(cases[i].count, g.PageCount);
        EXPECT_EQ(cases[i].across, g.Across);
        EXPECT_EQ(cases[i].down, g.Down);
        EXPECT_EQ(cases[i].turned, g.Turned);
    }
}

TEST(NupCellPageNumber, OrdersOnThreeByTwoAndTwoPages)
{
    const NupGeometry grid = {6, 1, 1, 0, 3, 2, 0, 0};
    // Top row of the grid for orders 0 to 4. Order 0 counts like 1. Orders 1 and 3 go row by row,
    // from the left and from the right; 2 and 4 go column by column, from the left and from the
    // right.
    const int topRows[5][3] = {{1, 2, 3}, {1, 2, 3}, {1, 3, 5}, {3, 2, 1}, {5, 3, 1}};
    for (int order = 0; order <= 4; ++order) {
        SCOPED_TRACE(order);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(topRows[order][c], NupCellPageNumber(&grid, order, 0, c));
    }
    // The first cell of the second row tells the directions apart: by rows it follows the three
    // cells above and is 4, by columns it comes straight after page 1 and is 2.
    EXPECT_EQ(4, NupCellPageNumber(&grid, 1, 1, 0));
    EXPECT_EQ(2, NupCellPageNumber(&grid, 2, 1, 0));
    // With a single row only the side matters, so orders 1 and 2 agree, and so do 3 and 4.
    const NupGeometry two = {2, 1, 1, 0, 2, 1, 0, 0};
    EXPECT_EQ(1, NupCellPageNumber(&two, 1, 0, 0));
    EXPECT_EQ(2, NupCellPageNumber(&two, 2, 0, 1));
    EXPECT_EQ(2, NupCellPageNumber(&two, 3, 0, 0));
    EXPECT_EQ(1, NupCellPageNumber(&two, 4, 0, 1));
}

TEST_F(LayoutPreview, SettersStoreAsCarriedAndOthersGoToDefWindowProc)
{
    // Two-part values are packed with the first in the low word. The values differ from field to
    // field where it matters, so that a setter storing its halves the wrong way round is noticed.
    Send(LayoutPreviewMsg::SetPageArea, 0, Pair(4960, 7016));
    Send(LayoutPreviewMsg::SetNup, 0, Pair(0x0203, 3));
    Send(LayoutPreviewMsg::SetBinding, 4, 125);
    // The first parameter is kept moved up into the high word, 0x77 becoming 0x770000, and the low
    // part is held in a field of its own.
    Send(LayoutPreviewMsg::SetFinishing, 0x77, 0x1235);
    Send(LayoutPreviewMsg::SetPoster, 0xFFFF, Pair(5, 3));
    // Only the low word of the colour mode is kept, so 0x10001 is read back as 1.
    Send(LayoutPreviewMsg::SetColorMode, 0x10001, 0);
    Send(LayoutPreviewMsg::SetLayoutSelection, 1, 1);
    // The halves are stored as signed 16-bit numbers without a range check: -2 stays -2, and 40000
    // becomes -25536. The painter has to cope with such sizes.
    Send(LayoutPreviewMsg::SetOutputPaperSize, 0, Pair(-2, 40000));
    const LayoutPreviewState s = State();
    EXPECT_EQ(4960, s.PageWidth);
    EXPECT_EQ(7016, s.PageHeight);
    EXPECT_EQ(0x0203, s.NupGrid);
    EXPECT_EQ(3, s.PageOrder);
    EXPECT_EQ(4, s.BindingEdge);
    EXPECT_EQ(125, s.BindingMargin);
    EXPECT_EQ(0x770000u, s.FinishingHigh);
    EXPECT_EQ(0x1235, s.FinishingLow);
    EXPECT_EQ(0xFFFF, s.PosterTiles);
    EXPECT_EQ(5, s.PosterColumns);
    EXPECT_EQ(3, s.PosterRows);
    EXPECT_EQ(1u, s.ColorMode);
    EXPECT_EQ(1, s.LayoutMode);
    EXPECT_EQ(1u, s.LayoutExtra);
    EXPECT_EQ(-2, s.OutputWidth);
    EXPECT_EQ(static_cast<SHORT>(40000), s.OutputHeight);
    // The gaps of the family are not setters: they change nothing.
    for (UINT gap : {0x1123u, 0x1124u, 0x1125u, 0x1127u, 0x1131u})
        Send(gap, 7, 7);
    const LayoutPreviewState after = State();
    // Comparing whole blocks catches a change in any field, including those not checked above.
    EXPECT_EQ(0, std::memcmp(&s, &after, sizeof(s)));
}

TEST_F(LayoutPreview, StateThatCannotBeMadeFailsTheCreation)
{
    // Makes the next GlobalAlloc fail, the one the control needs for its state. Creation must then
    // give no window, and the attempt after it must succeed again.
    host::InjectFailure("GlobalAlloc", 1);
    EXPECT_EQ(nullptr, MakeControl(100, 100));
    HWND made = MakeControl(100, 100);
    ASSERT_NE(nullptr, made);
    DestroyWindow(made);
}

TEST_F(LayoutPreview, WithoutPicturesOnlyTheFrameIsDrawnAndModeThreeDrawsOnlyTheBackground)
{
    Send(LayoutPreviewMsg::SetOrientation, 0, 1);
    EXPECT_TRUE(Blits().empty());   // no resource module yet: no background either
    Page(1, 2100, 2970);
    Send(LayoutPreviewMsg::SetNup, 0, Pair(1, 0));
    Send(LayoutPreviewMsg::SetLayoutSelection, 3, 0);
    const std::vector<Blit> blits = Blits();
    // Mode 3 shows no sheet, so the background picture is the one blit left, although n-up and
    // paper sizes are set.
    ASSERT_EQ(1u, blits.size());
    EXPECT_EQ((RECT{0, 0, kWidth - 1, kHeight - 1}), blits[0].rect);
    EXPECT_EQ(static_cast<DWORD>(SRCCOPY), blits[0].rop);
}

TEST_F(LayoutPreview, OneUpPortraitIsOneLetteredPageOnTheSheet)
{
    Page(1, 2100, 2970);
    Send(LayoutPreviewMsg::SetNup, 0, Pair(1, 0));
    const std::vector<Blit> blits = Blits();
    // The sheet (72, 35, 153, 149): body, right edge and bottom edge, each mask then image.
    EXPECT_TRUE(Has(blits, RECT{72, 35, 152, 148}, SRCAND));
    // A picture with a transparent part is drawn twice at the same place: SRCAND with its mask
    // clears the spot, then SRCPAINT adds the image. The body is 80 x 113 pixels, 2100 and 2970 at
    // 160 / 4200.
    EXPECT_TRUE(Has(blits, RECT{72, 35, 152, 148}, SRCPAINT));
    EXPECT_TRUE(Has(blits, RECT{152, 35, 153, 149}, SRCPAINT));
    EXPECT_TRUE(Has(blits, RECT{72, 148, 152, 149}, SRCPAINT));
    EXPECT_EQ(std::vector<RECT>{(RECT{76, 40, 148, 142})}, Stretches(blits, 340, SRCAND));
    EXPECT_TRUE(Has(blits, RECT{72, 35, 153, 149}, SRCAND));   // the overlay
    int letters = 0;
    // Reads the log of the paint Blits has just done; another Paint is not needed.
    for (const host::DrawingRecord& r : host::WindowDrawingLog(control_)) {
        if (r.kind != host::DrawingKind::ExtTextOut)
            continue;
        ++letters;
        EXPECT_EQ(u"A", r.text);
        // An assertion, since the next lines index the first point.
        ASSERT_FALSE(r.points.empty());
        EXPECT_EQ(101, r.points[0].x);
        EXPECT_EQ(57, r.points[0].y);
        // A COLORREF has blue in its high byte, so this is blue, as set by the colour mode in
        // Page.
        EXPECT_EQ(0xFF0000u, r.textColor);
    }
    EXPECT_EQ(1, letters);   // no page numbers on 1-up
}

TEST_F(LayoutPreview, TwoUpPortraitTurnsTheSheetAndOrdersThePages)
{
    struct Case { WORD order; RECT first; RECT other; RECT dot; RECT arrow; };
    // The two cells of the turned sheet, 50 x 71 pixels with 5 between them. The dot and arrow
    // boxes below are 10 x 10 and centred on the cells, at x 84 and 139.
    const RECT left = {59, 56, 109, 127}, right = {114, 56, 164, 127};
    const RECT atLeft = {79, 87, 89, 97}, atRight = {134, 87, 144, 97};
    const Case cases[] = {
        {1, left, right, atLeft, atRight}, {2, left, right, atLeft, atRight},
        {3, right, left, atRight, atLeft}, {4, right, left, atRight, atLeft},
    };
    // Two portrait pages fit side by side only on a sheet lying on its side, so the body is 113 x
    // 80 here and not 80 x 113.
    Page(1, 2100, 2970);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        // Only the order changes from case to case. The path keeps its rectangle, while the first
        // page, the dot and the arrow change sides for orders 3 and 4.
        Send(LayoutPreviewMsg::SetNup, 0, Pair(0x201, c.order));
        const std::vector<Blit> blits = Blits();
        EXPECT_TRUE(Has(blits, RECT{55, 52, 168, 132}, SRCAND));   // the turned sheet's body
        EXPECT_EQ(std::vector<RECT>{c.first}, Stretches(blits, 340, SRCAND));
        EXPECT_EQ(std::vector<RECT>{c.other}, Stretches(blits, 360, SRCAND));
        EXPECT_TRUE(Has(blits, RECT{84, 90, 139, 93}, SRCAND));    // the path between the centres
        EXPECT_TRUE(Has(blits, c.dot, SRCAND));
        EXPECT_TRUE(Has(blits, c.arrow, SRCAND));
    }
}

TEST_F(LayoutPreview, FourUpPathsFollowEachOrder)
{
    struct Case { WORD order; RECT first; RECT firstRun; RECT lastRun; RECT dot; RECT arrow; };
    // Orders 1 and 3 run along the rows, so the checked runs are flat; 2 and 4 run down the
    // columns, so they are upright. The dot sits where the first run starts and the arrow where
    // the last one ends, which for orders 3 and 4 is at the bottom left.
    const Case cases[] = {
        {1, {77, 40, 110, 87}, {93, 62, 131, 65}, {93, 117, 131, 120}, {88, 59, 98, 69}, {126, 114, 136, 124}},
        {2, {77, 40, 110, 87}, {92, 63, 95, 118}, {130, 63, 133, 118}, {89, 58, 99, 68}, {127, 113, 137, 123}},
        {3, {115, 40, 148, 87}, {93, 62, 131, 65}, {93, 117, 131, 120}, {126, 59, 136, 69}, {88, 114, 98, 124}},
        {4, {115, 40, 148, 87}, {130, 63, 133, 118}, {92, 63, 95, 118}, {127, 58, 137, 68}, {89, 113, 99, 123}},
    };
    Page(1, 2100, 2970);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        Send(LayoutPreviewMsg::SetNup, 0, Pair(0x202, c.order));
        const std::vector<Blit> blits = Blits();
        EXPECT_EQ(std::vector<RECT>{c.first}, Stretches(blits, 340, SRCAND));
        // Page 1 has picture 340 and the three others share 360, so only their number is checked.
        EXPECT_EQ(3u, Stretches(blits, 360, SRCAND).size());
        EXPECT_TRUE(Has(blits, c.firstRun, SRCAND));
        EXPECT_TRUE(Has(blits, c.lastRun, SRCAND));
        EXPECT_TRUE(Has(blits, c.dot, SRCAND));
        EXPECT_TRUE(Has(blits, c.arrow, SRCAND));
    }
}

TEST_F(LayoutPreview, TwoUpLandscapeStacksThePagesWithADownwardPath)
{
    Page(2, 2970, 2100);
    // The grid word 0x0102 is one across and two down, the landscape counterpart of the
    // side-by-side test. The landscape pictures 341 and 361 are used, and the path joins the cell
    // centres at y 64 and 119.
    Send(LayoutPreviewMsg::SetNup, 0, Pair(0x102, 2));
    const std::vector<Blit> blits = Blits();
    EXPECT_EQ(std::vector<RECT>{(RECT{76, 39, 147, 89})}, Stretches(blits, 341, SRCAND));
    EXPECT_EQ(std::vector<RECT>{(RECT{76, 94, 147, 144})}, Stretches(blits, 361, SRCAND));
    EXPECT_TRUE(Has(blits, RECT{110, 64, 113, 119}, SRCAND));
    EXPECT_TRUE(Has(blits, RECT{107, 59, 117, 69}, SRCAND));
    EXPECT_TRUE(Has(blits, RECT{107, 114, 117, 124}, SRCAND));
}

TEST_F(LayoutPreview, PostersCutThePageIntoTilesWithOverlapsAndGuides)
{
    Page(1, 2100, 2970);
    Send(LayoutPreviewMsg::SetPageArea, 0, Pair(2000, 2800));
    // Mode 2 selects the poster, and the settings after it shape the picture: the tile grid, the
    // overlap with its width, and the guide marks. They are kept for the 3 x 3 part below unless
    // sent again.
    Send(LayoutPreviewMsg::SetLayoutSelection, 2, 0);
    Send(LayoutPreviewMsg::SetPoster, 4, Pair(2, 2));
    Send(LayoutPreviewMsg::SetPosterOverlap, 1, 0);
    Send(LayoutPreviewMsg::SetPosterOverlapWidth, 100, 0);
    Send(LayoutPreviewMsg::SetPosterGuideMarks, 1, 0);
    std::vector<Blit> blits = Blits();
    EXPECT_TRUE(Has(blits, RECT{72, 36, 150, 147}, SRCPAINT));                 // the poster body
    EXPECT_EQ(std::vector<RECT>{(RECT{75, 39, 149, 144})}, Stretches(blits, 340, SRCCOPY));
    EXPECT_TRUE(Has(blits, RECT{104, 37, 118, 147}, SRCAND));                  // column overlap band
    EXPECT_TRUE(Has(blits, RECT{73, 85, 150, 99}, SRCAND));                    // row overlap band
    EXPECT_TRUE(Has(blits, RECT{110, 36, 112, 148}, SRCCOPY));                 // cut lines
    EXPECT_TRUE(Has(blits, RECT{72, 91, 151, 93}, SRCCOPY));
    int guides = 0;
    // The mark is centred on the crossing of the cut lines, at (111, 92). The two overlap bands
    // are centred on the same lines: 104 to 118 and 85 to 99.
    for (const Blit& b : blits)
        guides += b.rect == RECT{106, 87, 116, 97} && b.rop == SRCPAINT;
    EXPECT_EQ(2, guides);                                                      // both passes meet there
    EXPECT_TRUE(Has(blits, RECT{91, 63, 132, 66}, SRCAND));                    // the Z path
    EXPECT_TRUE(Has(blits, RECT{91, 119, 132, 122}, SRCAND));
    EXPECT_TRUE(Has(blits, RECT{127, 116, 137, 126}, SRCAND));

    // Three by three gives two cuts each way and so four crossings. The overlap is switched off
    // but the guide marks stay on, which shows that they do not depend on it.
    Send(LayoutPreviewMsg::SetPoster, 9, Pair(3, 3));
    Send(LayoutPreviewMsg::SetPosterOverlap, 0, 0);
    blits = Blits();
    EXPECT_TRUE(Has(blits, RECT{97, 36, 99, 148}, SRCCOPY));
    EXPECT_TRUE(Has(blits, RECT{123, 36, 125, 148}, SRCCOPY));
    EXPECT_TRUE(Has(blits, RECT{72, 72, 151, 74}, SRCCOPY));
    EXPECT_TRUE(Has(blits, RECT{72, 109, 151, 111}, SRCCOPY));
    guides = 0;
    // Marks are counted by size here. By the offset seen above, where a cut at 110 had its mark at
    // 106, the leftmost marks start at 93, so the limit of 90 keeps them and leaves out blits of
    // the same size further left.
    for (const Blit& b : blits)
        guides += b.rect.right - b.rect.left == 10 && b.rect.bottom - b.rect.top == 10 && b.rop == SRCPAINT &&
                  b.rect.left >= 90;
    EXPECT_EQ(8, guides);   // four crossings, drawn by each pass
    EXPECT_TRUE(Has(blits, RECT{85, 53, 138, 56}, SRCAND));
    EXPECT_TRUE(Has(blits, RECT{133, 126, 143, 136}, SRCAND));
}

TEST_F(LayoutPreview, BookletSpreadPutsTheFirstPageByReadingDirection)
{
    Page(1, 2100, 2970);
    Send(LayoutPreviewMsg::SetLayoutSelection, 1, 0);
    Send(LayoutPreviewMsg::SetBookletSubsetSheets, 0, -1);
    std::vector<Blit> blits = Blits();
    // The first page's picture is on the left and the other one on the right, with the fold
    // between 105 and 118. The exact lists also prove that neither is drawn a second time.
    EXPECT_EQ(std::vector<RECT>{(RECT{46, 44, 105, 124})}, Stretches(blits, 340, SRCAND));
    EXPECT_EQ(std::vector<RECT>{(RECT{118, 44, 177, 124})}, Stretches(blits, 360, SRCAND));
    EXPECT_TRUE(Has(blits, RECT{40, 38, 183, 151}, SRCAND));      // the overlay on the stack
    EXPECT_TRUE(Has(blits, RECT{72, 87, 150, 90}, SRCAND));       // the turn path
    EXPECT_TRUE(Has(blits, RECT{145, 84, 155, 94}, SRCAND));      // arrow right

    // Reading from the right swaps the sides: the first page takes the rectangle the other one
    // had, and the arrow moves from the end of the path at x 150 to the one at 72.
    Send(LayoutPreviewMsg::SetBookletReversed, 1, 0);
    blits = Blits();
    EXPECT_EQ(std::vector<RECT>{(RECT{118, 44, 177, 124})}, Stretches(blits, 340, SRCAND));
    EXPECT_TRUE(Has(blits, RECT{67, 84, 77, 94}, SRCAND));        // arrow left

    // The second value is stored as LayoutExtra; with it set, the spread is still selected but the
    // page-turn path is not drawn.
    Send(LayoutPreviewMsg::SetLayoutSelection, 1, 1);             // from the finishing preset
    blits = Blits();
    EXPECT_FALSE(Has(blits, RECT{72, 87, 150, 90}, SRCAND));
}

TEST_F(LayoutPreview, DivisorsOfNoSizeDrawNothingPastTheBackground)
{
    // A row puts one zero or unusable grid where the painter would divide by it. The remaining
    // values are ordinary, so a failure points to that divisor.
    struct Case { const char* name; WORD mode; WORD grid; int ow, oh; SHORT paperHeight; WORD columns, rows; };
    const Case cases[] = {
        {"grid word without rows", 0, 0x0300, 2100, 2970, 4200, 1, 1},
        {"grid not in the table", 0, 5, 2100, 2970, 4200, 1, 1},
        {"reference sheet of 0 for a large sheet", 0, 1, 2970, 8400, 0, 1, 1},
        {"page of no size", 0, 1, 0, 0, 4200, 1, 1},
        {"poster without columns", 2, 1, 2100, 2970, 4200, 0, 2},
        {"poster without rows", 2, 1, 2100, 2970, 4200, 2, 0},
        {"poster of no size", 2, 1, 0, 0, 4200, 2, 2},
        {"booklet of no size", 1, 1, 0, 0, 4200, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page(1, c.ow, c.oh);
        // Has to follow Page, which sets the reference back to 2970 x 4200. For most rows this
        // repeats that value; the third puts 0 there for a sheet 8400 high.
        Send(LayoutPreviewMsg::SetPaperSize, 0, Pair(2970, c.paperHeight));
        Send(LayoutPreviewMsg::SetLayoutSelection, c.mode, 0);
        Send(LayoutPreviewMsg::SetNup, 0, Pair(c.grid, 1));
        Send(LayoutPreviewMsg::SetPoster, 0xFFFF, Pair(c.columns, c.rows));
        // The one blit is the background: the painter must give up before it draws a sheet, and
        // must not fail on the division.
        EXPECT_EQ(1u, Blits().size());
    }
}

TEST_F(LayoutPreview, AControlTooSmallForTheScaleDrawsOnlyItsBackground)
{
    // The smaller side is 20, so the scale would be 20 - 24 = -4 pixels.
    HWND tiny = MakeControl(20, 40);
    ASSERT_NE(nullptr, tiny);
    // The helpers work on control_, so the small window takes its place. It is swapped back before
    // the end, so that TearDown destroys the fixture's window and this test its own.
    std::swap(tiny, control_);
    for (WORD mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        // The window is new and has neither module nor sizes, so it needs the full setup; without
        // a module there would not even be a background.
        Page(1, 2100, 2970);
        Send(LayoutPreviewMsg::SetNup, 0, Pair(1, 0));
        Send(LayoutPreviewMsg::SetPoster, 4, Pair(2, 2));
        Send(LayoutPreviewMsg::SetLayoutSelection, mode, 0);
        EXPECT_EQ(1u, Blits().size());
    }
    std::swap(tiny, control_);
    DestroyWindow(tiny);
}

TEST_F(LayoutPreview, PaintingLeavesTheStateAsItWas)
{
    // Were the reduced size written back into the state, the next paint would start from other
    // numbers. Hence both checks: the state is the same byte for byte, and the second paint draws
    // the same rectangles.
    Page(1, 2970, 8400);   // a sheet the painter reduces to the reference
    Send(LayoutPreviewMsg::SetNup, 0, Pair(0x201, 1));
    Send(LayoutPreviewMsg::SetDuplex, 1, 0);
    const LayoutPreviewState before = State();
    const std::vector<Blit> first = Blits();
    const std::vector<Blit> second = Blits();
    const LayoutPreviewState after = State();
    EXPECT_EQ(0, std::memcmp(&before, &after, sizeof(before)));
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i].rect, second[i].rect) << i;
}

TEST_F(LayoutPreview, CtrlShiftClickOpensTheTestMenu)
{
    Page(1, 2100, 2970);
    // Chooses the answer for the next popup menu in advance. With Ctrl alone no menu may open, so
    // the choice has no effect and the grid stays 0.
    host::ChoosePopupMenuItem(62);
    ASSERT_TRUE(host::UserMouseDown(control_, 10, 10, MK_CONTROL));
    EXPECT_TRUE(host::LastTrackedPopupMenu().empty());
    EXPECT_EQ(0, State().NupGrid);
    host::ChoosePopupMenuItem(62);
    ASSERT_TRUE(host::UserMouseDown(control_, 10, 10, MK_CONTROL | MK_SHIFT));
    const std::vector<host::PopupMenuItem> items = host::LastTrackedPopupMenu();
    ASSERT_EQ(31u, items.size());   // 26 items and 5 separators
    EXPECT_EQ(u"1-UP", items[0].text);
    EXPECT_EQ(u"Bainding Bottom", items.back().text);
    // Item 62 stores 4, a plain page count and not a grid word; the geometry lookup turns it into
    // rows and columns.
    EXPECT_EQ(4, State().NupGrid);
    // The menu has to be destroyed after the choice, or each click would leave one behind.
    EXPECT_EQ(0u, host::LiveMenus());
    host::ChoosePopupMenuItem(43);
    ASSERT_TRUE(host::UserMouseDown(control_, 10, 10, MK_CONTROL | MK_SHIFT));
    EXPECT_EQ(3, State().BindingEdge);
}

TEST_F(LayoutPreview, DuplexTurnMarksFollowTheTurnEdge)
{
    struct Case { WORD duplex; WORD binding; RECT mark; };
    // The binding edge moves the mark: with the same duplex value 1, binding 3 takes it from x 137
    // over to x 82. The mark is 6 pixels thick in each case.
    const Case cases[] = {
        {1, 0, {137, 26, 143, 149}},   // long edge of a portrait sheet: the right edge
        {2, 0, {72, 133, 167, 139}},   // short edge: the bottom edge
        {1, 3, {82, 26, 88, 149}},     // bound on the right: turned on the left
    };
    Page(1, 2100, 2970);
    Send(LayoutPreviewMsg::SetNup, 0, Pair(1, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duplex * 10 + c.binding);
        // Both values are sent for each case because the control keeps them from the one before.
        Send(LayoutPreviewMsg::SetDuplex, c.duplex, 0);
        Send(LayoutPreviewMsg::SetBinding, c.binding, 0);
        std::vector<RECT> marks;
        for (const host::DrawingRecord& r : Paint()) {
            // Turn marks are the MaskBlt records, which Blits leaves out, so the raw records are
            // read here.
            if (!r.offscreen && r.kind == host::DrawingKind::MaskBlt)
                marks.push_back(r.rect);
        }
        EXPECT_EQ(std::vector<RECT>{c.mark}, marks);
    }
}

TEST_F(LayoutPreview, PageNumbersAcrossTheTurnLineAreLeftOut)
{
    Page(1, 2100, 2970);
    Send(LayoutPreviewMsg::SetNup, 0, Pair(0x202, 1));
    // Sent while duplex is still off. The first count shows that a binding alone hides no number.
    Send(LayoutPreviewMsg::SetBinding, 4, 0);   // bound at the bottom: the sheet turns at the top
    // Collects the page numbers in the order they are drawn, leaving out the sample letter of the
    // page pictures.
    auto numbers = [this] {
        std::vector<std::u16string> texts;
        for (const host::DrawingRecord& r : Paint()) {
            if (r.kind == host::DrawingKind::ExtTextOut && r.text != u"A")
                texts.push_back(r.text);
        }
        return texts;
    };
    EXPECT_EQ((std::vector<std::u16string>{u"1", u"2", u"3", u"4"}), numbers());
    Send(LayoutPreviewMsg::SetDuplex, 1, 0);
    // With duplex on, the turn line lies along the top and crosses the upper row, pages 1 and 2 in
    // order 1, so only the numbers of the lower row are left.
    EXPECT_EQ((std::vector<std::u16string>{u"3", u"4"}), numbers());
}

TEST_F(LayoutPreview, EveryPaintReleasesWhatItMade)
{
    // Settings for the three modes are made up front with many optional parts on, so that the loop
    // only has to change the mode.
    Page(1, 2100, 2970);
    Send(LayoutPreviewMsg::SetNup, 0, Pair(0x202, 1));
    Send(LayoutPreviewMsg::SetDuplex, 1, 0);
    Send(LayoutPreviewMsg::SetPoster, 9, Pair(3, 3));
    Send(LayoutPreviewMsg::SetPosterGuideMarks, 1, 0);
    Send(LayoutPreviewMsg::SetBookletSubsetSheets, 0, 2);
    Send(LayoutPreviewMsg::SetBookletDouble, 1, 0);
    // One paint comes before the count, so that anything made once and kept is already included
    // and only objects left by later paints show up.
    Paint();
    const size_t before = host::LiveGdiObjects();
    for (WORD mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Send(LayoutPreviewMsg::SetLayoutSelection, mode, 0);
        // A paint that drew nothing would pass the object count without proving anything.
        EXPECT_FALSE(Blits().empty());
        EXPECT_EQ(before, host::LiveGdiObjects());
    }
}

TEST_F(LayoutPreview, LandscapeBookletAndPoster)
{
    Page(2, 2970, 2100);
    Send(LayoutPreviewMsg::SetLayoutSelection, 1, 0);
    std::vector<Blit> blits = Blits();
    // On a landscape sheet the spread opens up and down, so the first page is above the other one
    // and the path runs downwards between them.
    EXPECT_EQ(std::vector<RECT>{(RECT{67, 34, 136, 85})}, Stretches(blits, 341, SRCAND));   // upper page
    EXPECT_EQ(std::vector<RECT>{(RECT{67, 99, 136, 150})}, Stretches(blits, 361, SRCAND));
    EXPECT_TRUE(Has(blits, RECT{62, 29, 162, 155}, SRCAND));       // the overlay; no stack for subset 0
    EXPECT_TRUE(Has(blits, RECT{104, 57, 107, 127}, SRCAND));      // the page-turn path, downwards
    EXPECT_TRUE(Has(blits, RECT{101, 52, 111, 62}, SRCAND));
    EXPECT_TRUE(Has(blits, RECT{101, 122, 111, 132}, SRCAND));

    // The poster follows on the same control. Page area and sheet have their sides swapped against
    // the portrait test, and the body is swapped too: 111 x 78 pixels where that one had 78 x 111.
    Send(LayoutPreviewMsg::SetPageArea, 0, Pair(2800, 2000));
    Send(LayoutPreviewMsg::SetLayoutSelection, 2, 0);
    Send(LayoutPreviewMsg::SetPoster, 4, Pair(2, 2));
    Send(LayoutPreviewMsg::SetPosterOverlap, 1, 0);
    Send(LayoutPreviewMsg::SetPosterOverlapWidth, 100, 0);
    Send(LayoutPreviewMsg::SetPosterGuideMarks, 1, 0);
    blits = Blits();
    EXPECT_TRUE(Has(blits, RECT{56, 52, 167, 130}, SRCPAINT));
    EXPECT_EQ(std::vector<RECT>{(RECT{59, 55, 164, 129})}, Stretches(blits, 341, SRCCOPY));
    EXPECT_TRUE(Has(blits, RECT{105, 53, 119, 130}, SRCAND));
    EXPECT_TRUE(Has(blits, RECT{57, 84, 167, 98}, SRCAND));
    // Cut lines lie in the middle of their overlap bands, at x 112 in 105 to 119 and at y 91 in 84
    // to 98, and the guide mark is centred where they cross.
    EXPECT_TRUE(Has(blits, RECT{111, 52, 113, 131}, SRCCOPY));
    EXPECT_TRUE(Has(blits, RECT{56, 90, 168, 92}, SRCCOPY));
    EXPECT_TRUE(Has(blits, RECT{107, 86, 117, 96}, SRCPAINT));
    // The path still goes along the rows, the upper one first, and ends with the arrow centred on
    // x 140, the right end of the lower run.
    EXPECT_TRUE(Has(blits, RECT{84, 70, 140, 73}, SRCAND));
    EXPECT_TRUE(Has(blits, RECT{84, 111, 140, 114}, SRCAND));
    EXPECT_TRUE(Has(blits, RECT{135, 108, 145, 118}, SRCAND));
}
