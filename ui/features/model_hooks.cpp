// Model rules moving settings between device options and setting blocks, and the
// tray and country helpers the other model hooks use.
#include "ui/features/model_hooks.h"

#include <type_traits>

#include "common/database/definition_views.h"
#include "common/database/hook_registry.h"
#include "common/devmode/private_devmode.h"
#include "common/devmode/setting_block.h"
#include "common/services/memory.h"
#include "common/stores/devopt_store.h"
#include "ui/features/feature_hooks.h"

namespace {

// Copies device options into a setting block and back, and answers questions about input bins and
// the user's country. One direction walks the store's definitions, the other the block's entries;
// both carry scalars as DWORDs and strings as text, and pass over other types. Strings read from
// the store go through its scratch buffer, which grows as needed and stays with the store for
// later reads.
constexpr INT kTrayBins[] = {1, 259, 260, 261, 262};

// DataMode bit 0: not held in blocks; bit 2: not held in the DEVMODE.
bool HeldInBlocksAndDevmode(const FunctionData& definition)
{
    return (definition.dataMode & 0x5u) == 0;
}

// A range test, so it relies on the scalar types lying together between Bool and Int in
// SettingType.
bool IsScalarType(UINT type)
{
    return type >= static_cast<UINT>(SettingType::Bool) && type <= static_cast<UINT>(SettingType::Int);
}

// Makes the store's scratch hold at least `bytes`; FALSE when memory runs out.
bool EnsureScratch(DevOptStore* store, DWORD bytes)
{
    // Rounds up to whole characters: 5 bytes need 3 WCHARs.
    UINT chars = (bytes + sizeof(WCHAR) - 1) / sizeof(WCHAR);
    if (store->scratch != nullptr && store->scratchChars >= chars)
        return true;
    // The new buffer is obtained before the old one is released, so a failed allocation leaves the
    // store's scratch usable. The old contents are not carried over, and pointers into the old
    // buffer become invalid.
    auto* grown = static_cast<WCHAR*>(MemAlloc(GMEM_ZEROINIT, static_cast<SIZE_T>(chars) * sizeof(WCHAR)));
    if (grown == nullptr)
        return false;
    if (store->scratch != nullptr)
        MemFree(store->scratch);
    store->scratch = grown;
    store->scratchChars = chars;
    return true;
}

// A string option read through the size query: the scratch grows to the stored size
// instead of the read running past it.
void CopyStringOption(DevOptStore* store, const FunctionData& definition, SettingBlock* target)
{
    // A read with no buffer asks for the size only; if it stays 0, the target's string is left
    // untouched.
    DWORD needed = 0;
    store->Get(definition.id, nullptr, &needed);
    // One extra WCHAR leaves room for a terminator, and 1024 bytes is the minimum: a stored 1500
    // bytes asks for 1502, a stored 20 for 1024.
    if (needed == 0 || !EnsureScratch(store, needed + sizeof(WCHAR) < kDevOptScratchBytes ? kDevOptScratchBytes : needed + sizeof(WCHAR)))
        return;
    DWORD size = store->scratchChars * sizeof(WCHAR);
    store->Get(definition.id, store->scratch, &size);
    // The text is terminated at the buffer's end whatever the read delivered, because
    // SetSettingString is given no length.
    store->scratch[store->scratchChars - 1] = 0;
    SetSettingString(target, definition.id, store->scratch);
}

}  // namespace

BOOL IsLetterCountry()
{
    // Room for five digits and the terminator. If the locale query fails, the code stays 0 and the
    // answer is FALSE.
    WCHAR country[6] = {};
    INT code = 0;
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, country, 6) != 0) {
        for (INT i = 0; i < 5 && country[i] >= u'0' && country[i] <= u'9'; ++i)
            code = code * 10 + (country[i] - u'0');
    }
    switch (code) {
    case 1: case 2: case 51: case 52: case 54: case 56: case 57: case 58:
    case 591: case 593: case 595: case 598:
        return TRUE;
    default:
        return code >= 501 && code <= 507;
    }
}

// The definition's own options are tried first and the installed trays second. A missing store
// only skips the trays, while a missing view or accessor means FALSE.
BOOL IsInputBinAvailable(DefinitionView* view, DevOptStore* store, DevmodeAccessor* accessor, INT id)
{
    if (view == nullptr || accessor == nullptr)
        return FALSE;
    INT current = accessor->GetInt(id);
    if (FunctionData* definition = view->Find(id); definition != nullptr && definition->list != nullptr) {
        for (UINT i = 0; i < definition->listCount; ++i) {
            if (definition->list[i] == current)
                return TRUE;
        }
    }
    INT trays = 0;
    if (store != nullptr) {
        DWORD size = sizeof(trays);
        store->Get(static_cast<INT>(SettingId::OptionTrays), &trays, &size);
    }
    // Keeps the loop inside kTrayBins, which has five entries. A count of 3 accepts bins 1, 259
    // and 260; zero or less accepts none.
    if (trays > 5)
        trays = 5;
    for (INT i = 0; i < trays; ++i) {
        if (kTrayBins[i] == current)
            return TRUE;
    }
    return FALSE;
}

// Ties the function to its hook slot's signature, so a change to either one alone stops the build.
static_assert(std::is_same_v<decltype(&DeviceOptionsToSettingBlock), HookType<HookSlot::DeviceOptionsToSettings>>);
LONG_PTR DeviceOptionsToSettingBlock(HANDLE, PRINTER_INFO_2W*, DevOptStore* source, SettingBlock* target)
{
    if (source == nullptr || target == nullptr || source->View() == nullptr)
        return 0;
    DefinitionView* view = source->View();
    // Next continues from this position kept in the view, so it is reset first; otherwise a walk
    // begun elsewhere could make this one skip definitions.
    view->iteration = 0;
    while (FunctionData* definition = view->Next(kCategoryDeviceOption)) {
        if (!HeldInBlocksAndDevmode(*definition))
            continue;
        if (IsScalarType(definition->type)) {
            // Starts at 0, so an option for which the store delivers nothing is written to the
            // block as 0.
            DWORD value = 0;
            DWORD size = sizeof(value);
            source->Get(definition->id, &value, &size);
            SetSettingDword(target, definition->id, value);
        } else if (definition->type == static_cast<UINT>(SettingType::String)) {
            CopyStringOption(source, *definition, target);
        }
    }
    return 0;
}

static_assert(std::is_same_v<decltype(&SettingBlockToDeviceOptions), HookType<HookSlot::SettingsToDeviceOptions>>);
// Works from the entries the block actually holds, so options without an entry keep their value in
// the store. Unlike the other direction, it does not consult dataMode.
LONG_PTR SettingBlockToDeviceOptions(HANDLE, PRINTER_INFO_2W*, SettingBlock* source, DevOptStore* target)
{
    if (source == nullptr || target == nullptr)
        return 0;
    SettingEntry* entries = SettingEntries(source);
    for (UINT i = 0; i < source->count; ++i) {
        const SettingEntry& entry = entries[i];
        INT id = static_cast<INT>(entry.id);
        if (IsScalarType(entry.type)) {
            DWORD value = entry.value;
            target->Set(id, &value, sizeof(value));
        } else if (entry.type == static_cast<UINT>(SettingType::String)) {
            const WCHAR* text = GetSettingString(source, id);
            // The byte count leaves out the terminator, which is why CopyStringOption adds its own
            // when reading a string back. A string with no text is not written.
            if (text != nullptr)
                target->Set(id, text, static_cast<DWORD>(lstrlenW(text) * sizeof(WCHAR)));
        }
    }
    return 0;
}
