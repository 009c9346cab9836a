// A sheet over planted definitions and control records, with one dialog whose
// controls a test makes itself; the handlers are called as the framework calls them.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "common/constraints/sheet_context.h"
#include "common/database/function_definition.h"
#include "tests/support/host_fixture.h"
#include "tests/support/planted_definitions.h"

struct SettingBlock;

// A control record as a test writes it: options as {type, values...}.
struct PlantedControl {
    INT id;
    UINT type;
    std::vector<INT> settings;
    std::vector<std::vector<INT>> options = {};
    UINT attribute = 0;
};

class HandlerTest : public HostTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Plants the definitions and records, and makes the sheet and its working block.
    void Plant(const std::vector<PlantedSetting>& settings, const std::vector<PlantedControl>& controls);
    // Sets a definition's DataSet (the planted reader has none) and its dependent controls.
    void SetDataSet(INT settingId, UINT dataSet);
    void SetDependents(INT settingId, std::vector<UINT> controls);
    // A control of the dialog.
    HWND Control(INT id, const char16_t* className, DWORD style = 0, int width = 200, int height = 100);

    // The framework's messages to a handler: (dialog, message, control id, sheet).
    LRESULT Send(ControlHandlerProc handler, UINT message, INT id, WORD cause = 0);
    LRESULT Command(ControlHandlerProc handler, INT id, WORD code);
    LRESULT Scroll(ControlHandlerProc handler, UINT message, INT id, WORD code, SHORT position = 0);

    DWORD Value(INT settingId);
    void SetValue(INT settingId, DWORD value);
    std::u16string Text(HWND window);
    // A user-table record of the category added to the table; its number.
    SettingBlock* AddRecord(UINT category, UINT number, UINT flags, const std::vector<std::pair<INT, DWORD>>& values,
                            const char16_t* name = u"");

    PRINTER_INFO_2W info_{};
    SheetContext sheet_{};
    PageRecord page_{};
    HWND dialog_ = nullptr;
    // Storage the planted records point into; kept for the node's life.
    std::deque<std::vector<INT>> settingLists_;
    std::deque<std::vector<BYTE>> optionBytes_;
    std::deque<std::vector<ControlOption*>> optionLists_;
    std::deque<std::vector<UINT>> dependentLists_;
};
