// Push buttons that make, edit and delete user-table records shown in a list box.
#include <gtest/gtest.h>

#include <vector>

#include <commdlg.h>

#include <string>

#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "host/testing.h"
#include "tests/support/control_handler_fixture.h"
#include "ui/controls/page_framework.h"
#include "ui/controls/type_handlers.h"

namespace {

// Clicks the push buttons handled by CmnButtonProc and checks both the click's result and the
// state it leaves behind. The first fixture plants settings, control records and a list box; its
// tests add table records, select a row, click, then read back the table and the list's setting.
// The second fixture links buttons to a colour setting and to a group of font settings. Its tests
// script the system dialogs with callbacks, which capture what the handler passed in and supply
// the user's choice.
constexpr INT kRecord = 309;
constexpr INT kRecordWidth = 0x20011;
constexpr UINT kTable = kCategoryCustomPaper;
constexpr INT kList = 2031;
constexpr INT kNew = 2061, kEdit = 2062, kDelete = 2063;
constexpr UINT kEditedCopy = 8;

class EntryButtons : public HandlerTest {
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        const INT table = static_cast<INT>(kTable);
        // kRecord holds the number of the chosen record, and kRecordWidth is a field of the
        // table's records. In the button options the second value picks the action (0 new, 1 edit,
        // 2 delete), the third the table and the fourth the list whose selection is acted on.
        Plant({{kRecord, u"int", u"0"}, {.id = kRecordWidth, .type = u"int", .value = u"0", .dataClass = kTable}},
              {
                  {kList, 4, {kRecord}, {{30, table, 0, 1, 0}}},
                  {kNew, 1, {kRecord}, {{11, 0, table, kList, 0}}},
                  {kEdit, 1, {kRecord}, {{11, 1, table, kList, 0}}},
                  {kDelete, 1, {kRecord}, {{11, 2, table, kList, 0}}},
                  {2064, 1, {kRecord}, {{11, 2, table}}},   // too short to say which list
              });
        list_ = Control(kList, u"ListBox", LBS_NOTIFY);
        Control(kNew, u"Button");
        Control(kEdit, u"Button");
        Control(kDelete, u"Button");
        Control(2064, u"Button");
    }

    // Numbers and flags of the table's records in list order.
    std::vector<std::pair<UINT, UINT>> Records()
    {
        std::vector<std::pair<UINT, UINT>> records;
        SettingGroup* group = sheet_.table->FindGroup(kTable);
        // A table without a group gives an empty vector, so a comparison fails normally instead of
        // following a null pointer.
        for (INT i = 0; group != nullptr && i < group->count; ++i)
            records.push_back({group->blocks[i]->number, group->blocks[i]->flags});
        return records;
    }

    // Refreshes the list and selects the row of the record (-1: no selection).
    void Choose(LRESULT row)
    {
        // The refresh has to come first, because rows exist only for records already in the table
        // when the list is filled. LB_SETCURSEL sends no selection notification, so the list's
        // setting keeps the value the test gave it.
        Send(CmnListBoxProc, SheetMsg::RefreshControl, kList);
        SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    }

    HWND list_ = nullptr;
};

}  // namespace

// Each case starts from the same two records, so row 1 is record 100 and row 2 is record 101.
// Editing row 2 expects number 102 although 101 disappears: the copy gets its number while its
// source still occupies 101.
TEST_F(EntryButtons, NewEditAndDeleteOfARecord)
{
    using Blocks = std::vector<std::pair<UINT, UINT>>;
    struct Case {
        const char* name;
        INT button;
        LRESULT row;          // list row selected before the click; 0 is the fixed row
        Blocks after;
        DWORD listValue;      // the list's setting afterwards
        LRESULT used = 1;     // the click's result
    };
    // Loaded record 100 and record 101 made in this sheet (edited copy).
    const Case cases[] = {
        {"delete a loaded record marks it", kDelete, 1, {{100, kSettingBlockDeleted}, {101, kEditedCopy}}, 0},
        {"delete a record made here removes it", kDelete, 2, {{100, 0}}, 0},
        {"delete without a selection", kDelete, -1, {{100, 0}, {101, kEditedCopy}}, 7},
        {"delete on the fixed row", kDelete, 0, {{100, 0}, {101, kEditedCopy}}, 7},
        {"edit puts the copy before its source", kEdit, 1,
         {{102, kEditedCopy}, {100, kSettingBlockDeleted}, {101, kEditedCopy}}, 102},
        {"edit of a copy replaces it", kEdit, 2, {{100, 0}, {102, kEditedCopy}}, 102},
        {"edit on the fixed row", kEdit, 0, {{100, 0}, {101, kEditedCopy}}, 7},
        {"new goes to the end", kNew, -1, {{100, 0}, {101, kEditedCopy}, {102, kEditedCopy}}, 102},
        {"an option too short is not read", 2064, 1, {{100, 0}, {101, kEditedCopy}}, 7, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The test framework has already run SetUp for the first case. Later cases rebuild the
        // whole fixture, since a click changes the table and the next case would otherwise start
        // from those changes.
        if (&row != cases) {
            TearDown();
            SetUp();
        }
        // Flags 0 stand for a loaded record, which delete keeps and marks. The record with
        // kEditedCopy is removed outright.
        AddRecord(kTable, 100, 0, {{kRecordWidth, 210}}, u"loaded");
        AddRecord(kTable, 101, kEditedCopy, {{kRecordWidth, 99}}, u"made here");
        // 7 is not the number of a record here, so finding it afterwards proves that the click did
        // not write the list's setting.
        SetValue(kRecord, 7);
        Choose(row.row);
        // A click counts as used (1) even when no record is selected and nothing changes; only the
        // option without a list gives 0.
        EXPECT_EQ(row.used, Command(CmnButtonProc, row.button, BN_CLICKED));
        EXPECT_EQ(row.after, Records());
        EXPECT_EQ(row.listValue, Value(kRecord));
        // Other notifications from the same button must be left unused, so a double click does not
        // run the action a second time.
        EXPECT_EQ(0, Command(CmnButtonProc, row.button, BN_DOUBLECLICKED));
    }
}

// Fills all 900 numbers from 100 to 999, so neither New nor Edit can number another record.
TEST_F(EntryButtons, NoFreeNumberMakesNothing)
{
    for (UINT number = 100; number <= 999; ++number)
        AddRecord(kTable, number, kEditedCopy, {});
    SetValue(kRecord, 7);
    // Row 0 is the fixed row, so row 1 gives Edit a real source record. Without it Edit would do
    // nothing for lack of a selection, and the full table would not be tested.
    Choose(1);
    for (INT button : {kNew, kEdit}) {
        EXPECT_EQ(1, Command(CmnButtonProc, button, BN_CLICKED));
        // The sources here are edited copies, which a successful edit replaces. A count of 900
        // therefore also shows that Edit did not drop its source before finding that no number was
        // free.
        EXPECT_EQ(900, sheet_.table->FindGroup(kTable)->count);
        EXPECT_EQ(7u, Value(kRecord));
    }
}

namespace {

constexpr INT kColour = 400;
constexpr INT kFace = 410, kSize = 411, kWeight = 412, kItalic = 413, kCharSet = 414;

class CommonDialogButtons : public HandlerTest {
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        // The trailing 6 and 72 on kSize are the limits the font dialog is expected to receive. In
        // the button options the value after 12 selects the dialog: 0 for colour, 1 for font.
        Plant(
            {
                {kColour, u"int", u"1193046"},   // 0x123456
                {kFace, u"string", u"Arial", 32},
                {kSize, u"int", u"12", 4, 0, 0, 6, 72},
                {kWeight, u"int", u"400"},
                {kItalic, u"int", u"0"},
                {kCharSet, u"int", u"0"},
            },
            {
                {2071, 1, {kColour}, {{12, 0}}},
                {2072, 1, {kFace, kSize, kWeight, kItalic, kCharSet}, {{12, 1}}},
                {2073, 1, {kFace, kSize, kWeight, kItalic}, {{12, 1}}},   // one setting short
            });
        for (INT id : {2071, 2072, 2073})
            Control(id, u"Button");
    }
};

}  // namespace

TEST_F(CommonDialogButtons, ColourDialogStartsFromTheSettingAndStoresTheChoice)
{
    CHOOSECOLORW seen = {};
    // The callback stands in for the dialog: it copies the structure before changing it, so the
    // later checks see the handler's input and not the chosen colour.
    host::ScriptNextChooseColor([&](CHOOSECOLORW& choice) {
        seen = choice;
        choice.rgbResult = RGB(0, 255, 0);
        return TRUE;
    });
    EXPECT_EQ(1, Command(CmnButtonProc, 2071, BN_CLICKED));
    EXPECT_EQ(0x123456u, seen.rgbResult);
    EXPECT_EQ(static_cast<DWORD>(CC_RGBINIT | CC_FULLOPEN), seen.Flags);
    EXPECT_EQ(CmnCustomColours(), seen.lpCustColors);
    EXPECT_EQ(dialog_, seen.hwndOwner);
    EXPECT_EQ(static_cast<DWORD>(RGB(0, 255, 0)), Value(kColour));
    // The cancelled dialog still changes rgbResult. The setting stays green only if the handler
    // goes by the return value and not by the structure's contents.
    host::ScriptNextChooseColor([](CHOOSECOLORW& choice) {
        choice.rgbResult = RGB(1, 2, 3);
        return FALSE;
    });
    EXPECT_EQ(0, Command(CmnButtonProc, 2071, BN_CLICKED));   // cancelled: not used, nothing stored
    EXPECT_EQ(static_cast<DWORD>(RGB(0, 255, 0)), Value(kColour));
}

// The button with four settings is clicked first and must not open the dialog, which leaves the
// scripted callback waiting for the complete button.
TEST_F(CommonDialogButtons, FontDialogNeedsAllFiveSettings)
{
    HDC screen = GetDC(dialog_);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(dialog_, screen);
    int asked = 0;
    LOGFONTW offered = {};
    CHOOSEFONTW seen = {};
    host::ScriptNextChooseFont([&](CHOOSEFONTW& choice) {
        ++asked;
        seen = choice;
        // The font structure is copied by value here because seen holds only a pointer to it, and
        // the next lines overwrite what it points to.
        offered = *choice.lpLogFont;
        lstrcpynW(choice.lpLogFont->lfFaceName, u"Courier New", LF_FACESIZE);
        choice.iPointSize = 145;
        choice.lpLogFont->lfWeight = 700;
        choice.lpLogFont->lfItalic = 1;
        choice.lpLogFont->lfCharSet = 2;
        return TRUE;
    });
    EXPECT_EQ(0, Command(CmnButtonProc, 2073, BN_CLICKED));
    EXPECT_EQ(0, asked);
    EXPECT_EQ(1, Command(CmnButtonProc, 2072, BN_CLICKED));
    // Stops here if the dialog was not opened exactly once, as offered and seen would otherwise
    // hold no usable data.
    ASSERT_EQ(1, asked);
    EXPECT_EQ(std::u16string(u"Arial"), offered.lfFaceName);
    // Points become a negative height in pixels, with 36 added to round to the nearest. At 96 dpi,
    // 12 points give (1152 + 36) / 72 = 16, so the height is -16.
    EXPECT_EQ(-((12 * dpi + 36) / 72), offered.lfHeight);
    EXPECT_EQ(400, offered.lfWeight);
    EXPECT_EQ(0x40043u, seen.Flags);
    EXPECT_EQ(static_cast<WORD>(SCREEN_FONTTYPE), seen.nFontType);
    EXPECT_EQ(6, seen.nSizeMin);
    EXPECT_EQ(72, seen.nSizeMax);
    EXPECT_EQ(nullptr, seen.hDC);
    EXPECT_EQ(std::u16string(u"Courier New"), GetSettingString(sheet_.table->CurrentBlock(), kFace));
    // iPointSize counts tenths of a point, so 145 is stored as 14 whole points with the fraction
    // dropped.
    EXPECT_EQ(14u, Value(kSize));
    EXPECT_EQ(700u, Value(kWeight));
    EXPECT_EQ(1u, Value(kItalic));
    EXPECT_EQ(2u, Value(kCharSet));
}
