// The conflict dialog's list and caption from a running check's proposals, on the installed
// package: which proposals are listed, the value texts of each kind of setting, the print modes of
// a printer whose quality list is shifted, and the columns.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/constraints/conflict_checker.h"
#include "common/constraints/sheet_context.h"
#include "common/database/constant_view.h"
#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_table.h"
#include "common/services/resources.h"
#include "common/services/system_wrappers.h"
#include "host/testing.h"
#include "tests/host/user32/dialog_template_builder.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/preferences_fixture.h"
#include "ui/controls/page_framework.h"
#include "ui/features/page_handlers.h"

namespace {

using S = SettingId;

constexpr int kCaption = 1426;
constexpr DWORD kReport = 0x0001;   // LVS_REPORT

class ConflictChangeList : public PackageDriverTest {
protected:
    void SetUp() override
    {
        PackageDriverTest::SetUp();
    }

    // The sheet's views; called after any change to the installed files.
    void OpenSheet()
    {
        const DriverFileTable files(printer_, info_);
        dialogs_ = LoadModule(files.FindFile(static_cast<UINT>(FileKind::DialogModule)));
        strings_ = LoadModule(files.FindFile(static_cast<UINT>(FileKind::StringModule)));
        ASSERT_NE(nullptr, strings_);
        definitions_ = new DefinitionView(printer_, info_);
        infos_ = new PrinterInfoView(printer_, info_);
        constants_ = new ConstantView(printer_, info_, strings_, dialogs_, 0);
        table_ = new SettingTable(definitions_);
        table_->AddBlock(BuildSettingBlock(definitions_, kCategoryDocument, kWorkingBlock), nullptr, 0);
        table_->Select(kCategoryDocument, kWorkingBlock);
        sheet_.printer = printer_;
        sheet_.printerInfo = info_;
        sheet_.dialogModule = dialogs_;
        sheet_.stringModule = strings_;
        sheet_.definitions = definitions_;
        sheet_.printerInfos = infos_;
        sheet_.constants = constants_;
        sheet_.table = table_;
        record_ = MakeDialogRecord(kConflictDialogId, &sheet_);
        testing_support::DialogTemplateBuilder dialog(false, 0, u"Conflict");
        dialog.Control(kCaption, u"Static", u"", 0, 5, 5, 200, 8)
            .Control(kConflictListControlId, u"SysListView32", u"", kReport, 5, 15, 206, 80);
        dialog_ = CreateDialogIndirectParamW(nullptr, dialog.Template(), nullptr,
                                             [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        ASSERT_NE(nullptr, dialog_);
        SetWindowLongPtrW(dialog_, DWLP_USER, reinterpret_cast<LONG_PTR>(&record_));
    }

    void TearDown() override
    {
        if (dialog_ != nullptr)
            DestroyWindow(dialog_);
        delete table_;
        delete constants_;
        delete infos_;
        delete definitions_;
        if (strings_ != nullptr)
            FreeModule(strings_);
        if (dialogs_ != nullptr)
            FreeModule(dialogs_);
        PackageDriverTest::TearDown();
    }

    // The proposals of a check of `changing`, then the list filled from them.
    LRESULT Fill(S changing, const std::vector<SettingChange>& changes)
    {
        SettingChangeList list(static_cast<UINT>(changing));
        for (const SettingChange& change : changes)
            list.Add(change);
        sheet_.changes = &list;
        const LRESULT result = ConflictChangeListProc(dialog_, SheetMsg::InitControl, kConflictListControlId,
                                                      reinterpret_cast<LPARAM>(&sheet_));
        sheet_.changes = nullptr;
        return result;
    }

    HWND List() { return GetDlgItem(dialog_, kConflictListControlId); }
    int Rows() { return static_cast<int>(SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0)); }

    HMODULE dialogs_ = nullptr;
    HMODULE strings_ = nullptr;
    DefinitionView* definitions_ = nullptr;
    PrinterInfoView* infos_ = nullptr;
    ConstantView* constants_ = nullptr;
    SettingTable* table_ = nullptr;
    SheetContext sheet_{};
    PageRecord record_{};
    HWND dialog_ = nullptr;
};

SettingChange Confirm(S id, INT current, INT proposed)
{
    return {static_cast<UINT>(id), static_cast<UINT>(ChangeKind::Confirm), static_cast<UINT>(current),
            static_cast<UINT>(proposed)};
}

// Only the changes that need the user's consent are listed, each row's lParam its position;
// the caption names the setting being changed.
TEST_F(ConflictChangeList, ListsTheConfirmedChangesUnderTheCaption)
{
    ASSERT_NO_FATAL_FAILURE(OpenSheet());
    const SettingChange forced = {static_cast<UINT>(S::Copies), static_cast<UINT>(ChangeKind::Forced), 5, 1};
    EXPECT_EQ(1, Fill(S::Duplex, {Confirm(S::PaperSize, 28, 1), forced, Confirm(S::DefaultSource, 4, 7)}));
    ASSERT_EQ(2, Rows());
    const struct {
        const char16_t* name;
        const char16_t* current;
        const char16_t* proposed;
    } rows[] = {{u"Paper size", u"Envelope C5", u"Letter"}, {u"Paper source", u"Bypass tray", u"Auto select"}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rows[i].name, ListViewText(List(), i, 0));
        EXPECT_EQ(rows[i].current, ListViewText(List(), i, 1));
        EXPECT_EQ(rows[i].proposed, ListViewText(List(), i, 2));
        LVITEMW item = {};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        ASSERT_TRUE(SendMessageW(List(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        EXPECT_EQ(i, item.lParam);
    }
    WCHAR caption[128] = {};
    GetWindowTextW(GetDlgItem(dialog_, kCaption), caption, 128);
    EXPECT_EQ(u"Two-sided printing: conflict", std::u16string(caption));
    // Other messages leave the list as it is.
    EXPECT_EQ(0, ConflictChangeListProc(dialog_, SheetMsg::RefreshControl, kConflictListControlId,
                                        reinterpret_cast<LPARAM>(&sheet_)));
    EXPECT_EQ(2, Rows());
}

// Value texts by the setting's kind: Bool as On and Off, Short and UShort empty; a String without
// a constant set ends the list at its row, which keeps only its name.
TEST_F(ConflictChangeList, ValueTextsByKind)
{
    ASSERT_NO_FATAL_FAILURE(OpenSheet());
    const struct {
        const char* what;
        SettingId id;
        INT current;
        INT proposed;
        LRESULT result;
        const char16_t* currentText;
        const char16_t* proposedText;
    } rows[] = {
        {"bool", SettingId(35), 0, 1, 1, u"Off", u"On"},
        {"short", S::Copies, 5, 1, 1, u"", u""},
        {"ushort", S::WatermarkSize, 12, 48, 1, u"", u""},
        {"print mode", S::PrintMode, -4, -2, 1, u"High quality", u"Standard"},
        {"value without a constant record", S::PrintMode, -4, 7, 1, u"High quality", u""},
        {"custom size", S::PaperSize, 1, 256, 1, u"Letter", nullptr},
        {"string", SettingId(156), 0, 0, 0, u"", u""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.result, Fill(S::Duplex, {Confirm(row.id, row.current, row.proposed)}));
        ASSERT_EQ(1, Rows());
        EXPECT_EQ(row.currentText, ListViewText(List(), 0, 1));
        if (row.proposedText != nullptr) {
            EXPECT_EQ(row.proposedText, ListViewText(List(), 0, 2));
        } else {
            WCHAR expected[64] = u"Custom size";   // the code's name, then the size the sheet holds
            FormatCustomPaperName(256, expected, 64, &sheet_);
            EXPECT_EQ(std::u16string(expected), ListViewText(List(), 0, 2));
            EXPECT_NE(u"Custom size", std::u16string(expected));
        }
    }
    // A proposal for a setting without a definition ends the list before its row.
    EXPECT_EQ(0, Fill(S::Duplex, {Confirm(S::PaperSize, 28, 1), Confirm(SettingId(9999), 0, 1)}));
    EXPECT_EQ(1, Rows());
}

// Three columns share the list's width (less 4) as 2/5, 3/10 and the rest; a second filling
// keeps them.
TEST_F(ConflictChangeList, ColumnsAreMadeOnce)
{
    ASSERT_NO_FATAL_FAILURE(OpenSheet());
    RECT rect = {};
    GetWindowRect(List(), &rect);
    const int w = static_cast<int>(rect.right - rect.left) - 4;
    const int widths[] = {2 * w / 5, 3 * w / 10, w - 2 * w / 5 - 3 * w / 10};
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(1, Fill(S::Duplex, {Confirm(S::PaperSize, 28, 1)}));
        HWND header = reinterpret_cast<HWND>(SendMessageW(List(), LVM_GETHEADER, 0, 0));
        EXPECT_EQ(3, SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(widths[i], SendMessageW(List(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0)) << i;
    }
}

// On a printer whose quality list is shifted by one mode, a print mode v is shown as the text of
// min(v + 1, -1).
TEST_F(ConflictChangeList, ShiftedPrintModes)
{
    const std::string path = host::LinuxPathOf(driverFolder_ + u"ZBN36FD.XML");
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    std::string xml = text.str();
    const std::string from = "<SupportData id=\"1\"><Value type=\"int\">0</Value>";
    const size_t at = xml.find(from);
    ASSERT_NE(std::string::npos, at);
    xml.replace(at, from.size(), "<SupportData id=\"1\"><Value type=\"int\">1</Value>");
    std::filesystem::remove(path);   // the installed file may be a hard link to the package's own
    std::ofstream(path) << xml;
    ASSERT_NO_FATAL_FAILURE(OpenSheet());
    EXPECT_EQ(1, Fill(S::TonerSave, {Confirm(S::PrintMode, -3, -1)}));
    EXPECT_EQ(u"Standard", ListViewText(List(), 0, 1));
    EXPECT_EQ(u"Draft", ListViewText(List(), 0, 2));
    EXPECT_EQ(1, Fill(S::TonerSave, {Confirm(S::PrintMode, 2, -4)}));
    EXPECT_EQ(u"Draft", ListViewText(List(), 0, 1));
    EXPECT_EQ(u"Photo", ListViewText(List(), 0, 2));
}

}  // namespace
