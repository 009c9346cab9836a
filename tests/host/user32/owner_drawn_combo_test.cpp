// An owner-drawn combo box paints through its parent: WM_DRAWITEM for the field and, while its
// list is open, for each item, on the combo's own paint DC, whose drawing is logged.
#include "tests/host/user32/control_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::DialogTemplateBuilder;

// Checks what an owner-drawn combo box asks its parent to draw, and when. DrawingProc, the
// parent's dialog procedure, copies each WM_DRAWITEM to g_drawn and each notification code to
// g_codes, then draws a line that must turn up in the combo's drawing log. The fixture clears both
// vectors after filling the combo, so a test sees only what its own steps cause.
constexpr int kCombo = 100;
// CBS_HASSTRINGS makes the combo keep the texts itself; without it CB_ADDSTRING would store the
// pointer as item data.
constexpr DWORD kOwnerDrawn = WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;

// Holds copies of the DRAWITEMSTRUCT fields, because the structure and its DC are good only while
// the message is handled. The DC is left out for that reason.
struct Drawn {
    UINT ctlType, ctlId, itemId, action, state;
    HWND item;
    RECT rect;
    ULONG_PTR data;
};
std::vector<Drawn> g_drawn;
std::vector<UINT> g_codes;

// Records each WM_DRAWITEM and draws a dashed line across the item; records the notifications.
INT_PTR CALLBACK DrawingProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        g_codes.push_back(HIWORD(wParam));
        return TRUE;
    }
    if (msg != WM_DRAWITEM)
        return FALSE;
    const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    g_drawn.push_back({d->CtlType, d->CtlID, d->itemID, d->itemAction, d->itemState, d->hwndItem, d->rcItem, d->itemData});
    // The width has to stay 1, since CreatePen makes wider dashed pens solid and a test reads
    // PS_DASH back.
    HPEN pen = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(d->hDC, pen);
    MoveToEx(d->hDC, d->rcItem.left, d->rcItem.top, nullptr);
    LineTo(d->hDC, d->rcItem.right, d->rcItem.top);
    // The DC belongs to the combo, so it gets its own pen back, and a pen that is still selected
    // could not be deleted.
    SelectObject(d->hDC, old);
    DeleteObject(pen);
    return TRUE;
}

class OwnerDrawnCombo : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetHost();
        DialogTemplateBuilder tmpl(true, DS_SETFONT | WS_POPUP | WS_VISIBLE, u"Owner drawn", 8);
        tmpl.Control(kCombo, u"ComboBox", u"", kOwnerDrawn, 10, 10, 100, 80);
        tmpl.Control(kCombo + 1, u"Button", u"Other", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 100, 40, 14);
        dialog_ = CreateDialogIndirectParamW(nullptr, tmpl.Template(), nullptr, DrawingProc, 0);
        ASSERT_NE(nullptr, dialog_);
        combo_ = GetDlgItem(dialog_, kCombo);
        for (const char16_t* text : {u"None", u"Solid", u"Dash"}) {
            const LRESULT at = SendMessageW(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            // The list is unsorted, so the indexes are 0, 1 and 2 and the data 10, 11 and 12. The
            // offset keeps an index from passing for item data.
            SendMessageW(combo_, CB_SETITEMDATA, static_cast<WPARAM>(at), 10 + at);
        }
        SendMessageW(combo_, CB_SETCURSEL, 1, 0);
        GetClientRect(combo_, &client_);
        g_drawn.clear();
        g_codes.clear();
    }
    void TearDown() override { DestroyWindow(dialog_); }

    HWND dialog_ = nullptr;
    HWND combo_ = nullptr;
    RECT client_{};
};

}  // namespace

TEST_F(OwnerDrawnCombo, TheClosedComboDrawsItsSelectedItemInTheField)
{
    // A focused field would also carry ODS_SELECTED and ODS_FOCUS, as the open-list test shows, so
    // the focus is moved to the button first.
    SetFocus(GetDlgItem(dialog_, kCombo + 1));
    UpdateWindow(combo_);
    ASSERT_EQ(1u, g_drawn.size());
    const Drawn& field = g_drawn[0];
    EXPECT_EQ(static_cast<UINT>(ODT_COMBOBOX), field.ctlType);
    EXPECT_EQ(static_cast<UINT>(kCombo), field.ctlId);
    EXPECT_EQ(1u, field.itemId);
    EXPECT_EQ(static_cast<UINT>(ODA_DRAWENTIRE), field.action);
    EXPECT_EQ(static_cast<UINT>(ODS_COMBOBOXEDIT), field.state);
    EXPECT_EQ(combo_, field.item);
    // The selected item is index 1, so its data is 10 + 1.
    EXPECT_EQ(11u, field.data);
    EXPECT_EQ(2, field.rect.left);
    EXPECT_EQ(2, field.rect.top);
    EXPECT_EQ(client_.right - 18, field.rect.right);
    // The field ends at 19, two pixels above 21, where the open list's first item begins.
    EXPECT_EQ(13 + 8 - 2, field.rect.bottom);
    // The parent's drawing is the combo's: a dashed line at the field's top.
    const std::vector<host::DrawingRecord> log = host::WindowDrawingLog(combo_);
    // MoveToEx and LineTo are logged separately, so the line is the second record.
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(host::DrawingKind::LineTo, log[1].kind);
    EXPECT_EQ(static_cast<DWORD>(PS_DASH), log[1].penStyle);
    ASSERT_EQ(2u, log[1].points.size());
    EXPECT_EQ(2, log[1].points[0].x);
    EXPECT_EQ(client_.right - 18, log[1].points[1].x);
    // ... in the combo's own font.
    LOGFONTW font{};
    ASSERT_NE(0, GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(combo_, WM_GETFONT, 0, 0)), sizeof(font), &font));
    EXPECT_EQ(std::u16string(font.lfFaceName), log[1].faceName);

    // Disabled, the field says so; without a selection nothing is drawn.
    EnableWindow(combo_, FALSE);
    g_drawn.clear();
    UpdateWindow(combo_);
    ASSERT_EQ(1u, g_drawn.size());
    EXPECT_EQ(static_cast<UINT>(ODS_COMBOBOXEDIT | ODS_DISABLED), g_drawn[0].state);
    // An index of -1 clears the selection.
    SendMessageW(combo_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    g_drawn.clear();
    UpdateWindow(combo_);
    EXPECT_TRUE(g_drawn.empty());
}

TEST_F(OwnerDrawnCombo, TheOpenListDrawsEveryItemBelowTheFieldUntilTheUserChooses)
{
    // Opening the list as a user does also moves the focus to the combo, and that is reported
    // first.
    ASSERT_TRUE(host::UserOpenList(combo_));
    EXPECT_EQ((std::vector<UINT>{CBN_SETFOCUS, CBN_DROPDOWN}), g_codes);
    EXPECT_EQ(TRUE, SendMessageW(combo_, CB_GETDROPPEDSTATE, 0, 0));
    // One drawing for the field and three for the items; the field comes first, so item i is at
    // index i + 1.
    ASSERT_EQ(4u, g_drawn.size());
    EXPECT_EQ(static_cast<UINT>(ODS_COMBOBOXEDIT | ODS_SELECTED | ODS_FOCUS), g_drawn[0].state) << "the focused field";
    const UINT states[] = {0, ODS_SELECTED, 0};
    for (UINT i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Drawn& item = g_drawn[i + 1];
        EXPECT_EQ(i, item.itemId);
        EXPECT_EQ(10u + i, item.data);
        EXPECT_EQ(states[i], item.state);
        EXPECT_EQ(0, item.rect.left);
        EXPECT_EQ(client_.right, item.rect.right);
        // Items are 13 pixels high and follow each other without a gap: item 2 runs from 21 + 26 =
        // 47 to 60.
        EXPECT_EQ(21 + 13 * static_cast<LONG>(i), item.rect.top);
        EXPECT_EQ(item.rect.top + 13, item.rect.bottom);
    }
    EXPECT_EQ(8u, host::WindowDrawingLog(combo_).size()) << "a move and a line for each";

    g_codes.clear();
    EXPECT_TRUE(host::UserSelect(combo_, 2));
    // The new selection is reported before the closing of the list.
    EXPECT_EQ((std::vector<UINT>{CBN_SELCHANGE, CBN_CLOSEUP}), g_codes);
    EXPECT_EQ(FALSE, SendMessageW(combo_, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(host::UserOpenList(GetDlgItem(dialog_, kCombo + 1))) << "a button has no list";
}
