// Temporary file names: <path>\<prefix><hex>.TMP, made unique by creating the file.
#include <windows.h>

#include <atomic>
#include <string>

#include "host/base/fault_site.h"

namespace {

// Builds temporary file names from a folder, a short prefix and a 16-bit number in hex. A nonzero
// number from the caller is only formatted, and no file is touched. For zero, numbers are drawn
// from this process-wide counter until one can be created as a new file, which is then closed and
// left in place to reserve the name. The number used is returned, and 0 means failure.
std::atomic<UINT> g_nextNumber{1};

std::u16string NameOf(LPCWSTR path, LPCWSTR prefix, UINT number)
{
    std::u16string name(path);
    if (!name.empty() && name.back() != u'\\')
        name += u'\\';
    // At most three prefix characters are used; a null prefix adds none.
    for (int i = 0; prefix != nullptr && i < 3 && prefix[i] != 0; ++i)
        name += prefix[i];
    static const char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string digits;
    // Takes the lowest hex digit first and inserts each in front, so 0x1A2B becomes "1A2B" with no
    // leading zeros.
    for (UINT n = number; n != 0 || digits.empty(); n >>= 4)
        digits.insert(digits.begin(), kHex[n & 0xF]);
    return name + digits + u".TMP";
}

}  // namespace

WINHOSTAPI UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique,
                                        LPWSTR lpTempFileName)
{
    HOST_FAULT_SITE("GetTempFileNameW");
    if (lpPathName == nullptr || lpTempFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (host::internal::FailureDue("GetTempFileNameW")) {
        SetLastError(ERROR_DISK_FULL);
        return 0;
    }
    // Only the low 16 bits count: 0x10001 acts as 1, and 0x10000 as 0, which starts the search.
    UINT number = uUnique & 0xFFFF;
    std::u16string name;
    if (number != 0) {
        name = NameOf(lpPathName, lpPrefixString, number);
    } else {
        for (int tries = 0; tries < 0x10000; ++tries) {
            number = g_nextNumber.fetch_add(1) & 0xFFFF;
            // The counter wraps through 0 after masking; 0 is skipped because it is the failure
            // result.
            if (number == 0)
                continue;
            name = NameOf(lpPathName, lpPrefixString, number);
            // CREATE_NEW tests for the name and takes it in one step, so two processes cannot both
            // get the same file.
            HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                CloseHandle(file);
                break;
            }
            if (GetLastError() != ERROR_FILE_EXISTS)
                return 0;  // the folder cannot take the file; last-error is CreateFileW's
            // Marks this try as failed, so running out of tries leaves 0 for the check below.
            number = 0;
        }
        if (number == 0) {
            SetLastError(ERROR_FILE_EXISTS);
            return 0;
        }
    }
    // The NUL needs a slot too, so the longest name that passes has MAX_PATH - 1 = 259 characters.
    if (name.size() >= MAX_PATH) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    name.copy(lpTempFileName, name.size());
    lpTempFileName[name.size()] = 0;
    return number;
}
