// Global memory. A fixed block is its own handle; a movable block gets a
// handle value that no heap pointer can have (4 mod 8). Every handle is looked up.
#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "host/base/fault_site.h"

namespace {

// Past this the allocator is not asked (ASan would abort instead of failing).
constexpr SIZE_T kMaxGlobalBytes = SIZE_T{1} << 40;

struct GlobalBlock {
    void* memory;    // nullptr for a discarded (zero-byte movable) block
    SIZE_T bytes;
    bool movable;
    UINT lockCount;  // movable blocks only; fixed ones stay at 0 as on Windows
};

struct GlobalTable {
    std::mutex lock;
    std::unordered_map<ULONG_PTR, GlobalBlock> blocks;        // by handle value
    std::unordered_map<const void*, ULONG_PTR> movableByData;  // data pointer -> handle
    ULONG_PTR nextMovable = 0;
};

GlobalTable& Table()
{
    static GlobalTable* table = new GlobalTable;  // outlives static destructors that free blocks
    return *table;
}

ULONG_PTR Key(LPCVOID handle)
{
    return reinterpret_cast<ULONG_PTR>(handle);
}

// Caller holds the table lock.
GlobalBlock* FindBlock(GlobalTable& table, HGLOBAL hMem)
{
    auto found = table.blocks.find(Key(hMem));
    return found != table.blocks.end() ? &found->second : nullptr;
}

}  // namespace

// GMEM_FIXED gives the pointer itself, GMEM_MOVEABLE a handle for GlobalLock;
// GMEM_ZEROINIT zero-fills; obsolete flags are ignored. A zero-byte movable
// block is born discarded. NULL with ERROR_NOT_ENOUGH_MEMORY on failure.
WINHOSTAPI HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    HOST_FAULT_SITE("GlobalAlloc");
    if (host::internal::FailureDue("GlobalAlloc") || dwBytes > kMaxGlobalBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    bool movable = (uFlags & GMEM_MOVEABLE) != 0;
    void* memory = nullptr;
    if (!movable || dwBytes != 0) {
        // One byte at least, so that a zero-byte fixed block still has its own address.
        SIZE_T room = dwBytes != 0 ? dwBytes : 1;
        memory = (uFlags & GMEM_ZEROINIT) != 0 ? std::calloc(1, room) : std::malloc(room);
        if (memory == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    GlobalTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    ULONG_PTR handle = Key(memory);
    if (movable) {
        handle = ((++table.nextMovable + 0x1000) << 3) | 4;
        if (memory != nullptr)
            table.movableByData[memory] = handle;
    }
    table.blocks[handle] = GlobalBlock{memory, dwBytes, movable, 0};
    return reinterpret_cast<HGLOBAL>(handle);
}

// Frees a block, locked or not. NULL on success (and for NULL); the argument
// back with ERROR_INVALID_HANDLE for anything GlobalAlloc did not give.
WINHOSTAPI HGLOBAL WINAPI GlobalFree(HGLOBAL hMem)
{
    HOST_FAULT_SITE("GlobalFree");
    if (hMem == nullptr)
        return nullptr;
    void* memory = nullptr;
    {
        GlobalTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        GlobalBlock* block = FindBlock(table, hMem);
        if (block == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return hMem;
        }
        memory = block->memory;
        if (block->movable && memory != nullptr)
            table.movableByData.erase(memory);
        table.blocks.erase(Key(hMem));
    }
    std::free(memory);
    return nullptr;
}

// The block's first byte. Movable: lock count + 1; NULL with ERROR_DISCARDED
// for a discarded block. Fixed: the handle itself, lock count stays 0.
WINHOSTAPI LPVOID WINAPI GlobalLock(HGLOBAL hMem)
{
    HOST_FAULT_SITE("GlobalLock");
    GlobalTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    GlobalBlock* block = FindBlock(table, hMem);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!block->movable)
        return block->memory;
    if (block->memory == nullptr) {
        SetLastError(ERROR_DISCARDED);
        return nullptr;
    }
    ++block->lockCount;
    return block->memory;
}

// Movable: lock count - 1; nonzero while still locked, 0 with NO_ERROR when
// the count reaches 0, 0 with ERROR_NOT_LOCKED when it was 0. Fixed: TRUE.
WINHOSTAPI BOOL WINAPI GlobalUnlock(HGLOBAL hMem)
{
    HOST_FAULT_SITE("GlobalUnlock");
    GlobalTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    GlobalBlock* block = FindBlock(table, hMem);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!block->movable)
        return TRUE;
    if (block->lockCount == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--block->lockCount > 0)
        return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
}

// The size asked of GlobalAlloc (0 for a discarded block); 0 with
// ERROR_INVALID_HANDLE for a wrong handle.
WINHOSTAPI SIZE_T WINAPI GlobalSize(HGLOBAL hMem)
{
    HOST_FAULT_SITE("GlobalSize");
    GlobalTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    GlobalBlock* block = FindBlock(table, hMem);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return block->bytes;
}

// Lock count in the low byte (GMEM_LOCKCOUNT), GMEM_DISCARDED for a discarded
// block; GMEM_INVALID_HANDLE with ERROR_INVALID_HANDLE for a wrong handle.
WINHOSTAPI UINT WINAPI GlobalFlags(HGLOBAL hMem)
{
    HOST_FAULT_SITE("GlobalFlags");
    GlobalTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    GlobalBlock* block = FindBlock(table, hMem);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return GMEM_INVALID_HANDLE;
    }
    UINT flags = block->lockCount < GMEM_LOCKCOUNT ? block->lockCount : GMEM_LOCKCOUNT;
    if (block->movable && block->memory == nullptr)
        flags |= GMEM_DISCARDED;
    return flags;
}

// The handle of a block from its data pointer (a fixed block's pointer is its
// handle; a movable handle gives itself); NULL with ERROR_INVALID_HANDLE otherwise.
WINHOSTAPI HGLOBAL WINAPI GlobalHandle(LPCVOID pMem)
{
    HOST_FAULT_SITE("GlobalHandle");
    GlobalTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    if (pMem != nullptr) {
        auto movable = table.movableByData.find(pMem);
        if (movable != table.movableByData.end())
            return reinterpret_cast<HGLOBAL>(movable->second);
        if (table.blocks.count(Key(pMem)) != 0)
            return const_cast<HGLOBAL>(pMem);
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}
