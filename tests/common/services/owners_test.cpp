// The owners free what they hold at the end of their scope, nothing after Release,
// and nothing when empty.
#include <gtest/gtest.h>

#include <utility>

#include "common/services/owners.h"
#include "tests/support/host_fixture.h"

namespace {
// Passes a module, a file and a memory block through their owner types and then asks the system
// whether the resource is still there. An inner scope ends the owner's life at a known point,
// while a raw handle kept outside serves as the probe. Released resources stay open and are freed
// by the test itself.
class Owners : public HostTest {};
}

TEST_F(Owners, ModuleIsFreedUnlessReleased)
{
    {
        const ModuleOwner psapi(LoadModule(u"PSAPI.DLL"));
        ASSERT_TRUE(psapi);
        EXPECT_EQ(psapi.Get(), GetModuleHandleW(u"PSAPI.DLL"));
    }
    // The lookup by name adds no reference, so NULL here means that the owner dropped the last
    // one.
    EXPECT_EQ(nullptr, GetModuleHandleW(u"PSAPI.DLL"));

    HMODULE kept = nullptr;
    {
        ModuleOwner psapi(LoadModule(u"PSAPI.DLL"));
        kept = psapi.Release();
        EXPECT_FALSE(psapi);
    }
    EXPECT_EQ(kept, GetModuleHandleW(u"PSAPI.DLL"));
    EXPECT_TRUE(FreeModule(kept));

    const ModuleOwner none(LoadModule(u"C:\\nowhere\\none.dll"));
    EXPECT_FALSE(none);
}

TEST_F(Owners, FileIsClosedUnlessReleased)
{
    ASSERT_TRUE(CreateDirectoryW(u"C:\\data", nullptr));
    ASSERT_TRUE(CloseHandleChecked(OpenFileForWrite(u"C:\\data\\a.bin")));
    HANDLE seen = INVALID_HANDLE_VALUE;
    {
        const FileOwner file(OpenFileForRead(u"C:\\data\\a.bin"));
        ASSERT_TRUE(file);
        seen = file.Get();
    }
    EXPECT_FALSE(CloseHandle(seen));   // closed by the owner already
    {
        FileOwner file(OpenFileForRead(u"C:\\data\\a.bin"));
        seen = file.Release();
    }
    EXPECT_TRUE(CloseHandle(seen));

    const FileOwner none(OpenFileForRead(u"C:\\data\\missing.bin"));
    EXPECT_FALSE(none);
    // An empty file owner holds INVALID_HANDLE_VALUE, not NULL, because that is what a failed open
    // returns.
    EXPECT_EQ(INVALID_HANDLE_VALUE, none.Get());
}

TEST_F(Owners, MemoryMovesAndReleases)
{
    MemOwner<BYTE> first = MemAllocOwned<BYTE>(GMEM_ZEROINIT, 16);
    ASSERT_TRUE(first);
    EXPECT_EQ(0, first.Get()[15]);
    // The move has to empty the source, or both owners would free the same block.
    MemOwner<BYTE> second(std::move(first));
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    BYTE* kept = second.Release();
    EXPECT_FALSE(second);
    EXPECT_EQ(nullptr, MemFree(kept));   // still the caller's to free

    host::InjectFailure("GlobalAlloc");
    EXPECT_FALSE(MemAllocOwned<BYTE>(GMEM_ZEROINIT, 16));
}
