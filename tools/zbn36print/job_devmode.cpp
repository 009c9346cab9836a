// Settings into the DEVMODE. A value is taken the way the settings core merges an
// incoming DEVMODE (DevmodeHolder::MergeValue), so a value it would drop is an error here.
#include "tools/zbn36print/job_devmode.h"
#include "tools/zbn36print/print_tickets.h"

#include <string>

#include "common/database/definition_views.h"
#include "common/database/function_definition.h"
#include "common/database/setting_ids.h"
#include "common/paper/paper_info.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/stores/devopt_store.h"
#include "tools/zbn36print/names.h"

namespace {

// Builds the hint that follows a refused value, under the same conditions ApplyOption tests, so
// the text and the check must change together. A definition with bounds 1 and 3 and the list 1, 2
// gives " (range 1..3) (one of 1, 2)"; one with neither gives an empty string.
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

std::string Utf8Of(const WCHAR* text)
{
    // The length -1 makes the count include the terminating zero, so 1 means an empty name and 0 a
    // failed conversion; both give an empty string.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return {};
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), bytes, nullptr, nullptr);
    // The terminator was written into the string's own characters and has to go, or it would end
    // up in the middle of the message.
    utf8.pop_back();
    return utf8;
}

// The driver prints a paper id it does not know as its default paper, so the job must
// name one of the printer's papers (the user size is one of them).
BOOL CheckPaper(const JobSetting& setting, HANDLE printer, JobMessage* error)
{
    PRINTER_INFO_2W* info = QueryPrinterInfo2(printer);
    std::string papers;
    BOOL known = FALSE;
    {
        // The table is built from info, so it lives in its own scope and is gone before info is
        // freed below.
        PaperInfo table(printer, info);
        known = table.Find(setting.number) != nullptr;
        // Skipped when the paper was found: the list is only gathered for the error text.
        // GetByIndex ends it with NULL.
        for (UINT i = 0; !known; ++i) {
            const Paper* paper = table.GetByIndex(i);
            if (paper == nullptr)
                break;
            papers += (i == 0 ? " " : ", ") + std::to_string(static_cast<SHORT>(paper->dmPaperId)) + " " +
                      Utf8Of(paper->name);
        }
    }
    if (info != nullptr)
        MemFree(info);
    if (known)
        return TRUE;
    error->line = setting.line;
    error->text = setting.name + " " + std::to_string(setting.number) + " is not one of this printer's papers:" + papers;
    return FALSE;
}

// Why a job file cannot set a setting of this definition; NULL when it can.
const char* RefusalOf(const FunctionData* definition)
{
    if (definition == nullptr)
        return "is not defined for this printer";
    if (definition->dataClass == 1)
        return "is a device option of the printer, not a DEVMODE setting";
    if (definition->dataClass != 0)
        return "is a field of a user-data record, not a DEVMODE setting";
    // Only dataClass 0 gets this far, so the remaining tests concern DEVMODE settings alone.
    if ((definition->dataMode & 1) != 0)
        return "is read-only";
    const SettingTypeClass type = TypeClassOf(definition->type);
    if (type != SettingTypeClass::Scalar && type != SettingTypeClass::String)
        return "holds binary data, which a job file cannot give";
    return nullptr;
}

// Walks the whole table up to the kFieldTableEnd row without stopping at a match, so every row
// with this field id adds its mask; an id with no row leaves dmFields as it was.
void SetFieldBit(DEVMODEW* devmode, DWORD fieldId)
{
    for (const DevmodeFieldBit* row = g_devmodeFieldBitTable; row->id != kFieldTableEnd; ++row)
        if (row->fieldId == fieldId)
            devmode->dmFields |= row->mask;
}

// The value goes into a copy first; the holder takes it from there only when it passes.
BOOL ApplySetting(const JobSetting& setting, DevmodeHolder* holder, JobMessage* error)
{
    const std::string& name = setting.name;
    auto fail = [&](const std::string& text) {
        error->line = setting.line;
        error->text = text;
        return FALSE;
    };
    const FunctionData* definition = holder->view->Find(static_cast<INT>(setting.id));
    if (const char* refusal = RefusalOf(definition))
        return fail("setting " + name + " " + refusal);
    const auto id = static_cast<INT>(setting.id);
    DevmodeHolder scratch;
    // MergeValue reads the new value through the copy's accessor, so the copy starts as a clone of
    // the holder and is changed only for this setting.
    scratch.Clone(*holder);
    switch (TypeClassOf(definition->type)) {
    case SettingTypeClass::Scalar:
        if (setting.isText)
            return fail("setting " + name + " takes a number, not a quoted text");
        if (id == static_cast<INT>(SettingId::PaperSize) && !CheckPaper(setting, holder->printer, error))
            return FALSE;
        if (scratch.SetInt(id, setting.number) == 0)
            return fail("setting " + name + " cannot be stored in this DEVMODE");
        // The bit is set in the copy before the merge; the holder's own DEVMODE gets it only at
        // the end, once the value was taken.
        if (IsPublicFieldId(id))
            SetFieldBit(scratch.devmode, setting.id);
        holder->MergeValue(id, scratch.accessor);
        // The merge is judged by reading the value back. If the holder held 1 and dropped a 7,
        // GetInt still gives 1, which is not 7, and the line is refused.
        if (holder->accessor->GetInt(id) != setting.number)
            return fail("value " + std::to_string(setting.number) + " not allowed for " + name +
                        AllowedValues(*definition));
        break;
    case SettingTypeClass::String:
        if (!setting.isText)
            return fail("setting " + name + " takes a quoted text, not a number");
        // The size includes the terminating zero: a dataSize of 32 allows 31 characters. The test
        // for 0 keeps the subtraction from going below it.
        if (scratch.SetString(id, setting.text.c_str()) == 0)
            return fail("text too long for " + name + " (at most " + std::to_string(definition->dataSize > 0 ? definition->dataSize - 1 : 0) +
                        " characters)");
        holder->MergeValue(id, scratch.accessor);
        if (holder->accessor->GetString(id) != setting.text)
            return fail("text not allowed for " + name + " (length or characters)");
        break;
    default: return FALSE;   // RefusalOf took it
    }
    if (IsPublicFieldId(id))
        SetFieldBit(holder->devmode, setting.id);
    return TRUE;
}

// An installed option goes into the printer's data, checked as the settings are.
BOOL ApplyOption(const JobSetting& option, DevmodeHolder* holder, JobMessage* error)
{
    auto fail = [&](const std::string& text) {
        error->line = option.line;
        error->text = "option " + option.name + text;
        return FALSE;
    };
    const FunctionData* definition = holder->view->Find(static_cast<INT>(option.id));
    if (definition == nullptr)
        return fail(" is not defined for this printer");
    if (definition->dataClass != 1)
        return fail(" is not a device option of the printer");
    if (TypeClassOf(definition->type) != SettingTypeClass::Scalar)
        return fail(" is not a number, which an option line gives");
    if (option.isText)
        return fail(" takes a number, not a quoted text");
    const INT value = option.number;
    bool allowed = (definition->lower == 0 && definition->upper == 0) ||
                   (value >= definition->lower && value <= definition->upper);
    // A value inside the range must also be in the list when one applies: with the range 1..5 and
    // the list 1, 3, a 2 passes the first test and fails here.
    if (allowed && definition->listCount > 0 && (definition->dataOption & 0x20) == 0) {
        allowed = false;
        for (UINT i = 0; i < definition->listCount; ++i)
            allowed = allowed || definition->list[i] == value;
    }
    if (!allowed)
        return fail(": value " + std::to_string(value) + " not allowed" + AllowedValues(*definition));
    PRINTER_INFO_2W* info = QueryPrinterInfo2(holder->printer);
    BOOL written = FALSE;
    {
        // The store is built from info and is destroyed before info is freed. The value is written
        // at once, so options already stored stay stored when a later line of the job is refused.
        DevOptStore store(holder->printer, info);
        // Stored as four bytes; a negative value keeps its bit pattern, so -1 goes in as
        // 0xFFFFFFFF.
        const DWORD stored = static_cast<DWORD>(value);
        written = store.Set(static_cast<INT>(option.id), &stored, sizeof(stored));
    }
    if (info != nullptr)
        MemFree(info);
    return written ? TRUE : fail(" could not be written to the printer's data");
}

}  // namespace

bool JobMaySet(DevmodeHolder* holder, DWORD id)
{
    // Asks the same RefusalOf as ApplySetting, so both agree about an id; the value a job would
    // give is not looked at.
    return holder != nullptr && holder->view != nullptr &&
           RefusalOf(holder->view->Find(static_cast<INT>(id))) == nullptr;
}

BOOL ApplyJobSettings(const JobFile& job, DevmodeHolder* holder, JobMessage* error)
{
    if (holder == nullptr || holder->accessor == nullptr || holder->view == nullptr) {
        error->line = 0;
        error->text = "the printer's default DEVMODE could not be built";
        return FALSE;
    }
    for (const JobSetting& option : job.options)
        if (!ApplyOption(option, holder, error))
            return FALSE;
    for (const JobSetting& setting : job.settings)
        if (!ApplySetting(setting, holder, error))
            return FALSE;
    return ApplyJobTickets(job, holder, error);
}
