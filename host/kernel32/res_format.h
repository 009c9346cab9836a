// The compiled resource format (.res, as windres -O res writes it) and lookups in
// it. An HRSRC is the address of a ResourceEntry, checked against its image.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace host::internal {

// A resource type or name: an ordinal (0xFFFF then the id in the file) or a string.
struct ResourceId {
    bool named = false;   // a string name rather than an ordinal
    WORD ordinal = 0;
    std::u16string name;  // when named
};

struct ResourceEntry {
    ResourceId type;
    ResourceId name;
    WORD language = 0;
    DWORD offset = 0;  // of the data within the image's bytes
    DWORD size = 0;
};

// A data module's file and its entries; neither changes once loaded.
struct ResourceImage {
    std::vector<BYTE> bytes;
    std::vector<ResourceEntry> entries;
};

// The 32-byte empty entry every .res file starts with.
inline constexpr size_t kEmptyEntrySize = 32;
bool IsResourceFile(const BYTE* bytes, size_t size);
// Reads the entries of image->bytes up to the first one that is not sound (a size
// past the end, an unterminated name); false when the file does not start with the
// empty entry.
bool ParseResourceFile(ResourceImage* image);

// A caller's type or name: MAKEINTRESOURCEW(id), "#123" (the ordinal 123) or a string.
ResourceId ResourceIdOf(LPCWSTR id);

// The entry of (type, name) in `language`; NULL with ERROR_RESOURCE_TYPE_NOT_FOUND,
// ERROR_RESOURCE_NAME_NOT_FOUND or ERROR_RESOURCE_LANG_NOT_FOUND in *error.
const ResourceEntry* FindEntryInLanguage(const ResourceImage& image, const ResourceId& type, const ResourceId& name,
                                         WORD language, DWORD* error);
// The same in the system's choice of language: neutral, the user's UI language, its
// primary language with SUBLANG_DEFAULT, en-US, then the lowest LANGID there is.
const ResourceEntry* FindEntryOfChoice(const ResourceImage& image, const ResourceId& type, const ResourceId& name,
                                       DWORD* error);

}  // namespace host::internal
