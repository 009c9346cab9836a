// The document sheet's user tables as the sheet loads them from the printer's user-data store.
#include <gtest/gtest.h>

#include <compstui.h>
#include <winddiui.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/constraints/sheet_context.h"
#include "common/database/constant_view.h"
#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/hook_registry.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/stores/setting_store.h"
#include "host/testing.h"
#include "tests/support/host_fixture.h"
#include "ui/controls/control_types.h"
#include "ui/entry/context_slots.h"
#include "ui/entry/driver_exports.h"
#include "ui/entry/extension_registry.h"
#include "ui/features/feature_hooks.h"

namespace {

constexpr const char16_t* kPrinter = u"User Data Printer";
constexpr const char16_t* kDriver = u"ZBN36 Colour Laser";

// Answers 1 to each request and adds no page, so the driver's INIT can run to its end without a
// real property sheet behind it.
LONG_PTR CALLBACK IgnoringComPropSheet(HANDLE, UINT, LPARAM, LPARAM) { return 1; }

// One record to store, named by category and number. Settings not listed keep whatever
// BuildSettingBlock gave them.
struct StoredRecord {
    UINT category;
    UINT number;
    std::vector<std::pair<INT, DWORD>> values;
    std::vector<std::pair<INT, std::u16string>> texts;
};

// Drives the driver's sheet entry point directly, with no window. WriteUserData has to come before
// Open, because the tables are loaded during INIT. Each Open is paired with a Close, and pointers
// taken from the sheet are used only between the two.
class UserDataTables : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        InstallPackagePrinter(kDriver, kPrinter, true);
        // Cleared before registering, so that the entries are this test's own and not added to
        // ones left from before.
        ClearRegistries();
        ASSERT_TRUE(RegisterExtensions());
        ASSERT_TRUE(RegisterControlTypes());
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr));
        // The fixture owns this block and frees it in TearDown.
        info_ = GetPrinterInfo2(printer_);
        ASSERT_NE(nullptr, info_);
    }
    void TearDown() override
    {
        MemFree(info_);
        ClosePrinter(printer_);
        ClearRegistries();
        HostTest::TearDown();
    }

    // Appends the records in the order given, which is the order the tests then expect from the
    // sheet.
    void WriteUserData(const std::vector<StoredRecord>& records)
    {
        DefinitionView view(printer_, info_);
        const WCHAR* path = DriverFileTable(printer_, info_).FindFile(static_cast<UINT>(FileKind::UserData));
        ASSERT_NE(nullptr, path);
        // The store's folder may not exist yet on a new printer; a folder already there is no
        // error.
        std::filesystem::create_directories(std::filesystem::path(host::LinuxPathOf(path)).parent_path());
        SettingStore store(&view, path);
        for (const StoredRecord& record : records) {
            SettingBlock* block = BuildSettingBlock(&view, record.category, record.number);
            ASSERT_NE(nullptr, block);
            for (const auto& [id, value] : record.values)
                SetSettingDword(block, id, value);
            for (const auto& [id, text] : record.texts)
                SetSettingString(block, id, text.c_str());
            ASSERT_TRUE(store.WriteBlock(block, kStoreAppend));
            // The block belongs to this loop and is freed as soon as WriteBlock has taken its
            // contents.
            MemFree(block);
        }
        // One Save after the last record, so the sheet finds the full set when it opens.
        ASSERT_TRUE(store.Save());
    }

    // The document sheet after INIT; DESTROY with Close.
    SheetContext* Open()
    {
        // Both structures are cleared, so nothing from an earlier sheet, such as its UserData,
        // reaches this INIT.
        header_ = {};
        header_.cbSize = sizeof(header_);
        header_.hPrinter = printer_;
        header_.pszPrinterName = const_cast<LPWSTR>(kPrinter);
        ui_ = {};
        ui_.cbSize = sizeof(ui_);
        ui_.Version = 0x100;
        ui_.Reason = PROPSHEETUI_REASON_INIT;
        // An arbitrary value: it is only handed back to the callback, which ignores it.
        ui_.hComPropSheet = reinterpret_cast<HANDLE>(0x5EE7);
        ui_.pfnComPropSheet = IgnoringComPropSheet;
        // Points into the fixture and not to a local, so the header outlives this function and is
        // still there at DESTROY.
        ui_.lParamInit = reinterpret_cast<LPARAM>(&header_);
        // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void.
        // Callers check the returned pointer instead.
        EXPECT_EQ(1, DrvDocumentPropertySheets(&ui_, 0));
        return reinterpret_cast<SheetContext*>(ui_.UserData);
    }
    void Close()
    {
        // Only the reason changes. The same ui_ goes back to the driver, so it finds its own
        // context in UserData.
        ui_.Reason = PROPSHEETUI_REASON_DESTROY;
        DrvDocumentPropertySheets(&ui_, 0);
    }

    // Lists the record numbers of a category in table order, for up to 64 records. The buffer is
    // then cut to the count: two watermarks give {102, 101}, and a negative count gives an empty
    // list.
    static std::vector<UINT> Numbers(SettingTable* table, UINT category)
    {
        std::vector<UINT> numbers(64);
        const INT count = table->ListNumbers(category, numbers.data(), 64);
        numbers.resize(static_cast<size_t>(count < 0 ? 0 : count));
        return numbers;
    }

    HANDLE printer_ = nullptr;
    PRINTER_INFO_2W* info_ = nullptr;
    DOCUMENTPROPERTYHEADER header_{};
    PROPSHEETUI_INFO ui_{};
};

const INT kWatermarkText = static_cast<INT>(SettingId::WatermarkRecText);
const INT kPaperName = static_cast<INT>(SettingId::CustomPaperRecName);
const INT kOverlayName = static_cast<INT>(SettingId::OverlayRecName);
const INT kOverlayPages = static_cast<INT>(SettingId::OverlayRecPageSelection);
const INT kOverlayRange = static_cast<INT>(SettingId::OverlayRecPageRange);
const INT kOverlayDisplay = static_cast<INT>(SettingId::OverlayRecDisplay);

// Watermarks, custom papers and overlays arrive in their stored order with their values; an
// overlay of a page range lists its range, the others the name of their page selection.
TEST_F(UserDataTables, TheSheetHoldsTheStoredTablesInTheirOrder)
{
    // The categories are mixed and the numbers fall within a category, so a table sorted by number
    // would show up as {101, 102}. Overlay 200 has a range "9" stored although its page selection
    // is 1, to show that the range is then not displayed.
    WriteUserData({
        {kCategoryWatermark, 102, {}, {{kWatermarkText, u"DRAFT"}}},
        {kCategoryCustomPaper, 357, {}, {{kPaperName, u"Postcard"}}},
        {kCategoryWatermark, 101, {}, {{kWatermarkText, u"COPY"}}},
        {kCategoryOverlay, 201, {{kOverlayPages, 4}}, {{kOverlayName, u"Letterhead"}, {kOverlayRange, u"1-3,7"}}},
        {kCategoryOverlay, 200, {{kOverlayPages, 1}}, {{kOverlayName, u"Logo"}, {kOverlayRange, u"9"}}},
    });
    SheetContext* sheet = Open();
    ASSERT_NE(nullptr, sheet);
    SettingTable* table = sheet->table;
    EXPECT_EQ((std::vector<UINT>{102, 101}), Numbers(table, kCategoryWatermark));
    EXPECT_EQ((std::vector<UINT>{357}), Numbers(table, kCategoryCustomPaper));
    EXPECT_EQ((std::vector<UINT>{201, 200}), Numbers(table, kCategoryOverlay));
    // Positions count from 0 in stored order: 0 is number 102 and 1 is number 101, whose text is
    // COPY.
    EXPECT_EQ(std::u16string(u"COPY"),
              GetSettingString(table->GetBlock(kCategoryWatermark, 1, kBlockByPosition, 0), kWatermarkText));
    EXPECT_EQ(std::u16string(u"Postcard"),
              GetSettingString(table->GetBlock(kCategoryCustomPaper, 357, kBlockByNumber, 0), kPaperName));
    SettingBlock* range = table->GetBlock(kCategoryOverlay, 201, kBlockByNumber, 0);
    // Overlay 201 has page selection 4, the page range, so its display text is the stored range
    // itself.
    EXPECT_EQ(std::u16string(u"1-3,7"), GetSettingString(range, kOverlayDisplay));
    SettingBlock* first = table->GetBlock(kCategoryOverlay, 200, kBlockByNumber, 0);
    // The expected name is looked up in the driver's own constants, by the setting's data set and
    // the stored value 1, so the test does not depend on the wording.
    const WCHAR* expected = sheet->constants->GetText(sheet->definitions->Find(kOverlayPages)->dataSet, 1);
    // A string cannot be built from a null pointer, so a name that is not found is compared as an
    // empty text.
    EXPECT_EQ(std::u16string(expected != nullptr ? expected : u""), GetSettingString(first, kOverlayDisplay));
    // The working block is still the one the pages edit.
    ASSERT_NE(nullptr, table->CurrentBlock());
    // The loaded records go into the same table as the document's settings, so the load must not
    // leave one of them as the current block.
    EXPECT_EQ(kCategoryDocument, table->CurrentBlock()->category);
    EXPECT_EQ(kWorkingBlock, table->CurrentBlock()->number);
    // The selections of the custom-paper and overlay pages start at 0.
    for (SheetSlotId id : {SheetSlotId::SelectedCustomPaper, SheetSlotId::SelectedOverlay}) {
        ContextSlot* slot = FindContextSlot(sheet->slots, static_cast<UINT>(id));
        ASSERT_NE(nullptr, slot);
        EXPECT_EQ(0u, slot->value);
    }
    Close();
}

// Without a store the tables are empty, the slots are still there, and nothing is written.
TEST_F(UserDataTables, NoStoreGivesEmptyTables)
{
    const WCHAR* path = DriverFileTable(printer_, info_).FindFile(static_cast<UINT>(FileKind::UserData));
    ASSERT_NE(nullptr, path);
    const std::filesystem::path file = host::LinuxPathOf(path);
    // No error if the file is not there; the test only needs it to be absent before the sheet
    // opens.
    std::filesystem::remove(file);
    SheetContext* sheet = Open();
    ASSERT_NE(nullptr, sheet);
    for (UINT category : {kCategoryWatermark, kCategoryCustomPaper, kCategoryOverlay})
        EXPECT_TRUE(Numbers(sheet->table, category).empty()) << category;
    // The pages look up their selection through these slots, so they have to exist even when there
    // is nothing to select.
    EXPECT_NE(nullptr, FindContextSlot(sheet->slots, static_cast<UINT>(SheetSlotId::SelectedCustomPaper)));
    EXPECT_NE(nullptr, FindContextSlot(sheet->slots, static_cast<UINT>(SheetSlotId::SelectedOverlay)));
    Close();
    // Checked after Close, so that a file written during DESTROY would be noticed as well as one
    // written during INIT.
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Other reasons do nothing and answer 1.
TEST_F(UserDataTables, OnlyInitLoads)
{
    // One record is enough: a second load that appended it again would raise the count from 1 to
    // 2.
    WriteUserData({{kCategoryWatermark, 101, {}, {{kWatermarkText, u"COPY"}}}});
    SheetContext* sheet = Open();
    ASSERT_NE(nullptr, sheet);
    const size_t before = Numbers(sheet->table, kCategoryWatermark).size();
    // The hook is called directly while the sheet is still open, so the table can be read
    // afterwards. The sheet's real DESTROY comes with Close.
    EXPECT_EQ(1, UserDataSheetHook(PROPSHEETUI_REASON_DESTROY, sheet));
    EXPECT_EQ(before, Numbers(sheet->table, kCategoryWatermark).size());
    Close();
}

}  // namespace
