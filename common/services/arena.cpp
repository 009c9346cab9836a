// Arena allocation: first fit over the chain, new blocks only appended, a
// request never split across blocks.
#include "common/services/arena.h"

#include "common/services/memory.h"
#include "common/services/trace.h"

namespace {

// Hands out memory from a chain of fixed-size blocks, all released together by ArenaDestroy.
// ArenaAlloc walks the chain under the arena's lock, carves from the first block with room, and
// otherwise appends a new one. The first block shares its allocation with the arena header.
BYTE* RoomOf(ArenaBlock* block)
{
    return reinterpret_cast<BYTE*>(block + 1);
}

SIZE_T RoundUp8(SIZE_T size)
{
    // Rounds up to a multiple of 8: 13 becomes 20, and clearing the low three bits gives 16.
    return (size + 7) & ~static_cast<SIZE_T>(7);
}

void* Carve(ArenaBlock* block, SIZE_T size)
{
    SIZE_T rounded = RoundUp8(size);
    BYTE* result = block->cursor;
    block->free = rounded > block->free ? 0 : block->free - static_cast<UINT>(rounded);
    block->cursor += rounded;
    return result;
}

ArenaBlock* NewBlock(Arena* arena)
{
    auto* block = static_cast<ArenaBlock*>(MemAlloc(GMEM_ZEROINIT, kArenaBlockBytes));
    if (block == nullptr)
        return nullptr;
    // The fill covers the header as well, so the header fields must be set after it.
    MemSet(block, 0xCC, kArenaBlockBytes);
    block->capacity = kArenaNextCapacity;
    block->free = kArenaNextCapacity;
    block->cursor = RoomOf(block);
    block->owner = arena->first.owner;
    block->next = nullptr;
    return block;
}

}  // namespace

Arena* ArenaCreate()
{
    auto* arena = static_cast<Arena*>(MemAlloc(GMEM_ZEROINIT, kArenaBlockBytes));
    if (arena == nullptr)
        return nullptr;
    MemSet(arena, 0, kArenaBlockBytes);
    InitializeCriticalSection(&arena->lock);
    arena->first.capacity = kArenaFirstCapacity;
    arena->first.free = kArenaFirstCapacity;
    arena->first.cursor = RoomOf(&arena->first);
    arena->first.owner = arena;
    arena->first.next = nullptr;
    return arena;
}

void ArenaDestroy(Arena* arena)
{
    if (arena == nullptr)
        return;
    // Starts behind the first block, which is part of the arena's own allocation and goes last,
    // after the lock in it is deleted.
    ArenaBlock* block = arena->first.next;
    while (block != nullptr) {
        ArenaBlock* next = block->next;
        MemFree(block);
        block = next;
    }
    DeleteCriticalSection(&arena->lock);
    MemFree(arena);
}

void* ArenaAlloc(Arena* arena, SIZE_T size)
{
    if (arena == nullptr || size == 0)
        return nullptr;
    void* result = nullptr;
    EnterCriticalSection(&arena->lock);
    ArenaBlock* last = &arena->first;
    for (ArenaBlock* block = &arena->first; block != nullptr; block = block->next) {
        last = block;
        // Comparing the unrounded size is enough: free is a multiple of 8, so a size that fits
        // still fits once rounded.
        if (block->free >= size) {
            result = Carve(block, size);
            break;
        }
    }
    if (result == nullptr) {
        ArenaBlock* block = NewBlock(arena);
        // Even an empty block is too small, so it is released unlinked and the result stays NULL.
        if (block != nullptr && size > block->free) {
            MemFree(block);
        } else if (block != nullptr) {
            result = Carve(block, size);
            // The search ran through the whole chain, so last is its tail.
            last->next = block;
        } else {
            TRACE_FAILURE("arena block allocation failed");
        }
    }
    LeaveCriticalSection(&arena->lock);
    return result;
}
