// Name lookups of the job file. The public field rows give the DEVMODEW field names
// Windows uses; their ids are the settings core's field-table ids (position in DEVMODEW).
#include "tools/zbn36print/names.h"

#include <cstddef>
#include <iterator>
#include <string>

#include "common/database/setting_ids.h"

namespace {

// Turns names from a job file into table entries, and ids back into names, by linear search over
// static tables. The three Find functions compare through SameName, which checks the lengths first
// and then folds only the letters A to Z, so "DMCOPIES" finds dmCopies while bytes outside ASCII
// must match exactly. They return pointers into the tables, which live as long as the program and
// are not to be freed. SettingNameOf goes the other way, by value.
bool SameName(std::string_view a, const char* b)
{
    std::string_view other(b);
    if (a.size() != other.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(other[i]))
            return false;
    }
    return true;
}

constexpr DWORD Id(SettingId id) { return static_cast<DWORD>(id); }

// The standard escapes an application may send besides the private family.
constexpr NamedCode kStandardEscapes[] = {
    {"SETCOPYCOUNT", SETCOPYCOUNT, "DWORD copies"},
    {"PASSTHROUGH", PASSTHROUGH, "WORD count, then that many bytes for the printer"},
};

}  // namespace

// The extern declaration in names.h is what gives this array external linkage; a const at
// namespace scope is otherwise private to its file. The name follows the DEVMODEW member and not
// the enumerator, as with dmMediaType and DevmodeMediaType.
const PublicField kPublicFields[] = {
    {"dmOrientation", Id(SettingId::Orientation), offsetof(DEVMODEW, dmOrientation)},
    {"dmPaperSize", Id(SettingId::PaperSize), offsetof(DEVMODEW, dmPaperSize)},
    {"dmPaperLength", Id(SettingId::PaperLength), offsetof(DEVMODEW, dmPaperLength)},
    {"dmPaperWidth", Id(SettingId::PaperWidth), offsetof(DEVMODEW, dmPaperWidth)},
    {"dmScale", Id(SettingId::Scale), offsetof(DEVMODEW, dmScale)},
    {"dmCopies", Id(SettingId::Copies), offsetof(DEVMODEW, dmCopies)},
    {"dmDefaultSource", Id(SettingId::DefaultSource), offsetof(DEVMODEW, dmDefaultSource)},
    {"dmPrintQuality", Id(SettingId::PrintQuality), offsetof(DEVMODEW, dmPrintQuality)},
    {"dmColor", Id(SettingId::Color), offsetof(DEVMODEW, dmColor)},
    {"dmDuplex", Id(SettingId::Duplex), offsetof(DEVMODEW, dmDuplex)},
    {"dmYResolution", Id(SettingId::YResolution), offsetof(DEVMODEW, dmYResolution)},
    {"dmTTOption", Id(SettingId::TTOption), offsetof(DEVMODEW, dmTTOption)},
    {"dmCollate", Id(SettingId::Collate), offsetof(DEVMODEW, dmCollate)},
    {"dmFormName", Id(SettingId::FormName), offsetof(DEVMODEW, dmFormName)},
    {"dmNup", Id(SettingId::Nup), offsetof(DEVMODEW, dmNup)},
    {"dmICMMethod", Id(SettingId::IcmMethod), offsetof(DEVMODEW, dmICMMethod)},
    {"dmICMIntent", Id(SettingId::IcmIntent), offsetof(DEVMODEW, dmICMIntent)},
    {"dmMediaType", Id(SettingId::DevmodeMediaType), offsetof(DEVMODEW, dmMediaType)},
    {"dmDitherType", Id(SettingId::DitherType), offsetof(DEVMODEW, dmDitherType)},
};
// Other files see the array without its length, so the count has to be exported from here, where
// the array is complete.
const size_t kPublicFieldsCount = std::size(kPublicFields);

const NamedCode* FindSettingName(std::string_view name)
{
    for (size_t i = 0; i < kSettingNamesCount; ++i)
        if (SameName(name, kSettingNames[i].name))
            return &kSettingNames[i];
    return nullptr;
}

const PublicField* FindPublicField(std::string_view name)
{
    for (const PublicField& field : kPublicFields)
        if (SameName(name, field.name))
            return &field;
    return nullptr;
}

// The generated names are searched first, so a name in both tables gives the generated entry.
const NamedCode* FindEscapeName(std::string_view name)
{
    for (size_t i = 0; i < kEscapeNamesCount; ++i)
        if (SameName(name, kEscapeNames[i].name))
            return &kEscapeNames[i];
    for (const NamedCode& code : kStandardEscapes)
        if (SameName(name, code.name))
            return &code;
    return nullptr;
}

// Where two names share a value, the earlier row wins. An id in no row comes back in decimal, 0x10
// as "16".
std::string SettingNameOf(DWORD id)
{
    for (size_t i = 0; i < kSettingNamesCount; ++i)
        if (kSettingNames[i].value == id)
            return kSettingNames[i].name;
    return std::to_string(id);
}
