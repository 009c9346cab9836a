// Critical sections and interlocked counters. The lock lives in the caller's
// 40-byte CRITICAL_SECTION: LockCount is a futex word (0 free, 1 held, 2 held
// with waiters), OwningThread the owner's thread id, RecursionCount its depth.
#include <windows.h>

#include <atomic>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "host/base/fault_site.h"

namespace {

constexpr DWORD kSpinCountMask = 0x00FFFFFF;  // the high byte of a spin count carries flags on Windows
constexpr LONG kFree = 0;
constexpr LONG kHeld = 1;
constexpr LONG kContended = 2;

static_assert(sizeof(LONG) == sizeof(int) && alignof(LONG) == alignof(int), "LockCount is a futex word");

HANDLE CurrentThreadTag()
{
    thread_local const HANDLE tag = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(gettid()));
    return tag;
}

std::atomic_ref<LONG> LockWord(LPCRITICAL_SECTION cs)
{
    return std::atomic_ref<LONG>(cs->LockCount);
}

std::atomic_ref<HANDLE> Owner(LPCRITICAL_SECTION cs)
{
    return std::atomic_ref<HANDLE>(cs->OwningThread);
}

void FutexWait(LONG* word, LONG expected)
{
    syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void FutexWakeOne(LONG* word)
{
    syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

bool TryAcquireWord(LPCRITICAL_SECTION cs)
{
    LONG expected = kFree;
    return LockWord(cs).compare_exchange_strong(expected, kHeld, std::memory_order_acquire);
}

void AcquireWord(LPCRITICAL_SECTION cs)
{
    for (ULONG_PTR spin = 0; spin < cs->SpinCount; ++spin) {
        if (LockWord(cs).load(std::memory_order_relaxed) == kFree && TryAcquireWord(cs))
            return;
        __builtin_ia32_pause();
    }
    LONG seen = kFree;
    if (LockWord(cs).compare_exchange_strong(seen, kHeld, std::memory_order_acquire))
        return;
    if (seen != kContended)
        seen = LockWord(cs).exchange(kContended, std::memory_order_acquire);
    while (seen != kFree) {
        FutexWait(&cs->LockCount, kContended);
        seen = LockWord(cs).exchange(kContended, std::memory_order_acquire);
    }
}

void ReleaseWord(LPCRITICAL_SECTION cs)
{
    if (LockWord(cs).exchange(kFree, std::memory_order_release) == kContended)
        FutexWakeOne(&cs->LockCount);
}

void BecomeOwner(LPCRITICAL_SECTION cs)
{
    Owner(cs).store(CurrentThreadTag(), std::memory_order_relaxed);
    cs->RecursionCount = 1;
}

void InitializeLock(LPCRITICAL_SECTION cs, DWORD spinCount, PVOID debugInfo)
{
    *cs = CRITICAL_SECTION{};
    cs->DebugInfo = debugInfo;
    cs->SpinCount = spinCount & kSpinCountMask;
}

}  // namespace

// Makes *lpCriticalSection a free recursive lock; no debug record is kept.
WINHOSTAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    HOST_FAULT_SITE("InitializeCriticalSection");
    if (lpCriticalSection != nullptr)
        InitializeLock(lpCriticalSection, 0, nullptr);
}

// As InitializeCriticalSection, with a spin count before sleeping. Flags may
// be 0 or CRITICAL_SECTION_NO_DEBUG_INFO (DebugInfo then reads (PVOID)-1, as
// on Windows); anything else gives FALSE with ERROR_INVALID_PARAMETER.
WINHOSTAPI BOOL WINAPI InitializeCriticalSectionEx(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount, DWORD Flags)
{
    HOST_FAULT_SITE("InitializeCriticalSectionEx");
    if (lpCriticalSection == nullptr || (Flags & ~static_cast<DWORD>(CRITICAL_SECTION_NO_DEBUG_INFO)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PVOID debugInfo = (Flags & CRITICAL_SECTION_NO_DEBUG_INFO) != 0 ? reinterpret_cast<PVOID>(-1) : nullptr;
    InitializeLock(lpCriticalSection, dwSpinCount, debugInfo);
    return TRUE;
}

// Waits for the lock; the owner may enter again (RecursionCount counts it).
WINHOSTAPI void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    HOST_FAULT_SITE("EnterCriticalSection");
    if (Owner(lpCriticalSection).load(std::memory_order_relaxed) == CurrentThreadTag()) {
        ++lpCriticalSection->RecursionCount;
        return;
    }
    AcquireWord(lpCriticalSection);
    BecomeOwner(lpCriticalSection);
}

// TRUE when the lock was free or is already this thread's; never waits.
WINHOSTAPI BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    HOST_FAULT_SITE("TryEnterCriticalSection");
    if (Owner(lpCriticalSection).load(std::memory_order_relaxed) == CurrentThreadTag()) {
        ++lpCriticalSection->RecursionCount;
        return TRUE;
    }
    if (!TryAcquireWord(lpCriticalSection))
        return FALSE;
    BecomeOwner(lpCriticalSection);
    return TRUE;
}

// Undoes one Enter; the lock is free after the owner's last Leave. Windows
// leaves a Leave by another thread undefined; here it does nothing.
WINHOSTAPI void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    HOST_FAULT_SITE("LeaveCriticalSection");
    if (Owner(lpCriticalSection).load(std::memory_order_relaxed) != CurrentThreadTag())
        return;
    if (--lpCriticalSection->RecursionCount > 0)
        return;
    Owner(lpCriticalSection).store(nullptr, std::memory_order_relaxed);
    ReleaseWord(lpCriticalSection);
}

// Forgets the lock; it must not be held or waited for.
WINHOSTAPI void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    HOST_FAULT_SITE("DeleteCriticalSection");
    if (lpCriticalSection != nullptr)
        *lpCriticalSection = CRITICAL_SECTION{};
}

// *Addend + 1, atomically and with a full barrier; returns the new value.
WINHOSTAPI LONG WINAPI InterlockedIncrement(LONG volatile* Addend)
{
    HOST_FAULT_SITE("InterlockedIncrement");
    return __atomic_add_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}

// *Addend - 1, atomically and with a full barrier; returns the new value.
WINHOSTAPI LONG WINAPI InterlockedDecrement(LONG volatile* Addend)
{
    HOST_FAULT_SITE("InterlockedDecrement");
    return __atomic_sub_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}
