// The quality page of the printing preferences as a user meets it: the quality radios and the
// screen settings that follow them, the panel selector, the colour button, Restore Defaults,
// the validation-code controls and the option table (with a row record missing).
#include <gtest/gtest.h>

#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "common/constraints/conflict_checker.h"
#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/private_devmode.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/stores/devopt_store.h"
#include "host/testing.h"
#include "tests/support/preferences_fixture.h"
#include "ui/controls/page_framework.h"

namespace {

using S = SettingId;

constexpr const char16_t* kPrinter = u"Quality Printer";
constexpr const char16_t* kDriver = u"ZBN36 Colour Laser";
constexpr int kTabFirstId = 0x3100;
constexpr int kLayoutPage = 2;
constexpr int kQualityPage = 6;
constexpr int kOptionTableButton = 1099;
constexpr int kOptionTable = 20030;
constexpr int kOptionValue = 20033;
constexpr int kOptionName = 20031;

class QualityPage : public PreferencesTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenPackagePrinter(kDriver, kPrinter));
    }

    // Replaces `from` by `to` in the installed definitions before the driver reads them.
    void EditDefinitions(const std::string& from, const std::string& to)
    {
        const std::string path = host::LinuxPathOf(installFolder_ + u"ZBN36FD.XML");
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        std::string xml = text.str();
        const size_t at = xml.find(from);
        ASSERT_NE(std::string::npos, at) << from;
        xml.replace(at, from.size(), to);
        // The installed file may be a hard link to the package's own: a new file takes its name.
        std::filesystem::remove(path);
        std::ofstream(path) << xml;
    }

    // Removes one ResourceData record from the installed definitions.
    void RemoveRecord(int id)
    {
        const std::string path = host::LinuxPathOf(installFolder_ + u"ZBN36FD.XML");
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        const std::string xml = text.str();
        const size_t from = xml.find("<ResourceData id=\"" + std::to_string(id) + "\">");
        ASSERT_NE(std::string::npos, from);
        const size_t to = xml.find("</ResourceData>", from) + std::string("</ResourceData>").size();
        ASSERT_NO_FATAL_FAILURE(EditDefinitions(xml.substr(from, to - from), ""));
    }

    // The sheet over the defaults; `actions` on the page of tab `page`, then OK; `nested` plays
    // the user in the first dialog the actions open.
    void OnPage(int page, const std::function<void(HWND sheet)>& actions, host::DialogScript nested = nullptr)
    {
        if (input_.empty()) {
            ASSERT_NO_FATAL_FAILURE(ReadDefaults());
        }
        host::ScriptNextDialog([&](HWND sheet) {
            ASSERT_TRUE(host::UserClick(GetDlgItem(sheet, kTabFirstId + page - 1)));
            actions(sheet);
            host::UserPressOk(sheet);
        });
        if (nested)
            host::ScriptNextDialog(nested);
        output_.assign(input_.size(), 0);
        ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, Name(), Dm(output_), Dm(input_),
                                            DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT));
    }
};

// The sheet's current value of a setting, read through the page that shows the control.
DWORD Current(HWND sheet, int control, S id)
{
    SheetContext* context = CmnGetSheetContext(GetParent(host::FindControl(sheet, control)));
    return context != nullptr ? GetSettingDword(context->table->CurrentBlock(), id) : 0xFFFFFFFFu;
}

// A print mode of three or more grey levels (photo, 16) prints with the fine screen and without
// black overprint; the others show the settings' own values again.
TEST_F(QualityPage, QualityRadiosSetTheScreenFollowUps)
{
    ASSERT_NO_FATAL_FAILURE(ReadDefaults());
    SetInput(S::FineScreen, 0);
    SetInput(S::BlackOverprint, 3);
    const struct {
        int radio;
        INT printMode;
        DWORD fineScreenUi;
        DWORD blackOverprintUi;
    } rows[] = {{1054, -3, 1, 0}, {1053, -4, 0, 3}, {1055, -2, 0, 3}, {1056, -1, 0, 3}};
    OnPage(kQualityPage, [&](HWND sheet) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.radio);
            ASSERT_TRUE(host::UserCheck(host::FindControl(sheet, row.radio), BST_CHECKED));
            EXPECT_EQ(static_cast<DWORD>(row.printMode), Current(sheet, row.radio, S::PrintMode));
            EXPECT_EQ(row.fineScreenUi, Current(sheet, row.radio, S::FineScreenUi));
            EXPECT_EQ(row.blackOverprintUi, Current(sheet, row.radio, S::BlackOverprintUi));
        }
    });
    EXPECT_EQ(-1, Output(S::PrintMode));
}

// The four panels sit in the panel area; the radio group shows the one of its value alone.
TEST_F(QualityPage, PanelSelectorShowsOnePanel)
{
    OnPage(kQualityPage, [&](HWND sheet) {
        const int panelControls[] = {2110, 2114, 2119, 1128};   // one control of each panel, in value order
        for (int selector = 1157; selector <= 1160; ++selector) {
            SCOPED_TRACE(selector);
            ASSERT_TRUE(host::UserCheck(host::FindControl(sheet, selector), BST_CHECKED));
            for (int value = 0; value < 4; ++value) {
                HWND control = host::FindControl(sheet, panelControls[value]);
                ASSERT_NE(nullptr, control);
                EXPECT_EQ(value == selector - 1157, IsWindowVisible(GetParent(control)) != FALSE) << value;
            }
        }
    });
    EXPECT_EQ(3, Output(S::ColorMatching));
}

// Restore Defaults puts every setting of the page and its panels back to the printer's defaults,
// with no conflict check: those defaults raise no conflict under the package's rules.
TEST_F(QualityPage, RestoreDefaultsWritesTheConflictFreeDefaults)
{
    ASSERT_NO_FATAL_FAILURE(ReadDefaults());
    const std::vector<BYTE> defaults = input_;
    SetInput(S::PrintMode, -3);
    SetInput(S::ColorMatching, 2);
    SetInput(S::ColorBrightness, 20);
    int conflicts = 0;
    OnPage(kQualityPage, [&](HWND sheet) {
        host::ClearDialogRuns();
        ASSERT_TRUE(host::UserClick(host::FindControl(sheet, 20044)));
        conflicts = static_cast<int>(host::DialogRuns().size());
        EXPECT_EQ(BST_CHECKED, SendMessageW(host::FindControl(sheet, 1055), BM_GETCHECK, 0, 0));
        // Each restored value, offered to the package's rules as a change, is kept as it is.
        SheetContext* context = CmnGetSheetContext(GetParent(host::FindControl(sheet, 1055)));
        ASSERT_NE(nullptr, context);
        HWND page = GetParent(host::FindControl(sheet, 1055));
        std::vector<INT> bound;   // the settings of the page's and its panels' controls
        EnumChildWindows(
            page,
            [](HWND child, LPARAM lParam) -> BOOL {
                auto* ids = reinterpret_cast<std::vector<INT>*>(lParam);
                SheetContext* owner = CmnGetSheetContext(GetParent(child));
                const ResourceData* record = owner != nullptr ? owner->resources->Find(GetDlgCtrlID(child)) : nullptr;
                for (UINT i = 0; record != nullptr && i < record->settingCount; ++i) {
                    if (record->settings[i] != 0)
                        ids->push_back(record->settings[i]);
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&bound));
        EXPECT_GE(bound.size(), 15u);
        for (INT id : bound) {
            SettingEntry* entry = FindSettingEntry(context->table->CurrentBlock(), id);
            if (entry == nullptr || entry->type > 4)
                continue;
            const DWORD value = entry->value;
            EXPECT_EQ(1, context->checker->CheckSettingChange(page, static_cast<UINT>(id), value, context)) << id;
            EXPECT_EQ(value, GetSettingDword(context->table->CurrentBlock(), id)) << id;
        }
        EXPECT_EQ(0u, host::DialogRuns().size());
    });
    EXPECT_EQ(0, conflicts);
    DefinitionView view(printer_, info_);
    DevmodeAccessor expected(&view, reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(defaults.data())));
    for (S id : {S::PrintMode, S::ColorMatching, S::ColorBrightness})
        EXPECT_EQ(expected.GetInt(id), Output(id)) << static_cast<int>(id);
}

// The row labels of the option table, top to bottom.
std::vector<std::u16string> RowLabels(HWND list)
{
    std::vector<std::u16string> labels;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        labels.push_back(ListViewText(list, i, 0));
    return labels;
}

// A row control without a record leaves its row out; every other row still shows and changes
// its own setting (the rows after it do not move onto the settings before them).
TEST_F(QualityPage, OptionTableRowsKeepTheirOwnSettings)
{
    ASSERT_NO_FATAL_FAILURE(RemoveRecord(20053));   // SpoolAllUi
    ASSERT_NO_FATAL_FAILURE(ReadDefaults());
    SetInput(S::FineScreen, 0);
    SetInput(S::TonerSave, 0);
    std::vector<std::u16string> labels;
    std::u16string tonerName;
    const host::DialogScript table = [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kOptionTable);
        labels = RowLabels(list);
        // Row 6 is toner save (the eighth row control): its value list is the toner levels.
        ASSERT_TRUE(host::UserSelect(list, 6));
        WCHAR name[64] = {};
        GetWindowTextW(GetDlgItem(dialog, kOptionName), name, 64);
        tonerName = name;
        HWND values = GetDlgItem(dialog, kOptionValue);
        EXPECT_EQ(4, SendMessageW(values, CB_GETCOUNT, 0, 0));
        ASSERT_TRUE(host::UserSelect(values, 2));
        EXPECT_EQ(u"Level 2", ListViewText(list, 6, 1));
        host::UserPressOk(dialog);
    };
    OnPage(
        kLayoutPage, [&](HWND sheet) { ASSERT_TRUE(host::UserClick(host::FindControl(sheet, kOptionTableButton))); },
        table);
    const std::vector<std::u16string> expected = {
        u"Fine screen",        u"Black overprint",          u"Grey as black", u"Pen width adjustment",
        u"Font substitution",  u"Raster mode",              u"Toner save",    u"Automatic tray switch",
        u"Office colour mode", u"Toner save keeps black",
    };
    EXPECT_EQ(expected, labels);
    EXPECT_EQ(u"Toner save", tonerName);
    EXPECT_EQ(2, Output(S::TonerSave));
    EXPECT_EQ(0, Output(S::FineScreen));
}

// Choosing the fine screen in the table clears black overprint; with the fine screen on the
// black-overprint row cannot be changed.
TEST_F(QualityPage, OptionTableFollowUps)
{
    ASSERT_NO_FATAL_FAILURE(ReadDefaults());
    SetInput(S::FineScreen, 0);
    SetInput(S::BlackOverprint, 3);
    bool overprintEnabled = true;
    const host::DialogScript table = [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kOptionTable);
        HWND values = GetDlgItem(dialog, kOptionValue);
        EXPECT_EQ(11, SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        ASSERT_TRUE(host::UserSelect(list, 0));
        ASSERT_TRUE(host::UserSelect(values, 1));   // fine screen on
        ASSERT_TRUE(host::UserSelect(list, 1));
        overprintEnabled = IsWindowEnabled(values) != FALSE;
        host::UserPressOk(dialog);
    };
    OnPage(
        kLayoutPage, [&](HWND sheet) { ASSERT_TRUE(host::UserClick(host::FindControl(sheet, kOptionTableButton))); },
        table);
    EXPECT_FALSE(overprintEnabled);
    EXPECT_EQ(1, Output(S::FineScreen));
    EXPECT_EQ(0, Output(S::BlackOverprint));
}

// The validation-code controls show only in the Japanese locale on a validation-code printer;
// locked to administrators by the device option, a user who may not administer sees them disabled.
TEST_F(QualityPage, ValidationCodeControls)
{
    ASSERT_NO_FATAL_FAILURE(EditDefinitions("<SupportData id=\"25\"><Value type=\"int\">0</Value>",
                                            "<SupportData id=\"25\"><Value type=\"int\">1</Value>"));
    const struct {
        const char* what;
        int country;
        INT locked;
        bool denied;
        const char* states;   // 1096 1097 1098 1184: enabled, disabled, hidden
    } rows[] = {
        {"outside Japan", 1, 0, false, "hhhh"},
        {"Japan", 81, 0, false, "eeee"},
        {"locked, administrator", 81, 1, false, "eeee"},
        {"locked, user", 81, 1, true, "ddde"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        host::SetUserCountry(row.country);
        host::DenyPrinterAdministration(row.denied);
        INT locked = row.locked;
        DevOptStore(printer_, info_).Set(static_cast<INT>(S::OptionValCodeLock), &locked, sizeof(locked));
        std::string states;
        OnPage(4, [&](HWND sheet) {
            for (int id : {1096, 1097, 1098, 1184}) {
                HWND control = host::FindControl(sheet, id);
                states += control == nullptr || !IsWindowVisible(control) ? 'h' : IsWindowEnabled(control) ? 'e' : 'd';
            }
        });
        EXPECT_EQ(row.states, states);
    }
    host::DenyPrinterAdministration(false);
}

// The colour button offers the setting's colour with the process's custom colours and stores
// the colour chosen; a cancelled choice changes nothing.
TEST_F(QualityPage, ColourButtonKeepsTheCustomColours)
{
    ASSERT_NO_FATAL_FAILURE(ReadDefaults());
    SetInput(S::PosterMarkColor, 0x000000FF);
    COLORREF offered = 0;
    COLORREF seenCustom = 0;
    host::ScriptNextChooseColor([&](CHOOSECOLORW& choice) {
        offered = choice.rgbResult;
        EXPECT_EQ(static_cast<DWORD>(CC_RGBINIT | CC_FULLOPEN), choice.Flags & (CC_RGBINIT | CC_FULLOPEN));
        choice.lpCustColors[0] = 0x00ABCDEF;
        choice.rgbResult = 0x00123456;
        return TRUE;
    });
    host::ScriptNextChooseColor([&](CHOOSECOLORW& choice) {
        seenCustom = choice.lpCustColors[0];
        choice.rgbResult = 0x00FFFFFF;
        return FALSE;
    });
    OnPage(kLayoutPage, [&](HWND sheet) {
        ASSERT_TRUE(host::UserClick(host::FindControl(sheet, 1235)));
        ASSERT_TRUE(host::UserClick(host::FindControl(sheet, 1235)));
    });
    EXPECT_EQ(0x000000FFu, offered);
    EXPECT_EQ(0x00ABCDEFu, seenCustom);
    EXPECT_EQ(0x00123456, Output(S::PosterMarkColor));
}

// Making the panels again (a second set-up of the selector) replaces them: one window per panel.
TEST_F(QualityPage, PanelsMadeAgainReplaceTheirWindows)
{
    OnPage(kQualityPage, [&](HWND sheet) {
        HWND first = GetParent(host::FindControl(sheet, 2114));
        HWND page = GetParent(host::FindControl(sheet, 1157));
        SendMessageW(page, SheetMsg::InitControl, 1157, reinterpret_cast<LPARAM>(CmnGetSheetContext(page)));
        EXPECT_FALSE(IsWindow(first));
        HWND again = GetParent(host::FindControl(sheet, 2114));
        ASSERT_NE(nullptr, again);
        EXPECT_NE(first, again);
        ASSERT_TRUE(host::UserCheck(host::FindControl(sheet, 1158), BST_CHECKED));
        EXPECT_TRUE(IsWindowVisible(again));
    });
    EXPECT_EQ(1, Output(S::ColorMatching));
}

// The colours a drawn option-table row shows: how many of its pixels have each colour.
struct RowPixels {
    int grey = 0;
    int text = 0;
    int highlight = 0;
};

constexpr int kRowsHeight = 400;

RowPixels DrawRow(HWND dialog, int index, UINT state)
{
    HWND list = GetDlgItem(dialog, kOptionTable);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 400;
    info.bmiHeader.biHeight = -kRowsHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, 400, kRowsHeight, WHITENESS);
    DRAWITEMSTRUCT draw = {};
    draw.CtlType = ODT_LISTVIEW;
    draw.CtlID = kOptionTable;
    draw.itemID = static_cast<UINT>(index);
    draw.itemAction = ODA_DRAWENTIRE;
    draw.itemState = state;
    draw.hwndItem = list;
    draw.hDC = dc;
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&draw.rcItem));
    SendMessageW(dialog, WM_DRAWITEM, kOptionTable, reinterpret_cast<LPARAM>(&draw));
    RowPixels pixels;
    const auto rgb = [](COLORREF c) -> DWORD {
        return (static_cast<DWORD>(GetRValue(c)) << 16u) | (static_cast<DWORD>(GetGValue(c)) << 8u) | GetBValue(c);
    };
    const auto* words = static_cast<const DWORD*>(bits);
    for (int y = draw.rcItem.top; y < draw.rcItem.bottom && y < kRowsHeight; ++y) {
        for (int x = 0; x < 400; ++x) {
            const DWORD p = words[y * 400 + x] & 0xFFFFFF;
            pixels.grey += p == rgb(GetSysColor(COLOR_GRAYTEXT));
            pixels.text += p == rgb(GetSysColor(COLOR_WINDOWTEXT));
            pixels.highlight += p == rgb(GetSysColor(COLOR_HIGHLIGHT));
        }
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

// With photo quality (sixteen grey levels) the fine-screen row is drawn grey; an enabled row in
// the text colour; a selected row on the highlight.
TEST_F(QualityPage, OptionTableRowsDrawnByTheirState)
{
    ASSERT_NO_FATAL_FAILURE(ReadDefaults());
    SetInput(S::PrintMode, -3);
    RowPixels fine, grey, selected;
    const host::DialogScript table = [&](HWND dialog) {
        fine = DrawRow(dialog, 0, 0);
        grey = DrawRow(dialog, 3, 0);
        selected = DrawRow(dialog, 3, ODS_SELECTED);
        host::UserPressOk(dialog);
    };
    OnPage(
        kLayoutPage, [&](HWND sheet) { ASSERT_TRUE(host::UserClick(host::FindControl(sheet, kOptionTableButton))); },
        table);
    EXPECT_GT(fine.grey, 0);
    EXPECT_EQ(0, fine.text);
    EXPECT_GT(grey.text, 0);
    EXPECT_EQ(0, grey.grey);
    EXPECT_GT(selected.highlight, 100);
}

}  // namespace
