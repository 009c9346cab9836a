// Registry keys under HKEY_LOCAL_MACHINE: the values a test places, read through open keys.
// Names of keys and values match without regard to case.
#include <windows.h>
#include <winreg.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/fault_site.h"
#include "host/base/handle_table.h"
#include "host/base/reset_registry.h"
#include "host/testing.h"

namespace {

// Answers registry opens, queries and closes from a map in memory. Tests fill the map through the
// SetMachineRegistry functions; RegOpenKeyExW joins the parent's path and the sub-key into one
// upper-case path and hands out a handle that stands for it, and RegQueryValueExW turns the handle
// back into the path and looks that up afresh. The map and the handle table share one mutex, which
// PathOf and KeyExists expect their caller to hold.
constexpr ULONG_PTR kKeyTag = 0x4B000000;   // 'K': keeps key handles apart from other families

struct Value {
    DWORD type;
    std::vector<BYTE> data;
};

struct RegistryState {
    std::mutex lock;
    std::map<std::u16string, std::map<std::u16string, Value>> keys;   // upper-case paths; guarded by lock
    // Guarded by lock too, since HandleTable has none of its own. An entry is a path, not a
    // reference into keys, so clearing keys leaves nothing dangling.
    host::internal::HandleTable<HKEY, std::u16string, kKeyTag> open;   // the open key's path
};

RegistryState& State()
{
    static RegistryState* state = new RegistryState;
    return *state;
}

// Folds only a to z; other letters must match exactly. Stored and requested names both pass
// through here, so the maps can compare plainly.
std::u16string Upper(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return text;
}

// Open handles survive a reset: they can still be closed, but a query through one gives
// ERROR_FILE_NOT_FOUND until its key holds values again.
void ResetRegistry()
{
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.keys.clear();
}

[[maybe_unused]] const bool g_resetRegistered = host::internal::RegisterReset(&ResetRegistry);

// The path of an open or predefined key; false for a wrong handle. HKEY_LOCAL_MACHINE is "".
bool PathOf(RegistryState& state, HKEY key, std::u16string* path, bool* served)
{
    const auto root = reinterpret_cast<ULONG_PTR>(key);
    // Predefined keys have no table entry. One other than HKEY_LOCAL_MACHINE is valid but not
    // served, so callers answer ERROR_FILE_NOT_FOUND for it and keep ERROR_INVALID_HANDLE for
    // unknown handles.
    if (root >= 0x80000000u && root <= 0x80000006u) {
        *served = root == 0x80000002u;
        path->clear();
        return true;
    }
    const std::u16string* open = state.open.Find(key);
    if (open == nullptr)
        return false;
    *served = true;
    *path = *open;
    return true;
}

// A key exists when a value lies in it or below it.
bool KeyExists(const RegistryState& state, const std::u16string& path)
{
    if (path.empty())
        return true;
    auto at = state.keys.lower_bound(path);
    // The match must end at a whole path component: a stored SOFTWARE\APPS does not make
    // SOFTWARE\APP exist.
    return at != state.keys.end() && at->first.compare(0, path.size(), path) == 0 &&
           (at->first.size() == path.size() || at->first[path.size()] == u'\\');
}

}  // namespace

namespace host {

__attribute__((visibility("default"))) void SetMachineRegistryValue(const std::u16string& keyPath,
                                                                    const std::u16string& name, DWORD type,
                                                                    const std::vector<BYTE>& data)
{
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Only the case is changed, so keyPath must be relative to HKEY_LOCAL_MACHINE and have no
    // backslash at either end, the form RegOpenKeyExW looks up. Placing the same value again
    // replaces it.
    state.keys[Upper(keyPath)][Upper(name)] = Value{type, data};
}

__attribute__((visibility("default"))) void SetMachineRegistryText(const std::u16string& keyPath,
                                                                   const std::u16string& name, const std::u16string& text)
{
    // The NUL is part of the data: "AB" becomes 3 units, so RegQueryValueExW reports 6 bytes.
    std::vector<BYTE> data((text.size() + 1) * sizeof(char16_t));
    std::memcpy(data.data(), text.c_str(), data.size());
    SetMachineRegistryValue(keyPath, name, REG_SZ, data);
}

}  // namespace host

WINHOSTAPI LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult)
{
    HOST_FAULT_SITE("RegOpenKeyExW");
    (void)ulOptions;
    (void)samDesired;
    if (phkResult == nullptr)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    // Asked before the handle is checked, so a call with a wrong handle also uses up an armed
    // failure.
    if (host::internal::FailureDue("RegOpenKeyExW"))
        return ERROR_ACCESS_DENIED;
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    std::u16string path;
    bool served = false;
    if (!PathOf(state, hKey, &path, &served))
        return ERROR_INVALID_HANDLE;
    std::u16string sub = lpSubKey != nullptr ? Upper(lpSubKey) : std::u16string();
    while (!sub.empty() && sub.back() == u'\\')
        sub.pop_back();
    if (!sub.empty() && sub.front() == u'\\')
        return ERROR_FILE_NOT_FOUND;
    if (!sub.empty())
        path = path.empty() ? sub : path + u"\\" + sub;
    if (!served || !KeyExists(state, path))
        return ERROR_FILE_NOT_FOUND;
    *phkResult = state.open.Add(path);
    return *phkResult != nullptr ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

WINHOSTAPI LSTATUS WINAPI RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult)
{
    HOST_FAULT_SITE("RegOpenKeyW");
    // Passes both fault sites, so a fault armed for RegOpenKeyExW strikes here as well.
    return RegOpenKeyExW(hKey, lpSubKey, 0, KEY_READ, phkResult);
}

WINHOSTAPI LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                           LPBYTE lpData, LPDWORD lpcbData)
{
    HOST_FAULT_SITE("RegQueryValueExW");
    if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr))
        return ERROR_INVALID_PARAMETER;
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    std::u16string path;
    bool served = false;
    if (!PathOf(state, hKey, &path, &served))
        return ERROR_INVALID_HANDLE;
    // A key that exists only through its sub-keys can be opened but has no entry of its own, so
    // its queries end here.
    auto key = state.keys.find(path);
    if (!served || key == state.keys.end())
        return ERROR_FILE_NOT_FOUND;
    auto value = key->second.find(Upper(lpValueName != nullptr ? lpValueName : u""));
    if (value == key->second.end())
        return ERROR_FILE_NOT_FOUND;
    if (lpType != nullptr)
        *lpType = value->second.type;
    const auto size = static_cast<DWORD>(value->second.data.size());
    if (lpcbData == nullptr)
        return ERROR_SUCCESS;
    // The caller's room is saved before the size overwrites it. With 6 bytes stored and room for
    // 4, the caller gets the type, the size 6 and ERROR_MORE_DATA, and lpData stays untouched.
    const DWORD room = *lpcbData;
    *lpcbData = size;
    if (lpData == nullptr)
        return ERROR_SUCCESS;
    if (room < size)
        return ERROR_MORE_DATA;
    if (size != 0)
        std::memcpy(lpData, value->second.data.data(), size);
    return ERROR_SUCCESS;
}

WINHOSTAPI LSTATUS WINAPI RegCloseKey(HKEY hKey)
{
    HOST_FAULT_SITE("RegCloseKey");
    const auto root = reinterpret_cast<ULONG_PTR>(hKey);
    if (root >= 0x80000000u && root <= 0x80000006u)
        return ERROR_SUCCESS;
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Slots of this table are not reused, so closing a handle twice gives ERROR_INVALID_HANDLE and
    // cannot hit a newer key.
    return state.open.Remove(hKey).has_value() ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
