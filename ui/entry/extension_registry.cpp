// The UI library's hooks, slot by slot in their fixed order, and its control-id table.
#include "ui/entry/extension_registry.h"

#include "common/database/hook_registry.h"
#include "ui/entry/control_bindings.h"
#include "ui/entry/document_record.h"
#include "ui/features/feature_hooks.h"
#include "ui/features/job_facts.h"
#include "ui/features/job_info_commands.h"

namespace {

// Fills the hook slots and the control-handler table. RegisterExtensions runs RegisterHooks first,
// then walks kControlBindings, and both gather their results with &=, so a registration that fails
// does not stop the later ones but makes the final result FALSE.
BOOL RegisterHooks()
{
    BOOL ok = RegisterHookSlot<HookSlot::DefinitionDefaults>({AdjustDefinitionDefaults});
    ok &= RegisterHookSlot<HookSlot::DevmodeFixup>({FixupMergedDevmode});
    ok &= RegisterHookSlot<HookSlot::DevmodeToSettings>({DevmodeToSettingBlock});
    ok &= RegisterHookSlot<HookSlot::SettingsToDevmode>({SettingBlockToDevmode});
    ok &= RegisterHookSlot<HookSlot::DeviceOptionsToSettings>({DeviceOptionsToSettingBlock});
    ok &= RegisterHookSlot<HookSlot::SettingsToDeviceOptions>({SettingBlockToDeviceOptions});
    ok &= RegisterHookSlot<HookSlot::DocumentSheetLifecycle>(
        {RegisterPreviewControlClasses, FontSubstitutionSheetHook, UserDataSheetHook, SavedSetsSheetHook});
    ok &= RegisterHookSlot<HookSlot::DeviceSheetLifecycle>({RegisterPreviewControlClasses});
    ok &= RegisterHookSlot<HookSlot::DeviceCapabilities>({DeviceCapabilitiesHook});
    // Order matters here: DocumentHookState keeps the last hook's return as the event's result, so
    // CustomPaperUnitDocHook, which returns 1, decides it. A hook added after it would take over
    // that role.
    ok &= RegisterHookSlot<HookSlot::DocumentEvent>(
        {ResetDcCarryOverHook, FontSubstitutionDocHook, JobInfoWatermarkDocHook, PageStampDocHook, OverlayDocHook,
         SecurePrintDocHook, ApplicationNameDocHook, JobInfoCommandDocHook, JobAccountingDocHook,
         CustomPaperUnitDocHook});
    ok &= RegisterHookSlot<HookSlot::PrinterEvent>(
        {CreateUserDataFilesHook, CopyDefaultFontTableHook, CopyDefaultCustomPapersHook, ApplyInstalledOptionsHook});
    // HookSlot::DriverEvent and HookSlot::UpgradePrinter have no hooks.
    return ok;
}

}  // namespace

BOOL RegisterExtensions()
{
    BOOL ok = RegisterHooks();
    // Each binding is tried even after a failure, so one that does not fit costs only its own
    // control.
    for (const ControlBinding& binding : kControlBindings)
        ok &= RegisterControlHandler(binding.id, binding.handler);
    return ok;
}
