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

    // Removes one ResourceData record from the installed definitions before the driver reads them.
    void RemoveRecord(int id)
    {
        const std::string path = host::LinuxPathOf(installFolder_ + u"ZBN36FD.XML");
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        std::string xml = text.str();
        ASSERT_FALSE(xml.empty()) << path;
        const std::string open = "<ResourceData id=\"" + std::to_string(id) + "\">";
        const size_t from = xml.find(open);
        ASSERT_NE(std::string::npos, from) << path << " " << xml.size() << xml.substr(0, 300);
        const size_t to = xml.find("</ResourceData>", from);
        xml.erase(from, to + std::string("</ResourceData>").size() - from);
        // The installed file may be a hard link to the package's own: a new file takes its name.
        std::filesystem::remove(path);
        std::ofstream(path) << xml;
    }

    // The sheet over the defaults; `actions` on the page of tab `page`, then OK; `nested` plays
    // the user in the first dialog the actions open.
    void OnPage(int page, const std::function<void(HWND sheet)>& actions, host::DialogScript nested = nullptr)
    {
        if (input_.empty())
            ASSERT_NO_FATAL_FAILURE(ReadDefaults());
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

    void SetInput(S id, INT value)
    {
        DefinitionView view(printer_, info_);
        DevmodeAccessor(&view, Dm(input_)).SetInt(id, value);
    }
    INT Output(S id)
    {
        DefinitionView view(printer_, info_);
        return DevmodeAccessor(&view, Dm(output_)).GetInt(id);
    }

    std::vector<BYTE> output_;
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
        for (S id : {S::PrintMode, S::ColorMatching, S::ColorBrightness, S::ColorContrast, S::Brightness, S::Contrast}) {
            const DWORD value = GetSettingDword(context->table->CurrentBlock(), id);
            EXPECT_EQ(1, context->checker->CheckSettingChange(GetParent(host::FindControl(sheet, 1055)),
                                                             static_cast<UINT>(id), value, context))
                << static_cast<int>(id);
            EXPECT_EQ(value, GetSettingDword(context->table->CurrentBlock(), id));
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

}  // namespace
