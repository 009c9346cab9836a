// Restore Defaults in the font-substitution dialog: the sheet's substitution tables become the
// shipped ones, writable; without a shipped store the sheet keeps its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_table.h"
#include "host/testing.h"
#include "tests/host/user32/dialog_template_builder.h"
#include "tests/support/driver_fixture.h"
#include "ui/controls/page_framework.h"
#include "ui/features/page_handlers.h"

namespace {

constexpr UINT kFontSubstitutionDialog = 10025;
constexpr int kRestoreButton = 20044;

// The entry ids carry the class in their high word: 327682 is 0x50002, entry 2 of class 5. One
// table is marked read-only and the other is not, so the test can tell that the restored tables
// are made writable whatever the store says.
constexpr char kShipped[] = R"(<?xml version='1.0' encoding='UTF-8'?>
<DataTables>
<DataClass class="5">
<DataTable class="5" id="1" name="Arial" readonly="true">
<DataEntry id="327681" type="string">Arial</DataEntry>
<DataEntry id="327682" type="string">Helvetica</DataEntry>
<DataEntry id="327683" type="int">1</DataEntry>
</DataTable>
<DataTable class="5" id="2" name="Times" readonly="false">
<DataEntry id="327681" type="string">Times New Roman</DataEntry>
<DataEntry id="327682" type="string">Times</DataEntry>
<DataEntry id="327683" type="int">2</DataEntry>
</DataTable>
</DataClass>
</DataTables>
)";

class RestoreFontTables : public PackageDriverTest {
protected:
    void SetUp() override
    {
        PackageDriverTest::SetUp();
        definitions_ = new DefinitionView(printer_, info_);
        resources_ = new ResourceView(printer_, info_);
        table_ = new SettingTable(definitions_);
        table_->AddBlock(BuildSettingBlock(definitions_, kCategoryDocument, kWorkingBlock), nullptr, 0);
        // The sheet's own table is number 7, which the shipped store does not use (it has 1 and
        // 2), so the numbers alone show whose tables the sheet holds after a click.
        SettingBlock* own = BuildSettingBlock(definitions_, kCategoryFontSubstitution, 7);
        ASSERT_NE(nullptr, own);
        table_->AddBlock(own, nullptr, 0);
        // The document block is made current again after both blocks are added; the tests look for
        // the changed flag on the current block.
        table_->Select(kCategoryDocument, kWorkingBlock);
        sheet_.printer = printer_;
        sheet_.printerInfo = info_;
        sheet_.definitions = definitions_;
        sheet_.resources = resources_;
        sheet_.table = table_;
        record_ = MakeDialogRecord(kFontSubstitutionDialog, &sheet_);
        testing_support::DialogTemplateBuilder dialog(false, 0, u"Font substitution");
        dialog.Item(kRestoreButton, 0x80, u"Standard");
        dialog_ = CreateDialogIndirectParamW(nullptr, dialog.Template(), nullptr,
                                             [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        ASSERT_NE(nullptr, dialog_);
        // The handler is given only the window, the message and the control, so the page record,
        // made for this sheet, must be reachable from the window. The record is a member and
        // outlives the dialog.
        SetWindowLongPtrW(dialog_, DWLP_USER, reinterpret_cast<LONG_PTR>(&record_));
        shipped_ = host::LinuxPathOf(
            DriverFileTable(printer_, info_).FindFile(static_cast<UINT>(FileKind::DefaultUserData)));
    }
    void TearDown() override
    {
        // The dialog goes first, while the record it points to still exists, and the setting table
        // goes before the definitions it was built on. After a SetUp that stopped early the
        // pointers not yet set are null, and deleting null does nothing.
        if (dialog_ != nullptr)
            DestroyWindow(dialog_);
        delete table_;
        delete resources_;
        delete definitions_;
        PackageDriverTest::TearDown();
    }

    void Click()
    {
        // The handler is called directly, as the dialog's own procedure handles nothing. It
        // returns 0 whether or not the tables were replaced, so success has to be read from the
        // sheet.
        EXPECT_EQ(0, RestoreDefaultsBtnProc(dialog_, WM_COMMAND, MAKEWPARAM(kRestoreButton, BN_CLICKED),
                                            reinterpret_cast<LPARAM>(GetDlgItem(dialog_, kRestoreButton))));
    }

    // The numbers of the sheet's substitution tables and whether any is read-only.
    std::vector<UINT> Tables(bool* readOnly)
    {
        std::vector<UINT> numbers;
        *readOnly = false;
        // Walks the tables by position until GetBlock gives null, so the numbers come back in
        // table order.
        for (INT i = 0; SettingBlock* block = table_->GetBlock(kCategoryFontSubstitution, i, kBlockByPosition, 0); ++i) {
            numbers.push_back(block->number);
            *readOnly = *readOnly || (block->flags & kSettingBlockReadOnly) != 0;
        }
        return numbers;
    }

    DefinitionView* definitions_ = nullptr;
    ResourceView* resources_ = nullptr;
    SettingTable* table_ = nullptr;
    SheetContext sheet_{};
    PageRecord record_{};
    HWND dialog_ = nullptr;
    std::string shipped_;
};

TEST_F(RestoreFontTables, TheShippedTablesReplaceTheSheetsWritable)
{
    std::ofstream(shipped_) << kShipped;
    // Starts from a pending change, so the 0 expected at the end shows that the click resets the
    // count.
    table_->changeCount = 1;
    Click();
    bool readOnly = true;
    EXPECT_EQ((std::vector<UINT>{1, 2}), Tables(&readOnly));
    EXPECT_FALSE(readOnly);
    SettingBlock* arial = table_->GetBlock(kCategoryFontSubstitution, 0, kBlockByPosition, 0);
    ASSERT_NE(nullptr, arial);
    // 0x50002 is the store's entry 327682, the second string of the Arial table.
    EXPECT_EQ(u"Helvetica", std::u16string(GetSettingString(arial, 0x50002)));
    EXPECT_NE(0u, table_->CurrentBlock()->flags & kSettingBlockChanged);
    EXPECT_EQ(0, table_->changeCount);
}

TEST_F(RestoreFontTables, WithoutAShippedStoreTheSheetKeepsItsOwn)
{
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "unreadable store" : "no store");
        // Removing a file that isn't there is no error, so this works whether or not the package
        // installed one.
        std::filesystem::remove(shipped_);
        if (present)
            std::ofstream(shipped_) << "<DataTables><DataClass";
        Click();
        bool readOnly = true;
        // A store cut off in the middle of a tag counts as no store: table 7 stays, and no partly
        // read tables are added.
        EXPECT_EQ((std::vector<UINT>{7}), Tables(&readOnly));
        EXPECT_NE(0u, table_->CurrentBlock()->flags & kSettingBlockChanged);
    }
}

}  // namespace
