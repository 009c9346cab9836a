// Name lookups of the job file. The public field rows give the DEVMODEW field names
// Windows uses; their ids are the settings core's field-table ids (position in DEVMODEW).
#include "tools/zbn36print/names.h"

#include <cstddef>
#include <iterator>
#include <string>

namespace {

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

// The standard escapes an application may send besides the private family.
constexpr NamedCode kStandardEscapes[] = {
    {"SETCOPYCOUNT", SETCOPYCOUNT, "DWORD copies"},
    {"PASSTHROUGH", PASSTHROUGH, "WORD count, then that many bytes for the printer"},
};

}  // namespace

const PublicField kPublicFields[] = {
    {"dmOrientation", 7, offsetof(DEVMODEW, dmOrientation)},
    {"dmPaperSize", 8, offsetof(DEVMODEW, dmPaperSize)},
    {"dmPaperLength", 9, offsetof(DEVMODEW, dmPaperLength)},
    {"dmPaperWidth", 10, offsetof(DEVMODEW, dmPaperWidth)},
    {"dmScale", 11, offsetof(DEVMODEW, dmScale)},
    {"dmCopies", 12, offsetof(DEVMODEW, dmCopies)},
    {"dmDefaultSource", 13, offsetof(DEVMODEW, dmDefaultSource)},
    {"dmPrintQuality", 14, offsetof(DEVMODEW, dmPrintQuality)},
    {"dmColor", 15, offsetof(DEVMODEW, dmColor)},
    {"dmDuplex", 16, offsetof(DEVMODEW, dmDuplex)},
    {"dmYResolution", 17, offsetof(DEVMODEW, dmYResolution)},
    {"dmTTOption", 18, offsetof(DEVMODEW, dmTTOption)},
    {"dmCollate", 19, offsetof(DEVMODEW, dmCollate)},
    {"dmFormName", 20, offsetof(DEVMODEW, dmFormName)},
    {"dmNup", 25, offsetof(DEVMODEW, dmNup)},
    {"dmICMMethod", 27, offsetof(DEVMODEW, dmICMMethod)},
    {"dmICMIntent", 28, offsetof(DEVMODEW, dmICMIntent)},
    {"dmMediaType", 29, offsetof(DEVMODEW, dmMediaType)},
    {"dmDitherType", 30, offsetof(DEVMODEW, dmDitherType)},
};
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

std::string SettingNameOf(DWORD id)
{
    for (size_t i = 0; i < kSettingNamesCount; ++i)
        if (kSettingNames[i].value == id)
            return kSettingNames[i].name;
    return std::to_string(id);
}
