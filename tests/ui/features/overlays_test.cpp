// Overlays: the page-range grammar and its normal form, and the overlay records a print
// through the host's GDI hands the rendering library at the job's first page, as the
// macro calls of the pages in the printed stream.
#include <gtest/gtest.h>

#include <winddiui.h>

#include <string>
#include <tuple>
#include <vector>

#include "common/constraints/sheet_context.h"
#include "common/database/hook_registry.h"
#include "host/testing.h"
#include "tests/support/overlay_definitions.h"
#include "tests/support/printer_dc_fixture.h"
#include "tests/support/stream_splitter.h"
#include "ui/entry/driver_exports.h"
#include "ui/entry/ui_module.h"
#include "ui/features/overlays.h"

namespace {

// Unpacks the bitmap into page numbers in ascending order, so a test can compare lists instead of
// words. The loop visits 1024 pages, words 0 to 63 of 16 bits each; page 17, for example, is read
// from word 1, bit 1.
std::vector<int> PagesOf(const WORD bitmap[kPageBitmapWords])
{
    std::vector<int> pages;
    for (int page = 0; page < 1024; ++page)
        if ((bitmap[page >> 4] >> (page & 15)) & 1)
            pages.push_back(page);
    return pages;
}

// Both ends are included, so Span(3, 5) is {3, 4, 5}; a start above the end gives an empty list.
std::vector<int> Span(int from, int to)
{
    std::vector<int> pages;
    for (int page = from; page <= to; ++page)
        pages.push_back(page);
    return pages;
}

// Each text goes through both parser entry points, and the two must agree on the result code. The
// rows cover reversed ranges, open ends, blanks as separators and the limit of 999.
TEST(PageRange, GrammarTable)
{
    // The page lists of the refused rows are left empty because pages are compared only for a text
    // that parses.
    const struct {
        const char16_t* text;
        INT result;
        std::vector<int> pages;
    } rows[] = {
        {u"", kPageRangeValid, {}},
        {u"0", kPageRangeValid, {0}},
        {u"3 5", kPageRangeValid, {3, 5}},
        {u"3 -5", kPageRangeValid, Span(3, 5)},
        {u"5-3", kPageRangeValid, Span(3, 5)},
        {u"-5", kPageRangeValid, Span(0, 5)},
        {u"-", kPageRangeValid, Span(0, 999)},
        {u"3-,", kPageRangeValid, Span(3, 999)},
        {u"998-", kPageRangeValid, {998, 999}},
        {u"1-2,16,31-33", kPageRangeValid, {1, 2, 16, 31, 32, 33}},
        {u"007", kPageRangeValid, {7}},
        {u"999", kPageRangeValid, {999}},
        {u"1-3-5", kPageRangeInvalid, {}},
        {u"1-3-", kPageRangeInvalid, {}},
        {u"12a", kPageRangeInvalid, {}},
        {u"1;2", kPageRangeInvalid, {}},
        {u"1000", kPageRangeTooLarge, {}},
        {u"5-1000", kPageRangeTooLarge, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
        WORD bitmap[kPageBitmapWords];
        // The bitmap starts with every odd page set. A parser that only added bits would leave
        // strays behind, and the empty text, which must give no page, would expose it.
        std::fill(std::begin(bitmap), std::end(bitmap), 0xAAAA);
        const INT result = ParsePageRangeText(row.text, kPageRangeChars, bitmap);
        EXPECT_EQ(row.result, result);
        if (result == kPageRangeValid) {
            EXPECT_EQ(row.pages, PagesOf(bitmap));
        }
        // This bitmap stays unfilled because only the result code of the second entry point is
        // compared; its pages are not looked at.
        WORD same[kPageBitmapWords];
        EXPECT_EQ(result, ParsePageRange(row.text, same, 0));
    }
    // Page n is bit n & 15 of word n >> 4.
    WORD bitmap[kPageBitmapWords];
    // 17 is 1 * 16 + 1, so word 1 holds 0x0002, and 999 is 62 * 16 + 7, so word 62 holds 0x0080.
    // Word 63 starts at page 1008, beyond the highest page the grammar takes, and must have been
    // cleared.
    ASSERT_EQ(kPageRangeValid, ParsePageRangeText(u"17,999", kPageRangeChars, bitmap));
    EXPECT_EQ(0x0002, bitmap[1]);
    EXPECT_EQ(0x0080, bitmap[62]);
    EXPECT_EQ(0, bitmap[63]);
}

// The normal form is sorted, merges neighbours and duplicates, and writes open ends out. Page 0
// parses but is dropped from the text: "0" becomes empty and "-3" becomes "1-3". A text that is
// refused must come back exactly as it was typed.
TEST(PageRange, NormalFormTable)
{
    const struct {
        const char16_t* text;
        INT result;
        const char16_t* normal;   // the text afterwards
    } rows[] = {
        {u"7,3,4", kPageRangeValid, u"3-4,7"},
        {u"5-", kPageRangeValid, u"5-999"},
        {u"2,2-3", kPageRangeValid, u"2-3"},
        {u"0", kPageRangeValid, u""},
        {u"-3", kPageRangeValid, u"1-3"},
        {u"999,998", kPageRangeValid, u"998-999"},
        {u" 1 , 3 - 1 ", kPageRangeValid, u"1-3"},
        {u"10-12,14", kPageRangeValid, u"10-12,14"},
        {u"1-3-5", kPageRangeInvalid, u"1-3-5"},
        {u"1000", kPageRangeTooLarge, u"1000"},
    };
    for (const auto& row : rows) {
        // The formatter rewrites its argument in place, so every row works on a writable copy of
        // the full buffer size.
        WCHAR text[kPageRangeChars] = {};
        lstrcpynW(text, row.text, kPageRangeChars);
        EXPECT_EQ(row.result, FormatPageRangeText(text, kPageRangeChars));
        EXPECT_EQ(std::u16string(row.normal), std::u16string(text));
    }
}

TEST(PageRange, NormalFormThatDoesNotFitIsRefusedWhole)
{
    // "-2" and "990-" grow by four characters written out: a text of 124 to 127 characters that
    // does not fit then, with odd pages between.
    WCHAR text[kPageRangeChars] = {};
    std::u16string typed = u"-2";
    // The sum reserves one character for the separating blank and five for the " 990-" added after
    // the loop, and leaves room for the terminator. Starting at 5 and stepping by 2 keeps the
    // pages from merging with 1-2 or with each other, so the middle part keeps its length when
    // normalised.
    for (int page = 5; typed.size() + 1 + std::to_string(page).size() + 5 <= kPageRangeChars - 1; page += 2) {
        const std::string digits = std::to_string(page);
        typed += u" " + std::u16string(digits.begin(), digits.end());
    }
    typed += u" 990-";
    // Both halves of the setup are checked first: the typed text fits the buffer, but four more
    // characters leave no room for the terminator. "-2" gains one and "990-" gains three. Without
    // this the refusal below would prove nothing.
    ASSERT_GE(typed.size() + 4, kPageRangeChars);
    ASSERT_LT(typed.size(), kPageRangeChars);
    lstrcpynW(text, typed.c_str(), kPageRangeChars);
    EXPECT_EQ(kPageRangeTooLong, FormatPageRangeText(text, kPageRangeChars));
    EXPECT_EQ(typed, std::u16string(text));
    // "-2" is "1-2" written out: it needs a buffer of 4.
    lstrcpynW(text, u"-2", kPageRangeChars);
    // The array is larger than the size passed, so it is the stated capacity that decides. With 3
    // there is no room for the terminator of "1-2". The text survives the refusal, which lets the
    // next call format the same buffer with 4.
    EXPECT_EQ(kPageRangeTooLong, FormatPageRangeText(text, 3));
    EXPECT_EQ(std::u16string(u"-2"), std::u16string(text));
    EXPECT_EQ(kPageRangeValid, FormatPageRangeText(text, 4));
    EXPECT_EQ(std::u16string(u"1-2"), std::u16string(text));
}

// The UI library linked here answers the host's document events of the package's printer.
class OverlayPrint : public DevmodeDriverTest {
protected:
    // A fatal failure in the base SetUp only returns from that function, hence the check before
    // going on. The registries are emptied before the library attaches, and the event handler is
    // installed last, so no document event arrives before the attach has succeeded.
    void SetUp() override
    {
        DevmodeDriverTest::SetUp();
        if (HasFatalFailure())
            return;
        ClearRegistries();
        ASSERT_TRUE(UiDllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
        host::SetDocumentEventHandler(DrvDocumentEvent);
    }
    // Undoes SetUp in reverse: the handler goes first, so the host cannot call into the UI library
    // after its detach. The holder is freed before the base class takes the printer down.
    void TearDown() override
    {
        host::SetDocumentEventHandler(nullptr);
        UiDllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
        ClearRegistries();
        holder_.Free();
        DevmodeDriverTest::TearDown();
    }

    // Definitions named "Form" with their forms, page selection and range.
    void Store(const std::vector<std::tuple<INT, std::u16string, DWORD, std::u16string>>& overlays)
    {
        std::vector<StoredOverlay> stored;
        for (const auto& [number, forms, selection, range] : overlays)
            stored.push_back({number, u"Form", forms, selection, range});
        WriteOverlays(printer_, info_, stored);
    }

    // Writes the slots to consecutive setting ids from OverlaySlot1 on, so {5, 0, 9, 4} fills
    // slots 1 to 4. Slots past the end of the list keep what an earlier call stored.
    void UseSlots(INT mode, const std::vector<INT>& slots)
    {
        ASSERT_NE(0, holder_.SetInt(SettingId::OverlayMode, mode));
        for (size_t i = 0; i < slots.size(); ++i)
            ASSERT_NE(0, holder_.SetInt(static_cast<INT>(SettingId::OverlaySlot1) + static_cast<INT>(i), slots[i]));
    }

    // The macro calls of each printed page (ESC&f<id>y and ESC&f3X as the splitter shows them).
    std::vector<std::string> PrintPages(int pages)
    {
        // Old jobs are cleared so that the count of one below speaks of this print alone, also
        // when a test prints twice. The function returns a value, which rules out ASSERT macros;
        // the failures that matter return an empty list by hand.
        host::ClearPrintJobs();
        HDC hdc = CreatePrinterDc();
        EXPECT_NE(nullptr, hdc);
        if (hdc == nullptr)
            return {};
        DOCINFOW doc{};
        doc.cbSize = sizeof(doc);
        doc.lpszDocName = u"Overlays";
        EXPECT_GT(StartDocW(hdc, &doc), 0);
        for (int i = 0; i < pages; ++i) {
            EXPECT_GT(StartPage(hdc), 0);
            EXPECT_GT(EndPage(hdc), 0);
        }
        EXPECT_GT(EndDoc(hdc), 0);
        DeleteDC(hdc);
        const std::vector<host::PrintJob> jobs = host::PrintJobs();
        EXPECT_EQ(1u, jobs.size());
        if (jobs.empty())
            return {};
        const std::string stream(jobs.back().bytes.begin(), jobs.back().bytes.end());
        // One entry is open from the start and each form feed opens the next, so a job of four
        // pages ends with five entries. The fifth, holding what follows the last form feed, is
        // removed before returning.
        std::vector<std::string> calls(1);
        for (const StreamCommand& command : SplitStream(stream)) {
            if (command.kind == CommandKind::Control && command.text == "\f")
                calls.emplace_back();
            else if (command.kind == CommandKind::Pcl && command.text.rfind("\x1b&f", 0) == 0)
                calls.back() += command.text;
        }
        calls.pop_back();   // after the last page
        return calls;
    }

};

// Selection 0 calls on every page, 2 on pages 1 and 3, and 4 on the pages of the range. Page 3
// therefore gets forms 12, 7, 30 and 40, in slot order and not in order of overlay number. The 0
// in the second slot is skipped without ending the list, and overlay 6 is stored but sits in no
// slot.
TEST_F(OverlayPrint, TheChosenOverlaysAreCalledOnTheirPages)
{
    Store({{5, u"12, 7", 0, u""}, {9, u"30", 4, u"2-3"}, {4, u"40", 2, u""}, {6, u"70000", 1, u""}});
    UseSlots(1, {5, 0, 9, 4});
    EXPECT_EQ((std::vector<std::string>{"\x1b&f12Y\x1b&f3X\x1b&f7Y\x1b&f3X\x1b&f40Y\x1b&f3X",
                                        "\x1b&f12Y\x1b&f3X\x1b&f7Y\x1b&f3X\x1b&f30Y\x1b&f3X",
                                        "\x1b&f12Y\x1b&f3X\x1b&f7Y\x1b&f3X\x1b&f30Y\x1b&f3X\x1b&f40Y\x1b&f3X",
                                        "\x1b&f12Y\x1b&f3X\x1b&f7Y\x1b&f3X"}),
              PrintPages(4));
    EXPECT_TRUE(host::MessageBoxes().empty());
}

TEST_F(OverlayPrint, SlotsThatCannotBeBuiltSendNothingAndTheOthersGo)
{
    // 3 is not stored, 8 has no forms, 7's range does not parse; a stored number beyond the
    // forms' range is kept at the largest form.
    Store({{8, u"", 0, u""}, {7, u"11", 4, u"1-2-3"}, {6, u"70000", 0, u""}});
    // The usable overlay is in the last slot, so its call in the output shows that the three
    // failures before it did not end the walk through the slots.
    UseSlots(1, {3, 8, 7, 6});
    EXPECT_EQ((std::vector<std::string>{"\x1b&f32767Y\x1b&f3X"}), PrintPages(1));
}

// The same stored overlay is printed in mode 0 and then in mode 2. Both jobs have two pages, so
// the second entry shows that mode 2 stops after the first page.
TEST_F(OverlayPrint, OffSendsNothingAndTestPrintCallsOnTheFirstPageOnly)
{
    Store({{5, u"12", 0, u""}});
    UseSlots(0, {5});
    EXPECT_EQ((std::vector<std::string>{"", ""}), PrintPages(2));
    UseSlots(2, {5});
    EXPECT_EQ((std::vector<std::string>{"\x1b&f12Y\x1b&f3X", ""}), PrintPages(2));
}

TEST_F(OverlayPrint, SlotsBeyondTheFourThePrinterKeepsAreToldToTheUser)
{
    // Each overlay's form equals its number, so the stream shows directly which ones were kept:
    // the first four slots, in order. The fifth is dropped, with a single message box for the job.
    Store({{1, u"1", 0, u""}, {2, u"2", 0, u""}, {3, u"3", 0, u""}, {4, u"4", 0, u""}, {5, u"5", 0, u""}});
    UseSlots(1, {1, 2, 3, 4, 5});
    EXPECT_EQ((std::vector<std::string>{"\x1b&f1Y\x1b&f3X\x1b&f2Y\x1b&f3X\x1b&f3Y\x1b&f3X\x1b&f4Y\x1b&f3X"}),
              PrintPages(1));
    const std::vector<host::MessageBoxRecord> boxes = host::MessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(std::u16string(u"The printer takes at most four overlays per job; the others are not printed."),
              boxes[0].text);
}

TEST_F(OverlayPrint, TestPrintIsOnePageOfTheOverlayAlone)
{
    Store({{5, u"12", 3, u""}});
    // Only the printer and its info are filled in and no slot is set: the overlay number goes
    // straight to the test print, independent of the stored overlay mode.
    SheetContext sheet{};
    sheet.printer = printer_;
    sheet.printerInfo = info_;
    host::ClearPrintJobs();
    ASSERT_EQ(1, OverlayTestPrint(&sheet, 5));
    const std::vector<host::PrintJob> jobs = host::PrintJobs();
    ASSERT_EQ(1u, jobs.size());
    EXPECT_EQ(std::u16string(u"Overlay Test Print"), jobs[0].documentName);
    EXPECT_EQ(1u, jobs[0].pages);
    EXPECT_TRUE(jobs[0].ended);
    // The even-page overlay is called on the test page, and the pass-through bytes arrive.
    const std::string stream(jobs[0].bytes.begin(), jobs[0].bytes.end());
    // In the raw stream the call and its macro control share one escape sequence, the lower-case y
    // chaining to 3X. PrintPages shows the same bytes as two commands because the splitter takes
    // them apart.
    EXPECT_NE(std::string::npos, stream.find("\x1b&f12y3X")) << VisibleBytes(stream);
    EXPECT_NE(std::string::npos, stream.find("\x1b\x1b")) << VisibleBytes(stream);
    // With StartDocW made to fail, the function must report 0 instead of 1.
    host::InjectFailure("StartDocW");
    EXPECT_EQ(0, OverlayTestPrint(&sheet, 5));
}

TEST_F(OverlayPrint, RecordBytes)
{
    Store({{5, u"12, 7", 4, u"1,17"}, {6, u"", 0, u""}, {7, u"3\t4,5,6", 2, u"9"}});
    OverlayRecord record{};
    ASSERT_EQ(1, BuildOverlayRecord(printer_, info_, &record, 5));
    EXPECT_EQ(5u, record.overlayId);
    // The list of forms ends with 0xFFFF, here in the third entry after two forms. Pages 1 and 17
    // are both bit 1, of words 0 and 1, which is why the two words checked below are equal.
    EXPECT_EQ((std::vector<WORD>{12, 7, 0xFFFF}), std::vector<WORD>(record.forms, record.forms + 3));
    EXPECT_EQ(4, record.pageSelection);
    EXPECT_EQ(0x0002, record.pages[0]);
    EXPECT_EQ(0x0002, record.pages[1]);
    // An overlay without forms and a number that is not stored are both refused with 0.
    EXPECT_EQ(0, BuildOverlayRecord(printer_, info_, &record, 6));
    EXPECT_EQ(0, BuildOverlayRecord(printer_, info_, &record, 99));
    // A tab separates forms as a comma does, and of four forms the first three are kept. The range
    // "9" is stored, but with selection 2 it does not reach the record, so all page words must be
    // zero.
    OverlayRecord odd{};
    ASSERT_EQ(1, BuildOverlayRecord(printer_, info_, &odd, 7));
    EXPECT_EQ((std::vector<WORD>{3, 4, 5}), std::vector<WORD>(odd.forms, odd.forms + 3));
    EXPECT_EQ(2, odd.pageSelection);
    EXPECT_EQ(std::vector<WORD>(kPageBitmapWords, 0), std::vector<WORD>(odd.pages, odd.pages + kPageBitmapWords));
}

}  // namespace
