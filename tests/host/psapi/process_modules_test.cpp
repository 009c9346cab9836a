// EnumProcessModules and GetModuleInformation, directly and through PSAPI.DLL:
// the main program first, the module holding a known address, short buffers.
#include <gtest/gtest.h>
#include <psapi.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "tests/support/host_fixture.h"

namespace {

// Lists the process's modules and checks that list against handles obtained in other ways: by
// address, by name and by loading a data file. Most tests start from AllModules, then query single
// entries with GetModuleInformation for base, size and entry point. The rest check short buffers
// and bad handles with their error codes, and that the functions resolved by name are the very
// ones linked directly.
constexpr DWORD kPlanted = 0xDEADBEEF;

using EnumProcessModulesProc = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, LPDWORD);
using GetModuleInformationProc = BOOL(WINAPI*)(HANDLE, HMODULE, LPMODULEINFO, DWORD);

// The detour through void (*)() keeps compilers from warning about a cast between unlike function
// types. A missing export comes back as a null pointer.
template <typename Function>
Function Resolve(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Asks twice: the first call, with no buffer, only reports the bytes needed; the second fills a
// buffer with eight spare slots in case modules were loaded in between. With 8-byte handles, 40
// bytes needed means 5 modules, a buffer of 13 and a final trim to the second answer. The checks
// are EXPECT because ASSERT can't be used in a function that returns a value.
std::vector<HMODULE> AllModules()
{
    DWORD needed = 0;
    EXPECT_TRUE(EnumProcessModules(GetCurrentProcess(), nullptr, 0, &needed));
    std::vector<HMODULE> modules(needed / sizeof(HMODULE) + 8);
    EXPECT_TRUE(EnumProcessModules(GetCurrentProcess(), modules.data(),
                                   static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &needed));
    modules.resize(needed / sizeof(HMODULE));
    return modules;
}

// Its address stands for code inside the test program itself.
void LocalFunction() {}

class ProcessModulesTest : public HostTest {};

TEST_F(ProcessModulesTest, TheModuleOfAKnownAddressIsListed)
{
    std::vector<HMODULE> modules = AllModules();
    ASSERT_GE(modules.size(), 3u);
    EXPECT_EQ(modules.front(), GetModuleHandleW(nullptr));

    const void* addresses[] = {reinterpret_cast<const void*>(&LocalFunction),
                               reinterpret_cast<const void*>(&EnumProcessModules)};
    for (const void* address : addresses) {
        HMODULE expected = nullptr;
        // The first flag makes the second argument an address instead of a name, hence the cast.
        // The other leaves the reference count alone, so no FreeLibrary is owed.
        ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                       static_cast<LPCWSTR>(address), &expected));
        // As the driver's fault report searches: the module whose image holds the address.
        HMODULE holder = nullptr;
        // The search goes on after a hit, so that overlapping images would be noticed.
        for (HMODULE module : modules) {
            MODULEINFO info{};
            ASSERT_TRUE(GetModuleInformation(GetCurrentProcess(), module, &info, sizeof(info)));
            auto base = reinterpret_cast<ULONG_PTR>(info.lpBaseOfDll);
            auto at = reinterpret_cast<ULONG_PTR>(address);
            // The end is exclusive: with base 0x1000 and size 0x200, 0x11FF is inside and 0x1200
            // is not. Testing at >= base first keeps the unsigned subtraction from wrapping.
            if (at >= base && at - base < info.SizeOfImage) {
                EXPECT_EQ(holder, nullptr) << "two modules hold one address";
                holder = module;
            }
        }
        EXPECT_EQ(holder, expected);
        MODULEINFO info{};
        ASSERT_TRUE(GetModuleInformation(GetCurrentProcess(), expected, &info, sizeof(info)));
        EXPECT_EQ(info.lpBaseOfDll, static_cast<void*>(expected));  // an ELF module's handle is its base
    }
    MODULEINFO program{};
    // A null module handle means the main program.
    ASSERT_TRUE(GetModuleInformation(GetCurrentProcess(), nullptr, &program, sizeof(program)));
    EXPECT_NE(program.EntryPoint, nullptr);
}

TEST_F(ProcessModulesTest, ShortBufferStillReportsTheNeededSize)
{
    std::vector<HMODULE> all = AllModules();
    HMODULE buffer[3] = {reinterpret_cast<HMODULE>(0xCC), reinterpret_cast<HMODULE>(0xCC),
                         reinterpret_cast<HMODULE>(0xCC)};
    DWORD needed = kPlanted;
    // The size covers one whole handle and three bytes of a second. Only whole handles are
    // written, so the second slot keeps its filler, yet the call succeeds and reports the size of
    // the full list.
    ASSERT_TRUE(EnumProcessModules(GetCurrentProcess(), buffer, sizeof(HMODULE) + 3, &needed));
    EXPECT_EQ(needed, all.size() * sizeof(HMODULE));
    EXPECT_EQ(buffer[0], all[0]);
    EXPECT_EQ(buffer[1], reinterpret_cast<HMODULE>(0xCC));

    // The planted value shows that the error code comes from the call. The later checks need no
    // planting, since each expects a different code from the one before.
    SetLastError(kPlanted);
    EXPECT_FALSE(EnumProcessModules(reinterpret_cast<HANDLE>(0x1234), buffer, sizeof(buffer), &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    MODULEINFO info{};
    EXPECT_FALSE(GetModuleInformation(GetCurrentProcess(), all[0], &info, sizeof(info) - 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // A stack address is no module's handle.
    EXPECT_FALSE(GetModuleInformation(GetCurrentProcess(), reinterpret_cast<HMODULE>(&info), &info, sizeof(info)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(ProcessModulesTest, DataModulesFollowTheElfObjects)
{
    PlaceFile(ZBN36_PACKAGE_BUILD_DIR "/ZBN36WST.res", u"C:\\X\\ZBN36WST.DLL");
    HMODULE data = LoadLibraryW(u"C:\\X\\ZBN36WST.DLL");
    ASSERT_NE(data, nullptr);
    std::vector<HMODULE> modules = AllModules();
    ASSERT_EQ(std::count(modules.begin(), modules.end(), data), 1);
    // Data modules come after the loaded ELF objects, so the newest one closes the list.
    EXPECT_EQ(modules.back(), data);
    MODULEINFO info{};
    ASSERT_TRUE(GetModuleInformation(GetCurrentProcess(), data, &info, sizeof(info)));
    // A data module's handle can differ from its base in the lowest bit, so that bit is masked
    // off: a handle of 0x7001 would give base 0x7000.
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(info.lpBaseOfDll), reinterpret_cast<ULONG_PTR>(data) & ~ULONG_PTR{1});
    EXPECT_EQ(info.EntryPoint, nullptr);
    // The list follows unloading too: the handle must be gone from the next enumeration.
    FreeLibrary(data);
    modules = AllModules();
    EXPECT_EQ(std::count(modules.begin(), modules.end(), data), 0);
}

TEST_F(ProcessModulesTest, ReachableThroughPsapiDll)
{
    HMODULE psapi = LoadLibraryW(u"PSAPI.DLL");
    ASSERT_NE(psapi, nullptr);
    auto enumModules = Resolve<EnumProcessModulesProc>(psapi, "EnumProcessModules");
    auto moduleInformation = Resolve<GetModuleInformationProc>(psapi, "GetModuleInformation");
    EXPECT_EQ(enumModules, &EnumProcessModules);
    EXPECT_EQ(moduleInformation, &GetModuleInformation);
    // GetModuleHandleW adds no reference, so unlike psapi this handle is not freed.
    HMODULE kernel = GetModuleHandleW(u"kernel32.dll");
    EXPECT_EQ(Resolve<EnumProcessModulesProc>(kernel, "K32EnumProcessModules"), &EnumProcessModules);
    // Removing one export must hide that name and leave its neighbour. This comes after the
    // address comparisons, which still need both names.
    host::RemoveExport("PSAPI.DLL", "GetModuleInformation");
    EXPECT_EQ(GetProcAddress(psapi, "GetModuleInformation"), nullptr);
    EXPECT_NE(GetProcAddress(psapi, "EnumProcessModules"), nullptr);
    EXPECT_TRUE(FreeLibrary(psapi));
}

}  // namespace
