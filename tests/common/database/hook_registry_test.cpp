// The hook slots: every slot takes only hooks of its own type, the 128-pointer pool keeps at
// most 127 of them, and a refused registration leaves every slot as it was.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "common/database/hook_registry.h"

namespace {

template <HookSlot Slot, typename Hook>
constexpr bool kRegistrable = requires(Hook hook) { RegisterHookSlot<Slot>({hook}); };

static_assert(kRegistrable<HookSlot::DefinitionDefaults, DefinitionDefaultsHook>);
static_assert(kRegistrable<HookSlot::DevmodeFixup, DevmodeFixupHook>);
static_assert(kRegistrable<HookSlot::DocumentSheetLifecycle, SheetLifecycleHook>);
static_assert(kRegistrable<HookSlot::DeviceSheetLifecycle, SheetLifecycleHook>);
static_assert(kRegistrable<HookSlot::DocumentEvent, DocumentEventHook>);
static_assert(kRegistrable<HookSlot::UpgradePrinter, UpgradePrinterHook>);
// A hook of another slot's type, or a pointer of no hook type, is a compile error.
static_assert(!kRegistrable<HookSlot::DevmodeFixup, DefinitionDefaultsHook>);
static_assert(!kRegistrable<HookSlot::DevmodeToSettings, SettingsToDevmodeHook>);
static_assert(!kRegistrable<HookSlot::DeviceOptionsToSettings, SettingsToDeviceOptionsHook>);
static_assert(!kRegistrable<HookSlot::PrinterEvent, DriverEventHook>);
static_assert(!kRegistrable<HookSlot::DocumentEvent, void*>);

BOOL PassEvent(INT, HANDLE, PRINTER_INFO_2W*, DWORD, LPARAM) { return TRUE; }
BOOL StopEvent(INT, HANDLE, PRINTER_INFO_2W*, DWORD, LPARAM) { return FALSE; }
BOOL KeepUpgrade(HANDLE, PRINTER_INFO_2W*, DRIVER_UPGRADE_INFO_2W*) { return TRUE; }
BOOL IgnoreDriverEvent(DWORD, DWORD, LPBYTE, LPARAM) { return TRUE; }

class HookRegistry : public ::testing::Test {
protected:
    void SetUp() override { ClearRegistries(); }
    void TearDown() override { ClearRegistries(); }
};

}  // namespace

TEST_F(HookRegistry, HooksComeBackInTheirSlotsTypeAndOrder)
{
    ASSERT_TRUE(RegisterHookSlot<HookSlot::PrinterEvent>({PassEvent, StopEvent, PassEvent}));
    EXPECT_EQ(3u, GetHookSlot(HookSlot::PrinterEvent).count);
    EXPECT_EQ(&PassEvent, GetHook<HookSlot::PrinterEvent>(0));
    EXPECT_EQ(&StopEvent, GetHook<HookSlot::PrinterEvent>(1));
    EXPECT_EQ(&PassEvent, GetHook<HookSlot::PrinterEvent>(2));
    EXPECT_EQ(nullptr, GetHook<HookSlot::PrinterEvent>(3));
    EXPECT_EQ(nullptr, GetHook<HookSlot::DriverEvent>(0));   // never registered
}

TEST_F(HookRegistry, NoHooksLeaveTheSlotAsItWas)
{
    ASSERT_TRUE(RegisterHookSlot<HookSlot::UpgradePrinter>({KeepUpgrade}));
    EXPECT_FALSE(RegisterHookSlot<HookSlot::UpgradePrinter>({}));
    EXPECT_EQ(1u, GetHookSlot(HookSlot::UpgradePrinter).count);
    EXPECT_EQ(&KeepUpgrade, GetHook<HookSlot::UpgradePrinter>(0));
}

// The pool is 128 pointers and a registration may not bring its use to 128.
TEST_F(HookRegistry, ThePoolKeepsAtMost127Pointers)
{
    struct Case {
        UINT first;    // registered before, in the printer-event slot
        UINT second;   // then, in the driver-event slot
        bool accepted;
    };
    const Case cases[] = {{26, 102, false}, {26, 101, true}, {0, 127, true}, {0, 128, false}, {127, 1, false}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        ClearRegistries();
        const std::vector<PrinterEventHook> before(c.first, PassEvent);
        if (c.first != 0) {
            ASSERT_TRUE(RegisterHookSlot<HookSlot::PrinterEvent>(c.first, before.data()));
        }
        const std::vector<DriverEventHook> after(c.second, IgnoreDriverEvent);
        EXPECT_EQ(c.accepted, RegisterHookSlot<HookSlot::DriverEvent>(c.second, after.data()) != FALSE);
        EXPECT_EQ(c.accepted ? c.second : 0u, GetHookSlot(HookSlot::DriverEvent).count);
        EXPECT_EQ(c.first, GetHookSlot(HookSlot::PrinterEvent).count);
    }
}
