// host::RenderWindowPng: the window and its visible descendants drawn with cairo in
// a plain look. Standard controls are drawn from their own data; owner-drawn ones
// by WM_DRAWITEM and other classes by WM_PAINT, each on its window's bitmap, copied in.
#include "host/comctl32/common_controls.h"
#include "host/testing.h"
#include "host/user32/classes.h"
#include "host/user32/controls.h"
#include "host/user32/paint_surfaces.h"
#include "host/user32/window_table.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

namespace {

using host::internal::Window;

// Draws a window tree into a PNG: RenderWindowPng creates the image and DrawWindow walks down from
// the root, shifting and clipping the cairo context so that each routine draws with (0, 0) at its
// own window's corner. The class name picks the routine, which works from a copy of the window
// record and, for many controls, the state object it points to. Where a parent or a window
// procedure does the drawing, it paints through GDI on the window's surface, and Blit copies the
// pixels over. Children are drawn after their parent and so lie on top of it.
constexpr double kFontPixels = 11.0;  // an 8-point dialog font at 96 dpi

struct Rgb {
    double r, g, b;
};

// A COLORREF holds red in its lowest byte, then green, then blue; cairo wants 0 to 1. RGB(0, 120,
// 215) becomes r 0, g 0.47, b 0.84.
Rgb FromColorRef(COLORREF c)
{
    return Rgb{(c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0};
}

const Rgb kFace = FromColorRef(RGB(240, 240, 240));
const Rgb kWhite{1, 1, 1};
const Rgb kText{0, 0, 0};
const Rgb kGrayText = FromColorRef(RGB(109, 109, 109));
const Rgb kBorder = FromColorRef(RGB(122, 122, 122));
const Rgb kButton = FromColorRef(RGB(225, 225, 225));
const Rgb kButtonBorder = FromColorRef(RGB(173, 173, 173));
const Rgb kHighlight = FromColorRef(RGB(0, 120, 215));
const Rgb kLine = FromColorRef(RGB(220, 220, 220));

// The Liberation Sans faces of the system's fonts, loaded once.
cairo_font_face_t* Face(bool bold)
{
    static std::once_flag once;
    static cairo_font_face_t* faces[2] = {nullptr, nullptr};
    std::call_once(once, [] {
        // Neither the library nor the FT_Face objects are released, because the cairo faces built
        // on them need them for as long as they are used, here until the process ends.
        static FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) {
            return;
        }
        const char* const files[2][2] = {
            {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
            {"/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}};
        for (int i = 0; i < 2; ++i) {
            // The first file that opens is taken; DejaVu Sans stands in where Liberation Sans is
            // not installed.
            for (const char* file : files[i]) {
                FT_Face face = nullptr;
                if (FT_New_Face(library, file, 0, &face) == 0) {
                    faces[i] = cairo_ft_font_face_create_for_ft_face(face, 0);
                    break;
                }
            }
        }
    });
    // A missing bold face falls back to the regular one. If that is missing too the result is
    // null, which cairo_set_font_face takes as a request for its default font.
    return faces[bold ? 1 : 0] != nullptr ? faces[bold ? 1 : 0] : faces[0];
}

std::string Utf8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The ++i consumes the second half, so the loop does not encode it again.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // The lead byte's top bits tell the sequence length and each following byte carries
            // six bits: U+20AC becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// "&&" is an ampersand, "&x" underlines x (drawn plainly here).
std::u16string Shown(const std::u16string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
        }
        // Carriage returns are dropped because Text breaks lines at '\n' alone; a "\r\n" thus
        // counts as one break and leaves no stray glyph.
        if (text[i] != u'\r') {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Drawing helpers over a borrowed cairo context, which the caller must keep alive and destroy.
// Each shape sets its own colour, and each stroke its width, so no call depends on what the one
// before it left behind.
class Painter {
public:
    explicit Painter(cairo_t* cr) : cr_(cr) {}

    void Fill(double x, double y, double w, double h, Rgb c)
    {
        cairo_set_source_rgb(cr_, c.r, c.g, c.b);
        cairo_rectangle(cr_, x, y, w, h);
        cairo_fill(cr_);
    }

    void Frame(double x, double y, double w, double h, Rgb c)
    {
        cairo_set_source_rgb(cr_, c.r, c.g, c.b);
        cairo_set_line_width(cr_, 1);
        // A stroke is centred on its path, so a path on whole coordinates would smear over two
        // pixel rows. With w = 10 the path runs from x + 0.5 to x + 9.5, and the line fills
        // exactly the outermost pixels of the box.
        cairo_rectangle(cr_, x + 0.5, y + 0.5, w - 1, h - 1);
        cairo_stroke(cr_);
    }

    // Adds no half pixel of its own: for a crisp one-pixel line the caller passes it, as with the
    // 20.5 below a list view's header.
    void Line(double x0, double y0, double x1, double y1, Rgb c, double width = 1)
    {
        cairo_set_source_rgb(cr_, c.r, c.g, c.b);
        cairo_set_line_width(cr_, width);
        cairo_move_to(cr_, x0, y0);
        cairo_line_to(cr_, x1, y1);
        cairo_stroke(cr_);
    }

    // Text in the box, one line per '\n', aligned -1 left, 0 centre, 1 right; centred
    // vertically when `middle`, else from the top. Clipped to the box.
    void Text(const std::u16string& text, double x, double y, double w, double h, int align, bool middle, Rgb c,
              bool bold = false)
    {
        // A cairo clip can only be narrowed, so the save and restore pair is what gives later
        // drawing its full area back.
        cairo_save(cr_);
        cairo_rectangle(cr_, x, y, w, h);
        cairo_clip(cr_);
        cairo_set_font_face(cr_, Face(bold));
        cairo_set_font_size(cr_, kFontPixels);
        cairo_set_source_rgb(cr_, c.r, c.g, c.b);
        cairo_font_extents_t font;
        cairo_font_extents(cr_, &font);
        const std::u16string shown = Shown(text);
        size_t lines = static_cast<size_t>(std::count(shown.begin(), shown.end(), u'\n')) + 1;
        // Two lines of height 13 in a box 40 high start at y + (40 - 26) / 2 = y + 7. Text taller
        // than the box starts above it and is cut at both ends by the clip.
        double top = middle ? y + (h - lines * font.height) / 2 : y;
        size_t start = 0;
        // The `<=` lets an empty text or a trailing '\n' yield a last, empty line, in step with
        // the count above. On the last line `end` is the text's size, so `start` moves past it and
        // the loop stops.
        while (start <= shown.size()) {
            const size_t end = std::min(shown.find(u'\n', start), shown.size());
            const std::string line = Utf8(shown.substr(start, end - start));
            cairo_text_extents_t extents;
            cairo_text_extents(cr_, line.c_str(), &extents);
            const double left = align < 0 ? x : (align == 0 ? x + (w - extents.x_advance) / 2 : x + w - extents.x_advance);
            // cairo places text by its baseline, so the ascent is added to the line's top.
            cairo_move_to(cr_, left, top + font.ascent);
            cairo_show_text(cr_, line.c_str());
            top += font.height;
            start = end + 1;
        }
        cairo_restore(cr_);
    }

    void Triangle(double cx, double cy, double size, bool down, Rgb c)
    {
        cairo_set_source_rgb(cr_, c.r, c.g, c.b);
        const double d = down ? 1 : -1;
        // `size` is half the base and also the whole height: 3.5 gives a base 7 wide and a tip 3.5
        // away from it. A negative `d` swaps the base and the tip to point upwards.
        cairo_move_to(cr_, cx - size, cy - d * size / 2);
        cairo_line_to(cr_, cx + size, cy - d * size / 2);
        cairo_line_to(cr_, cx, cy + d * size / 2);
        cairo_close_path(cr_);
        cairo_fill(cr_);
    }

    cairo_t* cr() const { return cr_; }

private:
    cairo_t* cr_;
};

// Copies a window surface's pixels to (x, y).
void Blit(cairo_t* cr, const host::internal::PaintSurface& surface, double x, double y)
{
    // RGB24 uses 32 bits per pixel and ignores the top byte, so whatever GDI leaves there cannot
    // make the copy transparent.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, surface.width, surface.height);
    const int stride = cairo_image_surface_get_stride(image);
    // cairo requires a flush before its pixels are touched directly and mark_dirty afterwards;
    // without them it may work from stale contents.
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    for (int row = 0; row < surface.height; ++row) {
        // Row by row, because cairo's stride is counted in bytes and may include padding, while
        // the surface's rows follow each other at exactly `width` pixels.
        std::copy_n(surface.pixels + static_cast<size_t>(row) * surface.width, surface.width,
                    reinterpret_cast<uint32_t*>(data + static_cast<size_t>(row) * stride));
    }
    cairo_surface_mark_dirty(image);
    cairo_set_source_surface(cr, image, x, y);
    cairo_paint(cr);
    cairo_surface_destroy(image);
}

// Asks the parent to draw one owner-drawn item on the control's surface, then copies it.
void OwnerDraw(cairo_t* cr, HWND hwnd, const Window& window, UINT ctlType, UINT itemId, RECT item, UINT state, ULONG_PTR data)
{
    host::internal::PaintSurface surface;
    if (!host::internal::SurfaceOf(hwnd, &surface)) {
        return;
    }
    RECT all{0, 0, surface.width, surface.height};
    // The whole surface is cleared for each item, so nothing of the previous item shows through.
    // That loses nothing, since earlier items have already been copied into the picture.
    FillRect(surface.dc, &all, GetSysColorBrush(ctlType == ODT_BUTTON || ctlType == ODT_STATIC ? COLOR_BTNFACE : COLOR_WINDOW));
    // The handler expects the control's font in the DC. The earlier one is selected back
    // afterwards, so that the surface does not keep hold of a font its owner may delete.
    HGDIOBJ font = window.font != nullptr ? SelectObject(surface.dc, window.font) : nullptr;
    DRAWITEMSTRUCT draw{ctlType, static_cast<UINT>(window.id), itemId, ODA_DRAWENTIRE, state, hwnd, surface.dc, item, data};
    // SendMessageW returns after the parent has drawn, so the surface is complete before the copy,
    // and `draw` may live on the stack.
    SendMessageW(window.parent, WM_DRAWITEM, static_cast<WPARAM>(window.id), reinterpret_cast<LPARAM>(&draw));
    if (font != nullptr) {
        SelectObject(surface.dc, font);
    }
    // Only the item's rectangle: the items drawn before it stay.
    cairo_save(cr);
    cairo_rectangle(cr, item.left, item.top, item.right - item.left, item.bottom - item.top);
    cairo_clip(cr);
    Blit(cr, surface, 0, 0);
    cairo_restore(cr);
}

void DrawButton(Painter& p, HWND hwnd, const Window& w, double cx, double cy)
{
    // The button type is a number in the low bits, not a set of flags, and must be compared with
    // == after masking.
    const DWORD type = w.style & BS_TYPEMASK;
    const bool enabled = (w.style & WS_DISABLED) == 0;
    const Rgb text = enabled ? kText : kGrayText;
    // The cast itself checks nothing; it relies on DrawWindow having matched the class name first.
    // A button without state is drawn unchecked and not pushed.
    const auto state = std::static_pointer_cast<host::internal::ButtonState>(w.state);
    const UINT check = state != nullptr ? state->check : 0;
    if (type == BS_OWNERDRAW) {
        OwnerDraw(p.cr(), hwnd, w, ODT_BUTTON, 0, RECT{0, 0, static_cast<LONG>(cx), static_cast<LONG>(cy)},
                  enabled ? 0 : ODS_DISABLED, 0);
        return;
    }
    if (type == BS_GROUPBOX) {
        // The frame starts at y = 6 so that its top edge runs behind the middle of the 13-pixel
        // caption.
        p.Frame(0, 6, cx, cy - 6, kLine);
        cairo_set_font_size(p.cr(), kFontPixels);
        // Breaks the frame behind the caption. The width is an estimate of 6 pixels a character
        // plus 4, so a caption of 7 characters clears 46 pixels, but never more than cx - 12.
        p.Fill(6, 0, std::min(cx - 12, 6.0 * w.text.size() + 4), 13, kFace);
        p.Text(w.text, 8, 0, cx - 16, 13, -1, false, text);
        return;
    }
    const bool isCheck = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
    const bool isRadio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    // A push-like check box or radio button skips this branch and is drawn as a push button below,
    // where its checked state appears as pressed.
    if ((isCheck || isRadio) && (w.style & BS_PUSHLIKE) == 0) {
        const double top = (cy - 13) / 2;
        if (isCheck) {
            p.Fill(0, top, 13, 13, enabled ? kWhite : kFace);
            p.Frame(0, top, 13, 13, FromColorRef(RGB(51, 51, 51)));
            if (check == BST_CHECKED) {
                cairo_set_source_rgb(p.cr(), 0, 0, 0);
                cairo_set_line_width(p.cr(), 2);
                cairo_move_to(p.cr(), 2.5, top + 6.5);
                cairo_line_to(p.cr(), 5.5, top + 9.5);
                cairo_line_to(p.cr(), 10.5, top + 3.5);
                cairo_stroke(p.cr());
            } else if (check == BST_INDETERMINATE) {
                p.Fill(3, top + 3, 7, 7, kText);
            }
        } else {
            cairo_set_source_rgb(p.cr(), enabled ? 1 : kFace.r, enabled ? 1 : kFace.g, enabled ? 1 : kFace.b);
            cairo_arc(p.cr(), 6.5, top + 6.5, 6, 0, 6.2832);
            // The path is preserved because the stroke below draws the outline along the same
            // circle.
            cairo_fill_preserve(p.cr());
            cairo_set_source_rgb(p.cr(), 0.2, 0.2, 0.2);
            cairo_set_line_width(p.cr(), 1);
            cairo_stroke(p.cr());
            if (check == BST_CHECKED) {
                cairo_set_source_rgb(p.cr(), 0, 0, 0);
                cairo_arc(p.cr(), 6.5, top + 6.5, 3, 0, 6.2832);
                cairo_fill(p.cr());
            }
        }
        // The text starts after the 13-pixel mark and a gap of 4. The max keeps the width from
        // going negative in a control narrower than that.
        p.Text(w.text, 17, 0, std::max(0.0, cx - 17), cy, -1, true, text);
        return;
    }
    const bool down = (state != nullptr && state->pushed) || ((w.style & BS_PUSHLIKE) != 0 && check == BST_CHECKED);
    p.Fill(0, 0, cx, cy, down ? FromColorRef(RGB(204, 228, 247)) : kButton);
    p.Frame(0, 0, cx, cy, type == BS_DEFPUSHBUTTON ? kHighlight : kButtonBorder);
    p.Text(w.text, 2, 0, cx - 4, cy, 0, true, text);
}

void DrawStatic(Painter& p, HWND hwnd, const Window& w, double cx, double cy)
{
    const DWORD type = w.style & SS_TYPEMASK;
    const Rgb text = (w.style & WS_DISABLED) == 0 ? kText : kGrayText;
    switch (type) {
    case SS_ETCHEDHORZ:
        // A grey line with a white one directly below it gives the engraved look.
        p.Line(0, 0.5, cx, 0.5, FromColorRef(RGB(160, 160, 160)));
        p.Line(0, 1.5, cx, 1.5, kWhite);
        return;
    case SS_BLACKFRAME:
    case SS_ETCHEDFRAME:
        p.Frame(0, 0, cx, cy, type == SS_BLACKFRAME ? kText : FromColorRef(RGB(160, 160, 160)));
        return;
    case SS_BLACKRECT:
        p.Fill(0, 0, cx, cy, kText);
        return;
    case SS_GRAYRECT:
        p.Fill(0, 0, cx, cy, FromColorRef(RGB(160, 160, 160)));
        return;
    case SS_WHITERECT:
        p.Fill(0, 0, cx, cy, kWhite);
        return;
    case SS_OWNERDRAW:
        OwnerDraw(p.cr(), hwnd, w, ODT_STATIC, 0, RECT{0, 0, static_cast<LONG>(cx), static_cast<LONG>(cy)}, 0, 0);
        return;
    case SS_BITMAP:
    case SS_ICON: {
        const auto state = std::static_pointer_cast<host::internal::StaticState>(w.state);
        host::internal::PaintSurface surface;
        if (state != nullptr && state->image != nullptr && host::internal::SurfaceOf(hwnd, &surface)) {
            HDC source = CreateCompatibleDC(nullptr);
            HGDIOBJ previous = SelectObject(source, state->image);
            // Null means that the image could not be selected into the DC; nothing is then copied
            // and the control's area stays as it was.
            if (previous != nullptr) {
                BitBlt(surface.dc, 0, 0, surface.width, surface.height, source, 0, 0, SRCCOPY);
                // A bitmap can be selected into only one DC at a time, so it is released before
                // the DC goes; otherwise the next drawing could not select it.
                SelectObject(source, previous);
                Blit(p.cr(), surface, 0, 0);
            }
            DeleteDC(source);
        } else {
            p.Frame(0, 0, cx, cy, kLine);
        }
        return;
    }
    default:
        // Plain text, and also each type not listed above, which is then aligned left.
        if ((w.style & SS_SUNKEN) != 0) {
            p.Frame(0, 0, cx, cy, kBorder);
        }
        p.Text(w.text, 0, 0, cx, cy, type == SS_CENTER ? 0 : (type == SS_RIGHT ? 1 : -1), false, text);
        return;
    }
}

void DrawEdit(Painter& p, const Window& w, double cx, double cy)
{
    const bool plain = (w.style & (WS_DISABLED | ES_READONLY)) != 0;
    p.Fill(0, 0, cx, cy, plain ? kFace : kWhite);
    p.Frame(0, 0, cx, cy, kBorder);
    std::u16string text = w.text;
    if ((w.style & ES_PASSWORD) != 0) {
        // One dot for each UTF-16 unit, written into the local copy, so the picture shows the
        // length of a password but not its characters.
        text.assign(text.size(), u'\x25CF');
    }
    const bool multi = (w.style & ES_MULTILINE) != 0;
    const int align = (w.style & ES_CENTER) != 0 ? 0 : ((w.style & ES_RIGHT) != 0 ? 1 : -1);
    // A single line is centred vertically; multi-line text starts 2 pixels below the top edge.
    p.Text(text, 3, multi ? 2 : 0, cx - 6, multi ? cy - 4 : cy, align, !multi, (w.style & WS_DISABLED) == 0 ? kText : kGrayText);
}

void DrawItems(Painter& p, HWND hwnd, const Window& w, const host::internal::ItemList& list, double top, double cx, double cy,
               bool ownerDrawn, UINT ctlType)
{
    for (int i = list.top; i < static_cast<int>(list.items.size()); ++i) {
        // `top` is where the first shown row lies in pixels and `list.top` is that row's index.
        // With top 1, list.top 3 and height 13, item 5 lies at 1 + 2 * 13 = 27. A row that only
        // starts above `cy` is still drawn and left to the clip.
        const double y = top + (i - list.top) * list.itemHeight;
        if (y >= cy) {
            break;
        }
        const bool selected = i == list.selected;
        if (ownerDrawn) {
            OwnerDraw(p.cr(), hwnd, w, ctlType, static_cast<UINT>(i),
                      RECT{0, static_cast<LONG>(y), static_cast<LONG>(cx), static_cast<LONG>(y + list.itemHeight)},
                      selected ? ODS_SELECTED : 0, static_cast<ULONG_PTR>(list.items[i].data));
            // Highlight and text of an owner-drawn row are the parent's work, guided by
            // ODS_SELECTED.
            continue;
        }
        if (selected) {
            p.Fill(1, y, cx - 2, list.itemHeight, kHighlight);
        }
        p.Text(list.items[i].text, 3, y, cx - 6, list.itemHeight, -1, true, selected ? kWhite : kText);
    }
}

void DrawListBox(Painter& p, HWND hwnd, const Window& w, double cx, double cy)
{
    p.Fill(0, 0, cx, cy, kWhite);
    const auto state = std::static_pointer_cast<host::internal::ListBoxState>(w.state);
    if (state != nullptr) {
        const bool ownerDrawn = (w.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
        DrawItems(p, hwnd, w, state->list, 1, cx, cy - 1, ownerDrawn, ODT_LISTBOX);
    }
    // The frame comes last because owner-drawn rows span the full width and would cover its sides.
    p.Frame(0, 0, cx, cy, kBorder);
}

// The closed combo box: its field (the item's height and a margin), the arrow at its right.
void DrawComboBox(Painter& p, HWND hwnd, const Window& w, double cx, double cy)
{
    const auto state = std::static_pointer_cast<host::internal::ComboBoxState>(w.state);
    // The window's height also covers the open list, so the field is measured from the item
    // height: 13 + 8 = 21, or the whole window if that is lower.
    const double field = std::min(cy, (state != nullptr ? state->list.itemHeight : 13) + 8.0);
    // The low two bits hold a number, and CBS_DROPDOWNLIST is 3, which contains the bits of both
    // other kinds; a plain & test would match those too.
    const bool list = (w.style & 0x3) == CBS_DROPDOWNLIST;
    p.Fill(0, 0, cx, field, list ? kButton : kWhite);
    p.Frame(0, 0, cx, field, kBorder);
    p.Triangle(cx - 9, field / 2, 3.5, true, (w.style & WS_DISABLED) == 0 ? kText : kGrayText);
    if (state == nullptr) {
        return;
    }
    const bool ownerDrawn = (w.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
    if (state->dropped) {
        // The open list below the field.
        p.Fill(0, field, cx, cy - field, kWhite);
        DrawItems(p, hwnd, w, state->list, field, cx, cy, ownerDrawn, ODT_COMBOBOX);
        p.Frame(0, field, cx, cy - field, kBorder);
    }
    if (ownerDrawn && state->list.selected >= 0) {
        // ODS_COMBOBOXEDIT tells the parent that it draws the field and not a row of the list. The
        // rectangle stops 18 pixels short of the right edge to spare the arrow.
        OwnerDraw(p.cr(), hwnd, w, ODT_COMBOBOX, static_cast<UINT>(state->list.selected),
                  RECT{2, 2, static_cast<LONG>(cx - 18), static_cast<LONG>(field - 2)},
                  ODS_COMBOBOXEDIT | ((w.style & WS_DISABLED) != 0 ? ODS_DISABLED : 0),
                  static_cast<ULONG_PTR>(state->list.items[static_cast<size_t>(state->list.selected)].data));
        p.Frame(0, 0, cx, field, kBorder);
        return;
    }
    // A drop-down list shows its selected item. The other kinds, and a list with nothing selected,
    // show the window's own text.
    const std::u16string text = list && state->list.selected >= 0 ? state->list.items[static_cast<size_t>(state->list.selected)].text
                                                                   : w.text;
    p.Text(text, 4, 0, cx - 22, field, -1, true, (w.style & WS_DISABLED) == 0 ? kText : kGrayText);
}

void DrawScrollBar(Painter& p, const Window& w, double cx, double cy)
{
    p.Fill(0, 0, cx, cy, kFace);
    p.Frame(0, 0, cx, cy, kLine);
    const auto state = std::static_pointer_cast<host::internal::ScrollState>(w.state);
    if (state == nullptr) {
        return;
    }
    const bool vertical = (w.style & SBS_VERT) != 0;
    const double length = vertical ? cy : cx;
    const double thickness = vertical ? cx : cy;
    // The track is what remains between the two arrow squares, each as long as the bar is thick;
    // the lower bound of 1 covers bars too short for both.
    const double track = std::max(1.0, length - 2 * thickness);
    const int range = std::max(1, state->max - state->min + 1);
    // The thumb takes the page's share of the track but at least 8 pixels, so it stays visible on
    // a long range. Without a page it is a square, or the whole track if that is shorter.
    const double thumb = state->page > 0 ? std::max(8.0, track * state->page / range) : std::min(track, thickness);
    // The last position is max - page + 1, which puts the thumb at the track's end. Length 200,
    // thickness 16, range 0 to 99 and page 10 give a track of 168 and a thumb of 16.8; position 90
    // starts it at 16 + 151.2 = 167.2, ending at 184, where the arrow begins.
    const double at = thickness + (track - thumb) * (state->pos - state->min) / std::max(1, range - static_cast<int>(std::max(1u, state->page)));
    if (vertical) {
        p.Triangle(cx / 2, thickness / 2, 3.5, false, kText);
        p.Triangle(cx / 2, cy - thickness / 2, 3.5, true, kText);
        p.Fill(2, at, cx - 4, thumb, FromColorRef(RGB(205, 205, 205)));
    } else {
        p.Fill(at, 2, thumb, cy - 4, FromColorRef(RGB(205, 205, 205)));
        // Triangle points only up or down, so the ends of a horizontal bar get short thick strokes
        // instead.
        p.Line(thickness / 2 - 2, cy / 2, thickness / 2 + 2, cy / 2, kText, 3);
        p.Line(cx - thickness / 2 - 2, cy / 2, cx - thickness / 2 + 2, cy / 2, kText, 3);
    }
}

void DrawListView(Painter& p, HWND hwnd, const Window& w, double cx, double cy)
{
    p.Fill(0, 0, cx, cy, kWhite);
    const auto state = std::static_pointer_cast<host::internal::ListViewState>(w.state);
    // Column titles, widths and alignment belong to the header window, so the rows below cannot be
    // laid out without its state.
    const auto header = state != nullptr ? host::internal::StateOf<host::internal::HeaderState>(state->header) : nullptr;
    if (state == nullptr || header == nullptr) {
        p.Frame(0, 0, cx, cy, kBorder);
        return;
    }
    const bool showHeader = IsWindowVisible(state->header) != FALSE;
    double top = 1;
    if (showHeader) {
        double x = 1;
        p.Fill(1, 1, cx - 2, 20, kWhite);
        for (const auto& column : header->items) {
            p.Text(column.text, x + 5, 1, column.width - 8, 20, -1, true, kText);
            p.Line(x + column.width - 0.5, 2, x + column.width - 0.5, 20, kLine);
            x += column.width;
        }
        p.Line(1, 20.5, cx - 1, 20.5, kLine);
        // Rows start below the frame's pixel and the 20 pixels of the header; with the header
        // hidden they start at 1.
        top = 21;
    }
    const bool fullRow = (state->exStyle & LVS_EX_FULLROWSELECT) != 0;
    const bool grid = (state->exStyle & LVS_EX_GRIDLINES) != 0;
    for (size_t i = static_cast<size_t>(state->top); i < state->items.size(); ++i) {
        const double y = top + (static_cast<double>(i) - state->top) * state->rowHeight;
        if (y >= cy) {
            break;
        }
        const auto& item = state->items[i];
        const bool selected = (item.state & LVIS_SELECTED) != 0;
        if ((w.style & LVS_OWNERDRAWFIXED) != 0) {
            OwnerDraw(p.cr(), hwnd, w, ODT_LISTVIEW, static_cast<UINT>(i),
                      RECT{0, static_cast<LONG>(y), static_cast<LONG>(cx), static_cast<LONG>(y + state->rowHeight)},
                      selected ? ODS_SELECTED : 0, static_cast<ULONG_PTR>(item.data));
            continue;
        }
        double x = 1;
        // At least one pass, so a list without columns still shows each item's first text across
        // the whole width.
        for (size_t c = 0; c < std::max<size_t>(1, header->items.size()); ++c) {
            const double width = c < header->items.size() ? header->items[c].width : cx - 2;
            // Without full-row selection only the first column is highlighted.
            const bool lit = selected && (fullRow || c == 0);
            if (lit) {
                p.Fill(x, y, width, state->rowHeight, kHighlight);
            }
            const int align = c < header->items.size() && (header->items[c].format & HDF_RIGHT) != 0 ? 1 : -1;
            // An item may hold fewer texts than there are columns; the remaining cells are drawn
            // empty.
            p.Text(c < item.texts.size() ? item.texts[c] : std::u16string(), x + 5, y, width - 8, state->rowHeight, align, true,
                   lit ? kWhite : kText);
            if (grid) {
                p.Line(x + width - 0.5, y, x + width - 0.5, y + state->rowHeight, kLine);
            }
            x += width;
        }
        if (grid) {
            p.Line(1, y + state->rowHeight - 0.5, cx - 1, y + state->rowHeight - 0.5, kLine);
        }
    }
    p.Frame(0, 0, cx, cy, kBorder);
}

void DrawUpDown(Painter& p, const Window& w, double cx, double cy)
{
    const bool horizontal = (w.style & UDS_HORZ) != 0;
    p.Fill(0, 0, cx, cy, kButton);
    p.Frame(0, 0, cx, cy, kButtonBorder);
    if (horizontal) {
        p.Line(cx / 2, 0, cx / 2, cy, kButtonBorder);
    } else {
        p.Line(0, cy / 2, cx, cy / 2, kButtonBorder);
        // The arrows sit at a quarter and three quarters of the height, the middle of each half.
        p.Triangle(cx / 2, cy / 4, 3, false, kText);
        p.Triangle(cx / 2, cy * 3 / 4, 3, true, kText);
    }
}

void DrawTrackBar(Painter& p, const Window& w, double cx, double cy)
{
    const auto state = std::static_pointer_cast<host::internal::TrackBarState>(w.state);
    if (state == nullptr) {
        return;
    }
    const bool vertical = (w.style & TBS_VERT) != 0;
    const double length = (vertical ? cy : cx) - 16;
    // Equal limits would make the span 0 and the divisions below fail, hence at least 1.
    const double span = std::max(1, state->max - state->min);
    // The 8-pixel margins leave room for half of the 8-pixel thumb at both ends. A bar 116 long
    // has a length of 100, so position 5 of 0 to 10 lies at 8 + 50 = 58.
    const double at = 8 + length * (state->pos - state->min) / span;
    if (vertical) {
        p.Fill(cx / 2 - 2, 8, 4, length, FromColorRef(RGB(231, 234, 234)));
        p.Frame(cx / 2 - 2, 8, 4, length, kLine);
        p.Fill(cx / 2 - 9, at - 4, 18, 8, kHighlight);
        return;
    }
    p.Fill(8, cy / 2 - 2, length, 4, FromColorRef(RGB(231, 234, 234)));
    p.Frame(8, cy / 2 - 2, length, 4, kLine);
    if ((w.style & TBS_NOTICKS) == 0) {
        // A tick frequency of 0 counts as 1, since the loop would otherwise never advance. Range 0
        // to 10 with frequency 3 gives ticks at 0, 3, 6 and 9.
        for (int v = state->min; v <= state->max; v += std::max(1, state->ticFrequency)) {
            const double x = 8 + length * (v - state->min) / span;
            p.Line(x + 0.5, cy - 6, x + 0.5, cy - 2, kText);
        }
    }
    p.Fill(at - 4, cy / 2 - 9, 8, 18, kHighlight);
}

// Asks a window of another class to paint itself on its own bitmap, then copies it.
void DrawByPainting(cairo_t* cr, HWND hwnd)
{
    host::internal::PaintSurface surface;
    if (!host::internal::SurfaceOf(hwnd, &surface)) {
        return;
    }
    RECT all{0, 0, surface.width, surface.height};
    // Laid down first, so pixels that the handler leaves alone show the dialog colour and not
    // those of an earlier painting.
    FillRect(surface.dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    SendMessageW(hwnd, WM_PAINT, 0, 0);
    Blit(cr, surface, 0, 0);
}

void DrawWindow(cairo_t* cr, HWND hwnd, bool isRoot)
{
    Window w;
    // A hidden root is still drawn, but a hidden child is skipped together with everything below
    // it. Working on a copy keeps the child loop valid even if a handler called while drawing
    // changes the window tree.
    if (!host::internal::CopyWindowRecord(hwnd, &w) || (!isRoot && (w.style & WS_VISIBLE) == 0)) {
        return;
    }
    const double cx = w.rect.right - w.rect.left;
    const double cy = w.rect.bottom - w.rect.top;
    if (cx <= 0 || cy <= 0) {
        return;
    }
    cairo_save(cr);
    // A child's rectangle is relative to its parent, so the shifts add up on the way down. The
    // root's position is ignored because the picture begins at its corner.
    if (!isRoot) {
        cairo_translate(cr, w.rect.left, w.rect.top);
    }
    cairo_rectangle(cr, 0, 0, cx, cy);
    // Clips intersect, so a child cannot draw outside any of its ancestors.
    cairo_clip(cr);
    Painter p(cr);
    const auto is = [&](std::u16string_view name) { return host::internal::EqualNoCase(w.className, name); };
    if (is(u"#32770")) {
        p.Fill(0, 0, cx, cy, kFace);
    } else if (is(u"Button")) {
        DrawButton(p, hwnd, w, cx, cy);
    } else if (is(u"Static")) {
        DrawStatic(p, hwnd, w, cx, cy);
    } else if (is(u"Edit")) {
        DrawEdit(p, w, cx, cy);
    } else if (is(u"ListBox")) {
        DrawListBox(p, hwnd, w, cx, cy);
    } else if (is(u"ComboBox")) {
        DrawComboBox(p, hwnd, w, cx, cy);
    } else if (is(u"ScrollBar")) {
        DrawScrollBar(p, w, cx, cy);
    } else if (is(WC_LISTVIEWW)) {
        DrawListView(p, hwnd, w, cx, cy);
    } else if (is(UPDOWN_CLASSW)) {
        DrawUpDown(p, w, cx, cy);
    } else if (is(TRACKBAR_CLASSW)) {
        DrawTrackBar(p, w, cx, cy);
    } else if (!is(WC_HEADERW)) {
        // A header control does not reach this call: its list view has already drawn it, and
        // painting it here would send it a needless WM_PAINT.
        DrawByPainting(cr, hwnd);
    }
    if (!is(WC_LISTVIEWW)) {  // a list view draws its header itself
        // Siblings are drawn in list order, so where two overlap the later one lies on top.
        for (HWND child : w.children) {
            DrawWindow(cr, child, false);
        }
    }
    cairo_restore(cr);
}

}  // namespace

namespace host {

// Returns false for a window without a client area and when the file cannot be written. Drawing
// sends WM_DRAWITEM and WM_PAINT, so application handlers run during this call.
__attribute__((visibility("default"))) bool RenderWindowPng(HWND window, const std::string& path)
{
    RECT client{};
    if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) {
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, client.right, client.bottom);
    cairo_t* cr = cairo_create(surface);
    // Colours the whole image first, since a root class whose routine draws nothing would
    // otherwise leave it black.
    cairo_set_source_rgb(cr, kFace.r, kFace.g, kFace.b);
    cairo_paint(cr);
    DrawWindow(cr, window, true);
    // The context holds its own reference to the surface, so both must be destroyed to free the
    // image.
    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

}  // namespace host
