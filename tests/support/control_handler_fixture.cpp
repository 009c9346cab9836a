/*
 * Builds a sheet, its settings table and an empty dialog over planted driver data, then calls
 * control handlers directly with the message parameters each kind of message carries. SetUp
 * empties the process-wide state; a test then calls Plant, which links definitions, control
 * records, views, working block and dialog, and only after that the helpers that read the sheet or
 * the dialog. Handlers reach the settings either through the sheet passed in lParam or through the
 * page record stored in the dialog, and tests check the outcome in the table's current block.
 */
#include "tests/support/control_handler_fixture.h"

#include <algorithm>
#include <cstring>

#include "common/constraints/conflict_checker.h"
#include "common/database/constant_view.h"
#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/hook_registry.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "tests/host/user32/dialog_template_builder.h"

void HandlerTest::SetUp()
{
    HostTest::SetUp();
    ClearRegistries();
    FreeAllDriverData();
    info_.pDriverName = const_cast<LPWSTR>(kPlantedDriver);
}

// Takes things down in reverse order of dependence: the dialog holds a pointer to the page record,
// which points to the sheet, and the table was built on the definition view. Deleting null members
// is harmless, so this also works for a test that never called Plant.
void HandlerTest::TearDown()
{
    if (dialog_ != nullptr)
        DestroyWindow(dialog_);
    delete sheet_.table;
    delete sheet_.constants;
    delete sheet_.resources;
    delete sheet_.definitions;
    FreeAllDriverData();
    ClearRegistries();
    HostTest::TearDown();
}

// An ASSERT here leaves only this function, so the calling test runs on with whatever was set up
// so far.
void HandlerTest::Plant(const std::vector<PlantedSetting>& settings, const std::vector<PlantedControl>& controls)
{
    DriverData* node = PlantDefinitions(kPlantedDriver, settings);
    ASSERT_NE(nullptr, node);
    // The extra zeroed record keeps the size above zero even when a test plants no controls.
    auto* records = static_cast<ResourceData*>(MemAlloc(GMEM_ZEROINIT, sizeof(ResourceData) * (controls.size() + 1)));
    ASSERT_NE(nullptr, records);
    std::vector<PlantedControl> sorted = controls;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    for (size_t i = 0; i < sorted.size(); ++i) {
        const PlantedControl& c = sorted[i];
        ResourceData& r = records[i];
        r.id = c.id;
        r.controlTypeId = c.type;
        r.attribute = c.attribute;
        // A control without settings gets the single id 0, so its count is 1 and its list pointer
        // is never null. Growing a deque at its end leaves earlier elements in place, so pointers
        // handed to earlier records stay good.
        settingLists_.push_back(c.settings.empty() ? std::vector<INT>{0} : c.settings);
        r.settingCount = static_cast<UINT>(settingLists_.back().size());
        r.settings = settingLists_.back().data();
        std::vector<ControlOption*> options;
        for (const std::vector<INT>& o : c.options) {
            // The first number is the type and the rest are values: {3, 10, 20} gives type 3,
            // count 2 and values 10 and 20. An option must hold at least its type, since o[0] is
            // read unchecked.
            optionBytes_.emplace_back(sizeof(UINT) * 2 + sizeof(INT) * std::max<size_t>(o.size(), 2), 0);
            auto* option = reinterpret_cast<ControlOption*>(optionBytes_.back().data());
            option->type = static_cast<UINT>(o[0]);
            option->count = static_cast<UINT>(o.size() - 1);
            std::memcpy(option->values, o.data() + 1, sizeof(INT) * (o.size() - 1));
            options.push_back(option);
        }
        optionLists_.push_back(options);
        r.optionCount = static_cast<UINT>(options.size());
        // Points into the stored copy, because the local list dies at the end of this pass.
        r.options = optionLists_.back().empty() ? nullptr : optionLists_.back().data();
    }
    node->resources = records;
    node->resourceCount = static_cast<INT>(sorted.size());

    sheet_.printerInfo = &info_;
    sheet_.definitions = new DefinitionView(nullptr, &info_);
    sheet_.resources = new ResourceView(nullptr, &info_);
    sheet_.constants = new ConstantView(nullptr, &info_, nullptr, nullptr, 0);
    sheet_.table = new SettingTable(sheet_.definitions);
    SettingBlock* working = BuildSettingBlock(sheet_.definitions, kCategoryDocument, kWorkingBlock);
    ASSERT_NE(nullptr, working);
    ASSERT_EQ(1, sheet_.table->AddBlock(working, nullptr, 0));
    ASSERT_EQ(1, sheet_.table->Select(kCategoryDocument, kWorkingBlock));

    page_.size = sizeof(PageRecord);
    page_.dialogId = 100;
    page_.owner = &sheet_;
    // An empty page; the tests make its controls.
    testing_support::DialogTemplateBuilder page(true, WS_POPUP, u"Page");
    dialog_ = CreateDialogIndirectParamW(nullptr, page.Template(), nullptr,
                                         [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(nullptr, dialog_);
    // Command and Scroll pass a control window in lParam instead of the sheet, so this pointer is
    // what leads from the dialog to it.
    SetWindowLongPtrW(dialog_, DWLP_USER, reinterpret_cast<LONG_PTR>(&page_));
}

void HandlerTest::SetDataSet(INT settingId, UINT dataSet)
{
    FunctionData* definition = sheet_.definitions->Find(settingId);
    ASSERT_NE(nullptr, definition);
    definition->dataSet = dataSet;
}

void HandlerTest::SetDependents(INT settingId, std::vector<UINT> controls)
{
    FunctionData* definition = sheet_.definitions->Find(settingId);
    ASSERT_NE(nullptr, definition);
    // The definition keeps a bare pointer, so the list is stored in the fixture first; a second
    // call for the same setting points it at a new list.
    dependentLists_.push_back(std::move(controls));
    definition->dependentCount = static_cast<UINT>(dependentLists_.back().size());
    definition->dependents = dependentLists_.back().data();
}

HWND HandlerTest::Control(INT id, const char16_t* className, DWORD style, int width, int height)
{
    // For a child window the menu argument is its id, by which Command and Scroll find it again.
    HWND window = CreateWindowExW(0, className, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, width, height, dialog_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    EXPECT_NE(nullptr, window) << "control " << id << " error " << GetLastError();
    return window;
}

LRESULT HandlerTest::Send(ControlHandlerProc handler, UINT message, INT id, WORD cause)
{
    return handler(dialog_, message, MAKEWPARAM(id, cause), reinterpret_cast<LPARAM>(&sheet_));
}

LRESULT HandlerTest::Command(ControlHandlerProc handler, INT id, WORD code)
{
    return handler(dialog_, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog_, id)));
}

LRESULT HandlerTest::Scroll(ControlHandlerProc handler, UINT message, INT id, WORD code, SHORT position)
{
    // The cast keeps the bits of a negative position: -5 travels as 0xFFFB in the high word.
    return handler(dialog_, message, MAKEWPARAM(code, static_cast<WORD>(position)),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog_, id)));
}

DWORD HandlerTest::Value(INT settingId)
{
    return GetSettingDword(sheet_.table->CurrentBlock(), settingId);
}

void HandlerTest::SetValue(INT settingId, DWORD value)
{
    SetSettingDword(sheet_.table->CurrentBlock(), settingId, value);
}

std::u16string HandlerTest::Text(HWND window)
{
    WCHAR text[256] = {};
    // Longer text is cut to 255 characters plus the terminator.
    GetWindowTextW(window, text, 256);
    return text;
}

SettingBlock* HandlerTest::AddRecord(UINT category, UINT number, UINT flags,
                                     const std::vector<std::pair<INT, DWORD>>& values, const char16_t* name)
{
    SettingBlock* block = BuildSettingBlock(sheet_.definitions, category, number);
    EXPECT_NE(nullptr, block);
    if (block == nullptr)
        return nullptr;
    block->flags = flags;
    SetSettingBlockName(block, name);
    for (auto [id, value] : values)
        SetSettingDword(block, id, value);
    // The earlier selection is restored after the add, so Value and SetValue keep working on the
    // same block as before.
    SettingBlock* current = sheet_.table->CurrentBlock();
    EXPECT_EQ(1, sheet_.table->AddBlock(block, nullptr, 0));
    sheet_.table->SelectBlock(current);
    return block;
}
