// Names a job file may use for settings and escape codes. The setting and private
// escape tables are generated from the driver's own enums at build time.
#pragma once
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

struct NamedCode {
    const char* name;
    DWORD value;
    const char* note;   // the enum line's comment; may be empty
};

// Generated (name_tables.cpp in the build tree).
extern const NamedCode kSettingNames[];
extern const size_t kSettingNamesCount;
extern const NamedCode kEscapeNames[];
extern const size_t kEscapeNamesCount;

// A public DEVMODEW field by its Windows name; id is its setting id (its position in DEVMODEW).
struct PublicField {
    const char* name;
    DWORD id;
    WORD offset;   // offsetof(DEVMODEW, field)
};
extern const PublicField kPublicFields[];
extern const size_t kPublicFieldsCount;

// Lookups ignore case. NULL when the name is unknown.
const NamedCode* FindSettingName(std::string_view name);   // SettingId names
const PublicField* FindPublicField(std::string_view name); // dmXxx names
const NamedCode* FindEscapeName(std::string_view name);    // PrivateEscape names, SETCOPYCOUNT, PASSTHROUGH
// A readable name of an id for messages: the enum name, else the decimal number.
std::string SettingNameOf(DWORD id);
