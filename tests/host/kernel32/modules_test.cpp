// The module loader: built-ins and their removable exports, shared objects placed
// under DLL names, data modules, the search order, reference counts, handles by address.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "host/testing.h"
#include "tests/support/host_fixture.h"

namespace {

using namespace std::literals;

constexpr DWORD kPlanted = 0xDEADBEEF;
constexpr char16_t kTestDll[] = u"C:\\X\\TEST.DLL";

// Converts a typed function pointer to the type GetProcAddress returns, so that an export can be
// compared by address with the function linked into the test.
template <typename Function>
FARPROC AsFarProc(Function* function)
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

// Path of the shared object or program that contains the address, as the dynamic linker recorded
// it. The result is read even when the EXPECT fails, so the address must lie in a mapped object.
std::string LinuxFileOf(const void* address)
{
    Dl_info info;
    EXPECT_NE(dladdr(address, &info), 0);
    return info.dli_fname;
}

// Load address of the object containing the address. For modules that hold code the host uses this
// as the HMODULE, which lets tests check handles without asking the host.
HMODULE BaseOf(const void* address)
{
    Dl_info info;
    EXPECT_NE(dladdr(address, &info), 0);
    return static_cast<HMODULE>(info.dli_fbase);
}

// Gives an empty string when the call fails, because the length is then 0.
std::u16string FileNameOf(HMODULE module)
{
    WCHAR path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return std::u16string(path, length);
}

// Builds the Windows spelling expected for a file outside the sandbox's drives: /tmp/a.so becomes
// Z:\tmp\a.so. The path is made absolute first, and each byte is widened by itself, which suits
// ASCII paths.
std::u16string ZPathOf(const std::string& linuxPath)
{
    std::u16string path = u"Z:";
    for (char c : std::filesystem::absolute(linuxPath).string())
        path += c == '/' ? u'\\' : static_cast<char16_t>(c);
    return path;
}

class ModulesTest : public HostTest {
protected:
    // Writes the bytes in binary mode at the Linux place of a Windows path, creating its folders
    // first. An empty string still creates the file, which the EMPTY.DLL case relies on.
    void PutFile(const std::u16string& windowsPath, const std::string& bytes)
    {
        std::filesystem::path target = host::LinuxPathOf(windowsPath);
        std::filesystem::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary) << bytes;
    }

    // A copy of the host library itself: a real shared object under a DLL name.
    void PlaceHostCopy(const std::u16string& windowsPath)
    {
        PlaceFile(LinuxFileOf(reinterpret_cast<const void*>(&GetLastError)), windowsPath);
    }

    // Puts a compiled resource file under a DLL name. It contains no code, so the loader takes it
    // as a data module.
    void PlaceResources(const std::u16string& windowsPath)
    {
        PlaceFile(ZBN36_PACKAGE_BUILD_DIR "/ZBN36WST.res", windowsPath);
    }
};

// Case, a missing extension, a full path and forward slashes must all lead to the same resident
// handle. Each load is paired with a free, and the handle must still be found after the last one.
TEST_F(ModulesTest, Kernel32IsBuiltInUnderEveryName)
{
    HMODULE resident = GetModuleHandleW(u"kernel32.dll");
    ASSERT_NE(resident, nullptr);
    for (LPCWSTR name : {u"kernel32.dll", u"KERNEL32", u"Kernel32.DLL", u"C:\\Windows\\System32\\kernel32.dll",
                         u"c:/windows/system32/KERNEL32.dll"}) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(name)));
        HMODULE loaded = LoadLibraryW(name);
        EXPECT_EQ(loaded, resident);
        EXPECT_TRUE(FreeLibrary(loaded));
    }
    EXPECT_EQ(GetModuleHandleW(u"kernel32.dll"), resident);  // never unloaded
    EXPECT_EQ(FileNameOf(resident), u"C:\\Windows\\System32\\kernel32.dll");
}

TEST_F(ModulesTest, BuiltInExportsCanBeRemovedAndRestored)
{
    HMODULE kernel = LoadLibraryW(u"kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(GetProcAddress(kernel, "InitializeCriticalSectionEx"),
              AsFarProc(&InitializeCriticalSectionEx));
    EXPECT_EQ(GetProcAddress(kernel, "GetProcAddress"), AsFarProc(&GetProcAddress));

    // The module is named in capitals here and in lower case when restored below: the switch
    // ignores the case of the module name.
    host::RemoveExport("KERNEL32.DLL", "InitializeCriticalSectionEx");
    SetLastError(kPlanted);
    EXPECT_EQ(GetProcAddress(kernel, "InitializeCriticalSectionEx"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_NE(GetProcAddress(kernel, "InitializeCriticalSection"), nullptr);  // only the one export is gone
    // The third argument false takes the removal back.
    host::RemoveExport("kernel32.dll", "InitializeCriticalSectionEx", false);
    EXPECT_NE(GetProcAddress(kernel, "InitializeCriticalSectionEx"), nullptr);

    host::RemoveExport("kernel32.dll", "InitializeCriticalSectionEx");
    // A reset restores removed exports too, while the handle loaded before it stays usable.
    host::ResetHost();
    EXPECT_NE(GetProcAddress(kernel, "InitializeCriticalSectionEx"), nullptr);

    SetLastError(kPlanted);
    EXPECT_EQ(GetProcAddress(kernel, "initializecriticalsectionex"), nullptr);  // names match case-sensitively
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // A name pointer with such a small value stands for an ordinal in the Windows API, not for a
    // string.
    EXPECT_EQ(GetProcAddress(kernel, reinterpret_cast<LPCSTR>(1)), nullptr);  // ordinals are not served
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    FreeLibrary(kernel);
}

TEST_F(ModulesTest, RemovedModuleFailsToLoad)
{
    // Removed in lower case and loaded in capitals: the match ignores case here as well.
    host::RemoveModule("psapi.dll");
    SetLastError(kPlanted);
    EXPECT_EQ(LoadLibraryW(u"PSAPI.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    host::RemoveModule("psapi.dll", false);
    HMODULE psapi = LoadLibraryW(u"PSAPI.DLL");
    ASSERT_NE(psapi, nullptr);
    EXPECT_EQ(GetModuleHandleW(u"psapi"), psapi);
    EXPECT_NE(psapi, GetModuleHandleW(u"kernel32.dll"));
    EXPECT_TRUE(FreeLibrary(psapi));
}

// Follows one module through its reference count. The three loads raise it to 3, the first two
// frees bring it to 1 with the module still known by its load name, and the last free ends the
// host's record of it.
TEST_F(ModulesTest, SharedObjectUnderADllNameIsLoadedAndCounted)
{
    PlaceHostCopy(kTestDll);
    HMODULE module = LoadLibraryW(u"C:\\x\\Test.dll");
    ASSERT_NE(module, nullptr) << GetLastError();
    FARPROC copy = GetProcAddress(module, "GetLastError");
    ASSERT_NE(copy, nullptr);
    // The copy is a second object in the same process with its own code, so the same export has
    // another address than the function linked into the test.
    EXPECT_NE(copy, AsFarProc(&GetLastError));  // the copy's own function
    EXPECT_EQ(BaseOf(reinterpret_cast<const void*>(copy)), module);  // the handle is the load base
    EXPECT_EQ(FileNameOf(module), u"C:\\x\\Test.dll");  // the name it was loaded by

    SetLastError(kPlanted);
    EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(module, "malloc"), nullptr);  // a dependency's symbol is no export of the module

    // The export switch also works on a loaded shared object, found by its file name without the
    // folder.
    host::RemoveExport("test.dll", "GetLastError");
    EXPECT_EQ(GetProcAddress(module, "GetLastError"), nullptr);
    host::RemoveExport("test.dll", "GetLastError", false);

    EXPECT_EQ(LoadLibraryW(kTestDll), module);     // the same path ignoring case
    EXPECT_EQ(LoadLibraryW(u"TEST.DLL"), module);  // a bare name finds the loaded module first
    EXPECT_EQ(GetModuleHandleW(u"test"), module);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(FileNameOf(module), u"C:\\x\\Test.dll");
    // A copy of the host library stays mapped for good: its never-freed singletons
    // would otherwise count as leaks. The host's own reference still ends here.
    ASSERT_NE(dlopen(host::LinuxPathOf(kTestDll).c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    // The dlopen above took a reference of its own, so this free ends the host's record but not
    // the mapping. The address therefore stays valid for the name query that follows.
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(FileNameOf(module), kTestDll);  // now known by address only, under its file's own name
}

TEST_F(ModulesTest, ALibraryWhoseEntryPointCallsTheLoaderLoads)
{
    // The loader calls the rendering library's DllMain after the load, with no lock of its
    // own held; the entry calls back into the host from there.
    constexpr char16_t kDriver[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\ZBN36WRM.DLL";
    PlaceFile(ZBN36_RENDER_LIBRARY, kDriver);
    // If the loader held a non-recursive lock while calling the entry point, the call back into
    // the host would block here instead of returning.
    HMODULE driver = LoadLibraryW(kDriver);
    ASSERT_NE(driver, nullptr) << GetLastError();
    FARPROC entry = GetProcAddress(driver, "DrvEnableDriver");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(BaseOf(reinterpret_cast<const void*>(entry)), driver);
    EXPECT_EQ(FileNameOf(driver), kDriver);
    EXPECT_TRUE(FreeLibrary(driver));  // its DLL_PROCESS_DETACH calls the host again
    SetLastError(kPlanted);
    // The host holds no reference after the free, so the bare name must no longer find the driver.
    EXPECT_EQ(GetModuleHandleW(u"ZBN36WRM.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

// A module's entry point hears DLL_PROCESS_ATTACH after its first load only, DLL_PROCESS_DETACH
// before its last unload; an entry that refuses the attach is detached, unloaded, and the
// load fails with ERROR_DLL_INIT_FAILED.
TEST_F(ModulesTest, EntryPointAttachesOncePerLoadAndDetachesAtTheLastFree)
{
    const std::string log = root_ + "/entry.log";
    // Set before the first load, since the attach call already has to reach the log.
    setenv("ZBN36_ENTRY_LOG", log.c_str(), 1);
    // Reads the log and deletes it, so each call returns just the lines written since the one
    // before. With no log file the result is empty, which is how "no entry call happened" is
    // checked.
    const auto calls = [&] {
        std::ifstream file(log);
        std::stringstream text;
        text << file.rdbuf();
        std::filesystem::remove(log);
        return text.str();
    };
    constexpr char16_t kModule[] = u"C:\\x\\Entry.dll";
    PlaceFile(std::string(ZBN36_PLUGIN_DIR) + "/entry_standin.so", kModule);
    HMODULE module = LoadLibraryW(kModule);
    ASSERT_NE(module, nullptr) << GetLastError();
    // The second load raises the count to 2 without calling the entry point again, so the log
    // holds a single attach line.
    EXPECT_EQ(LoadLibraryW(kModule), module);
    EXPECT_EQ("1 0\n", calls());   // DLL_PROCESS_ATTACH, lpReserved NULL for a dynamic load
    EXPECT_NE(GetProcAddress(module, "EntryStandinAnswer"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    // The count went from 2 to 1, so no detach is due yet.
    EXPECT_EQ("", calls());
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ("0 0\n", calls());   // DLL_PROCESS_DETACH before the unload
    module = LoadLibraryW(kModule);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ("1 0\n", calls()) << "a new load attaches again";
    EXPECT_TRUE(FreeLibrary(module));
    // Drops the detach line of this unload, so that the refusing module starts with an empty log.
    calls();

    constexpr char16_t kRefusing[] = u"C:\\x\\Refuses.dll";
    PlaceFile(std::string(ZBN36_PLUGIN_DIR) + "/entry_standin_refuses.so", kRefusing);
    SetLastError(kPlanted);
    EXPECT_EQ(LoadLibraryW(kRefusing), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    // The refused attach and the detach that follows it are both logged, in that order.
    EXPECT_EQ("1 0\n0 0\n", calls());
    EXPECT_EQ(GetModuleHandleW(u"Refuses.dll"), nullptr);
    unsetenv("ZBN36_ENTRY_LOG");
}

TEST_F(ModulesTest, InjectedFailureFailsOneLoad)
{
    // Without a count the failure hits the next call and is then used up: the second load of the
    // same name succeeds.
    host::InjectFailure("LoadLibraryW");
    SetLastError(kPlanted);
    EXPECT_EQ(LoadLibraryW(u"kernel32.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    HMODULE kernel = LoadLibraryW(u"kernel32.dll");
    EXPECT_NE(kernel, nullptr);
    FreeLibrary(kernel);
}

// Each file exists in just one of the two folders, so the reported path shows where the search
// ended.
TEST_F(ModulesTest, BareNamesAreSearchedInSystem32ThenWindows)
{
    PlaceResources(u"C:\\Windows\\System32\\ZBN36WST.DLL");
    PlaceResources(u"C:\\Windows\\ONLYWIN.DLL");
    HMODULE strings = LoadLibraryW(u"zbn36wst");  // ".dll" is added to a name without extension
    ASSERT_NE(strings, nullptr) << GetLastError();
    // The path is the folder found plus the name as requested, with the added extension in lower
    // case. It is not the spelling of the file on disk, which is in capitals.
    EXPECT_EQ(FileNameOf(strings), u"C:\\Windows\\System32\\zbn36wst.dll");
    HMODULE windows = LoadLibraryW(u"ONLYWIN.DLL");
    ASSERT_NE(windows, nullptr) << GetLastError();
    EXPECT_EQ(FileNameOf(windows), u"C:\\Windows\\ONLYWIN.DLL");
    SetLastError(kPlanted);
    EXPECT_EQ(LoadLibraryW(u"ZBN36WST."), nullptr);  // a trailing dot: no extension is added
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(strings));
    EXPECT_TRUE(FreeLibrary(windows));
}

// The handle of a data module is its mapping address with the lowest bit set, so code that needs
// the address has to clear that bit first.
TEST_F(ModulesTest, DataModulesHaveNoCodeAndAMarkedHandle)
{
    PlaceResources(u"C:\\Pkg\\ZBN36WST.DLL");
    HMODULE data = LoadLibraryW(u"C:\\Pkg\\ZBN36WST.DLL");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(data) & 1, 1u);  // as Windows marks a module mapped as data
    SetLastError(kPlanted);
    EXPECT_EQ(GetProcAddress(data, "DllMain"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    HMODULE found = nullptr;
    // Clears the mark and moves 40 bytes in, giving an address inside the mapping that is not its
    // start.
    const void* inside = reinterpret_cast<const BYTE*>(reinterpret_cast<ULONG_PTR>(data) & ~ULONG_PTR{1}) + 40;
    // The lookup must return the marked handle, not the bare address. UNCHANGED_REFCOUNT takes no
    // reference, so the single FreeLibrary below is the last one.
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   static_cast<LPCWSTR>(inside), &found));
    EXPECT_EQ(found, data);
    EXPECT_TRUE(FreeLibrary(data));
    SetLastError(kPlanted);
    EXPECT_FALSE(FreeLibrary(data));  // gone: the handle names no module
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

// A name to load, the file to place there first, if any, and the error expected.
struct LoadFailureCase {
    const char16_t* name;
    std::string_view content;  // a null view: no file
    DWORD error;
};

// The difference between {} and ""sv matters: {} has a null data pointer and creates no file,
// while ""sv creates an empty one. The sv suffix also keeps embedded NULs, at which a plain C
// string would end. The BADELF literal is split after \x7f because the E that follows would be
// read as another hex digit.
const LoadFailureCase kLoadFailures[] = {
    {u"C:\\X\\MISSING.DLL", {}, ERROR_MOD_NOT_FOUND},
    {u"NOWHERE.DLL", {}, ERROR_MOD_NOT_FOUND},
    {u"C:\\X\\TEXT.DLL", "MZ but not really"sv, ERROR_BAD_EXE_FORMAT},
    {u"C:\\X\\EMPTY.DLL", ""sv, ERROR_BAD_EXE_FORMAT},
    {u"C:\\X\\BADELF.DLL", "\x7f" "ELF garbage that is no shared object"sv, ERROR_BAD_EXE_FORMAT},
    {u"C:\\X\\SHORTRES.DLL", "\0\0\0\0\x20\0\0\0\xff\xff\0\0\xff\xff\0\0"sv, ERROR_BAD_EXE_FORMAT},  // half an empty entry
    {u"\\\\server\\share\\X.DLL", {}, ERROR_MOD_NOT_FOUND},
};

TEST_F(ModulesTest, FilesThatAreNoModulesAreRefused)
{
    for (size_t i = 0; i < std::size(kLoadFailures); ++i) {
        SCOPED_TRACE(i);
        const LoadFailureCase& row = kLoadFailures[i];
        if (row.content.data() != nullptr)
            PutFile(row.name, std::string(row.content));
        SetLastError(kPlanted);
        EXPECT_EQ(LoadLibraryW(row.name), nullptr);
        EXPECT_EQ(GetLastError(), row.error);
    }
    // A folder whose name matches must not count as a file found by the search.
    std::filesystem::create_directories(host::LinuxPathOf(u"C:\\Windows\\System32\\FOLDER.DLL"));
    EXPECT_EQ(LoadLibraryW(u"FOLDER.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Covers three objects the host never loaded itself: its own library, a copy opened with dlopen,
// and the test program.
TEST_F(ModulesTest, ObjectsNotLoadedByTheHostAreFoundByAddress)
{
    // This variable does not get in the way of host:: below, because name lookup before :: ignores
    // variables.
    HMODULE host = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCWSTR>(&GetLastError), &host));
    EXPECT_EQ(host, BaseOf(reinterpret_cast<const void*>(&GetLastError)));
    EXPECT_EQ(FileNameOf(host), ZPathOf(LinuxFileOf(reinterpret_cast<const void*>(&GetLastError))));
    EXPECT_EQ(GetProcAddress(host, "GetLastError"), AsFarProc(&GetLastError));

    // A shared object opened with dlopen directly, as the tests open the driver.
    PlaceHostCopy(u"C:\\X\\DIRECT.DLL");
    void* direct = dlopen(host::LinuxPathOf(u"C:\\X\\DIRECT.DLL").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(direct, nullptr);
    // Looked up in the copy, so this address belongs to DIRECT.DLL and not to the host library the
    // test is linked with.
    void* function = dlsym(direct, "SetLastError");
    HMODULE found = nullptr;
    // Without UNCHANGED_REFCOUNT a lookup by address adds a reference, which has to be freed.
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCWSTR>(function), &found));
    EXPECT_EQ(found, BaseOf(function));
    EXPECT_EQ(FileNameOf(found), u"C:\\X\\DIRECT.DLL");  // a file of the sandbox shows its Windows name
    EXPECT_TRUE(FreeLibrary(found));                     // the reference GetModuleHandleExW took
    // `direct` stays open: a copy of the host library is never unloaded (see above).

    HMODULE program = nullptr;
    // ZPathOf is compiled into the test program, so its address leads to the program's own handle,
    // the one GetModuleHandleW gives for a null name.
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&ZPathOf), &program));
    EXPECT_EQ(program, GetModuleHandleW(nullptr));
    EXPECT_EQ(FileNameOf(nullptr), ZPathOf(std::filesystem::read_symlink("/proc/self/exe")));
    EXPECT_TRUE(FreeLibrary(program));  // the program is never unloaded
}

TEST_F(ModulesTest, GetModuleHandleExChecksItsArguments)
{
    // Starts from a non-null value, so the null seen after the failure must have been written by
    // the call.
    HMODULE module = reinterpret_cast<HMODULE>(&module);
    SetLastError(kPlanted);
    // PIN asks to keep the module for good and UNCHANGED_REFCOUNT to leave its count alone, so the
    // pair is contradictory.
    EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                    u"kernel32.dll", &module));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(module, nullptr);
    EXPECT_FALSE(GetModuleHandleExW(0x100, u"kernel32.dll", &module));
    EXPECT_FALSE(GetModuleHandleExW(0, u"kernel32.dll", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Planted again, because the failed lookup by address must clear the result too.
    module = reinterpret_cast<HMODULE>(&module);
    EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(0x10), &module));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(module, nullptr);
    EXPECT_TRUE(GetModuleHandleExW(0, u"kernel32.dll", &module));
    EXPECT_EQ(module, GetModuleHandleW(u"kernel32.dll"));
    EXPECT_TRUE(GetModuleHandleExW(0, nullptr, &module));
    EXPECT_EQ(module, GetModuleHandleW(nullptr));
}

// Tries a low address, a stack address and an odd address inside the host library. The last lies
// in a real module and has its lowest bit set like a data handle, yet is neither a load base nor a
// data module.
TEST_F(ModulesTest, BadModuleHandlesAreRefused)
{
    int local = 0;
    const HMODULE bad[] = {reinterpret_cast<HMODULE>(0x10), reinterpret_cast<HMODULE>(&local),
                           reinterpret_cast<HMODULE>(reinterpret_cast<ULONG_PTR>(&GetLastError) + 1)};
    for (size_t i = 0; i < std::size(bad); ++i) {
        SCOPED_TRACE(i);
        WCHAR path[MAX_PATH];
        // A marker in the first element shows that the failing call leaves the path buffer
        // untouched, without even a terminating NUL.
        path[0] = 0x1234;
        SetLastError(kPlanted);
        EXPECT_EQ(GetModuleFileNameW(bad[i], path, MAX_PATH), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
        EXPECT_EQ(path[0], 0x1234);
        EXPECT_EQ(GetProcAddress(bad[i], "GetLastError"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
        EXPECT_FALSE(FreeLibrary(bad[i]));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    }
}

// A null context can be activated, and each activation gives its own nonzero cookie. The cookies
// are handed back in reverse order, the second before the first, as activations nest.
TEST_F(ModulesTest, ActivationContextsKeepTheCookieProtocol)
{
    ULONG_PTR first = 0;
    ULONG_PTR second = 0;
    ASSERT_TRUE(ActivateActCtx(nullptr, &first));
    ASSERT_TRUE(ActivateActCtx(nullptr, &second));
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    EXPECT_TRUE(DeactivateActCtx(0, second));
    EXPECT_TRUE(DeactivateActCtx(0, first));
    SetLastError(kPlanted);
    EXPECT_FALSE(ActivateActCtx(nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Activation gives nonzero cookies, so 0 matches no activation and is refused.
    EXPECT_FALSE(DeactivateActCtx(0, 0));
}

}  // namespace
