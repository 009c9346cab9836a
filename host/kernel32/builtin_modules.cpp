// The modules the host answers itself, "kernel32.dll", "PSAPI.DLL" and "hhctrl.ocx", with their
// export tables, and the loader's test switches that remove modules and exports.
#include <htmlhelp.h>
#include <psapi.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/base/reset_registry.h"
#include "host/kernel32/modules.h"
#include "host/kernel32/sandbox.h"
#include "host/testing.h"

// kernel32 functions of other host files are referenced weakly: one not linked
// into this build is left out of the table instead of failing the link.
#pragma weak GlobalAlloc
#pragma weak GlobalFree
#pragma weak GlobalLock
#pragma weak GlobalUnlock
#pragma weak GlobalSize
#pragma weak GlobalFlags
#pragma weak GlobalHandle
#pragma weak InitializeCriticalSection
#pragma weak InitializeCriticalSectionEx
#pragma weak EnterCriticalSection
#pragma weak TryEnterCriticalSection
#pragma weak LeaveCriticalSection
#pragma weak DeleteCriticalSection
#pragma weak InterlockedIncrement
#pragma weak InterlockedDecrement
#pragma weak GetCurrentThreadId
#pragma weak GetCurrentProcessId
#pragma weak GetCurrentProcess
#pragma weak GetUserDefaultLangID
#pragma weak GetUserDefaultUILanguage
#pragma weak GetSystemDefaultLangID
#pragma weak GetACP
#pragma weak GetOEMCP
#pragma weak MultiByteToWideChar
#pragma weak WideCharToMultiByte
#pragma weak lstrlenW
#pragma weak lstrcmpW
#pragma weak lstrcmpiW
#pragma weak lstrcpynW
#pragma weak lstrlenA
#pragma weak RaiseException
#pragma weak GetComputerNameW
#pragma weak HtmlHelpW

namespace host::internal {
namespace {

// Through void (*)(): the one function type every other one converts to without a warning.
template <typename Function>
FARPROC AsFarProc(Function* function)
{
    // An unlinked weak function has a null address, and both casts keep it null, which is what
    // BuiltinExportOf tests for.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

// The name string and the address come from one identifier, so a row cannot pair a name with
// another function.
#define HOST_EXPORT(function) {#function, AsFarProc(&function)}

// A weak function that was not linked still has its row here, with a null proc. Row order does not
// matter to the linear search in BuiltinExportOf as long as each name appears once.
const BuiltinExport kKernel32Exports[] = {
    HOST_EXPORT(GetLastError),
    HOST_EXPORT(SetLastError),
    HOST_EXPORT(GlobalAlloc),
    HOST_EXPORT(GlobalFree),
    HOST_EXPORT(GlobalLock),
    HOST_EXPORT(GlobalUnlock),
    HOST_EXPORT(GlobalSize),
    HOST_EXPORT(GlobalFlags),
    HOST_EXPORT(GlobalHandle),
    HOST_EXPORT(InitializeCriticalSection),
    HOST_EXPORT(InitializeCriticalSectionEx),
    HOST_EXPORT(EnterCriticalSection),
    HOST_EXPORT(TryEnterCriticalSection),
    HOST_EXPORT(LeaveCriticalSection),
    HOST_EXPORT(DeleteCriticalSection),
    HOST_EXPORT(InterlockedIncrement),
    HOST_EXPORT(InterlockedDecrement),
    HOST_EXPORT(GetCurrentThreadId),
    HOST_EXPORT(GetCurrentProcessId),
    HOST_EXPORT(GetCurrentProcess),
    HOST_EXPORT(LoadLibraryW),
    HOST_EXPORT(LoadLibraryExW),
    HOST_EXPORT(FreeLibrary),
    HOST_EXPORT(GetProcAddress),
    HOST_EXPORT(GetModuleFileNameW),
    HOST_EXPORT(GetModuleHandleW),
    HOST_EXPORT(GetModuleHandleExW),
    HOST_EXPORT(ActivateActCtx),
    HOST_EXPORT(DeactivateActCtx),
    HOST_EXPORT(CreateFileW),
    HOST_EXPORT(ReadFile),
    HOST_EXPORT(WriteFile),
    HOST_EXPORT(GetFileSize),
    HOST_EXPORT(SetFilePointer),
    HOST_EXPORT(CloseHandle),
    HOST_EXPORT(CreateDirectoryW),
    HOST_EXPORT(DeleteFileW),
    HOST_EXPORT(CopyFileW),
    HOST_EXPORT(GetFileAttributesW),
    HOST_EXPORT(GetSystemDirectoryW),
    HOST_EXPORT(GetWindowsDirectoryW),
    HOST_EXPORT(GetTempPathW),
    HOST_EXPORT(EnumResourceLanguagesW),
    HOST_EXPORT(FindResourceW),
    HOST_EXPORT(FindResourceExW),
    HOST_EXPORT(LoadResource),
    HOST_EXPORT(LockResource),
    HOST_EXPORT(SizeofResource),
    HOST_EXPORT(FreeResource),
    HOST_EXPORT(GetUserDefaultLangID),
    HOST_EXPORT(GetUserDefaultUILanguage),
    HOST_EXPORT(GetSystemDefaultLangID),
    HOST_EXPORT(GetACP),
    HOST_EXPORT(GetOEMCP),
    HOST_EXPORT(MultiByteToWideChar),
    HOST_EXPORT(WideCharToMultiByte),
    HOST_EXPORT(lstrlenW),
    HOST_EXPORT(lstrcmpW),
    HOST_EXPORT(lstrcmpiW),
    HOST_EXPORT(lstrcpynW),
    HOST_EXPORT(lstrlenA),
    HOST_EXPORT(RaiseException),
    HOST_EXPORT(GetComputerNameW),
    // kernel32 carries PSAPI's module functions under K32 names, as since Windows 7.
    {"K32EnumProcessModules", AsFarProc(&EnumProcessModules)},
    {"K32GetModuleInformation", AsFarProc(&GetModuleInformation)},
};

// These are the same two functions as the K32 rows above, so either module's lookup gives the same
// address.
const BuiltinExport kPsapiExports[] = {
    HOST_EXPORT(EnumProcessModules),
    HOST_EXPORT(GetModuleInformation),
};

// HtmlHelpW is weak: without it this row has a null proc, yet hhctrl.ocx is still listed in
// kBuiltins, so the module exists while its export is not found.
const BuiltinExport kHtmlHelpExports[] = {
    HOST_EXPORT(HtmlHelpW),
};

#undef HOST_EXPORT

// The pseudo images: distinct contents so that no linker folds them together.
alignas(16) const BYTE kKernel32Image[16] = "kernel32.dll";
alignas(16) const BYTE kPsapiImage[16] = "PSAPI.DLL";
alignas(16) const BYTE kHtmlHelpImage[16] = "hhctrl.ocx";

// Each row refers to the static arrays above and copies neither exports nor image, so those arrays
// must outlive it. The image size comes from sizeof on the array, 16 for each, and would be wrong
// if an image were declared as a pointer.
const BuiltinModule kBuiltins[] = {
    {u"kernel32.dll", true, kKernel32Exports, kKernel32Image, sizeof(kKernel32Image)},
    {u"PSAPI.DLL", false, kPsapiExports, kPsapiImage, sizeof(kPsapiImage)},
    {u"hhctrl.ocx", false, kHtmlHelpExports, kHtmlHelpImage, sizeof(kHtmlHelpImage)},
};

// What tests have switched off; whatever is not listed counts as present. The two lists are
// independent: removing a module adds nothing to exports, and IsExportRemoved does not look at
// modules.
struct RemovalSwitches {
    std::mutex lock;
    std::vector<std::u16string> modules;                              // guarded by lock
    // Module file name in UTF-16, then the export name in bytes. The first is compared ignoring
    // case, the second exactly.
    std::vector<std::pair<std::u16string, std::string>> exports;      // guarded by lock
};

RemovalSwitches& Switches()
{
    // Built on first use, so an initialiser in another source file may call in before this one's
    // globals are set up. It is never deleted, so the lock and lists also stay usable while other
    // statics are destroyed at exit.
    static RemovalSwitches* switches = new RemovalSwitches;
    return *switches;
}

// Puts every module and export back. Both lists are emptied under one hold of the lock, so no
// RemoveModule or RemoveExport call can land between the two steps.
void ResetRemovals()
{
    RemovalSwitches& switches = Switches();
    std::lock_guard<std::mutex> guard(switches.lock);
    switches.modules.clear();
    switches.exports.clear();
}

// Exists for its initialiser alone, which registers ResetRemovals during static initialisation;
// nothing reads the value.
[[maybe_unused]] const bool g_resetRegistered = RegisterReset(&ResetRemovals);

}  // namespace

// A view of the static table, valid for the whole run and not owned by the caller. It ignores the
// removal switches, so a caller that honours them must ask IsModuleRemoved for each entry.
std::span<const BuiltinModule> BuiltinModules()
{
    return kBuiltins;
}

// Export names match exactly, case included: "ReadFile" is found, "readfile" is not. procName must
// be a real NUL-terminated string, so an ordinal passed in the pointer has to be handled before
// this call. Removed exports are still returned here; IsExportRemoved is a separate question.
FARPROC BuiltinExportOf(const BuiltinModule& module, const char* procName)
{
    std::string_view wanted(procName);
    for (const BuiltinExport& entry : module.exports)
        if (entry.proc != nullptr && wanted == entry.name)
            return entry.proc;
    // Null covers both an unknown name and a known one whose function was not linked; the last
    // error is not touched.
    return nullptr;
}

// Compares the whole name, ignoring case. Nothing strips a directory or adds an extension, so
// "kernel32" does not match a switch set for "kernel32.dll".
bool IsModuleRemoved(std::u16string_view fileName)
{
    RemovalSwitches& switches = Switches();
    std::lock_guard<std::mutex> guard(switches.lock);
    return std::any_of(switches.modules.begin(), switches.modules.end(),
                       [&](const std::u16string& name) { return EqualNoCase(name, fileName); });
}

bool IsExportRemoved(std::u16string_view fileName, const char* procName)
{
    RemovalSwitches& switches = Switches();
    std::lock_guard<std::mutex> guard(switches.lock);
    return std::any_of(switches.exports.begin(), switches.exports.end(), [&](const auto& entry) {
        // The exact export name is tested first, so the case-blind module comparison runs only for
        // entries that already match on it.
        return entry.second == procName && EqualNoCase(entry.first, fileName);
    });
}

}  // namespace host::internal

namespace host {

// Drops any equal entry, then adds one if removed is true, so repeated calls never pile up.
// Removing "ReadFile" from "KERNEL32.dll" and then from "kernel32.dll" leaves one entry, and a
// single call with false clears it. Passing false for something not listed changes nothing.
__attribute__((visibility("default"))) void RemoveExport(const char* module, const char* procName, bool removed)
{
    internal::RemovalSwitches& switches = internal::Switches();
    std::lock_guard<std::mutex> guard(switches.lock);
    // Built before the erase because the predicate compares against it; it is moved from only
    // after the erase is done.
    std::pair<std::u16string, std::string> entry{internal::Utf8ToUtf16(module), procName};
    auto& exports = switches.exports;
    exports.erase(std::remove_if(exports.begin(), exports.end(),
                                 [&](const auto& other) {
                                     // Must stay the same match as in IsExportRemoved, or an entry
                                     // could take effect that a call with false fails to clear.
                                     return other.second == entry.second && internal::EqualNoCase(other.first, entry.first);
                                 }),
                  exports.end());
    if (removed)
        exports.push_back(std::move(entry));
}

// Same erase-then-add scheme as RemoveExport, on the module list only: export switches set for
// this module stay as they were.
__attribute__((visibility("default"))) void RemoveModule(const char* module, bool removed)
{
    internal::RemovalSwitches& switches = internal::Switches();
    std::lock_guard<std::mutex> guard(switches.lock);
    std::u16string name = internal::Utf8ToUtf16(module);
    auto& modules = switches.modules;
    modules.erase(std::remove_if(modules.begin(), modules.end(),
                                 [&](const std::u16string& other) { return internal::EqualNoCase(other, name); }),
                  modules.end());
    if (removed)
        modules.push_back(std::move(name));
}

}  // namespace host
