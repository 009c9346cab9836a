// The picture of a dialog, read back from its PNG: its size, the check marks and
// selections where the controls are, texts drawn, and windows that paint themselves.
#include "tests/host/user32/dialog_template_builder.h"
#include "host/testing.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using testing_support::DialogTemplateBuilder;

// Shared by the controls that take input. The label and the RedPreview windows in the first test
// spell out their styles without WS_TABSTOP, and window 6 also leaves out WS_VISIBLE.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// Owns one cairo image surface and releases it through the deleter, so a Picture can be moved but
// not copied. The accessors read the surface directly and do not check coordinates, so callers
// must stay within Width and Height.
struct Picture {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface{nullptr, cairo_surface_destroy};

    int Width() const { return cairo_image_surface_get_width(surface.get()); }
    int Height() const { return cairo_image_surface_get_height(surface.get()); }
    uint32_t At(int x, int y) const
    {
        // The stride counts bytes and may include padding, so the row is found by byte arithmetic
        // before the pointer is read as 32-bit pixels. The mask drops the top byte and leaves
        // 0xRRGGBB.
        const auto* row = cairo_image_surface_get_data(surface.get()) + static_cast<size_t>(y) * cairo_image_surface_get_stride(surface.get());
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    }
    // Pixels darker than mid grey in the rectangle.
    int DarkIn(const RECT& r) const
    {
        int dark = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                const uint32_t p = At(x, y);
                // A pixel counts when its three channels sum to less than 288, an average below
                // 96. Dialog grey 0xF0F0F0 sums to 720 and selection blue 0x0078D7 to 335, so
                // neither counts, but pure red or blue sums to 255 and does. The right and bottom
                // edges are excluded, and an empty rectangle gives 0.
                dark += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 96 ? 1 : 0;
            }
        }
        return dark;
    }
};

Picture Render(HWND hwnd)
{
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's picture.
    const std::string path = (std::filesystem::temp_directory_path() / ("window_picture_" + std::to_string(getpid()) + ".png")).string();
    EXPECT_TRUE(host::RenderWindowPng(hwnd, path));
    Picture picture;
    picture.surface.reset(cairo_image_surface_create_from_png(path.c_str()));
    // The surface already holds the decoded pixels, so the file can go before the picture is used.
    std::filesystem::remove(path);
    // Cairo reports a failed load through the surface's status, not through a null pointer. EXPECT
    // is used because ASSERT cannot appear in a function that returns a value.
    EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(picture.surface.get()));
    return picture;
}

// A control's rectangle in its dialog's pixels.
RECT Place(HWND dlg, int id)
{
    RECT r{};
    GetWindowRect(GetDlgItem(dlg, id), &r);
    // A RECT is laid out as two consecutive POINTs, hence the count of 2. The null source window
    // means screen coordinates; the result is relative to the dialog's client area, which is what
    // the picture shows.
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

LRESULT CALLBACK RedPainter(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Fills the area BeginPaint reports as needing paint, so a red pixel in the picture proves
    // that the window's own procedure ran. BeginPaint and EndPaint must stay paired around the
    // drawing.
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &ps.rcPaint, red);
        DeleteObject(red);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Draws owner-drawn button 7 in blue.
INT_PTR CALLBACK OwnerDrawProc(HWND, UINT msg, WPARAM, LPARAM lParam)
{
    // TRUE tells the dialog the message was handled, and it is returned for other controls' draw
    // requests too, though those draw nothing. FALSE leaves a message to the dialog's default
    // handling.
    if (msg == WM_DRAWITEM) {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (draw->CtlID == 7 && draw->CtlType == ODT_BUTTON) {
            HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
            FillRect(draw->hDC, &draw->rcItem, blue);
            DeleteObject(blue);
        }
        return TRUE;
    }
    return FALSE;
}

class WindowPictureTest : public ::testing::Test {
protected:
    void SetUp() override { host::ResetHost(); }
};

TEST_F(WindowPictureTest, ASmallDialog)
{
    // The template below names this class, so it has to be registered before the dialog is
    // created.
    WNDCLASSW wc{};
    wc.lpfnWndProc = RedPainter;
    wc.lpszClassName = u"RedPreview";
    ASSERT_NE(0, RegisterClassW(&wc));
    // Template positions are in dialog units, which scale with the font, so the checks below ask
    // Place for pixel rectangles instead of reusing these numbers.
    DialogTemplateBuilder tmpl(true, DS_SETFONT | WS_POPUP | WS_VISIBLE, u"Picture", 8);
    tmpl.Control(1, u"Static", u"Copies and pages", WS_CHILD | WS_VISIBLE, 7, 7, 100, 10)
        .Control(2, u"Button", u"Duplex", kChild | BS_AUTOCHECKBOX, 7, 22, 80, 10)
        .Control(3, u"Button", u"Collate", kChild | BS_AUTOCHECKBOX, 7, 36, 80, 10)
        .Control(4, u"ListBox", u"", kChild | WS_BORDER, 7, 50, 80, 40)
        .Control(5, u"RedPreview", u"", WS_CHILD | WS_VISIBLE, 100, 50, 30, 20)
        .Control(6, u"RedPreview", u"", WS_CHILD, 100, 75, 30, 20)  // hidden: not drawn
        .Control(7, u"Button", u"", kChild | BS_OWNERDRAW, 140, 50, 30, 20);
    HWND dlg = CreateDialogIndirectParamW(nullptr, tmpl.Template(), nullptr, OwnerDrawProc, 0);
    ASSERT_NE(nullptr, dlg);
    // The picture is a snapshot, so states are set before Render. Button 3 stays unchecked as the
    // counterpart of button 2, and list index 1 is the second row.
    CheckDlgButton(dlg, 2, BST_CHECKED);
    HWND list = GetDlgItem(dlg, 4);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"First"));
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Second"));
    SendMessageW(list, LB_SETCURSEL, 1, 0);

    const Picture picture = Render(dlg);
    RECT client{};
    GetClientRect(dlg, &client);
    // The client rectangle starts at 0,0, so its right and bottom are the expected width and
    // height. A mismatch stops the test before pixels are read at wrong places.
    ASSERT_EQ(client.right, picture.Width());
    ASSERT_EQ(client.bottom, picture.Height());

    const RECT checked = Place(dlg, 2);
    const RECT unchecked = Place(dlg, 3);
    // The check box is 13 pixels square and centred vertically: in a control 16 pixels high it
    // starts (16 - 13) / 2 = 1 pixel down. Insetting it by 2 on each side leaves a 9 by 9
    // interior, so the box's outline is not counted as a check mark.
    const int boxTop = checked.top + (checked.bottom - checked.top - 13) / 2;
    const RECT checkedBox{checked.left + 2, boxTop + 2, checked.left + 11, boxTop + 11};
    const int uncheckedTop = unchecked.top + (unchecked.bottom - unchecked.top - 13) / 2;
    const RECT uncheckedBox{unchecked.left + 2, uncheckedTop + 2, unchecked.left + 11, uncheckedTop + 11};
    EXPECT_GT(picture.DarkIn(checkedBox), 8);   // the check mark
    EXPECT_EQ(0, picture.DarkIn(uncheckedBox));  // white inside
    EXPECT_GT(picture.DarkIn(Place(dlg, 1)), 20);  // the label's text
    const RECT label = Place(dlg, 1);
    EXPECT_EQ(0, picture.DarkIn(RECT{label.right - 10, label.top, label.right, label.bottom}));  // it ends before its edge

    const RECT listPlace = Place(dlg, 4);
    // Below the 1-pixel border each row is 13 pixels high, and 6 more reaches a row's middle.
    // Offset 20 therefore lies in the second row, which covers 14 to 26. The first row is sampled
    // near its right end, clear of its short text.
    EXPECT_EQ(0x0078D7u, picture.At(listPlace.left + 2, listPlace.top + 1 + 13 + 6));  // row 2 selected
    EXPECT_EQ(0xFFFFFFu, picture.At(listPlace.right - 3, listPlace.top + 1 + 6));   // row 1 not

    const RECT painted = Place(dlg, 5);
    EXPECT_EQ(0xFF0000u, picture.At((painted.left + painted.right) / 2, (painted.top + painted.bottom) / 2));
    const RECT hidden = Place(dlg, 6);
    // Window 6 has the same class as window 5 and would be red if drawn, so the dialog's grey here
    // shows it was skipped.
    EXPECT_EQ(0xF0F0F0u, picture.At((hidden.left + hidden.right) / 2, (hidden.top + hidden.bottom) / 2));
    const RECT owner = Place(dlg, 7);
    EXPECT_EQ(0x0000FFu, picture.At((owner.left + owner.right) / 2, (owner.top + owner.bottom) / 2));
    DestroyWindow(dlg);
}

// Fills each owner-drawn list item with the colour its item data holds.
INT_PTR CALLBACK ColourItemsProc(HWND, UINT msg, WPARAM, LPARAM lParam)
{
    if (msg != WM_DRAWITEM)
        return FALSE;
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // The controls using this procedure have no HASSTRINGS style, so the value passed when adding
    // an item comes back as its item data. It is a colour here, not a text pointer.
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(draw->itemData));
    FillRect(draw->hDC, &draw->rcItem, brush);
    DeleteObject(brush);
    return TRUE;
}

// Every owner-drawn item keeps its place in the picture: the rows of a list box, and the
// field and the open list of a combo box.
TEST_F(WindowPictureTest, OwnerDrawnItemsEachInTheirPlace)
{
    DialogTemplateBuilder tmpl(true, DS_SETFONT | WS_POPUP | WS_VISIBLE, u"Owner drawn", 8);
    tmpl.Control(4, u"ListBox", u"", kChild | WS_BORDER | LBS_OWNERDRAWFIXED, 7, 7, 80, 60)
        .Control(5, u"ComboBox", u"", kChild | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 100, 7, 80, 80);
    HWND dlg = CreateDialogIndirectParamW(nullptr, tmpl.Template(), nullptr, ColourItemsProc, 0);
    ASSERT_NE(nullptr, dlg);
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    // Neither control sorts, so item i keeps the colour colours[i]. Only the message differs
    // between list box and combo box.
    for (int id : {4, 5}) {
        for (COLORREF colour : colours)
            SendDlgItemMessageW(dlg, id, id == 4 ? LB_ADDSTRING : CB_ADDSTRING, 0, static_cast<LPARAM>(colour));
    }
    SendDlgItemMessageW(dlg, 5, CB_SETCURSEL, 2, 0);
    // The list has to be open when the picture is taken, or the combo box's rows would not be in
    // it.
    SendDlgItemMessageW(dlg, 5, CB_SHOWDROPDOWN, TRUE, 0);
    const Picture picture = Render(dlg);
    // As the picture has them: the colour's bytes in RGB order.
    auto rgb = [](COLORREF c) { return static_cast<uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c); };
    const RECT list = Place(dlg, 4);
    const RECT combo = Place(dlg, 5);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The sample points are 7, 20 and 33 pixels below the list box's top. The combo box's rows
        // start 21 pixels down, under the field, giving 27, 40 and 53.
        EXPECT_EQ(rgb(colours[i]), picture.At(list.left + 10, list.top + 1 + 13 * i + 6));
        EXPECT_EQ(rgb(colours[i]), picture.At(combo.left + 10, combo.top + 21 + 13 * i + 6));
    }
    EXPECT_EQ(rgb(colours[2]), picture.At(combo.left + 10, combo.top + 10)) << "the field shows the selection";
    DestroyWindow(dlg);
}

TEST_F(WindowPictureTest, NotAWindow)
{
    // A null window must be reported through the return value.
    EXPECT_FALSE(host::RenderWindowPng(nullptr, "/tmp/none.png"));
}

}  // namespace
