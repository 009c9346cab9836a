// The registries as process attach leaves them: the slots' hooks in their fixed order, the
// control ids bound to their handlers, and what no longer fits.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "common/database/hook_registry.h"
#include "ui/controls/type_handlers.h"
#include "ui/entry/document_record.h"
#include "ui/entry/ui_module.h"
#include "ui/features/feature_hooks.h"
#include "ui/features/job_facts.h"
#include "ui/features/job_info_commands.h"
#include "ui/features/page_handlers.h"

namespace {

// Clearing before the attach makes the counts below those of the attach alone. TearDown detaches
// before it clears, so the module goes through its detach with its registrations still in place.
class AttachedRegistries : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearRegistries();
        ASSERT_TRUE(UiDllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
    }
    void TearDown() override
    {
        UiDllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
        ClearRegistries();
    }
};

// Each slot has a hook type of its own, so the slot is a template argument and the result can be
// compared directly with a typed list. An empty slot gives an empty vector.
template <HookSlot Slot>
std::vector<HookType<Slot>> HooksOf()
{
    std::vector<HookType<Slot>> hooks;
    for (UINT i = 0; i < GetHookSlot(Slot).count; ++i)
        hooks.push_back(GetHook<Slot>(i));
    return hooks;
}

// The search runs to the end and the last match would win, so it gives a clear answer only because
// no id is bound twice, which ControlIdsAreBoundToTheirHandlers checks. An unknown id gives null.
ControlHandlerProc HandlerOf(UINT id)
{
    UINT count = 0;
    const ControlHandlerEntry* entries = ControlHandlers(&count);
    ControlHandlerProc found = nullptr;
    for (UINT i = 0; i < count; ++i)
        if (entries[i].id == id)
            found = entries[i].handler;
    return found;
}

// It only fills table entries; no message is ever sent to it.
LRESULT CALLBACK SpareHandler(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

}  // namespace

TEST_F(AttachedRegistries, SlotsHoldTheirHooksInOrder)
{
    // The position in the array is the slot's number, so a slot that is renumbered fails here even
    // if its hooks stay the same. The last two slots are empty after attach.
    const std::array<UINT, 13> counts = {1, 1, 1, 1, 1, 1, 4, 1, 1, 10, 4, 0, 0};
    UINT total = 0;
    for (UINT slot = 0; slot < counts.size(); ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(counts[slot], GetHookSlot(static_cast<HookSlot>(slot)).count);
        total += counts[slot];
    }
    // The sum is the number that LimitsRefuseWhatDoesNotFit starts from; a new fixed hook changes
    // this total, its slot's count and the limits there.
    EXPECT_EQ(26u, total);
    // The lists are compared as function pointers in sequence, so two hooks that swap places fail
    // the test just as a missing one does.
    const std::vector<DocumentEventHook> documentHooks = {
        ResetDcCarryOverHook, FontSubstitutionDocHook, JobInfoWatermarkDocHook, PageStampDocHook,
        OverlayDocHook,       SecurePrintDocHook,      ApplicationNameDocHook,  JobInfoCommandDocHook,
        JobAccountingDocHook, CustomPaperUnitDocHook};
    EXPECT_EQ(documentHooks, HooksOf<HookSlot::DocumentEvent>());
    const std::vector<SheetLifecycleHook> sheetHooks = {RegisterPreviewControlClasses, FontSubstitutionSheetHook,
                                                        UserDataSheetHook, SavedSetsSheetHook};
    EXPECT_EQ(sheetHooks, HooksOf<HookSlot::DocumentSheetLifecycle>());
    EXPECT_EQ(std::vector<SheetLifecycleHook>{RegisterPreviewControlClasses}, HooksOf<HookSlot::DeviceSheetLifecycle>());
    const std::vector<PrinterEventHook> printerHooks = {CreateUserDataFilesHook, CopyDefaultFontTableHook,
                                                        CopyDefaultCustomPapersHook, ApplyInstalledOptionsHook};
    EXPECT_EQ(printerHooks, HooksOf<HookSlot::PrinterEvent>());
    EXPECT_EQ(std::vector<DevmodeToSettingsHook>{DevmodeToSettingBlock}, HooksOf<HookSlot::DevmodeToSettings>());
}

TEST_F(AttachedRegistries, ControlIdsAreBoundToTheirHandlers)
{
    UINT count = 0;
    const ControlHandlerEntry* entries = ControlHandlers(&count);
    // The count also sets the room left in LimitsRefuseWhatDoesNotFit, so a new control id has to
    // be counted in both places.
    ASSERT_EQ(131u, count);
    std::vector<UINT> ids;
    for (UINT i = 0; i < count; ++i)
        ids.push_back(entries[i].id);
    // Sorting brings equal ids together, so adjacent_find finds any duplicate.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids.end(), std::adjacent_find(ids.begin(), ids.end())) << "no control id twice";
    // A sample of the bindings, not the whole table; ids 1073 and 1077 show that several controls
    // may share a handler.
    const struct {
        UINT id;
        ControlHandlerProc handler;
    } samples[] = {
        {1073, SecurePrintModeProc},    {1077, SecurePrintModeProc},        {10017, JobPasswordDlgProc},
        {103, LayoutPreviewProc},       {1197, PaperSourceComboProc},       {10019, OptionTableProc},
        {1412, CustomSizeEditProc},     {20145, JobAccountingDlgProc},      {1351, OverlayDefinitionDlgProc},
        {1069, SecurePrintDependentProc}, {1427, ConflictChangeListProc},   {20061, UnitValueEditProc},
    };
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.id);
        EXPECT_EQ(sample.handler, HandlerOf(sample.id));
    }
    EXPECT_EQ(nullptr, HandlerOf(1000));
}

// Attach registers one handler per control type in ascending ControlTypeID; 16 and 17 have none
// and both text types share one.
TEST_F(AttachedRegistries, ControlTypesInAscendingOrder)
{
    // The comparison covers order and number as well as the handlers. There are 16 entries, ids 1
    // to 15 and 18, which is the 16 subtracted from 32 in the limits test.
    const std::vector<std::pair<UINT, ControlHandlerProc>> expected = {
        {1, CmnButtonProc},   {2, CmnCheckBoxProc},      {3, CmnRadioButtonProc}, {4, CmnListBoxProc},
        {5, CmnComboBoxProc}, {6, CmnEditProc},          {7, CmnSpinEditProc},    {8, CmnTrackBarProc},
        {9, CmnScrollBarProc}, {10, CmnTrackBarEditProc}, {11, CmnListViewProc},   {12, CmnBitmapProc},
        {13, CmnDialogEndProc}, {14, CmnStaticTextProc}, {15, CmnStaticTextProc}, {18, CmnUpDownProc},
    };
    UINT count = 0;
    const ControlHandlerEntry* entries = ControlTypeHandlers(&count);
    std::vector<std::pair<UINT, ControlHandlerProc>> registered;
    for (UINT i = 0; i < count; ++i)
        registered.emplace_back(entries[i].id, entries[i].handler);
    EXPECT_EQ(expected, registered);
}

// Each registry refuses what would not fit and stays as it was: after the 26 fixed hooks a
// list of 102 more would bring the pool to 128 and is refused, 101 are taken.
TEST_F(AttachedRegistries, LimitsRefuseWhatDoesNotFit)
{
    const struct {
        const char* what;
        BOOL (*add)(UINT id, ControlHandlerProc handler);
        const ControlHandlerEntry* (*entries)(UINT* count);
        // Attach leaves 512 - 131 = 381 free control ids and 32 - 16 = 16 free control types.
        UINT room;   // entries that still fit after attach
    } tables[] = {
        {"control ids", RegisterControlHandler, ControlHandlers, 512 - 131},
        {"control types", RegisterControlTypeHandler, ControlTypeHandlers, 32 - 16},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.what);
        // The filling ids start at 60000 and end at 60380 at most, so the refused 70000 is a new
        // id and is turned away because the table is full, not because it is already there.
        for (UINT i = 0; i < table.room; ++i)
            ASSERT_TRUE(table.add(60000 + i, SpareHandler)) << i;
        UINT before = 0;
        table.entries(&before);
        EXPECT_FALSE(table.add(70000, SpareHandler));
        UINT after = 0;
        table.entries(&after);
        EXPECT_EQ(before, after);
        EXPECT_FALSE(table.add(70001, nullptr));
    }
    // The lambda captures nothing and so converts to the plain function pointer the slot stores.
    const std::vector<DriverEventHook> tooMany(102, [](DWORD, DWORD, LPBYTE, LPARAM) { return TRUE; });
    // The list is taken whole or not at all: 26 + 102 = 128 is refused and the slot stays at 0,
    // while 26 + 101 = 127 fits.
    EXPECT_FALSE(RegisterHookSlot<HookSlot::DriverEvent>(102, tooMany.data()));
    EXPECT_EQ(0u, GetHookSlot(HookSlot::DriverEvent).count);
    EXPECT_TRUE(RegisterHookSlot<HookSlot::DriverEvent>(101, tooMany.data()));
    EXPECT_EQ(101u, GetHookSlot(HookSlot::DriverEvent).count);
    EXPECT_FALSE(RegisterHookSlot<HookSlot::UpgradePrinter>(1, nullptr));
}
