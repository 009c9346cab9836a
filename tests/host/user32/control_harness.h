// A modeless dialog holding one control, whose procedure records what the control
// tells its parent: WM_COMMAND codes, WM_NOTIFY codes and scroll messages.
#pragma once
#include "host/testing.h"
#include "tests/host/user32/dialog_template_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

namespace testing_support {

struct Notice {
    UINT message;  // WM_COMMAND, WM_NOTIFY, WM_HSCROLL or WM_VSCROLL
    int id;        // the control's id
    UINT code;     // the notification code, or the scroll code (LOWORD)
    int value = 0; // the scroll position (HIWORD); for UDN_DELTAPOS the delta
    bool operator==(const Notice&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Notice& n)
{
    return out << "{msg 0x" << std::hex << n.message << std::dec << " id " << n.id << " code " << static_cast<int>(n.code)
               << " value " << n.value << "}";
}

inline std::vector<Notice>& Notices()
{
    static std::vector<Notice> notices;
    return notices;
}

// Answers UDN_DELTAPOS with this (nonzero refuses the step).
inline LRESULT& DeltaAnswer()
{
    static LRESULT answer = 0;
    return answer;
}

inline INT_PTR CALLBACK RecordingDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        Notices().push_back({msg, LOWORD(wParam), HIWORD(wParam)});
        return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        Notice notice{msg, static_cast<int>(header->idFrom), header->code};
        if (header->code == UDN_DELTAPOS) {
            notice.value = reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta;
            SetWindowLongPtrW(dlg, DWLP_MSGRESULT, DeltaAnswer());
        }
        Notices().push_back(notice);
        return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        Notices().push_back({msg, GetDlgCtrlID(reinterpret_cast<HWND>(lParam)), LOWORD(wParam), static_cast<short>(HIWORD(wParam))});
        return TRUE;
    default:
        return FALSE;
    }
}

// Runs `inside` on control 100 (and the dialog) of a dialog made of `tmpl`.
inline void WithDialog(const DialogTemplateBuilder& tmpl, const std::function<void(HWND dialog)>& inside)
{
    Notices().clear();
    DeltaAnswer() = 0;
    HWND dialog = CreateDialogIndirectParamW(nullptr, tmpl.Template(), nullptr, RecordingDialogProc, 0);
    ASSERT_NE(nullptr, dialog);
    Notices().clear();  // what creation sent is not the case's
    inside(dialog);
    DestroyWindow(dialog);
}

}  // namespace testing_support
