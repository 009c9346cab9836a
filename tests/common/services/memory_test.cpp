// The global-memory wrappers: memcpy_s results, the last-unlock rule and the secret wipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "common/services/memory.h"
#include "host/testing.h"

namespace {

// Runs the memory wrappers through a table of copies and through direct calls. Rows say which
// pointers are real, and the loop compares both the return code and the four destination bytes.
// The other tests wipe the middle of a buffer, take a block from allocation through lock and
// unlock to free, and check how a failed free or allocation is reported.
struct CopyCase {
    const char* name;
    bool destination;
    SIZE_T destinationSize;
    bool source;
    SIZE_T count;
    int result;
    const char* afterwards;   // the 4 destination bytes
};

// 22 is EINVAL, for a missing pointer, and 34 is ERANGE, for a count above the destination size.
constexpr CopyCase kCopyCases[] = {
    {"count 0 leaves all alone", true, 4, true, 0, 0, "xxxx"},
    {"count 0 beats a NULL destination", false, 4, true, 0, 0, "xxxx"},
    {"NULL destination", false, 4, true, 2, 22, "xxxx"},
    {"fits", true, 4, true, 2, 0, "abxx"},
    {"fills exactly", true, 4, true, 4, 0, "abcd"},
    {"NULL source zeroes", true, 4, false, 2, 22, "\0\0\0\0"},
    {"too large zeroes", true, 4, true, 5, 34, "\0\0\0\0"},
    {"too large zeroes only the given size", true, 3, true, 4, 34, "\0\0\0x"},
};

}  // namespace

TEST(MemCopy, ResultsAndDestination)
{
    const char source[] = "abcdef";
    for (const CopyCase& c : kCopyCases) {
        SCOPED_TRACE(c.name);
        std::array<char, 4> destination{'x', 'x', 'x', 'x'};
        int result = MemCopy(c.destination ? destination.data() : nullptr, c.destinationSize,
                             c.source ? source : nullptr, c.count);
        EXPECT_EQ(c.result, result);
        EXPECT_TRUE(std::equal(destination.begin(), destination.end(), c.afterwards));
    }
}

TEST(WipeSecret, ClearsExactlyTheRange)
{
    std::array<char, 6> buffer{'p', 'i', 'n', '4', '2', 'x'};
    WipeSecret(buffer.data() + 1, 4);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), "p\0\0\0\0x"));
    WipeSecret(nullptr, 4);   // nothing to clear
}

TEST(MemAlloc, MovableBlockLastUnlockIsNoFailure)
{
    HGLOBAL handle = MemAlloc(GHND, 32);
    ASSERT_NE(nullptr, handle);
    auto* bytes = static_cast<BYTE*>(MemLock(handle));
    ASSERT_NE(nullptr, bytes);
    EXPECT_TRUE(std::all_of(bytes, bytes + 32, [](BYTE b) { return b == 0; }));

    // GlobalUnlock also returns FALSE when the lock count reaches zero, so only the last error
    // separates that from a failure. The stale value planted here would show up if it were not
    // reset.
    SetLastError(0xDEADBEEF);
    EXPECT_FALSE(MemUnlock(handle));
    EXPECT_EQ(static_cast<DWORD>(NO_ERROR), GetLastError());
    EXPECT_EQ(nullptr, MemFree(handle));
}

TEST(MemAlloc, FailedFreeGivesTheArgumentBack)
{
    int notGlobal = 0;
    EXPECT_EQ(&notGlobal, MemFree(&notGlobal));
}

TEST(MemAlloc, InjectedFailureGivesNull)
{
    host::InjectFailure("GlobalAlloc");
    // The injected failure is used up by this call, so the next allocation succeeds.
    EXPECT_EQ(nullptr, MemAlloc(GMEM_ZEROINIT, 16));
    void* next = MemAlloc(GMEM_ZEROINIT, 16);
    EXPECT_NE(nullptr, next);
    MemFree(next);
}
