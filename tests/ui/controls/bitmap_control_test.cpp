// The picture control through its messages, the headless user's mouse and keys, and its
// painting onto a DC of the test's own: layout, push-button tracking, lock, colour
// adjustment of the palette, transparency, inversion and the embossed look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/services/memory.h"
#include "host/testing.h"
#include "tests/support/host_fixture.h"
#include "ui/controls/bitmap_control.h"

namespace {

// Drives the picture control as a child of a small parent window and looks at it from three sides:
// the commands the parent receives, a copy of the control's state block, and the pixels of a paint
// into a bitmap. The fixture loads the module with the pictures and registers both window classes;
// each test then makes controls by style bits and size. Most expectations rest on a 36 x 36
// picture centred in a 100 x 50 control, which puts its top left corner at (32, 7).
constexpr WORD kPortrait = 241;     // 36 x 36
constexpr WORD kColourSample = 200; // 120 x 36, 8 bits
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr int kControlId = 77;

// The WM_COMMAND parameters in order of arrival. It is global because a window procedure has no
// access to the fixture; SetUp empties it, and a test that counts per case empties it again
// itself.
std::vector<std::pair<WPARAM, LPARAM>> g_commands;

LRESULT CALLBACK Parent(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        g_commands.emplace_back(wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Holds the module and the parent window for one test. Controls a test leaves behind are children
// of the parent and go with it in TearDown.
class BitmapControlTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        g_commands.clear();
        // The module file has to be in place before LoadLibraryW looks for it by its bare name.
        PlaceFile(ZBN36_PACKAGE_BUILD_DIR "/ZBN36WDG.res", u"C:\\Windows\\System32\\ZBN36WDG.DLL");
        module_ = LoadLibraryW(u"ZBN36WDG.DLL");
        ASSERT_NE(nullptr, module_);
        WNDCLASSW parent = {};
        parent.lpfnWndProc = Parent;
        parent.lpszClassName = u"BitmapTestParent";
        RegisterClassW(&parent);
        WNDCLASSW control = {};
        control.lpfnWndProc = BitmapCtlWndProc;
        // One pointer-sized slot at offset 0 of the window, from which State and Painted read the
        // handle of the control's state block.
        control.cbWndExtra = sizeof(LONG_PTR);
        control.lpszClassName = u"BitmapTestCtl";
        RegisterClassW(&control);
        parent_ = CreateWindowExW(0, u"BitmapTestParent", u"", WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                                  nullptr);
        ASSERT_NE(nullptr, parent_);
    }

    void TearDown() override
    {
        // The order matters: a class cannot be unregistered while a window of it exists, and
        // destroying the parent destroys the controls too. The module goes after the controls that
        // took pictures from it.
        DestroyWindow(parent_);
        UnregisterClassW(u"BitmapTestCtl", nullptr);
        UnregisterClassW(u"BitmapTestParent", nullptr);
        FreeLibrary(module_);
        HostTest::TearDown();
    }

    // A picture of 0 sends no SetPicture, for tests that must send something before the first
    // picture or that expect no window at all.
    HWND Control(DWORD style, int w, int h, WORD picture = kPortrait)
    {
        HWND control = CreateWindowExW(0, u"BitmapTestCtl", u"", WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, parent_,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlId)), nullptr, nullptr);
        if (control != nullptr && picture != 0)
            SendMessageW(control, BitmapCtlMsg::SetPicture, reinterpret_cast<WPARAM>(module_), picture);
        return control;
    }

    // Copies the block under its lock, so the result stays readable after later messages but does
    // not follow them. Handles in the copy, such as the palette, are still the control's. A block
    // that cannot be locked gives a zeroed state.
    static BitmapControlState State(HWND control)
    {
        auto block = reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(control, 0));
        BitmapControlState copy = {};
        if (auto* state = static_cast<BitmapControlState*>(MemLock(block))) {
            copy = *state;
            MemUnlock(block);
        }
        return copy;
    }

    // The control painted over a green background; its pixels, row by row.
    static std::vector<COLORREF> Painted(HWND control)
    {
        RECT client;
        GetClientRect(control, &client);
        BITMAPINFO info = {};
        // The negative height makes the bitmap top-down, so index y * width + x is the pixel at
        // (x, y).
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(dc, target);
        // A 32-bit DIB pixel is 0x00RRGGBB, so this is the same green as kGreen.
        for (LONG i = 0; i < client.right * client.bottom; ++i)
            static_cast<DWORD*>(bits)[i] = 0x008000;
        auto block = reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(control, 0));
        auto* state = static_cast<BitmapControlState*>(MemLock(block));
        // The paint function is called directly with the state, so the window's present style is
        // put into it first.
        state->style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
        PaintBitmapControl(dc, control, state);
        MemUnlock(block);
        std::vector<COLORREF> pixels;
        for (LONG i = 0; i < client.right * client.bottom; ++i) {
            const DWORD p = static_cast<DWORD*>(bits)[i];
            // COLORREF keeps red in the low byte and the DIB keeps blue there, so the channels
            // change places: 0x008000 becomes RGB(0, 128, 0), and 0xFF0000 becomes RGB(255, 0, 0).
            pixels.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
        // A bitmap still selected into a DC cannot be deleted. The pixels were copied out before
        // this because the bits go with the bitmap.
        SelectObject(dc, old);
        DeleteObject(target);
        DeleteDC(dc);
        return pixels;
    }

    HMODULE module_ = nullptr;
    HWND parent_ = nullptr;
};

// One control and where its parts should lie. The picture member is the resource id; picture_ is
// the expected rectangle in client coordinates, and source is the first picture pixel shown when
// the picture is cut.
struct LayoutCase {
    DWORD style;
    int w, h;
    WORD picture;
    RECT picture_;   // left, top, right, bottom
    POINT source;
    RECT frame;
};

TEST_F(BitmapControlTest, Layout)
{
    // Centred, 36 pixels in 100 x 50 start at (100 - 36) / 2 = 32 and (50 - 36) / 2 = 7. In a
    // width of 20 the source starts at (36 - 20) / 2 = 8. With margin 3 at the bottom right the
    // picture ends at 97 and 47, and the frame reaches three pixels further on each side. With
    // margin 2 in 20 x 20, 16 pixels remain and the source starts at (36 - 16) / 2 = 10. An empty
    // caption moves by one: bottom placement gives 14 - 1 = 13.
    const LayoutCase cases[] = {
        {0x0, 100, 50, kPortrait, {0, 0, 100, 50}, {0, 0}, {0, 0, 100, 50}},         // fills the client
        {0xA, 100, 50, kPortrait, {32, 7, 68, 43}, {0, 0}, {32, 7, 68, 43}},         // centred
        {0x5, 100, 30, kPortrait, {0, 0, 36, 30}, {0, 0}, {0, 0, 36, 30}},           // top left, cut below
        {0x60F, 100, 50, kPortrait, {61, 11, 97, 47}, {0, 0}, {58, 8, 100, 50}},     // bottom right, margin 3
        {0xA, 20, 50, kPortrait, {0, 7, 20, 43}, {8, 0}, {0, 7, 20, 43}},            // cut on both sides
        {0x20A, 20, 20, kPortrait, {2, 2, 18, 18}, {10, 10}, {0, 0, 20, 20}},        // and inside the margin
        {0x0, 20, 20, kPortrait, {0, 0, 20, 20}, {0, 0}, {0, 0, 20, 20}},            // unplaced: no source offset
        {0xA, 100, 50, 9999, {49, 24, 51, 26}, {0, 0}, {49, 24, 51, 26}},            // no picture: 2 x 2
        // A caption (empty here) before a picture placed at the start, or after one at the end,
        // moves the picture by the caption's extent plus one.
        {0x3B, 100, 50, kPortrait, {32, 13, 68, 49}, {0, 0}, {32, 13, 68, 49}},      // below, picture at the bottom
        {0x19, 100, 50, kPortrait, {32, 1, 68, 37}, {0, 0}, {32, 1, 68, 37}},        // above, picture at the top
        {0x1A, 100, 50, kPortrait, {32, 7, 68, 43}, {0, 0}, {32, 7, 68, 43}},        // above a centred one: no move
        {0xCE, 100, 50, kPortrait, {63, 7, 99, 43}, {0, 0}, {63, 7, 99, 43}},        // right of a right-placed one
        {0x46, 100, 50, kPortrait, {1, 7, 37, 43}, {0, 0}, {1, 7, 37, 43}},          // left of a left-placed one
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const LayoutCase& row = cases[i];
        HWND control = Control(row.style, row.w, row.h, row.picture);
        ASSERT_NE(nullptr, control);
        const BitmapControlState s = State(control);
        EXPECT_EQ(row.picture_.left, s.pictureX);
        EXPECT_EQ(row.picture_.top, s.pictureY);
        EXPECT_EQ(row.picture_.right - row.picture_.left, s.pictureWidth);
        EXPECT_EQ(row.picture_.bottom - row.picture_.top, s.pictureHeight);
        EXPECT_EQ(row.source.x, s.sourceX);
        EXPECT_EQ(row.source.y, s.sourceY);
        EXPECT_EQ(row.frame.left, s.frame.left);
        EXPECT_EQ(row.frame.bottom, s.frame.bottom);
        // The hit area has the picture's edges, while the face begins two pixels left of it and
        // the focus rectangle ends one pixel inside its right edge: for a picture from 32 to 68
        // these are 30 and 67.
        EXPECT_EQ(row.picture_.left, s.hit.left);
        EXPECT_EQ(row.picture_.bottom, s.hit.bottom);
        EXPECT_EQ(row.picture_.left - 2, s.face.left);
        EXPECT_EQ(row.picture_.right - 1, s.focus.right);
        // An id with no picture behind it leaves the handle null, yet the control is still laid
        // out, around a 2 x 2 area.
        EXPECT_EQ(row.picture != 9999, s.picture != nullptr);
        DestroyWindow(control);
    }
}

TEST_F(BitmapControlTest, MessagesAnswer)
{
    HWND control = Control(0xA, 100, 50);
    EXPECT_EQ(1, SendMessageW(control, BitmapCtlMsg::Probe, 0, 0));
    EXPECT_EQ(kPortrait, SendMessageW(control, BitmapCtlMsg::GetPictureId, 0, 0));
    SendMessageW(control, BitmapCtlMsg::SetState, 5, 0);
    // The state comes back as the number that was set, not reduced to 0 or 1.
    EXPECT_EQ(5, SendMessageW(control, BitmapCtlMsg::GetState, 0, 0));
    SendMessageW(control, BitmapCtlMsg::SetLocked, 1, 0);
    EXPECT_EQ(1u, State(control).locked);
    // A NULL request changes nothing.
    SendMessageW(control, BitmapCtlMsg::SetColourAdjust, 0, 0);
    const BitmapControlState s = State(control);
    const ColourAdjustmentRequest zero = {};
    // No adjustment was set on this control before, so all zero bytes mean that the NULL request
    // stored nothing.
    EXPECT_EQ(0, memcmp(&zero, &s.colourAdjust, sizeof(zero)));
}

TEST_F(BitmapControlTest, NoStateNoWindow)
{
    // The allocation fails while the control is being created, so creation itself has to fail and
    // CreateWindowExW returns null.
    host::InjectFailure("GlobalAlloc");
    EXPECT_EQ(nullptr, Control(0xA, 100, 50, 0));
}

// Push-button tracking: a press on the picture, the release on it notifies.
TEST_F(BitmapControlTest, PushButtonTracksThePointer)
{
    HWND control = Control(0x10A, 100, 50);  // picture at (32, 7)-(68, 43)
    const struct {
        const char* what;
        std::vector<POINT> path;   // down at the first point, moves, up at the last
        size_t notifications;
    } cases[] = {
        {"click on the picture", {{40, 20}, {40, 20}}, 1},
        {"dragged off and released outside", {{40, 20}, {90, 20}, {90, 20}}, 0},
        {"dragged off and back", {{40, 20}, {90, 20}, {50, 30}}, 1},
        {"pressed beside the picture", {{5, 5}, {40, 20}}, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        g_commands.clear();
        ASSERT_TRUE(host::UserMouseDown(control, row.path.front().x, row.path.front().y));
        // Only the points between the first and the last are moves, so a path of two points is a
        // press and a release. In "dragged off and back" the one move goes to (90, 20), and the
        // return to (50, 30) comes with the release.
        for (size_t i = 1; i + 1 < row.path.size(); ++i) {
            host::UserMouseMove(control, row.path[i].x, row.path[i].y, MK_LBUTTON);
            // Testing x is enough: the moves in the table have y = 20, which is within the
            // picture's 7 to 43.
            const bool in = row.path[i].x >= 32 && row.path[i].x < 68;
            EXPECT_EQ(in ? 1u : 0u, State(control).inside);
        }
        host::UserMouseUp(control, row.path.back().x, row.path.back().y);
        // Stops the test on a wrong count, so the access to g_commands[0] below never meets an
        // empty list.
        ASSERT_EQ(row.notifications, g_commands.size());
        if (row.notifications != 0) {
            // The whole wParam is the control's id, so its high word, the notification code, is 0.
            // The lParam is the number 2, where standard controls pass their window handle.
            EXPECT_EQ(static_cast<WPARAM>(kControlId), g_commands[0].first);
            EXPECT_EQ(2, g_commands[0].second);
        }
        const BitmapControlState s = State(control);
        EXPECT_EQ(0u, s.down);
        EXPECT_EQ(0u, s.inside);
        EXPECT_EQ(0u, s.checkState);  // the parent's handler sets the check state, not the control
    }
    g_commands.clear();
    // Releasing the space bar notifies without a key press before it. Enter adds nothing, so the
    // count stays at 1.
    SendMessageW(control, WM_KEYUP, 0x20 /* VK_SPACE */, 0);
    EXPECT_EQ(1u, g_commands.size());
    SendMessageW(control, WM_KEYUP, 0x0D, 0);
    EXPECT_EQ(1u, g_commands.size());
}

TEST_F(BitmapControlTest, LockedAndPlainControlsIgnoreInput)
{
    // This style has the push-button bit and would answer a click if it were not locked; the plain
    // control below lacks that bit. Neither may notify the parent or take the focus.
    HWND locked = Control(0x10A, 100, 50);
    SendMessageW(locked, BitmapCtlMsg::SetLocked, 1, 1);
    HWND plain = Control(0x00A, 100, 50);
    for (HWND control : {locked, plain}) {
        host::UserClickAt(control, 40, 20);
        SendMessageW(control, WM_KEYUP, 0x20, 0);
        EXPECT_EQ(0u, State(control).focused);
    }
    EXPECT_TRUE(g_commands.empty());
}

// A palette with fewer entries than asked for is reported as a failure here, and the missing ones
// stay zero.
std::vector<PALETTEENTRY> Entries(HPALETTE palette, UINT count)
{
    std::vector<PALETTEENTRY> entries(count);
    EXPECT_EQ(count, GetPaletteEntries(palette, 0, count, entries.data()));
    return entries;
}

// The picture's own colour table, read from the module.
std::vector<RGBQUAD> ColourTable(HMODULE module, WORD id)
{
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP);
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    BITMAPINFOHEADER header;
    memcpy(&header, bytes, sizeof(header));
    // A bitmap resource has no file header: the colour table follows the info header directly,
    // biSize bytes from the start. A biClrUsed of 0 would give an empty table, which the size
    // check in the test catches.
    const auto* table = reinterpret_cast<const RGBQUAD*>(bytes + header.biSize);
    return std::vector<RGBQUAD>(table, table + header.biClrUsed);
}

TEST_F(BitmapControlTest, ColourAdjustmentReachesThePaletteAtTheNextPicture)
{
    const std::vector<RGBQUAD> table = ColourTable(module_, kColourSample);
    ASSERT_GT(table.size(), 50u);
    // Compares the control's palette with the picture's table entry by entry. Each channel is
    // scaled by the gain in percent, shifted by the brightness and kept within 0 to 255: with
    // brightness 40, 100 becomes 140 and 240 becomes 255; with -30, 20 becomes 0.
    auto expect = [&](HWND control, int brightness, int contrastGain) {
        const std::vector<PALETTEENTRY> entries = Entries(State(control).palette, static_cast<UINT>(table.size()));
        for (size_t i = 0; i < table.size(); ++i) {
            SCOPED_TRACE(i);
            auto channel = [&](int v) { return std::clamp(v * contrastGain / 100 + brightness, 0, 255); };
            EXPECT_EQ(channel(table[i].rgbRed), entries[i].peRed);
            EXPECT_EQ(channel(table[i].rgbGreen), entries[i].peGreen);
            EXPECT_EQ(channel(table[i].rgbBlue), entries[i].peBlue);
        }
    };
    // Made without a picture, so that the request below is there before the first palette is
    // built.
    HWND control = Control(0x400A, 150, 50, 0);
    const ColourAdjustmentRequest brighter = {40, 40, 40, 0, 0, 0, 0};
    SendMessageW(control, BitmapCtlMsg::SetColourAdjust, 0, reinterpret_cast<LPARAM>(&brighter));
    SendMessageW(control, BitmapCtlMsg::SetPicture, reinterpret_cast<WPARAM>(module_), kColourSample);
    expect(control, 40, 100);
    // After the picture, a request waits for the next picture.
    const ColourAdjustmentRequest darker = {-30, -30, -30, 0, 0, 0, 0};
    SendMessageW(control, BitmapCtlMsg::SetColourAdjust, 0, reinterpret_cast<LPARAM>(&darker));
    // The palette still has the 40 of the first request, because only setting a picture builds it
    // anew.
    expect(control, 40, 100);
    SendMessageW(control, BitmapCtlMsg::SetPicture, reinterpret_cast<WPARAM>(module_), kColourSample);
    // The new palette starts from the picture's own colours: the shift is -30, not 40 - 30 = 10.
    expect(control, -30, 100);
    // Without the style bit the palette is the picture's own.
    HWND plain = Control(0x000A, 150, 50, 0);
    SendMessageW(plain, BitmapCtlMsg::SetColourAdjust, 0, reinterpret_cast<LPARAM>(&brighter));
    SendMessageW(plain, BitmapCtlMsg::SetPicture, reinterpret_cast<WPARAM>(module_), kColourSample);
    expect(plain, 0, 100);
}

// Pixels of picture 241 at (32, 7) in a 100 x 50 control: its corner is magenta, (8, 4) white
// paper, (6, 2) the paper's edge (64, 64, 64), (29, 33) its shadow (128, 128, 128).
COLORREF At(const std::vector<COLORREF>& pixels, int x, int y)
{
    // The offsets hold only for a picture centred in a control 100 pixels wide: (8, 4) is index 11
    // * 100 + 40 = 1140.
    return pixels[static_cast<size_t>((7 + y) * 100 + 32 + x)];
}

TEST_F(BitmapControlTest, PaintsTransparentInvertedAndEmbossed)
{
    const COLORREF white = RGB(255, 255, 255), edge = RGB(64, 64, 64), shadow = RGB(128, 128, 128);
    {
        SCOPED_TRACE("plain: magenta shows the background");
        const std::vector<COLORREF> p = Painted(Control(0xA, 100, 50));
        EXPECT_EQ(kGreen, At(p, 0, 0));
        EXPECT_EQ(white, At(p, 8, 4));
        EXPECT_EQ(edge, At(p, 6, 2));
        EXPECT_EQ(shadow, At(p, 29, 33));
        EXPECT_EQ(kGreen, p[0]);  // outside the picture
    }
    {
        SCOPED_TRACE("opaque: magenta drawn");
        const std::vector<COLORREF> p = Painted(Control(0x800A, 100, 50));
        EXPECT_EQ(RGB(255, 0, 255), At(p, 0, 0));
    }
    {
        SCOPED_TRACE("checked with invert: own pixels inverted, transparent ones kept");
        HWND control = Control(0x200A, 100, 50);
        // Inversion needs the checked state as well as the style bit. White turns black, and the
        // edge's 64 becomes 255 - 64 = 191.
        SendMessageW(control, BitmapCtlMsg::SetState, 1, 0);
        const std::vector<COLORREF> p = Painted(control);
        EXPECT_EQ(kGreen, At(p, 0, 0));
        EXPECT_EQ(RGB(0, 0, 0), At(p, 8, 4));
        EXPECT_EQ(RGB(191, 191, 191), At(p, 6, 2));
    }
    {
        SCOPED_TRACE("locked: embossed in grey with a highlight one pixel down and right");
        HWND control = Control(0xA, 100, 50);
        SendMessageW(control, BitmapCtlMsg::SetLocked, 1, 0);
        const std::vector<COLORREF> p = Painted(control);
        EXPECT_EQ(kGreen, At(p, 0, 0));
        EXPECT_EQ(kGreen, At(p, 12, 5));                  // white paper counts as background
        EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), At(p, 6, 2));
        // The edge pixel at (6, 2) is drawn in grey, and its highlight falls one further on both
        // axes, at (7, 3).
        EXPECT_EQ(white, At(p, 7, 3));                    // the highlight of the edge pixel above left
    }
    {
        SCOPED_TRACE("pushed push button: the picture one pixel down and right");
        HWND control = Control(0x10A, 100, 50);
        // The pushed look comes from the state alone, with no mouse involved. The magenta corner
        // moves to (1, 1) and still shows the background, and the edge moves from (6, 2) to (7,
        // 3).
        SendMessageW(control, BitmapCtlMsg::SetState, 1, 0);
        const std::vector<COLORREF> p = Painted(control);
        EXPECT_EQ(kGreen, At(p, 1, 1));
        EXPECT_EQ(edge, At(p, 7, 3));
    }
}

// Every paint gives back what it made (the windows' own surfaces are the host's).
TEST_F(BitmapControlTest, PaintsLeaveNoObjects)
{
    // Besides the bare style, these combine the push button with colour adjustment (0x4000),
    // inversion (0x2000) and opaque drawing (0x8000), so that different paint paths make their
    // objects.
    for (DWORD style : {0x0u, 0x4F0Au, 0x2B0Au, 0x810Au}) {
        SCOPED_TRACE(style);
        HWND control = Control(style, 100, 50, kColourSample);
        // Counted once the control has its picture, so the bitmap and palette it keeps belong to
        // the baseline and only what painting leaves behind shows up as a difference.
        const size_t before = host::LiveGdiObjects();
        SendMessageW(control, BitmapCtlMsg::SetState, 1, 0);
        Painted(control);
        SendMessageW(control, BitmapCtlMsg::SetLocked, 1, 0);
        Painted(control);
        SendMessageW(control, BitmapCtlMsg::SetLocked, 0, 0);
        SendMessageW(control, BitmapCtlMsg::SetState, 0, 0);
        // The third paint is of an unlocked, unchecked control with the focus, after one checked
        // and one checked and locked.
        SetFocus(control);
        Painted(control);
        EXPECT_EQ(before, host::LiveGdiObjects());
        DestroyWindow(control);
    }
}

}  // namespace
