// The screen DC of GetDC(NULL): no device behind it, only its object selections and the
// screen's resolution; its fonts map to the Fonts folder's TrueType faces.
#pragma once
#include <windows.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace host::internal {

constexpr LONG kScreenDpi = 96;

struct ScreenDc {
    ScreenDc();
    ~ScreenDc();   // gives back its selections
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;

    std::mutex lock;
    HGDIOBJ pen;
    HGDIOBJ brush;
    HGDIOBJ font;
};

// The DC table's side (test_dc.cpp).
HDC AddScreenDc(std::shared_ptr<ScreenDc> dc);     // NULL when the table is full
std::shared_ptr<ScreenDc> ScreenDcOf(HDC hdc);     // NULL for a wrong handle or another kind
bool RemoveScreenDc(HDC hdc);                      // false for a wrong handle or another kind

// SelectObject on a screen DC: pens, brushes and fonts; NULL (ERROR_INVALID_HANDLE) otherwise.
HGDIOBJ SelectScreenObject(ScreenDc& dc, HGDIOBJ h);
// GetDeviceCaps of the screen: its resolution and technology; 0 for other indices.
int ScreenDeviceCaps(int index);
// The family of the TrueType face the selected font maps to; nothing without a face.
std::optional<std::u16string> ScreenFaceOf(ScreenDc& dc);

}  // namespace host::internal
