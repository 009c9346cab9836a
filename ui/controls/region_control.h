// The region control: a printer picture with polygonal areas picked by mouse or arrow keys; a
// pick is sent to the parent as WM_COMMAND (wParam the control's id, lParam the area's 0-based index).
#pragma once
#include <windows.h>

#include <cstddef>

struct SheetContext;

namespace RegionCtlMsg {
constexpr UINT SetRegions = 0x401;    // wParam count (not negative), lParam HRGN[count]; the control owns them
constexpr UINT SetPicture = 0x402;    // wParam HMODULE, lParam picture id
constexpr UINT SetUserValue = 0x403;  // lParam value
constexpr UINT Select = 0x404;        // wParam 0-based index; out of range selects the first area
constexpr UINT SetStyle = 0x405;      // wParam 1, lParam the two low style bits
}  // namespace RegionCtlMsg

constexpr DWORD kRegionStyleUnscaled = 0x2;
constexpr DWORD kRegionStyleNoFocus = 0x10;
// The parent's child that lets the mouse pick areas.
constexpr int kRegionMouseMarkerId = 20158;
// The background picture of the dialog resource module.
constexpr UINT kRegionBackgroundPicture = 498;

// One per window (window slot 0 holds its movable handle). Indexes are 1-based; 0 is none.
struct RegionControlState {
    INT regionCount;
    INT selected;
    INT pressed;
    DWORD focused;
    INT hot;
    DWORD style;
    DWORD userValue;
    HGLOBAL picture;       // LoadResource of the picture, NULL when none
    ULONG_PTR pictureId;
    HMODULE module;
    HPALETTE palette;
    DWORD pictureBytes;    // SizeofResource of the picture
    HRGN regions[1];       // regionCount handles (the block is sized for them)
};

constexpr SIZE_T RegionStateBytes(INT count)
{
    return offsetof(RegionControlState, regions) + sizeof(HRGN) * static_cast<SIZE_T>(count > 0 ? count : 1);
}

// The palette of the picture's colour table (1 to 8 bits per pixel, the entries the resource holds);
// NULL for pictures without one.
HPALETTE CreateDibPalette(const RegionControlState* state);
// WM_QUERYNEWPALETTE: realises the picture's palette in the window's DC; the entries realised.
LRESULT RealizeRegionPalette(HWND window, RegionControlState* state);
// Draws the picture, border, focus, selection and pressed frame on the paint DC.
void PaintRegionControl(HDC dc, HWND window, RegionControlState* state);
// Gives the region control `controlId` of the dialog its picture and areas from the control records.
void SetupRegionControl(HWND dialog, INT controlId, INT stateValue, SheetContext* sheet);
