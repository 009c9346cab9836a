// Critical sections and interlocked counters through the Windows API: the
// lock is recursive, excludes a second thread, and keeps its owner visible.
#include <gtest/gtest.h>
#include <windows.h>

#include <future>
#include <iterator>
#include <thread>
#include <vector>

namespace {

// Tests locking and counting with real threads, and also reads the lock's own fields to see who
// holds it and how deeply. A thread id widened to a handle is the form in which the owner is
// compared. Attempts that must fail are made from a second thread, since the owner would simply
// enter again. Promises fix the order of steps between threads, so no test relies on sleeping.
HANDLE ThreadTag(DWORD threadId)
{
    return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(threadId));
}

// Runs the attempt on a separate thread and waits for its answer. A successful entry is undone on
// that same thread, so the caller finds the lock as it was.
BOOL TryEnterOnOtherThread(CRITICAL_SECTION* cs)
{
    return std::async(std::launch::async, [cs] {
        BOOL entered = TryEnterCriticalSection(cs);
        if (entered)
            LeaveCriticalSection(cs);
        return entered;
    }).get();
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs));  // the owner enters again
    // One Enter and one TryEnter by the same thread make 2.
    EXPECT_EQ(cs.RecursionCount, 2);
    EXPECT_EQ(cs.OwningThread, ThreadTag(GetCurrentThreadId()));
    EXPECT_FALSE(TryEnterOnOtherThread(&cs));

    LeaveCriticalSection(&cs);
    EXPECT_FALSE(TryEnterOnOtherThread(&cs));  // one Enter is still open
    LeaveCriticalSection(&cs);
    EXPECT_EQ(cs.OwningThread, nullptr);
    EXPECT_TRUE(TryEnterOnOtherThread(&cs));

    // The other thread holds it recursively while this one is refused.
    std::promise<void> held;
    // held reports that both entries are done; release keeps the other thread waiting inside the
    // lock, so its fields stay still while they are read here.
    std::promise<void> release;
    std::thread other([&] {
        EnterCriticalSection(&cs);
        EnterCriticalSection(&cs);
        held.set_value();
        release.get_future().wait();
        LeaveCriticalSection(&cs);
        LeaveCriticalSection(&cs);
    });
    held.get_future().wait();
    EXPECT_FALSE(TryEnterCriticalSection(&cs));
    EXPECT_EQ(cs.RecursionCount, 2);
    EXPECT_NE(cs.OwningThread, ThreadTag(GetCurrentThreadId()));
    // Must precede the Enter below: the other thread leaves only after this signal, so the reverse
    // order would wait forever.
    release.set_value();
    EnterCriticalSection(&cs);  // waits for the other thread's last Leave
    EXPECT_EQ(cs.RecursionCount, 1);
    LeaveCriticalSection(&cs);
    // The thread uses cs and both promises by reference, so it has to end before the section is
    // deleted and they go out of scope.
    other.join();
    DeleteCriticalSection(&cs);
}

TEST(CriticalSection, SerialisesContendedUpdates)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    CRITICAL_SECTION cs;
    ASSERT_TRUE(InitializeCriticalSectionEx(&cs, 0, 0));
    long long total = 0;  // a plain counter: only the lock keeps it right
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                EnterCriticalSection(&cs);
                // The nested entry makes the first Leave an inner one: if that already freed the
                // lock, other threads could get in too early.
                EnterCriticalSection(&cs);
                ++total;
                LeaveCriticalSection(&cs);
                LeaveCriticalSection(&cs);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // 8 threads of 20000 rounds give 160000; a lost update would make it less.
    EXPECT_EQ(total, static_cast<long long>(kThreads) * kRounds);
    DeleteCriticalSection(&cs);
}

struct InitExCase {
    DWORD spinCount;
    DWORD flags;
    BOOL accepted;
};

// One unaccepted bit is enough for refusal, even beside an accepted flag, as in the last row.
constexpr InitExCase kInitExCases[] = {
    {0, 0, TRUE},
    {4000, CRITICAL_SECTION_NO_DEBUG_INFO, TRUE},
    {0, 0x00000001, FALSE},
    {0, 0x02000000, FALSE},
    {0, CRITICAL_SECTION_NO_DEBUG_INFO | 0x10000000, FALSE},
};

TEST(CriticalSection, InitializeExChecksItsFlags)
{
    for (size_t i = 0; i < std::size(kInitExCases); ++i) {
        SCOPED_TRACE(i);
        const InitExCase& row = kInitExCases[i];
        CRITICAL_SECTION cs;
        SetLastError(0xDEADBEEF);
        EXPECT_EQ(InitializeCriticalSectionEx(&cs, row.spinCount, row.flags), row.accepted);
        if (!row.accepted) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
            // A refused section was not initialised, so it must be neither entered nor deleted.
            continue;
        }
        EXPECT_EQ(cs.SpinCount, row.spinCount);
        // With the flag the field holds -1 as a pointer, without it null.
        EXPECT_EQ(cs.DebugInfo, (row.flags & CRITICAL_SECTION_NO_DEBUG_INFO) != 0 ? reinterpret_cast<PVOID>(-1) : nullptr);
        EnterCriticalSection(&cs);
        LeaveCriticalSection(&cs);
        DeleteCriticalSection(&cs);
    }
}

TEST(Interlocked, ReturnsTheNewValue)
{
    // Starts one below the largest LONG, so the increment reaches the maximum without wrapping.
    // Returning the old value would give 0x7FFFFFFE and fail.
    LONG volatile value = 0x7FFFFFFE;
    EXPECT_EQ(InterlockedIncrement(&value), 0x7FFFFFFF);
    EXPECT_EQ(InterlockedDecrement(&value), 0x7FFFFFFE);
    value = 0;
    EXPECT_EQ(InterlockedDecrement(&value), -1);
}

}  // namespace
