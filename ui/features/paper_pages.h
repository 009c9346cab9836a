// The paper and finishing pages' shared pieces: the finishing presets, the picture-swap
// timers and the duplex test of the layout and duplex controls.
#pragma once
#include <windows.h>

struct SheetContext;

// Writes the preset's seven settings (235, 66, 67, 202, 288, 289, 290), shows them in 1082 to
// 1088 and enables 1084, 1086 and 1088 for presets 0 to 6; a preset outside 0 to 9 is 0.
void ApplyFinishingPreset(HWND dialog, SheetContext* sheet, INT preset);

// The swap animation's ticks (timer 1 of button 20050, timer 2 of button 20036) on the page.
VOID CALLBACK ExpandPanelTimerProc(HWND dialog, UINT message, UINT_PTR timerId, DWORD time);
VOID CALLBACK CollapsePanelTimerProc(HWND dialog, UINT message, UINT_PTR timerId, DWORD time);

// A duplex unit is installed (device option) or standard (printer information 12).
bool IsDuplexAvailable(SheetContext* sheet);
// The installed trays (device option 0x10001): the stored value or the definition's default,
// 0 when the store cannot read.
INT InstalledTrays(SheetContext* sheet);
