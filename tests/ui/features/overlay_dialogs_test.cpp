// The overlay dialogs as a user works them from the printing preferences: definitions checked,
// numbered and stored (or dropped) by the definition dialog, and the document's slots.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/devmode/setting_table.h"
#include "common/database/setting_ids.h"
#include "common/devmode/private_devmode.h"
#include "host/testing.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/overlay_definitions.h"
#include "ui/features/overlays.h"

namespace {

// Plays a user working the overlay dialogs through DocumentPropertiesW, then checks the stored
// definitions, the slots in the output DEVMODE and the messages shown. Run queues a script for the
// property sheet, which queues one for the slots dialog, which may queue one for the definitions
// dialog; each script must be queued before the click or call that opens its dialog. Definitions
// and message records last from one Run to the next within a test, while the slots start out empty
// each time. The last test skips the dialogs and compacts the slots of a hand-built setting table.
constexpr int kTabFirstId = 0x3100;   // the host sheet's tab buttons
constexpr int kOverlayButton = 1094;
// From here to kDefinitionsButton the ids are controls of the slots dialog; those from kEditList
// on belong to the definitions dialog.
constexpr int kSlotList = 1332;
constexpr int kAddToSlots = 1333;
constexpr int kRemoveFromSlots = 1334;
constexpr int kDefinitionList = 1336;
constexpr int kDefinitionsButton = 1337;
constexpr int kEditList = 1340;
constexpr int kAdd = 1341;
constexpr int kDelete = 1342;
constexpr int kName = 1345;
constexpr int kForms = 1347;
constexpr int kRange = 1351;

using Stored = StoredOverlay;

void Type(HWND dialog, int id, std::u16string_view text)
{
    // A step that fails is recorded without ending the script, which can then still reach the
    // button that closes the dialog.
    EXPECT_TRUE(host::UserType(host::FindControl(dialog, id), text));
}

void Click(HWND dialog, int id)
{
    EXPECT_TRUE(host::UserClick(host::FindControl(dialog, id))) << id;
}

void Select(HWND dialog, int id, int index)
{
    EXPECT_TRUE(host::UserSelect(host::FindControl(dialog, id), index)) << id;
}

std::u16string LastMessage()
{
    // The records cover the whole test, not just the latest Run, so tests that run the dialogs
    // repeatedly compare counts. With no message yet the result is an empty string.
    const std::vector<host::MessageBoxRecord> boxes = host::MessageBoxes();
    return boxes.empty() ? u"" : boxes.back().text;
}

class OverlayDialogs : public PackageDriverTest {
protected:
    // The preferences on the overlay page: `slots` runs in dialog 10022 and, when given,
    // `definitions` in dialog 10023 opened from it (which presses its own buttons); OK on the
    // others. The output DEVMODE's slot settings 1..4.
    std::vector<INT> Run(const std::function<void(HWND)>& definitions, const std::function<void(HWND)>& slots = {},
                         const std::function<void(HWND)>& before = {})
    {
        // Queued ahead of the call that shows the sheet, because that call returns only after the
        // sheet is closed. The lambdas may capture by reference since they run while Run is still
        // active.
        host::ScriptNextDialog([&](HWND sheet) {
            // The fourth tab is the overlay page, which has to be showing before its button can be
            // clicked.
            EXPECT_TRUE(host::UserClick(GetDlgItem(sheet, kTabFirstId + 3)));
            host::ScriptNextDialog([&](HWND dialog) {
                // Runs ahead of the definitions dialog, so a test can fill slots first and then
                // delete a definition that is in use.
                if (before)
                    before(dialog);
                if (definitions) {
                    host::ScriptNextDialog([&](HWND inner) { definitions(inner); });
                    Click(dialog, kDefinitionsButton);
                }
                if (slots)
                    slots(dialog);
                // Closes the slots dialog, after which the Click that opened it returns and the
                // sheet's script goes on to its own OK.
                host::UserPressOk(dialog);
            });
            Click(sheet, kOverlayButton);
            host::UserPressOk(sheet);
        });
        // Mode 0 only asks for the size of the DEVMODE with its private part. It shows no sheet,
        // so the queued script waits for the next call.
        const LONG size = DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinterName), nullptr, nullptr, 0);
        std::vector<BYTE> out(static_cast<size_t>(size), 0);
        auto* devmode = reinterpret_cast<DEVMODEW*>(out.data());
        // DM_PROMPT shows the sheet and DM_OUT_BUFFER writes the result to devmode. No input
        // DEVMODE is passed, so slots chosen in an earlier Run do not carry over.
        DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinterName), devmode, nullptr,
                            DM_OUT_BUFFER | DM_PROMPT);
        DefinitionView view(printer_, info_);
        DevmodeAccessor settings(&view, devmode);
        std::vector<INT> values;
        // The slot settings have consecutive ids, so slot 1 plus i addresses each; a fifth slot
        // would not be seen here.
        for (INT i = 0; i < 4; ++i)
            values.push_back(settings.GetInt(static_cast<INT>(SettingId::OverlaySlot1) + i));
        return values;
    }

    // Definitions already stored under other numbers stay: storing 999 after 1, 2, 5 and 6 leaves
    // all five.
    void Store(const std::vector<Stored>& definitions) { WriteOverlays(printer_, info_, definitions); }
    void SlotCount(const std::string& value)
    {
        // The count is changed in the driver's definition file, so the loaded driver data is
        // dropped afterwards for the next view to read the new value. Call this before building a
        // view.
        SetOverlaySlotCount(OwnDriverFile(u"ZBN36FD.XML"), value);
        FreeAllDriverData();
    }
    std::vector<Stored> StoredDefinitions() { return ReadOverlays(printer_, info_); }
};

TEST_F(OverlayDialogs, EachRefusalNamesItsFieldAndFocusesIt)
{
    const struct {
        const char16_t* name;
        const char16_t* forms;
        const char16_t* range;   // typed when not empty (it chooses the range selection)
        const char16_t* message;
        int focus;
    } rows[] = {
        // Typing nothing leaves an edit as it is: the empty ones come first.
        {u"", u"", u"", u"Enter a name for the overlay.", kName},
        {u"A", u"", u"", u"Enter one to three form numbers.", kForms},
        {u"a!b", u"1", u"", u"The overlay name must not contain an exclamation mark (!).", kName},
        {u"A", u" ", u"", u"Enter at least one form number.", kForms},
        {u"A", u"3;7", u"", u"Form numbers are digits separated by spaces or commas.", kForms},
        {u"A", u"32768", u"", u"A form number is at most 32767.", kForms},
        {u"A", u"1,2,3,4", u"", u"An overlay calls at most three forms.", kForms},
        {u"A", u",,", u"", u"Enter at least one form number.", kForms},
        {u"A", u"1", u"1-3-5", u"The page range is not valid, for example 1-3,5,8-.", kRange},
        {u"A", u"1", u"1000", u"Page numbers go up to 999.", kRange},
    };
    // One dialog serves all the rows. A refused Add leaves the typed text in place, so each row
    // replaces the text of the one before, and the rows with a range come last because a range
    // cannot be emptied again by typing nothing.
    Run([&](HWND dialog) {
        for (const auto& row : rows) {
            // The form texts are plain ASCII, so narrowing them for the trace loses nothing.
            SCOPED_TRACE(std::string(row.forms, row.forms + std::char_traits<char16_t>::length(row.forms)));
            Type(dialog, kName, row.name);
            Type(dialog, kForms, row.forms);
            // Typing would also choose the range selection, so rows without a range leave the edit
            // alone.
            if (row.range[0] != 0)
                Type(dialog, kRange, row.range);
            Click(dialog, kAdd);
            EXPECT_EQ(std::u16string(row.message), LastMessage());
            // The focus must have moved to the field at fault, since the last click was on the Add
            // button.
            EXPECT_EQ(host::FindControl(dialog, row.focus), GetFocus());
        }
        host::UserPressOk(dialog);
    });
    EXPECT_TRUE(StoredDefinitions().empty());
}

TEST_F(OverlayDialogs, AcceptedDefinitionsAreStoredInTheirNormalForms)
{
    Run([&](HWND dialog) {
        Type(dialog, kName, u"Letterhead");
        // Two spaces count as one separator and the leading zero goes, giving "3,7,9". The range
        // below is sorted and its neighbours joined, so "7,3,4" becomes "3-4,7".
        Type(dialog, kForms, u"3  07,9");
        Type(dialog, kRange, u"7,3,4");
        Click(dialog, kAdd);
        host::UserPressOk(dialog);
    });
    // The fourth field is 4 with a page range; the definitions stored without a range have 0
    // there.
    EXPECT_EQ((std::vector<Stored>{{1, u"Letterhead", u"3,7,9", 4, u"3-4,7"}}), StoredDefinitions());
    EXPECT_TRUE(host::MessageBoxes().empty());
}

TEST_F(OverlayDialogs, NewNumbersFollowTheLargestAndStayBelowTheScratchNumbers)
{
    Store({{1, u"A", u"1", 0, u""}, {2, u"B", u"2", 0, u""}, {5, u"C", u"5", 0, u""}});
    Run([&](HWND dialog) {
        Type(dialog, kName, u"D");
        Type(dialog, kForms, u"6");
        Click(dialog, kAdd);
        host::UserPressOk(dialog);
    });
    // The largest number is 5, so the new one is 6 and the gaps at 3 and 4 stay open. The new
    // definition is last in the list.
    EXPECT_EQ(6, StoredDefinitions().back().number);

    // A stored number of 999 leaves the lowest free number, never 1000 or 1001.
    Store({{999, u"E", u"9", 0, u""}});
    Run([&](HWND dialog) {
        Type(dialog, kName, u"F");
        Type(dialog, kForms, u"7");
        Click(dialog, kAdd);
        host::UserPressOk(dialog);
    });
    std::vector<INT> numbers;
    for (const Stored& stored : StoredDefinitions())
        numbers.push_back(stored.number);
    // One past 999 is not allowed, so the search starts from the bottom: 1 and 2 are taken and 3
    // is free. The list keeps the order of storing, which puts 3 after 999.
    EXPECT_EQ((std::vector<INT>{1, 2, 5, 6, 999, 3}), numbers);
}

TEST_F(OverlayDialogs, CancelAndCloseDropTheEdits)
{
    Store({{1, u"A", u"1", 0, u""}});
    // The second pass starts from what the first left behind, so it too relies on the edits having
    // been dropped.
    for (const bool close : {false, true}) {
        Run([&](HWND dialog) {
            Type(dialog, kName, u"New");
            Type(dialog, kForms, u"2");
            Click(dialog, kAdd);
            // Row 0 is the stored "A". It is in no slot, so deleting it asks nothing, and both an
            // addition and a deletion are pending when the dialog closes.
            Select(dialog, kEditList, 0);
            Click(dialog, kDelete);
            if (close)
                SendMessageW(dialog, WM_COMMAND, IDCLOSE, 0);
            else
                host::UserPressCancel(dialog);
        });
        EXPECT_EQ((std::vector<Stored>{{1, u"A", u"1", 0, u""}}), StoredDefinitions()) << close;
    }
}

TEST_F(OverlayDialogs, OkWithAPendingEditAsksAndKeepsIt)
{
    Store({{1, u"A", u"1", 0, u""}});
    Run([&](HWND dialog) {
        Select(dialog, kEditList, 0);
        Type(dialog, kForms, u"3;4");
        // Yes: the update is refused, so the dialog stays open for the user to mend it.
        host::UserPressOk(dialog);
        EXPECT_EQ(std::u16string(u"Form numbers are digits separated by spaces or commas."), LastMessage());
        Type(dialog, kForms, u"3 4");
        host::UserPressOk(dialog);
    });
    const std::vector<host::MessageBoxRecord> boxes = host::MessageBoxes();
    // The three are the question at the first OK, the refusal of "3;4" and the question at the
    // second OK. The check is fatal because the lines below index into the list.
    ASSERT_EQ(3u, boxes.size());
    EXPECT_EQ(std::u16string(u"The definition has changed. Do you want to keep the change?"), boxes[0].text);
    EXPECT_EQ(boxes[0].text, boxes[2].text);
    EXPECT_EQ((std::vector<Stored>{{1, u"A", u"3,4", 0, u""}}), StoredDefinitions());
}

TEST_F(OverlayDialogs, DeletingADefinitionInUseAsksFirstAndTheSlotsCloseUp)
{
    Store({{1, u"A", u"1", 0, u""}, {2, u"B", u"2", 0, u""}});
    // Puts overlays 1 and 2 into the first two slots, passed to Run as the step before the
    // definitions dialog opens.
    const auto inSlots = [](HWND dialog) {
        for (int row : {0, 1}) {
            Select(dialog, kDefinitionList, row);
            Click(dialog, kAddToSlots);
        }
    };
    // No comes first because it leaves both definitions stored for the Yes pass; the other way
    // round, overlay 1 would already be gone.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        const size_t seen = host::MessageBoxes().size();
        const std::vector<INT> slots = Run(
            [&](HWND dialog) {
                // The answer has to be queued before the Delete click that brings up the question.
                host::AnswerNextMessageBox(answer);
                Select(dialog, kEditList, 0);
                Click(dialog, kDelete);
                host::UserPressOk(dialog);
            },
            {}, inSlots);
        ASSERT_EQ(seen + 1, host::MessageBoxes().size());
        EXPECT_EQ(std::u16string(u"The overlay is used by the document. Do you want to delete it anyway?"),
                  LastMessage());
        // After No both slots stay as they were; after Yes overlay 1 leaves its slot and overlay 2
        // moves up from the second to the first.
        const std::vector<INT> expected = answer == IDNO ? std::vector<INT>{1, 2, 0, 0} : std::vector<INT>{2, 0, 0, 0};
        EXPECT_EQ(expected, slots);
    }
    EXPECT_EQ(2, StoredDefinitions()[0].number);
    EXPECT_EQ(1u, StoredDefinitions().size());
}

TEST_F(OverlayDialogs, SlotsTakeDefinitionsInOrderAndRemoveClosesUp)
{
    Store({{1, u"A", u"1", 0, u""}, {2, u"B", u"2", 0, u""}, {3, u"C", u"3", 0, u""}});
    const std::vector<INT> slots = Run({}, [&](HWND dialog) {
        // Rows 2, 0 and 1 are overlays 3, 1 and 2, so the slots fill in the order of the clicks
        // and not by number. Removing the first slot row then takes out 3 and leaves 1 and 2.
        for (int row : {2, 0, 1}) {
            Select(dialog, kDefinitionList, row);
            Click(dialog, kAddToSlots);
        }
        // The one already in a slot cannot be added again.
        Select(dialog, kDefinitionList, 0);
        EXPECT_FALSE(IsWindowEnabled(host::FindControl(dialog, kAddToSlots)));
        Select(dialog, kSlotList, 0);
        Click(dialog, kRemoveFromSlots);
    });
    EXPECT_EQ((std::vector<INT>{1, 2, 0, 0}), slots);
}

TEST_F(OverlayDialogs, TheSlotListTakesAsManyAsThePrinterCounts)
{
    const std::u16string full = u"No more overlays can be added to this document.";
    const struct {
        const char* count;   // printer information 63; none when empty
        int added;           // definitions the user adds before the last one
        std::vector<INT> slots;
    } rows[] = {
        {"", 0, {0, 0, 0, 0}},       // no count: the empty list offers the button, the click is refused
        {"2", 2, {1, 2, 0, 0}},      // two listed of two: still offered, then refused
        {"9", 4, {1, 2, 3, 4}},      // more than four counted: four usable slots, no message
    };
    // Five are needed because the row with four added overlays clicks once more, on the fifth.
    Store({{1, u"A", u"1", 0, u""}, {2, u"B", u"2", 0, u""}, {3, u"C", u"3", 0, u""},
           {4, u"D", u"4", 0, u""}, {5, u"E", u"5", 0, u""}});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        SlotCount(row.count);
        const size_t seen = host::MessageBoxes().size();
        const std::vector<INT> slots = Run({}, [&](HWND dialog) {
            // The loop runs one time more than row.added, so its last click is the one beyond the
            // expected slots. The button has to be enabled for that click as well.
            for (int i = 0; i <= row.added; ++i) {
                Select(dialog, kDefinitionList, i);
                EXPECT_TRUE(IsWindowEnabled(host::FindControl(dialog, kAddToSlots)));
                Click(dialog, kAddToSlots);
            }
        });
        EXPECT_EQ(row.slots, slots);
        // The std::string makes this a comparison of text; two const char pointers would compare
        // addresses.
        const bool refused = row.count != std::string("9");
        EXPECT_EQ(seen + (refused ? 1 : 0), host::MessageBoxes().size());
        if (refused) {
            EXPECT_EQ(full, LastMessage());
        }
        // The package's definitions again for the next row.
        std::filesystem::copy_file(std::string(ZBN36_PACKAGE_SOURCE_DIR) + "/ZBN36FD.XML",
                                   OwnDriverFile(u"ZBN36FD.XML"), std::filesystem::copy_options::overwrite_existing);
    }
}

TEST_F(OverlayDialogs, CompactingKeepsTheDefinedOverlaysInOrderWithinTheCount)
{
    SlotCount("3");
    DefinitionView view(printer_, info_);
    PrinterInfoView infos(printer_, info_);
    SettingTable table(&view);
    ASSERT_EQ(1, table.AddBlock(BuildSettingBlock(&view, kCategoryDocument, 0), nullptr, 0));
    // Adds an overlay block numbered 7, the only overlay defined in this table.
    ASSERT_EQ(1, table.AddBlock(BuildSettingBlock(&view, kCategoryOverlay, 7), nullptr, 0));
    // The document block must be the current one, as the slot values below are written to it and
    // read back from it.
    ASSERT_EQ(1, table.Select(kCategoryDocument, 0));
    const std::vector<DWORD> before = {0, 7, 4, 9};   // 4 is no longer defined; the fourth is past the count
    for (size_t i = 0; i < before.size(); ++i)
        table.SetCurrentDword(static_cast<INT>(SettingId::OverlaySlot1) + static_cast<INT>(i), before[i]);
    // Only the table and the printer information are filled in; the other members stay zero.
    SheetContext sheet{};
    sheet.table = &table;
    sheet.printerInfos = &infos;
    CompactOverlaySlots(&sheet);
    std::vector<DWORD> after;
    for (INT i = 0; i < 4; ++i)
        after.push_back(GetSettingDword(table.CurrentBlock(), static_cast<INT>(SettingId::OverlaySlot1) + i));
    // Slot 1 is empty and slot 3 names the undefined 4, so of the three counted slots only 7
    // remains and moves to the front, with zeros behind it. Slot 4 lies past the count and keeps
    // its 9, though 9 is not defined either.
    EXPECT_EQ((std::vector<DWORD>{7, 0, 0, 9}), after);
}

}  // namespace
