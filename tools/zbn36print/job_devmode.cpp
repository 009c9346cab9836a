// Settings into the DEVMODE. A value is taken the way the settings core merges an
// incoming DEVMODE (DevmodeHolder::MergeValue), so a value it would drop is an error here.
#include "tools/zbn36print/job_devmode.h"

#include <string>

#include "common/database/definition_views.h"
#include "common/database/function_definition.h"
#include "tools/zbn36print/names.h"

namespace {

std::string AllowedValues(const FunctionData& definition)
{
    std::string text;
    if (definition.lower != 0 || definition.upper != 0)
        text = " (range " + std::to_string(definition.lower) + ".." + std::to_string(definition.upper) + ")";
    if (definition.listCount > 0 && (definition.dataOption & 0x20) == 0) {
        text += " (one of";
        for (UINT i = 0; i < definition.listCount; ++i)
            text += (i == 0 ? " " : ", ") + std::to_string(definition.list[i]);
        text += ")";
    }
    return text;
}

void SetFieldBit(DEVMODEW* devmode, DWORD fieldId)
{
    for (const DevmodeFieldBit* row = g_devmodeFieldBitTable; row->id != kFieldTableEnd; ++row)
        if (row->fieldId == fieldId)
            devmode->dmFields |= row->mask;
}

// The value goes into a copy first; the holder takes it from there only when it passes.
BOOL ApplySetting(const JobSetting& setting, DevmodeHolder* holder, JobMessage* error)
{
    const std::string name = SettingNameOf(setting.id);
    auto fail = [&](const std::string& text) {
        error->line = setting.line;
        error->text = text;
        return FALSE;
    };
    const FunctionData* definition = holder->view->Find(static_cast<INT>(setting.id));
    if (definition == nullptr)
        return fail("setting " + name + " is not defined for this printer");
    if (definition->dataClass == 1)
        return fail("setting " + name + " is a device option of the printer, not a DEVMODE setting");
    if (definition->dataClass != 0)
        return fail("setting " + name + " is a field of a user-data record, not a DEVMODE setting");
    if ((definition->dataMode & 1) != 0)
        return fail("setting " + name + " is read-only");
    const auto id = static_cast<INT>(setting.id);
    DevmodeHolder scratch;
    scratch.Clone(*holder);
    switch (TypeClassOf(definition->type)) {
    case SettingTypeClass::Scalar:
        if (setting.isText)
            return fail("setting " + name + " takes a number, not a quoted text");
        if (scratch.SetInt(id, setting.number) == 0)
            return fail("setting " + name + " cannot be stored in this DEVMODE");
        if (IsPublicFieldId(id))
            SetFieldBit(scratch.devmode, setting.id);
        holder->MergeValue(id, scratch.accessor);
        if (holder->accessor->GetInt(id) != setting.number)
            return fail("value " + std::to_string(setting.number) + " not allowed for " + name +
                        AllowedValues(*definition));
        break;
    case SettingTypeClass::String:
        if (!setting.isText)
            return fail("setting " + name + " takes a quoted text, not a number");
        if (scratch.SetString(id, setting.text.c_str()) == 0)
            return fail("text too long for " + name + " (at most " + std::to_string(definition->dataSize > 0 ? definition->dataSize - 1 : 0) +
                        " characters)");
        holder->MergeValue(id, scratch.accessor);
        if (holder->accessor->GetString(id) != setting.text)
            return fail("text not allowed for " + name + " (length or characters)");
        break;
    default: return fail("setting " + name + " holds binary data, which a job file cannot give");
    }
    if (IsPublicFieldId(id))
        SetFieldBit(holder->devmode, setting.id);
    return TRUE;
}

}  // namespace

BOOL ApplyJobSettings(const JobFile& job, DevmodeHolder* holder, JobMessage* error)
{
    if (holder == nullptr || holder->accessor == nullptr || holder->view == nullptr) {
        error->line = 0;
        error->text = "the printer's default DEVMODE could not be built";
        return FALSE;
    }
    for (const JobSetting& setting : job.settings)
        if (!ApplySetting(setting, holder, error))
            return FALSE;
    return TRUE;
}
