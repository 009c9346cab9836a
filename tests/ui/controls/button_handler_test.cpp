// Push buttons that make, edit and delete user-table records shown in a list box.
#include <gtest/gtest.h>

#include <vector>

#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "tests/support/control_handler_fixture.h"
#include "ui/controls/page_framework.h"
#include "ui/controls/type_handlers.h"

namespace {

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
        for (INT i = 0; group != nullptr && i < group->count; ++i)
            records.push_back({group->blocks[i]->number, group->blocks[i]->flags});
        return records;
    }

    // Refreshes the list and selects the row of the record (-1: no selection).
    void Choose(LRESULT row)
    {
        Send(CmnListBoxProc, SheetMsg::RefreshControl, kList);
        SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    }

    HWND list_ = nullptr;
};

}  // namespace

TEST_F(EntryButtons, NewEditAndDeleteOfARecord)
{
    using Blocks = std::vector<std::pair<UINT, UINT>>;
    struct Case {
        const char* name;
        INT button;
        LRESULT row;          // list row selected before the click; 0 is the fixed row
        Blocks after;
        DWORD listValue;      // the list's setting afterwards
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
        {"an option too short", 2064, 1, {{100, 0}, {101, kEditedCopy}}, 7},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        if (&row != cases) {
            TearDown();
            SetUp();
        }
        AddRecord(kTable, 100, 0, {{kRecordWidth, 210}}, u"loaded");
        AddRecord(kTable, 101, kEditedCopy, {{kRecordWidth, 99}}, u"made here");
        SetValue(kRecord, 7);
        Choose(row.row);
        EXPECT_EQ(1, Command(CmnButtonProc, row.button, BN_CLICKED));
        EXPECT_EQ(row.after, Records());
        EXPECT_EQ(row.listValue, Value(kRecord));
        EXPECT_EQ(0, Command(CmnButtonProc, row.button, BN_DOUBLECLICKED));
    }
}

TEST_F(EntryButtons, NoFreeNumberMakesNothing)
{
    for (UINT number = 100; number <= 999; ++number)
        AddRecord(kTable, number, kEditedCopy, {});
    SetValue(kRecord, 7);
    Choose(1);
    for (INT button : {kNew, kEdit}) {
        EXPECT_EQ(1, Command(CmnButtonProc, button, BN_CLICKED));
        EXPECT_EQ(900, sheet_.table->FindGroup(kTable)->count);
        EXPECT_EQ(7u, Value(kRecord));
    }
}
