// Custom and user-defined paper sizes: length texts typed and shown in millimetres and inches,
// the display names of papers, and the editing of the printer's custom-paper table.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/codecs.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/stores/setting_store.h"
#include "host/testing.h"
#include "tests/support/custom_papers.h"
#include "tests/support/host_fixture.h"
#include "ui/features/custom_paper.h"
#include "ui/features/one_text_format.h"
#include "ui/features/page_handlers.h"

namespace {

constexpr const char16_t* kPrinter = u"Custom Paper Printer";
constexpr const char16_t* kDriver = u"ZBN36 Colour Laser";

// Returns the shown text of a length given in tenths of a millimetre, so that a test can compare
// it directly. FormatLength writes into the caller's buffer, which holds kFixedPointChars
// characters.
std::u16string Length(INT tenths, BOOL inches)
{
    WCHAR text[kFixedPointChars];
    FormatLength(text, tenths, inches);
    return text;
}

}  // namespace

TEST(CustomPaperLengths, ShownAndTypedBackInBothUnits)
{
    // 2159 / 254 is exactly 8.5, while 2970 / 254 is 11.693 and loses its third decimal.
    EXPECT_EQ(u"8.50", Length(2159, TRUE));
    EXPECT_EQ(u"11.69", Length(2970, TRUE));
    EXPECT_EQ(u"297.0", Length(2970, FALSE));
    // Limits: the smallest rounded up, the largest down, so that a limit typed back stays inside.
    EXPECT_EQ(355, TenthsToHundredthsUp(900));
    // 900 tenths are 354.33 hundredths of an inch; 354 would be 899.2 tenths, below the limit, so
    // 355 is shown. 2100 tenths are 826.77 hundredths; 827 would be 2100.6 tenths, above the
    // limit, so 826 is shown.
    EXPECT_EQ(826, TenthsToHundredthsDown(2100));
    // Typed lengths are cut to whole tenths, not rounded: 11.69 inches is 2969.26 and gives 2969,
    // so 2970 does not survive being shown and typed back. Likewise 210.05 mm gives 2100. The case
    // 429496729.6 mm is 2^32 tenths, which would wrap to 0 in 32 bits. In contrast 16909.32 inches
    // is 4294967.28 tenths, which fits an INT and must come out exactly rather than saturate.
    const struct {
        const char16_t* text;
        BOOL inches;
        INT tenths;
    } typed[] = {
        {u"8.5", TRUE, 2159}, {u"11.69", TRUE, 2969}, {u"210", FALSE, 2100}, {u"210.05", FALSE, 2100},
        {u"-1", FALSE, -10},
        // Digits far beyond any paper saturate instead of wrapping into the valid range.
        {u"99999999999999999999", FALSE, INT_MAX}, {u"429496729.6", FALSE, INT_MAX},
        {u"99999999999999999999.99", TRUE, INT_MAX}, {u"-99999999999999999999", TRUE, INT_MIN},
        // A product that would wrap in 32 bits.
        {u"16909.32", TRUE, 4294967},
    };
    for (const auto& c : typed) {
        INT tenths = 0;
        EXPECT_TRUE(ReadTypedLength(c.text, c.inches, &tenths)) << std::string(c.text, c.text + 5);
        EXPECT_EQ(c.tenths, tenths) << std::string(c.text, c.text + 5);
    }
    // Text that is no number is refused whole, never used as far as it was read.
    for (const char16_t* bad : {u"8,5", u"abc", u"12mm", u"1.2.3", u"8.5 "}) {
        // 77 marks the result as untouched: a refused text must leave the caller's value alone, in
        // either unit. Even a trailing blank is enough for a refusal.
        INT tenths = 77;
        EXPECT_FALSE(ReadTypedLength(bad, TRUE, &tenths));
        EXPECT_FALSE(ReadTypedLength(bad, FALSE, &tenths));
        EXPECT_EQ(77, tenths);
    }
}

TEST(OneTextFormat, OnlyTheFirstTextArgumentIsFilled)
{
    // The first %s or %ls takes the text. A later %s, and conversions such as %d and %n, come out
    // as written and consume nothing; %% becomes a single percent sign, and a lone one at the end
    // is kept.
    const struct {
        const char16_t* format;
        const char16_t* expected;
    } cases[] = {
        {u"%s: conflict", u"Duplex: conflict"},
        {u"%ls: Konflikt", u"Duplex: Konflikt"},
        {u"%s and %s", u"Duplex and %s"},
        {u"%d %s %n 100%%", u"%d Duplex %n 100%"},
        {u"no argument", u"no argument"},
        {u"trailing %", u"trailing %"},
    };
    for (const auto& c : cases) {
        WCHAR out[64];
        FormatOneText(out, 64, c.format, u"Duplex");
        EXPECT_EQ(std::u16string(c.expected), std::u16string(out));
    }
    // The size passed is 6 and counts the terminator, so five characters of "Duplex" fit. The
    // array is larger than the size passed, so the limit comes from the argument.
    WCHAR small[8] = {};
    FormatOneText(small, 6, u"%s: conflict", u"Duplex");
    EXPECT_EQ(u"Duple", std::u16string(small));
}

// Works on the sheet's setting table without any dialog. A test writes papers to the user data
// file, loads them with OpenSheet, starts an edit with CopyUserTableForEdit, changes the copies
// through AddPaper and DeletePaper, and finishes with EndUserTableEdit. Rows then shows the table,
// Stored and FileBytes the file.
class CustomPaperTable : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        InstallPackagePrinter(kDriver, kPrinter, true);
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr));
        info_ = GetPrinterInfo2(printer_);
        ASSERT_NE(nullptr, info_);
        view_ = new DefinitionView(printer_, info_);
        path_ = DriverFileTable(printer_, info_).FindFile(static_cast<UINT>(FileKind::UserData));
        ASSERT_NE(nullptr, path_);
        // Some tests write the file with a plain ofstream, which does not create missing
        // directories.
        std::filesystem::create_directories(std::filesystem::path(host::LinuxPathOf(path_)).parent_path());
    }
    void TearDown() override
    {
        // The tables go before view_, over which they were built, and view_ before the printer
        // data and handle it was given.
        for (SheetContext& sheet : sheets_)
            delete sheet.table;
        delete view_;
        MemFree(info_);
        ClosePrinter(printer_);
        HostTest::TearDown();
    }

    // A sheet whose table holds a document block and the stored custom papers, in store order.
    SheetContext* OpenSheet()
    {
        // The reference and the returned pointer stay valid when another sheet is opened, because
        // a deque does not move its elements on emplace_back. A vector would break the test that
        // holds two sheets.
        SheetContext& sheet = sheets_.emplace_back();
        sheet.printer = printer_;
        sheet.printerInfo = info_;
        sheet.definitions = view_;
        sheet.table = new SettingTable(view_);
        // Blocks handed to the table are not freed here, unlike a block passed to
        // SettingStore::WriteBlock, which the caller still frees.
        sheet.table->AddBlock(BuildSettingBlock(view_, kCategoryDocument, kWorkingBlock), nullptr, 0);
        SettingStore store(view_, path_);
        std::vector<INT> ids(store.CountBlocks(kCategoryCustomPaper, nullptr, 0));
        if (!ids.empty())
            store.CountBlocks(kCategoryCustomPaper, ids.data(), static_cast<UINT>(ids.size()));
        for (INT id : ids)
            sheet.table->AddBlock(store.ReadBlock(kCategoryCustomPaper, id, kStoreById), nullptr, 0);
        // Makes the document block current, as it is before an edit starts; ending the edit has to
        // come back to it.
        sheet.table->Select(kCategoryDocument, kWorkingBlock);
        return &sheet;
    }

    // What the dialog's Add does with the scratch: an edited copy under a new number.
    static void AddPaper(SheetContext* sheet, UINT number, const char16_t* name, DWORD width, DWORD length)
    {
        // The current block is the scratch only between CopyUserTableForEdit and EndUserTableEdit,
        // so this helper must be called in between.
        SettingBlock* scratch = sheet->table->CurrentBlock();
        ASSERT_NE(nullptr, scratch);
        // The clone goes into the table and the scratch stays as it was, ready for the next paper.
        SettingBlock* copy = CloneSettingBlock(scratch);
        copy->number = number;
        // The scratch carries both edit flags. Without the unedited one the clone counts as an
        // edited copy, the state DeletePaper searches for.
        copy->flags &= ~kTableEditUnedited;
        SetSettingString(copy, static_cast<INT>(SettingId::CustomPaperRecName), name);
        SetSettingDword(copy, SettingId::CustomPaperRecWidth, width);
        SetSettingDword(copy, SettingId::CustomPaperRecLength, length);
        ASSERT_EQ(1, sheet->table->AddBlock(copy, nullptr, 0));
    }

    // During an edit a stored paper is in the table twice under the same number, so the number
    // alone does not identify the copy. The flags are compared as a whole: a bit test would also
    // match a block that carries both flags.
    static void DeletePaper(SheetContext* sheet, UINT number)
    {
        SettingGroup* group = sheet->table->FindGroup(kCategoryCustomPaper);
        for (INT i = 0; i < group->count; ++i)
            if (group->blocks[i]->number == number && group->blocks[i]->flags == kTableEditCopy) {
                // Leaves the loop at once, since the removal changes the list being walked.
                sheet->table->RemoveBlock(group->blocks[i]);
                return;
            }
        ADD_FAILURE() << "no edited copy " << number;
    }

    // (number, flags) of the table's custom papers in list order.
    static std::vector<std::pair<UINT, UINT>> Rows(SheetContext* sheet)
    {
        // A table without a custom paper group gives an empty list.
        std::vector<std::pair<UINT, UINT>> rows;
        if (SettingGroup* group = sheet->table->FindGroup(kCategoryCustomPaper))
            for (INT i = 0; i < group->count; ++i)
                rows.emplace_back(group->blocks[i]->number, group->blocks[i]->flags);
        return rows;
    }

    // Reads the ids through a new store each time, so it sees what was saved and not what a
    // sheet's table holds.
    std::vector<INT> Stored(UINT category)
    {
        SettingStore store(view_, path_);
        std::vector<INT> ids(store.CountBlocks(category, nullptr, 0));
        if (!ids.empty())
            store.CountBlocks(category, ids.data(), static_cast<UINT>(ids.size()));
        return ids;
    }

    std::string FileBytes()
    {
        // Binary mode keeps the bytes as they are, so a comparison before and after shows the
        // slightest rewrite. A file that cannot be opened reads as empty.
        std::ifstream in(host::LinuxPathOf(path_), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    HANDLE printer_ = nullptr;
    PRINTER_INFO_2W* info_ = nullptr;
    DefinitionView* view_ = nullptr;
    const WCHAR* path_ = nullptr;
    std::deque<SheetContext> sheets_;
};

TEST_F(CustomPaperTable, RowsAndNamesOfCustomPapers)
{
    WriteCustomPapers(printer_, info_, {{356, u"A", 2100, 2970}});
    SheetContext* sheet = OpenSheet();
    SettingBlock* record = sheet->table->GetBlock(kCategoryCustomPaper, 356, kBlockByNumber, 0);
    ASSERT_NE(nullptr, record);
    WCHAR row[kCustomPaperRowChars];
    FormatCustomPaperRow(record, row);
    EXPECT_EQ(u"A 210.0 x 297.0mm", std::u16string(row));
    // Changing the unit changes how the row is written, not the stored size: 2100 and 2970 tenths
    // become 8.27 and 11.69 inches.
    SetSettingDword(record, SettingId::CustomPaperRecUnit, 1);
    FormatCustomPaperRow(record, row);
    EXPECT_EQ(u"A 8.27 x 11.69in", std::u16string(row));

    // The buffer is both input and output. For a custom paper its text is replaced by the paper's
    // row, for DMPAPER_USER the size is appended to it, and for another paper such as 9 it stays
    // unchanged.
    WCHAR name[64] = u"Custom";
    FormatCustomPaperName(356, name, 64, sheet);
    EXPECT_EQ(u"A 8.27 x 11.69in", std::u16string(name));
    SettingBlock* document = sheet->table->CurrentBlock();
    // The user size has no record of its own: its dimensions are read from the sheet's document
    // block.
    SetSettingDword(document, SettingId::UserPaperWidth, 2159);
    SetSettingDword(document, SettingId::UserPaperLength, 2794);
    WCHAR user[64] = u"User size";
    FormatCustomPaperName(DMPAPER_USER, user, 64, sheet);
    EXPECT_EQ(u"User size 215.9 x 279.4mm", std::u16string(user));
    WCHAR other[64] = u"A4";
    FormatCustomPaperName(9, other, 64, sheet);
    EXPECT_EQ(u"A4", std::u16string(other));

    // The longest name with the largest sizes stays within the 64 characters it was given.
    SetSettingString(record, static_cast<INT>(SettingId::CustomPaperRecName), u"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN");
    SetSettingDword(record, SettingId::CustomPaperRecUnit, 0);
    // INT_MIN tenths print as -214748364.8, which at twelve characters is the longest text a size
    // can have.
    SetSettingDword(record, SettingId::CustomPaperRecWidth, static_cast<DWORD>(INT_MIN));
    SetSettingDword(record, SettingId::CustomPaperRecLength, static_cast<DWORD>(INT_MIN));
    // The function is told 64 characters while the array has 80, so the Z characters from index 64
    // on reveal any write past the end.
    WCHAR guarded[80];
    std::fill(std::begin(guarded), std::end(guarded), u'Z');
    // Starts from an empty string; otherwise the Z fill would be read as an unterminated name.
    guarded[0] = 0;
    FormatCustomPaperName(356, guarded, 64, sheet);
    EXPECT_EQ(u"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN -214748364.8 x -214748364.8mm", std::u16string(guarded));
    for (int i = 64; i < 80; ++i)
        EXPECT_EQ(u'Z', guarded[i]);
    std::fill(std::begin(guarded), std::end(guarded), u'Z');
    // Sixty characters are already taken, which leaves room for three more and the terminator. The
    // size text must therefore be cut, giving 63 characters and an untouched index 64.
    std::fill(guarded, guarded + 60, u'U');
    guarded[60] = 0;
    SetSettingDword(document, SettingId::UserPaperWidth, static_cast<DWORD>(INT_MIN));
    FormatCustomPaperName(DMPAPER_USER, guarded, 64, sheet);
    EXPECT_EQ(63u, std::u16string(guarded).size());
    EXPECT_EQ(u'Z', guarded[64]);
}

TEST_F(CustomPaperTable, CancelLeavesTableAndStoreAsBefore)
{
    WriteCustomPapers(printer_, info_, {{356, u"A", 2100, 2970}, {357, u"B", 1000, 2000}});
    const std::string before = FileBytes();
    SheetContext* sheet = OpenSheet();
    ASSERT_EQ(1, CopyUserTableForEdit(sheet, kCategoryCustomPaper, 1000));
    SettingBlock* scratch = sheet->table->CurrentBlock();
    ASSERT_NE(nullptr, scratch);
    EXPECT_EQ(1000u, scratch->number);
    // The scratch has its own number, 1000, and keeps 356, the number of the first stored paper,
    // in reserved.
    EXPECT_EQ(356u, scratch->reserved);
    EXPECT_EQ(kTableEditUnedited | kTableEditCopy, scratch->flags & (kTableEditUnedited | kTableEditCopy));
    // Each stored paper is listed twice, once with each edit flag, and the scratch comes last with
    // both, 4 + 8 = 12.
    EXPECT_EQ((std::vector<std::pair<UINT, UINT>>{{356, 4}, {357, 4}, {356, 8}, {357, 8}, {1000, 12}}), Rows(sheet));
    AddPaper(sheet, 358, u"C", 1500, 1500);
    DeletePaper(sheet, 357);
    ASSERT_EQ(1, EndUserTableEdit(sheet, kCategoryCustomPaper, 1000, IDCANCEL));
    // Cancel drops the added 358 and the scratch, brings back the deleted 357 and clears the
    // flags, so the table matches what was loaded.
    EXPECT_EQ((std::vector<std::pair<UINT, UINT>>{{356, 0}, {357, 0}}), Rows(sheet));
    EXPECT_EQ(before, FileBytes());
    EXPECT_EQ(kCategoryDocument, sheet->table->CurrentBlock()->category);
}

TEST_F(CustomPaperTable, OkSavesTheEditsAndKeepsOtherClasses)
{
    WriteCustomPapers(printer_, info_, {{356, u"A", 2100, 2970}, {357, u"B", 1000, 2000}});
    {
        SettingStore store(view_, path_);
        // The watermark lies in the same file, but OpenSheet loads no watermarks. It can survive
        // OK only if saving leaves alone the blocks of categories that are not being edited.
        SettingBlock* watermark = BuildSettingBlock(view_, kCategoryWatermark, 5);
        ASSERT_TRUE(store.WriteBlock(watermark, kStoreAppend));
        MemFree(watermark);
        ASSERT_TRUE(store.Save());
    }
    SheetContext* sheet = OpenSheet();
    CopyUserTableForEdit(sheet, kCategoryCustomPaper, 1000);
    DeletePaper(sheet, 356);
    AddPaper(sheet, 358, u"C", 1500, 1500);
    ASSERT_EQ(1, EndUserTableEdit(sheet, kCategoryCustomPaper, 1000, IDOK));
    EXPECT_EQ((std::vector<std::pair<UINT, UINT>>{{357, 0}, {358, 0}}), Rows(sheet));
    EXPECT_EQ((std::vector<INT>{357, 358}), Stored(kCategoryCustomPaper));
    EXPECT_EQ((std::vector<INT>{5}), Stored(kCategoryWatermark));
}

TEST_F(CustomPaperTable, StoreThatDidNotLoadIsNotReplaced)
{
    {
        std::ofstream out(host::LinuxPathOf(path_), std::ios::binary);
        // Elements are left open, so the text is not well-formed XML. The edit must still succeed
        // in the sheet's table, but saving must not put a file with just the new paper in place of
        // data that could not be read.
        out << "<DataTables><DataClass class=\"3\"><DataTable id=\"5\">";   // cut short
    }
    const std::string before = FileBytes();
    SheetContext* sheet = OpenSheet();
    CopyUserTableForEdit(sheet, kCategoryCustomPaper, 1000);
    AddPaper(sheet, 356, u"A", 2100, 2970);
    ASSERT_EQ(1, EndUserTableEdit(sheet, kCategoryCustomPaper, 1000, IDOK));
    EXPECT_EQ((std::vector<std::pair<UINT, UINT>>{{356, 0}}), Rows(sheet));
    EXPECT_EQ(before, FileBytes());
}

TEST_F(CustomPaperTable, SecondSheetMergesWithWhatTheFirstSaved)
{
    WriteCustomPapers(printer_, info_, {{356, u"A", 2100, 2970}, {357, u"B", 1000, 2000}});
    SheetContext* first = OpenSheet();
    // Opened before the first sheet saves, so its table knows 356 and 357 but not 358.
    SheetContext* second = OpenSheet();
    CopyUserTableForEdit(first, kCategoryCustomPaper, 1000);
    CopyUserTableForEdit(second, kCategoryCustomPaper, 1000);
    AddPaper(first, 358, u"C", 1500, 1500);
    ASSERT_EQ(1, EndUserTableEdit(first, kCategoryCustomPaper, 1000, IDOK));
    // The second never saw 358: it stays; 357, which the second deleted, goes; 359 is added.
    DeletePaper(second, 357);
    AddPaper(second, 359, u"D", 1200, 1800);
    ASSERT_EQ(1, EndUserTableEdit(second, kCategoryCustomPaper, 1000, IDOK));
    // The order shows the merge: 358, unknown to this sheet, keeps its place in the file, and the
    // sheet's own papers 356 and 359 follow it.
    EXPECT_EQ((std::vector<INT>{358, 356, 359}), Stored(kCategoryCustomPaper));
}
