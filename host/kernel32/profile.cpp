// Private profile (INI) files. Every call reads the whole file and every write rewrites
// it whole, in the encoding it was found in: a BOM says UTF-8 or UTF-16, anything else
// is the ANSI code page; a new file is UTF-16LE. The first matching section and key win.
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/fault_site.h"
#include "host/kernel32/sandbox.h"

namespace {

using host::internal::EqualNoCase;

enum class Encoding { Ansi, Utf8, Utf16Le, Utf16Be };

struct Profile {
    Encoding encoding = Encoding::Utf16Le;
    std::vector<std::u16string> lines;  // without their line ends
};

enum class LineKind { Other, Section, Entry };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::u16string_view name;   // the section's or the key's, trimmed
    std::u16string_view value;  // an entry's, trimmed, matching quotes removed
};

struct SectionRange {
    size_t header;  // the "[name]" line
    size_t end;     // the next header, or the end of the file
};

constexpr DWORD kReadChunk = 64 * 1024;

// Guards read-modify-write of profile files among the process's threads.
std::mutex& ProfileLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::u16string_view Trimmed(std::u16string_view text)
{
    size_t first = text.find_first_not_of(u" \t");
    if (first == std::u16string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(u" \t") - first + 1);
}

ParsedLine Parse(std::u16string_view line)
{
    ParsedLine parsed;
    std::u16string_view text = Trimmed(line);
    if (text.empty() || text[0] == u';')
        return parsed;
    if (text[0] == u'[') {
        parsed.kind = LineKind::Section;
        size_t close = text.find(u']');
        parsed.name = Trimmed(text.substr(1, close == std::u16string_view::npos ? close : close - 1));
        return parsed;
    }
    size_t equals = text.find(u'=');
    if (equals == std::u16string_view::npos)
        return parsed;  // a line without '=' holds no key
    parsed.kind = LineKind::Entry;
    parsed.name = Trimmed(text.substr(0, equals));
    parsed.value = Trimmed(text.substr(equals + 1));
    std::u16string_view& value = parsed.value;
    if (value.size() >= 2 && (value[0] == u'"' || value[0] == u'\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return parsed;
}

std::optional<SectionRange> FindSection(const Profile& profile, std::u16string_view name, size_t from = 0)
{
    for (size_t i = from; i < profile.lines.size(); ++i) {
        ParsedLine line = Parse(profile.lines[i]);
        if (line.kind != LineKind::Section || !EqualNoCase(line.name, name))
            continue;
        size_t end = i + 1;
        while (end < profile.lines.size() && Parse(profile.lines[end]).kind != LineKind::Section)
            ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> FindEntry(const Profile& profile, const SectionRange& section, std::u16string_view key)
{
    for (size_t i = section.header + 1; i < section.end; ++i) {
        ParsedLine line = Parse(profile.lines[i]);
        if (line.kind == LineKind::Entry && EqualNoCase(line.name, key))
            return i;
    }
    return std::nullopt;
}

// A bare file name is in the Windows directory; NULL is win.ini.
std::u16string ProfilePath(LPCWSTR fileName)
{
    std::u16string_view name = fileName != nullptr ? std::u16string_view(fileName) : u"win.ini";
    if (name.find_first_of(u"\\/:") != std::u16string_view::npos)
        return std::u16string(name);
    WCHAR folder[MAX_PATH];
    UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    std::u16string path = length > 0 && length < MAX_PATH ? std::u16string(folder, length) : u"C:\\Windows";
    return path + u"\\" + std::u16string(name);
}

std::u16string Decode(const std::string& bytes, Encoding* encoding)
{
    auto starts = [&](std::string_view bom) { return bytes.compare(0, bom.size(), bom) == 0; };
    std::u16string text;
    if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
        *encoding = bytes[0] == '\xFF' ? Encoding::Utf16Le : Encoding::Utf16Be;
        int high = *encoding == Encoding::Utf16Le ? 1 : 0;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i + high]) << 8 |
                                          static_cast<unsigned char>(bytes[i + 1 - high]));
        return text;
    }
    bool utf8 = starts("\xEF\xBB\xBF");
    *encoding = utf8 ? Encoding::Utf8 : Encoding::Ansi;
    const char* start = bytes.data() + (utf8 ? 3 : 0);
    int count = static_cast<int>(bytes.size() - (utf8 ? 3 : 0));
    UINT codePage = utf8 ? CP_UTF8 : CP_ACP;
    int needed = count > 0 ? MultiByteToWideChar(codePage, 0, start, count, nullptr, 0) : 0;
    text.resize(static_cast<size_t>(needed));
    if (needed > 0)
        MultiByteToWideChar(codePage, 0, start, count, text.data(), needed);
    return text;
}

std::string Encode(const std::u16string& text, Encoding encoding)
{
    std::string bytes;
    if (encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be) {
        bool little = encoding == Encoding::Utf16Le;
        bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char16_t c : text) {
            char low = static_cast<char>(c & 0xFF);
            char high = static_cast<char>(c >> 8);
            bytes += little ? low : high;
            bytes += little ? high : low;
        }
        return bytes;
    }
    if (encoding == Encoding::Utf8)
        bytes = "\xEF\xBB\xBF";
    UINT codePage = encoding == Encoding::Utf8 ? CP_UTF8 : CP_ACP;
    int count = static_cast<int>(text.size());
    int needed = count > 0 ? WideCharToMultiByte(codePage, 0, text.data(), count, nullptr, 0, nullptr, nullptr) : 0;
    size_t at = bytes.size();
    bytes.resize(at + static_cast<size_t>(needed));
    if (needed > 0)
        WideCharToMultiByte(codePage, 0, text.data(), count, bytes.data() + at, needed, nullptr, nullptr);
    return bytes;
}

// ERROR_SUCCESS with the file's lines, or the error of opening or reading it.
DWORD ReadProfile(const std::u16string& path, Profile* profile)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    std::string bytes;
    DWORD error = ERROR_SUCCESS;
    for (DWORD read = kReadChunk; read > 0;) {
        size_t used = bytes.size();
        bytes.resize(used + kReadChunk);
        if (!ReadFile(file, bytes.data() + used, kReadChunk, &read, nullptr)) {
            error = GetLastError();
            read = 0;
        }
        bytes.resize(used + read);
    }
    CloseHandle(file);
    if (error != ERROR_SUCCESS)
        return error;
    std::u16string text = Decode(bytes, &profile->encoding);
    profile->lines.clear();
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        profile->lines.emplace_back(line);
        start = end + 1;
    }
    return ERROR_SUCCESS;
}

DWORD WriteProfile(const std::u16string& path, const Profile& profile)
{
    std::u16string text;
    for (const std::u16string& line : profile.lines)
        text += line + u"\r\n";
    std::string bytes = Encode(text, profile.encoding);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    DWORD error = ok && written == bytes.size() ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    return error;
}

// A value's protocol: cut to size-1 and NUL-terminated; the characters copied.
DWORD CopyValue(std::u16string_view value, LPWSTR buffer, DWORD size)
{
    size_t count = std::min<size_t>(value.size(), size - 1);
    value.copy(buffer, count);
    buffer[count] = 0;
    return static_cast<DWORD>(count);
}

// A list's protocol: each name NUL-terminated and one more NUL; a list that does not
// fit is cut to size-2 characters followed by two NULs and gives size-2.
DWORD CopyList(const std::vector<std::u16string_view>& names, LPWSTR buffer, DWORD size, bool* cut)
{
    std::u16string joined;
    for (std::u16string_view name : names) {
        joined += name;
        joined += u'\0';
    }
    *cut = joined.size() + 1 > size;
    if (size < 2) {
        buffer[0] = 0;
        return 0;
    }
    size_t count = *cut ? size - 2 : joined.size();
    joined.copy(buffer, count);
    buffer[count] = 0;
    if (*cut || names.empty())
        buffer[count + 1] = 0;  // a cut name's NUL and the list's; an empty list is two NULs
    return static_cast<DWORD>(count);
}

void AddDistinct(std::vector<std::u16string_view>& names, std::u16string_view name)
{
    for (std::u16string_view known : names)
        if (EqualNoCase(known, name))
            return;
    names.push_back(name);
}

std::vector<std::u16string_view> SectionNames(const Profile& profile)
{
    std::vector<std::u16string_view> names;
    for (const std::u16string& text : profile.lines) {
        ParsedLine line = Parse(text);
        if (line.kind == LineKind::Section)
            AddDistinct(names, line.name);
    }
    return names;
}

std::vector<std::u16string_view> KeyNames(const Profile& profile, std::u16string_view section)
{
    std::vector<std::u16string_view> names;
    std::optional<SectionRange> range = FindSection(profile, section);
    for (size_t i = range ? range->header + 1 : 0; range && i < range->end; ++i) {
        ParsedLine line = Parse(profile.lines[i]);
        if (line.kind == LineKind::Entry)
            AddDistinct(names, line.name);
    }
    return names;
}

// The value of section/key, or nullopt with the reason in *error.
std::optional<std::u16string> LookUp(LPCWSTR section, LPCWSTR key, LPCWSTR fileName, DWORD* error)
{
    Profile profile;
    std::lock_guard<std::mutex> guard(ProfileLock());
    *error = ReadProfile(ProfilePath(fileName), &profile);
    if (*error != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<SectionRange> range = FindSection(profile, section);
    std::optional<size_t> entry = range ? FindEntry(profile, *range, key) : std::nullopt;
    if (!entry) {
        *error = ERROR_FILE_NOT_FOUND;
        return std::nullopt;
    }
    return std::u16string(Parse(profile.lines[*entry]).value);
}

// Sets, deletes a key (value NULL) or deletes the section (key NULL) in `profile`;
// false when nothing changed.
bool Change(Profile& profile, std::u16string_view section, LPCWSTR key, LPCWSTR value)
{
    std::optional<SectionRange> range = FindSection(profile, section);
    if (key == nullptr) {
        bool changed = false;
        for (; range; range = FindSection(profile, section, range->header)) {
            profile.lines.erase(profile.lines.begin() + range->header, profile.lines.begin() + range->end);
            changed = true;
        }
        return changed;
    }
    std::optional<size_t> entry = range ? FindEntry(profile, *range, key) : std::nullopt;
    if (value == nullptr) {
        if (entry)
            profile.lines.erase(profile.lines.begin() + *entry);
        return entry.has_value();
    }
    if (entry) {
        std::u16string keyAsWritten(Parse(profile.lines[*entry]).name);
        profile.lines[*entry] = keyAsWritten + u"=" + value;
        return true;
    }
    std::u16string line = std::u16string(key) + u"=" + value;
    if (!range) {
        profile.lines.push_back(u"[" + std::u16string(section) + u"]");
        profile.lines.push_back(line);
        return true;
    }
    // A new key goes after the section's last non-blank line, before the blank lines.
    size_t at = range->end;
    while (at > range->header + 1 && Trimmed(profile.lines[at - 1]).empty())
        --at;
    profile.lines.insert(profile.lines.begin() + at, line);
    return true;
}

}  // namespace

// Copies the value of lpAppName/lpKeyName (blanks and matching quotes removed) or
// lpDefault (NULL = "", trailing blanks removed), cut to nSize-1 characters and
// NUL-terminated; returns the characters copied. A NULL lpAppName lists the sections,
// a NULL lpKeyName the section's keys. Last-error: ERROR_FILE_NOT_FOUND when the default
// was used, ERROR_MORE_DATA when cut, else ERROR_SUCCESS.
WINHOSTAPI DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                                 LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName)
{
    HOST_FAULT_SITE("GetPrivateProfileStringW");
    if (lpReturnedString == nullptr || nSize == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (host::internal::FailureDue("GetPrivateProfileStringW")) {
        lpReturnedString[0] = 0;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (lpAppName == nullptr || lpKeyName == nullptr) {
        Profile profile;
        std::lock_guard<std::mutex> guard(ProfileLock());
        DWORD error = ReadProfile(ProfilePath(lpFileName), &profile);
        std::vector<std::u16string_view> names =
            error != ERROR_SUCCESS ? std::vector<std::u16string_view>()
            : lpAppName == nullptr ? SectionNames(profile)
                                   : KeyNames(profile, lpAppName);
        bool cut = false;
        DWORD copied = CopyList(names, lpReturnedString, nSize, &cut);
        SetLastError(error != ERROR_SUCCESS ? error : cut ? ERROR_MORE_DATA : ERROR_SUCCESS);
        return copied;
    }
    DWORD error = ERROR_SUCCESS;
    std::optional<std::u16string> value = LookUp(lpAppName, lpKeyName, lpFileName, &error);
    std::u16string_view text = value ? std::u16string_view(*value) : lpDefault != nullptr ? lpDefault : u"";
    if (!value)
        text = text.substr(0, text.find_last_not_of(u" \t") + 1);  // npos + 1 is 0: all blank
    DWORD copied = CopyValue(text, lpReturnedString, nSize);
    SetLastError(!value ? error : copied < text.size() ? ERROR_MORE_DATA : ERROR_SUCCESS);
    return copied;
}

// An optional sign and the decimal digits that follow ("12abc" is 12, "abc" is 0, "0x10"
// is 0); nDefault when the key is missing or its value empty. Negative values come
// back as their UINT bit pattern.
WINHOSTAPI UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName)
{
    HOST_FAULT_SITE("GetPrivateProfileIntW");
    if (lpAppName == nullptr || lpKeyName == nullptr)
        return static_cast<UINT>(nDefault);
    if (host::internal::FailureDue("GetPrivateProfileIntW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return static_cast<UINT>(nDefault);
    }
    DWORD error = ERROR_SUCCESS;
    std::optional<std::u16string> value = LookUp(lpAppName, lpKeyName, lpFileName, &error);
    SetLastError(error);
    if (!value || value->empty())
        return static_cast<UINT>(nDefault);
    std::u16string_view text = *value;
    bool negative = text[0] == u'-';
    if (negative || text[0] == u'+')
        text.remove_prefix(1);
    UINT number = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            break;
        number = number * 10 + static_cast<UINT>(c - u'0');  // wraps, as Windows does
    }
    return negative ? 0u - number : number;
}

// Sets lpKeyName=lpString in lpAppName (appending the section or key when missing;
// the file is created when its folder exists). A NULL lpString deletes the key, a NULL
// lpKeyName every section of that name. NULL for all three only flushes (nothing is cached).
WINHOSTAPI BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                                  LPCWSTR lpFileName)
{
    HOST_FAULT_SITE("WritePrivateProfileStringW");
    if (lpAppName == nullptr) {
        if (lpKeyName == nullptr && lpString == nullptr)
            return TRUE;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (host::internal::FailureDue("WritePrivateProfileStringW")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::u16string path = ProfilePath(lpFileName);
    Profile profile;
    std::lock_guard<std::mutex> guard(ProfileLock());
    DWORD error = ReadProfile(path, &profile);
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) {
        SetLastError(error);
        return FALSE;
    }
    if (Change(profile, lpAppName, lpKeyName, lpString))
        error = WriteProfile(path, profile);
    else
        error = ERROR_SUCCESS;
    SetLastError(error);
    return error == ERROR_SUCCESS;
}
