// Thin wrappers of the global-memory functions with failure traces.
#include "common/services/memory.h"

#include <cstring>

#include "common/services/trace.h"

// Wraps the global-memory calls so that failures leave a trace while the system's result still
// reaches the caller, and adds a bounded copy, a fill and a wipe.
LPVOID MemAlloc(UINT flags, SIZE_T bytes)
{
    LPVOID memory = GlobalAlloc(flags, bytes);
    if (memory == nullptr)
        TRACE_FAILURE("GlobalAlloc failed");
    return memory;
}

LPVOID MemFree(LPVOID memory)
{
    // GlobalFree returns NULL on success and the handle itself on failure.
    LPVOID result = GlobalFree(memory);
    if (result != nullptr)
        TRACE_FAILURE("GlobalFree failed");
    return result;
}

LPVOID MemLock(HGLOBAL handle)
{
    LPVOID memory = GlobalLock(handle);
    if (memory == nullptr)
        TRACE_FAILURE("GlobalLock failed");
    return memory;
}

BOOL MemUnlock(HGLOBAL handle)
{
    BOOL result = GlobalUnlock(handle);
    // Zero is also the normal result when the last lock is released; only the error code tells
    // that from a failure.
    if (!result && GetLastError() != NO_ERROR)
        TRACE_FAILURE("GlobalUnlock failed");
    return result;
}

int MemCopy(void* destination, SIZE_T destinationSize, const void* source, SIZE_T count)
{
    if (count == 0)
        return kMemCopyOk;
    if (destination == nullptr)
        return kMemCopyInvalid;
    if (source != nullptr && count <= destinationSize) {
        std::memmove(destination, source, count);
        return kMemCopyOk;
    }
    // A refused copy leaves the destination zeroed, never partly filled. A null source is reported
    // ahead of a too large count.
    std::memset(destination, 0, destinationSize);
    return source == nullptr ? kMemCopyInvalid : kMemCopyTooLarge;
}

void* MemSet(void* destination, int value, SIZE_T count)
{
    return std::memset(destination, value, count);
}

void WipeSecret(void* data, SIZE_T length)
{
    // Volatile keeps the compiler from dropping these writes when the buffer is not read again.
    volatile BYTE* bytes = static_cast<volatile BYTE*>(data);
    for (SIZE_T i = 0; bytes != nullptr && i < length; ++i)
        bytes[i] = 0;
}
