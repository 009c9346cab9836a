// Global-memory helpers every buffer of the settings core comes from; flags
// pass through to GlobalAlloc (GMEM_ZEROINIT for almost all, GHND for movable).
#pragma once
#include <windows.h>

LPVOID MemAlloc(UINT flags, SIZE_T bytes);
// NULL on success, the argument back on failure (GlobalFree's result).
LPVOID MemFree(LPVOID memory);
LPVOID MemLock(HGLOBAL handle);
// GlobalUnlock's result; a 0 with last error NO_ERROR is the last unlock, not a failure.
BOOL MemUnlock(HGLOBAL handle);

// memcpy_s semantics, never ends the process: 0, 22 (invalid argument) or
// 34 (too large); on failure the whole destination is zeroed.
constexpr int kMemCopyOk = 0;
constexpr int kMemCopyInvalid = 22;
constexpr int kMemCopyTooLarge = 34;
int MemCopy(void* destination, SIZE_T destinationSize, const void* source, SIZE_T count);
void* MemSet(void* destination, int value, SIZE_T count);
// Clears a copy of a secret (PIN, password, account data) with stores the compiler
// may not drop, as it may drop a memset of a buffer that dies right after.
void WipeSecret(void* data, SIZE_T length);
