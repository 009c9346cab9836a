// The picture control (class QEL_BITMAP_CTL): a picture of the dialog module with an
// optional caption, also a push button; its look comes from the low bits of its style.
#pragma once
#include <windows.h>

#include "ui/controls/colour_adjust.h"

namespace BitmapCtlMsg {
constexpr UINT SetPicture = 0x401;       // wParam HMODULE, lParam picture id
constexpr UINT GetPictureId = 0x402;     // the picture id kept
constexpr UINT SetState = 0x403;         // wParam check state, lParam non-zero redraws
constexpr UINT GetState = 0x404;
constexpr UINT Probe = 0x405;            // 1
constexpr UINT SetLocked = 0x407;        // wParam lock state, lParam non-zero redraws
constexpr UINT SetColourAdjust = 0x408;  // lParam ColourAdjustmentRequest*, used at the next SetPicture
}  // namespace BitmapCtlMsg

// Low-word style bits of the control.
namespace BitmapCtlStyle {
constexpr DWORD PictureVertical = 0x3;     // 0 fill, 1 top, 2 centre, 3 bottom
constexpr DWORD PictureHorizontal = 0xC;   // 0 fill, 4 left, 8 centre, 12 right
constexpr DWORD CaptionVertical = 0x30;    // 0 none, 16 above, 32 centred, 48 below
constexpr DWORD CaptionHorizontal = 0xC0;  // 0 none, 64 left, 128 centred, 192 right
constexpr DWORD PushButton = 0x100;
constexpr DWORD ButtonLook = 0x200;
constexpr DWORD Frame = 0x400;
constexpr DWORD FocusRect = 0x800;
constexpr DWORD Invert = 0x2000;
constexpr DWORD ColourAdjust = 0x4000;
constexpr DWORD Opaque = 0x8000;
}  // namespace BitmapCtlStyle

// One per window, in movable memory whose handle is window slot 0.
struct BitmapControlState {
    HGLOBAL picture;        // the loaded resource, NULL when none
    DWORD style;            // copy of the window style
    DWORD checkState;       // non-zero shows the control pushed
    DWORD locked;           // non-zero: input ignored, picture embossed
    DWORD focused;
    DWORD inside;           // a pressed button has the pointer over its picture
    DWORD down;             // between a press on the picture and its release
    RECT hit;               // mouse actions count only inside
    LONG sourceX, sourceY;  // offset into the picture of the part drawn
    LONG pictureX, pictureY, pictureHeight, pictureWidth;
    RECT face;              // picture rectangle grown by 2
    RECT frame;             // grown by the margin
    RECT captionClip;
    RECT focus;             // shrunk by 1
    LONG captionX, captionY;
    HMODULE module;
    ULONGLONG pictureId;
    HPALETTE palette;       // the picture's palette, possibly adjusted
    ColourAdjustmentRequest colourAdjust;
    DWORD pictureBytes;     // SizeofResource of the picture: nothing past it is read
};

LRESULT CALLBACK BitmapCtlWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void LayoutBitmapControl(HWND window, BitmapControlState* state);
void PaintBitmapControl(HDC dc, HWND window, BitmapControlState* state);
void InvalidateBitmapControl(HWND window, const BitmapControlState* state);
// The palette of the control's picture, passed through its colour adjustment when its
// style has BitmapCtlStyle::ColourAdjust; NULL for a picture without a colour table.
HPALETTE CreateAdjustedPalette(const BitmapControlState* state);
