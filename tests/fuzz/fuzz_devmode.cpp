// A caller's DEVMODE is outside input at every entry point: arbitrary bytes go
// through DevmodeHolder::Init and the accessor's reads against the installed package.
// The buffer always holds what its size fields claim, as the Windows contract requires.
// The same bytes go through DrvConvertDevMode's modes as the input and as the target
// layout, and as the content of a one-shot DEVMODE file. The UI library's hooks are
// registered, so every merge runs the model's fix-up, and the merged DEVMODE goes into a
// document setting block and back.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/database/definition_views.h"
#include "common/devmode/devmode_holder.h"
#include "common/devmode/private_devmode.h"
#include "common/devmode/setting_block.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "host/testing.h"
#include "ui/entry/convert_devmode.h"
#include "ui/entry/driver_exports.h"
#include "ui/entry/extension_registry.h"
#include "ui/features/feature_hooks.h"
#include "tests/fuzz/fuzz_printer.h"

namespace {
HANDLE g_printer = nullptr;
DWORD g_total = 0;   // bytes of the driver's own DEVMODE
PRINTER_INFO_2W* g_info = nullptr;

// The ids a reader of the DEVMODE uses: every public field and bit, and every definition.
std::vector<INT> g_ids;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // As at the UI library's process attach: the model's hooks join every merge and conversion.
    RegisterExtensions();
    g_printer = InstallFuzzPrinter();
    g_info = QueryPrinterInfo2(g_printer);
    for (INT id = kFirstPublicFieldId; id <= kLastFieldBitId; ++id)
        g_ids.push_back(id);
    DefinitionView view(g_printer, g_info);
    while (FunctionData* definition = view.Next(-1))
        if (definition->id > kLastFieldBitId)
            g_ids.push_back(definition->id);
    BuildDefaultDevmode(g_printer, g_info, nullptr, 0, &g_total);
    return 0;
}

namespace {

LPWSTR PrinterName() { return const_cast<LPWSTR>(kFuzzPrinterName); }

// The caller's DEVMODE converted into its own layout (a copy of it as pdmOut), then into the 3.51
// layout and the driver's own: nothing is written past the buffers, and what comes back never
// claims more than the buffer holds.
void ConvertModes(DEVMODEW* devmode, size_t claimed)
{
    std::vector<BYTE> target(reinterpret_cast<BYTE*>(devmode), reinterpret_cast<BYTE*>(devmode) + claimed);
    LONG size = static_cast<LONG>(claimed);
    if (DrvConvertDevMode(PrinterName(), devmode, reinterpret_cast<DEVMODEW*>(target.data()), &size, CDM_CONVERT) &&
        static_cast<size_t>(size) > claimed)
        __builtin_trap();
    std::vector<BYTE> old(188 + g_total);
    size = static_cast<LONG>(old.size());
    if (DrvConvertDevMode(PrinterName(), devmode, reinterpret_cast<DEVMODEW*>(old.data()), &size, CDM_CONVERT351) &&
        reinterpret_cast<DEVMODEW*>(old.data())->dmSize != 188)
        __builtin_trap();
    std::vector<BYTE> own(g_total);
    size = static_cast<LONG>(own.size());
    DrvConvertDevMode(PrinterName(), devmode, reinterpret_cast<DEVMODEW*>(own.data()), &size, CDM_CONVERT);
}

bool HoldsOwnLayout(const DEVMODEW* devmode)
{
    return devmode->dmSize == sizeof(DEVMODEW) &&
           IsValidPrivateDevmode(reinterpret_cast<const BYTE*>(devmode) + devmode->dmSize, devmode->dmDriverExtra);
}

// The merged DEVMODE into a document setting block, and the block into a default DEVMODE:
// whatever the values, the result stays a DEVMODE of this driver.
void BlockRoundTrip(DevmodeHolder* merged)
{
    DefinitionView view(g_printer, g_info);
    SettingBlock* block = BuildSettingBlock(&view, kCategoryDocument, 0);
    if (block == nullptr)
        return;
    DevmodeToSettingBlock(g_printer, g_info, merged, block);
    DevmodeHolder back;
    if (back.Init(g_printer, g_info, nullptr, DevmodeSource::Defaults)) {
        SettingBlockToDevmode(g_printer, g_info, block, &back);
        if (!HoldsOwnLayout(back.devmode))
            __builtin_trap();
    }
    MemFree(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_info == nullptr)
        return 0;
    // Raw file bytes: taken only when they hold a whole DEVMODE of this driver.
    if (IsOneShotDevmodeUsable(data, static_cast<DWORD>(size), g_info->pDriverName, g_total)) {
        DEVMODEW head;
        std::memcpy(&head, data, sizeof(head));
        if (static_cast<size_t>(head.dmSize) + head.dmDriverExtra > size)
            __builtin_trap();
    }
    if (size < offsetof(DEVMODEW, dmFields))
        return 0;
    DEVMODEW head;
    std::memcpy(&head, data, offsetof(DEVMODEW, dmFields));
    size_t claimed = static_cast<size_t>(head.dmSize) + head.dmDriverExtra;
    if (claimed > size)
        return 0;
    // An exact heap copy, so any read past the claimed bytes is caught.
    std::vector<BYTE> bytes(data, data + (claimed > offsetof(DEVMODEW, dmFields) ? claimed : offsetof(DEVMODEW, dmFields)));
    auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());

    DevmodeHolder holder;
    holder.Init(g_printer, g_info, devmode, DevmodeSource::Defaults);
    if (holder.accessor == nullptr)
        return 0;
    DevmodeAccessor caller(holder.view, devmode);
    caller.IsValid();
    for (INT id : g_ids) {
        caller.HasKey(id);
        caller.GetInt(id);
        UINT length = 0;
        INT fromDevmode = 0;
        const WCHAR* text = caller.GetString(id, &length, &fromDevmode);
        if (fromDevmode == 1 && static_cast<UINT>(lstrlenW(text)) >= length)
            __builtin_trap();   // a text handed out must end within its field
        caller.GetBinary(id);
        holder.accessor->GetInt(id);
    }
    // The working copy stays in this driver's layout whatever came in.
    if (!HoldsOwnLayout(holder.devmode))
        __builtin_trap();
    BlockRoundTrip(&holder);
    // And fits back into the caller's layout without claiming more than it has.
    std::vector<BYTE> fitted(claimed > 0 ? claimed : 1);
    if (holder.FitDevmode(reinterpret_cast<DEVMODEW*>(fitted.data()), static_cast<DWORD>(claimed), devmode) == 1 &&
        reinterpret_cast<DEVMODEW*>(fitted.data())->dmDriverExtra > head.dmDriverExtra)
        __builtin_trap();
    ConvertModes(devmode, bytes.size());
    return 0;
}
