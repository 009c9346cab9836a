// The sandbox's path mapping, shared by the file, folder and module code:
// Windows paths are normalised lexically, then matched case-insensitively below the root.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace host::internal {

// The process's current directory (the spooler's): relative paths start here.
inline constexpr char16_t kCurrentDirectory[] = u"C:\\Windows\\System32";
// The sandbox's one user profile is C:\Users\<kUserName>.
inline constexpr char16_t kUserName[] = u"User";

// UTF-16 <-> UTF-8 for Linux names, by the CP_UTF8 code page's rule: an unpaired
// surrogate, and each maximal invalid part of a byte sequence, become one U+FFFD;
// Utf8ToUtf16Strict refuses them instead (MB_ERR_INVALID_CHARS).
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
bool Utf8ToUtf16Strict(std::string_view text, std::u16string* out);

// Case-insensitive comparison as the file system does it (simple upper-casing).
bool EqualNoCase(std::u16string_view a, std::u16string_view b);

// "C:\A\B" from any accepted form (relative, '/', ".", "..", "\\?\C:\..."); the drive
// letter upper-case, no trailing separator except after the drive. False with the
// Win32 error when the path is refused.
bool FullWindowsPath(LPCWSTR path, std::u16string* full, DWORD* error);

struct MappedPath {
    std::u16string windowsPath;   // FullWindowsPath's result
    std::string linuxPath;        // existing components as found, the rest as given
    bool parentExists = false;    // the containing folder exists (FILE vs PATH_NOT_FOUND)
};
bool MapWindowsPath(LPCWSTR path, MappedPath* mapped, DWORD* error);

// The Windows name of a Linux path: a drive of the sandbox when below its root, else "Z:\...".
std::u16string WindowsPathOfLinux(const std::string& linuxPath);

// The last component of a Windows path.
std::u16string_view FileNameOf(std::u16string_view windowsPath);

DWORD Win32ErrorOfErrno(int error);
// mkdir -p; false with errno set.
bool CreateLinuxDirectories(const std::string& linuxPath);

// The host made, removed or renamed `linuxPath`: the path mapper's listing of the folder
// holding it is read again when next needed, and so is every listing below it. Every
// change the host makes in the sandbox's folders reports itself here.
void ForgetListing(const std::string& linuxPath);

}  // namespace host::internal
