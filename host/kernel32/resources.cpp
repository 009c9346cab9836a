// Resources of data modules: the .res parser and the kernel32 lookups. Every read
// of the file is bounded by its size; ELF modules carry no resources on this host.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "host/base/fault_site.h"
#include "host/base/resource_lookup.h"
#include "host/kernel32/modules.h"
#include "host/kernel32/res_format.h"
#include "host/kernel32/sandbox.h"

namespace host::internal {
namespace {

constexpr WORD kOrdinalMark = 0xFFFF;
constexpr size_t kPrefixSize = 8;        // DataSize, HeaderSize
constexpr size_t kFixedTailSize = 16;    // DataVersion, MemoryFlags, LanguageId, Version, Characteristics
constexpr size_t kLanguageInTail = 6;
constexpr LANGID kEnglishUs = 0x0409;

WORD ReadWord(const BYTE* at)
{
    WORD value;
    memcpy(&value, at, sizeof(value));
    return value;
}

DWORD ReadDword(const BYTE* at)
{
    DWORD value;
    memcpy(&value, at, sizeof(value));
    return value;
}

size_t AlignToDword(size_t offset)
{
    return (offset + 3) & ~static_cast<size_t>(3);
}

// A type or name field in [*at, end): an ordinal or a NUL-terminated string, then
// padding to a DWORD. False when it does not fit.
bool ReadIdField(const BYTE* bytes, size_t end, size_t* at, ResourceId* id)
{
    if (end - *at < sizeof(WORD))
        return false;
    if (ReadWord(bytes + *at) == kOrdinalMark) {
        if (end - *at < 2 * sizeof(WORD))
            return false;
        id->named = false;
        id->ordinal = ReadWord(bytes + *at + sizeof(WORD));
        *at += 2 * sizeof(WORD);
        return true;
    }
    id->named = true;
    id->name.clear();
    for (size_t p = *at; end - p >= sizeof(WORD); p += sizeof(WORD)) {
        WORD c = ReadWord(bytes + p);
        if (c == 0) {
            *at = std::min(AlignToDword(p + sizeof(WORD)), end);
            return true;
        }
        id->name += static_cast<char16_t>(c);
    }
    return false;
}

bool SameId(const ResourceId& a, const ResourceId& b)
{
    return a.named == b.named && (a.named ? EqualNoCase(a.name, b.name) : a.ordinal == b.ordinal);
}

// The languages of (type, name), ascending; empty with the Windows error when absent.
std::vector<WORD> LanguagesOf(const ResourceImage& image, const ResourceId& type, const ResourceId& name, DWORD* error)
{
    std::vector<WORD> languages;
    bool typeSeen = false;
    for (const ResourceEntry& entry : image.entries) {
        if (!SameId(entry.type, type))
            continue;
        typeSeen = true;
        if (SameId(entry.name, name))
            languages.push_back(entry.language);
    }
    std::sort(languages.begin(), languages.end());
    languages.erase(std::unique(languages.begin(), languages.end()), languages.end());
    if (languages.empty())
        *error = typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
    return languages;
}

// The resources of a module, or false with the error FindResource reports.
bool ImageOf(HMODULE module, std::shared_ptr<const ResourceImage>* image, DWORD* error)
{
    if (!ResourceImageOfModule(module, image)) {
        *error = ERROR_MOD_NOT_FOUND;
        return false;
    }
    if (*image == nullptr) {
        *error = ERROR_RESOURCE_TYPE_NOT_FOUND;  // an ELF module: no resource section here
        return false;
    }
    return true;
}

const ResourceEntry* EntryOfHandle(const ResourceImage& image, HRSRC resource)
{
    auto at = reinterpret_cast<ULONG_PTR>(resource);
    auto first = reinterpret_cast<ULONG_PTR>(image.entries.data());
    size_t bytes = image.entries.size() * sizeof(ResourceEntry);
    if (at < first || at - first >= bytes || (at - first) % sizeof(ResourceEntry) != 0)
        return nullptr;
    return &image.entries[(at - first) / sizeof(ResourceEntry)];
}

// The entry an HRSRC names, in hModule's resources or (hModule NULL) any data module's.
bool FindHandle(HMODULE module, HRSRC resource, std::shared_ptr<const ResourceImage>* image,
                const ResourceEntry** entry)
{
    std::vector<std::shared_ptr<const ResourceImage>> candidates;
    std::shared_ptr<const ResourceImage> own;
    if (module != nullptr) {
        if (ResourceImageOfModule(module, &own) && own != nullptr)
            candidates.push_back(own);
    } else {
        candidates = LoadedResourceImages();
    }
    for (const std::shared_ptr<const ResourceImage>& candidate : candidates) {
        if (const ResourceEntry* found = EntryOfHandle(*candidate, resource)) {
            *image = candidate;
            *entry = found;
            return true;
        }
    }
    return false;
}

HRSRC HandleOf(const ResourceEntry* entry)
{
    return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(entry));
}

}  // namespace

bool IsResourceFile(const BYTE* bytes, size_t size)
{
    static constexpr BYTE kEmptyEntry[16] = {0, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
    return size >= kEmptyEntrySize && memcmp(bytes, kEmptyEntry, sizeof(kEmptyEntry)) == 0;
}

bool ParseResourceFile(ResourceImage* image)
{
    const BYTE* bytes = image->bytes.data();
    size_t size = image->bytes.size();
    image->entries.clear();
    if (!IsResourceFile(bytes, size) || size > 0xFFFFFFFFu)
        return false;
    for (size_t at = 0; size - at >= kPrefixSize;) {
        DWORD dataSize = ReadDword(bytes + at);
        DWORD headerSize = ReadDword(bytes + at + 4);
        if (headerSize < kPrefixSize + 2 * 2 * sizeof(WORD) + kFixedTailSize || headerSize > size - at ||
            dataSize > size - at - headerSize)
            break;
        size_t headerEnd = at + headerSize;
        size_t field = at + kPrefixSize;
        ResourceEntry entry;
        if (!ReadIdField(bytes, headerEnd, &field, &entry.type) || !ReadIdField(bytes, headerEnd, &field, &entry.name) ||
            headerEnd - field < kFixedTailSize)
            break;
        entry.language = ReadWord(bytes + field + kLanguageInTail);
        entry.offset = static_cast<DWORD>(headerEnd);
        entry.size = dataSize;
        if (entry.type.named || entry.type.ordinal != 0)  // type 0 is the empty entry
            image->entries.push_back(std::move(entry));
        at = std::min(AlignToDword(headerEnd + dataSize), size);
    }
    return true;
}

ResourceId ResourceIdOf(LPCWSTR id)
{
    ResourceId result;
    if (IS_INTRESOURCE(id)) {
        result.ordinal = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(id));
        return result;
    }
    std::u16string_view text(id);
    // "#123" names the ordinal 123.
    if (text.size() > 1 && text.size() <= 6 && text[0] == u'#' &&
        std::all_of(text.begin() + 1, text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        DWORD value = 0;
        for (char16_t c : text.substr(1))
            value = value * 10 + (c - u'0');
        if (value <= 0xFFFF) {
            result.ordinal = static_cast<WORD>(value);
            return result;
        }
    }
    result.named = true;
    result.name = text;
    return result;
}

const ResourceEntry* FindEntryInLanguage(const ResourceImage& image, const ResourceId& type, const ResourceId& name,
                                         WORD language, DWORD* error)
{
    if (LanguagesOf(image, type, name, error).empty())
        return nullptr;
    for (const ResourceEntry& entry : image.entries)
        if (entry.language == language && SameId(entry.type, type) && SameId(entry.name, name))
            return &entry;
    *error = ERROR_RESOURCE_LANG_NOT_FOUND;
    return nullptr;
}

const ResourceEntry* FindEntryOfChoice(const ResourceImage& image, const ResourceId& type, const ResourceId& name,
                                       DWORD* error)
{
    std::vector<WORD> languages = LanguagesOf(image, type, name, error);
    if (languages.empty())
        return nullptr;
    LANGID user = GetUserDefaultUILanguage();
    const LANGID preferred[] = {MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), user,
                                MAKELANGID(PRIMARYLANGID(user), SUBLANG_DEFAULT), kEnglishUs};
    WORD chosen = languages.front();
    for (LANGID candidate : preferred) {
        if (std::binary_search(languages.begin(), languages.end(), candidate)) {
            chosen = candidate;
            break;
        }
    }
    return FindEntryInLanguage(image, type, name, chosen, error);
}

// Exported so that tests can ask it too.
__attribute__((visibility("default"))) bool ResourceOfData(const void* data, WORD* typeId, WORD* id)
{
    for (const std::shared_ptr<const ResourceImage>& image : LoadedResourceImages()) {
        for (const ResourceEntry& entry : image->entries) {
            if (image->bytes.data() + entry.offset == data) {
                *typeId = entry.type.named ? 0 : entry.type.ordinal;
                *id = entry.name.named ? 0 : entry.name.ordinal;
                return true;
            }
        }
    }
    return false;
}

}  // namespace host::internal

using host::internal::ResourceEntry;
using host::internal::ResourceImage;

// Calls lpEnumFunc for each language of (lpType, lpName) in ascending LANGID order,
// until it returns FALSE; TRUE then. FALSE with ERROR_RESOURCE_TYPE_NOT_FOUND or
// ERROR_RESOURCE_NAME_NOT_FOUND when there is none.
WINHOSTAPI BOOL WINAPI EnumResourceLanguagesW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName,
                                              ENUMRESLANGPROCW lpEnumFunc, LONG_PTR lParam)
{
    HOST_FAULT_SITE("EnumResourceLanguagesW");
    if (lpEnumFunc == nullptr || lpType == nullptr || lpName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<const ResourceImage> image;  // keeps the data alive should the callback free the module
    DWORD error = ERROR_SUCCESS;
    if (!host::internal::ImageOf(hModule, &image, &error)) {
        SetLastError(error);
        return FALSE;
    }
    std::vector<WORD> languages = host::internal::LanguagesOf(*image, host::internal::ResourceIdOf(lpType),
                                                              host::internal::ResourceIdOf(lpName), &error);
    if (languages.empty()) {
        SetLastError(error);
        return FALSE;
    }
    for (WORD language : languages)
        if (!lpEnumFunc(hModule, lpType, lpName, language, lParam))
            break;
    return TRUE;
}

// The resource in the system's choice of language: neutral, the user's UI language,
// its primary language with SUBLANG_DEFAULT, en-US, else the lowest LANGID present.
// Note the argument order: name before type.
WINHOSTAPI HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType)
{
    HOST_FAULT_SITE("FindResourceW");
    std::shared_ptr<const ResourceImage> image;
    DWORD error = ERROR_SUCCESS;
    const ResourceEntry* entry = nullptr;
    if (host::internal::ImageOf(hModule, &image, &error))
        entry = host::internal::FindEntryOfChoice(*image, host::internal::ResourceIdOf(lpType),
                                                  host::internal::ResourceIdOf(lpName), &error);
    if (entry == nullptr) {
        SetLastError(error);
        return nullptr;
    }
    return host::internal::HandleOf(entry);
}

// The resource in exactly wLanguage (ERROR_RESOURCE_LANG_NOT_FOUND otherwise);
// MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL) asks for the system's choice, as documented.
WINHOSTAPI HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage)
{
    HOST_FAULT_SITE("FindResourceExW");
    std::shared_ptr<const ResourceImage> image;
    DWORD error = ERROR_SUCCESS;
    const ResourceEntry* entry = nullptr;
    if (host::internal::ImageOf(hModule, &image, &error)) {
        host::internal::ResourceId type = host::internal::ResourceIdOf(lpType);
        host::internal::ResourceId name = host::internal::ResourceIdOf(lpName);
        entry = wLanguage == MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)
                    ? host::internal::FindEntryOfChoice(*image, type, name, &error)
                    : host::internal::FindEntryInLanguage(*image, type, name, wLanguage, &error);
    }
    if (entry == nullptr) {
        SetLastError(error);
        return nullptr;
    }
    return host::internal::HandleOf(entry);
}

// The resource's data; it stays valid until the module is freed. An HRSRC that is
// not one of the module's (or, for NULL, of any data module's) gives ERROR_INVALID_HANDLE.
WINHOSTAPI HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo)
{
    HOST_FAULT_SITE("LoadResource");
    std::shared_ptr<const ResourceImage> image;
    const ResourceEntry* entry = nullptr;
    if (hResInfo == nullptr || !host::internal::FindHandle(hModule, hResInfo, &image, &entry)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<BYTE*>(image->bytes.data() + entry->offset);
}

// The data's address: a loaded resource is its own lock.
WINHOSTAPI LPVOID WINAPI LockResource(HGLOBAL hResData)
{
    HOST_FAULT_SITE("LockResource");
    return hResData;
}

// The resource's size in bytes; 0 with ERROR_INVALID_HANDLE for an HRSRC of no module.
WINHOSTAPI DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo)
{
    HOST_FAULT_SITE("SizeofResource");
    std::shared_ptr<const ResourceImage> image;
    const ResourceEntry* entry = nullptr;
    if (hResInfo == nullptr || !host::internal::FindHandle(hModule, hResInfo, &image, &entry)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return entry->size;
}

// Nothing to release: the data lives as long as its module.
WINHOSTAPI BOOL WINAPI FreeResource(HGLOBAL hResData)
{
    HOST_FAULT_SITE("FreeResource");
    return TRUE;
}
