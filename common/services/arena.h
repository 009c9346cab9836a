// The arena in which one driver's parsed setting database lives: 8 KB blocks,
// never freed singly. Memory from the first block starts zeroed, from later
// blocks 0xCC: callers initialise what they take.
#pragma once
#include <windows.h>

struct Arena;

struct ArenaBlock {
    UINT capacity;     // bytes of room behind the header
    UINT free;         // bytes still free, always a multiple of 8
    BYTE* cursor;      // next free byte
    Arena* owner;
    ArenaBlock* next;  // NULL at the end of the chain
};
static_assert(sizeof(ArenaBlock) == 32, "the block header is 32 bytes");

struct Arena {
    CRITICAL_SECTION lock;  // the arena's own lock, taken by ArenaAlloc only
    ArenaBlock first;       // the first block's room follows directly
};
static_assert(offsetof(Arena, first) == 40 && sizeof(Arena) == 72, "arena header layout");

constexpr SIZE_T kArenaBlockBytes = 8192;
// 8 bytes below the room that 8192 bytes leave, so a rounded request never runs past a block.
constexpr UINT kArenaFirstCapacity = kArenaBlockBytes - sizeof(Arena) - 8;        // 8112
constexpr UINT kArenaNextCapacity = kArenaBlockBytes - sizeof(ArenaBlock) - 8;    // 8152
static_assert(kArenaFirstCapacity == 8112 && kArenaNextCapacity == 8152);

Arena* ArenaCreate();            // NULL when the memory cannot be had
void ArenaDestroy(Arena* arena);  // frees every block; NULL is allowed
// NULL for a NULL arena, a size of 0, or a size above 8152.
void* ArenaAlloc(Arena* arena, SIZE_T size);
