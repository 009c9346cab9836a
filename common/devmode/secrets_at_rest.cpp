/*
 * Wipes the job PIN and account name in place, from a DEVMODE or from a setting block, by walking
 * one shared id list and finding each text through that container's own lookup.
 */
#include "common/devmode/secrets_at_rest.h"

#include "common/database/setting_ids.h"
#include "common/devmode/private_devmode.h"
#include "common/devmode/setting_block.h"
#include "common/services/memory.h"

namespace {

constexpr SettingId kSecrets[] = {SettingId::JobPin, SettingId::AccountName};

}  // namespace

// The whole stored field is wiped, so no character of an older, longer text stays after the NUL.
void ClearSecretsAtRest(DevmodeAccessor* settings)
{
    if (settings == nullptr)
        return;
    for (SettingId id : kSecrets) {
        UINT capacity = 0;
        INT stored = 0;
        const WCHAR* text = settings->GetString(id, &capacity, &stored);
        // A default text comes back with stored 0 and capacity 0; only text lying in the DEVMODE
        // itself may be written through the const_cast.
        if (stored == 1 && capacity != 0)
            WipeSecret(const_cast<WCHAR*>(text), capacity * sizeof(WCHAR));
    }
}

void ClearSecretsAtRest(SettingBlock* block)
{
    if (block == nullptr)
        return;
    for (SettingId id : kSecrets) {
        SettingEntry* entry = FindSettingEntry(block, static_cast<INT>(id));
        WCHAR* text = GetSettingString(block, static_cast<INT>(id));
        if (entry != nullptr && text != nullptr)
            WipeSecret(text, entry->size * sizeof(WCHAR));
    }
}
