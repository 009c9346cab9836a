// The `pictures` action: a window of QEL_BITMAP_CTL controls (the class the open sheet has
// registered) showing the dialog module's pictures plain, as buttons, checked, pressed,
// locked, inverted, focused and framed, and the colour and grey samples under brightness
// and contrast requests, among them those whose offsets wrap.
#include "tools/zbn36ui/picture_controls.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "host/testing.h"

namespace {

// The control's messages and its 14-byte request (three brightnesses, three contrasts,
// the saturation change), as the dialog module's pages send them.
constexpr UINT kSetPicture = 0x401;
// Sent before the picture message for each look, with the table's check state in wParam.
constexpr UINT kSetState = 0x403;
constexpr UINT kSetLocked = 0x407;
constexpr UINT kSetColourAdjust = 0x408;
// Seven SHORTs of 2 bytes give 14 with no padding. The control gets the address in lParam, so the
// order and width of the fields must stay as they are.
struct Request {
    SHORT brightness[3];
    SHORT contrast[3];
    SHORT saturation;
};
static_assert(sizeof(Request) == 14);

constexpr WORD kPortrait = 241;
constexpr WORD kColourSample = 200;
constexpr WORD kGreySample = 210;
constexpr int kCellWidth = 136;
constexpr int kCellHeight = 64;
constexpr int kColumns = 6;
// The picture centred; the caption is a label below the control.
constexpr DWORD kPlaced = 0x2 | 0x8;
constexpr int kLabelHeight = 16;

// One cell of the upper part: the style goes in at creation, the state and lock are sent as
// messages, and the press and focus are acted out on the finished control.
struct Look {
    const char16_t* caption;
    DWORD style;
    int state;     // check state
    bool locked;
    bool pressed;  // the mouse held down on the picture
    bool focus;
};

const Look kLooks[] = {
    {u"plain", kPlaced, 0, false, false, false},
    {u"button", kPlaced | 0x300, 0, false, false, false},
    {u"checked", kPlaced | 0x300, 1, false, false, false},
    {u"pressed", kPlaced | 0x300, 0, false, true, false},
    {u"locked", kPlaced | 0x300, 0, true, false, false},
    {u"inverted", kPlaced | 0x2000, 1, false, false, false},
    {u"focused", kPlaced | 0x900, 0, false, false, true},
    {u"framed", kPlaced | 0x400, 0, false, false, false},
    {u"framed button", kPlaced | 0x700, 0, false, false, false},
    {u"opaque", kPlaced | 0x8000, 0, false, false, false},
};

// One brightness and one contrast, each repeated three times in the request. The note goes only
// into the text list, not into the picture.
struct Adjustment {
    SHORT brightness;
    SHORT contrast;
    const char* note;
};

const Adjustment kAdjustments[] = {
    {0, 0, "unchanged"},           {60, 0, "brighter"},          {-60, 0, "darker"},
    {0, 64, "steeper"},            {0, -64, "flatter"},          {0, -128, "flat at 128"},
    {0, 93, "offset wraps to +"},  {0, 127, "offset wraps"},     {200, 128, "offset wraps to -"},
    {300, 0, "clamped to 255"},    {0, 100, "offset 19836"},     {30, 128, "flat at 158"},
};

// Makes the label and the control of one cell and returns the control alone. Index 7 is column 1,
// row 1, so x is 4 + 136 = 140 and y is 4 + 64 = 68; the control is 132 by 44 and its label starts
// at y 112.
HWND Cell(HWND parent, int index, const std::u16string& caption, DWORD style)
{
    const int x = 4 + (index % kColumns) * kCellWidth;
    const int y = 4 + (index / kColumns) * kCellHeight;
    CreateWindowExW(0, u"Static", caption.c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER, x, y + kCellHeight - 4 - kLabelHeight,
                    kCellWidth - 4, kLabelHeight, parent, nullptr, nullptr, nullptr);
    return CreateWindowExW(0, u"QEL_BITMAP_CTL", caption.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, kCellWidth - 4,
                           kCellHeight - 4 - kLabelHeight, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(100 + index)), nullptr, nullptr);
}

// Widens char by char, which is right for ASCII only; the captions passed here are letters,
// digits, blanks and minus signs.
std::u16string Wide(const char* text)
{
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

}  // namespace

// Needs a sheet that is still open, because the module is only looked up here and not loaded. On
// failure the reason is written through why, which must not be null.
bool DrawPictureControls(const std::string& dir, std::string* why)
{
    HMODULE dialogs = GetModuleHandleW(u"ZBN36WDG.DLL");
    WNDCLASSW known = {};
    if (dialogs == nullptr || !GetClassInfoW(nullptr, u"QEL_BITMAP_CTL", &known)) {
        *why = "no open sheet with the dialog module and the picture control";
        return false;
    }
    // Ten looks and twice twelve adjustments make 34 cells; rounding up, (34 + 5) / 6 gives 6
    // rows, so a table that grows enlarges the window by itself.
    const int cells = static_cast<int>(std::size(kLooks) + 2 * std::size(kAdjustments));
    const int rows = (cells + kColumns - 1) / kColumns;
    HWND window = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 8 + kColumns * kCellWidth,
                                  8 + rows * kCellHeight, nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr) {
        *why = "no window for the picture controls";
        return false;
    }
    std::string table =
        "# the requests {b, b, b, c, c, c, 0} of picture-controls.png (colour sample, then grey sample)\n"
        "# brightness contrast  what the palette does\n";
    // Runs on through both loops, so the looks take cells 0 to 9, the colour sample 10 to 21 and
    // the grey sample 22 to 33.
    int index = 0;
    for (const Look& look : kLooks) {
        HWND control = Cell(window, index++, look.caption, look.style);
        SendMessageW(control, kSetState, static_cast<WPARAM>(look.state), 0);
        SendMessageW(control, kSetLocked, look.locked ? 1 : 0, 0);
        SendMessageW(control, kSetPicture, reinterpret_cast<WPARAM>(dialogs), kPortrait);
        if (look.focus)
            SetFocus(control);
        // Presses at the middle of the control, (66, 22), and does not release, so the button is
        // still down when the window is rendered.
        if (look.pressed)
            host::UserMouseDown(control, (kCellWidth - 4) / 2, (kCellHeight - 4 - kLabelHeight) / 2);
    }
    for (WORD picture : {kColourSample, kGreySample}) {
        for (const Adjustment& adjustment : kAdjustments) {
            char caption[64];
            std::snprintf(caption, sizeof(caption), "b %d c %d", adjustment.brightness, adjustment.contrast);
            HWND control = Cell(window, index++, Wide(caption), kPlaced | 0x4000);
            const Request request = {{adjustment.brightness, adjustment.brightness, adjustment.brightness},
                                     {adjustment.contrast, adjustment.contrast, adjustment.contrast},
                                     0};
            // SendMessageW returns only after the control has handled the message, so a request on
            // the stack is enough here. A posted message would find it gone.
            SendMessageW(control, kSetColourAdjust, 0, reinterpret_cast<LPARAM>(&request));
            SendMessageW(control, kSetPicture, reinterpret_cast<WPARAM>(dialogs), picture);
        }
    }
    const std::string png = dir + "/picture-controls.png";
    const bool drawn = host::RenderWindowPng(window, png);
    for (const Adjustment& adjustment : kAdjustments) {
        char line[96];
        std::snprintf(line, sizeof(line), "%5d %5d  %s\n", adjustment.brightness, adjustment.contrast, adjustment.note);
        table += line;
    }
    // Done before the result is looked at, so the window and its child controls go away on failure
    // too.
    DestroyWindow(window);
    if (!drawn) {
        *why = "the picture controls could not be drawn";
        return false;
    }
    // Reached only when the PNG was drawn, so a failed picture does not get a new list beside it.
    if (FILE* out = std::fopen((dir + "/colour-adjustment.txt").c_str(), "w")) {
        std::fputs(table.c_str(), out);
        std::fclose(out);
    }
    return true;
}
