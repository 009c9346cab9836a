// A setting block: one pointer-free run of global memory holding a group of
// setting values (header, id-sorted entries, data area), so it is copied with
// one byte copy and freed with one MemFree. Its size never changes after it is built.
#pragma once
#include <windows.h>

#include <cstddef>

#include "common/database/setting_ids.h"

class DefinitionView;

// Block categories: the DataClass shared by the block's settings.
enum SettingCategory : UINT {
    kCategoryDocument = 0,
    kCategoryDeviceOption = 1,
    kCategoryCustomPaper = 2,
    kCategoryWatermark = 3,
    kCategoryOverlay = 4,
    kCategoryFontSubstitution = 5,
};

// Header flags; bits 4, 8, 32 and 64 belong to the feature pages' own bookkeeping.
constexpr UINT kSettingBlockChanged = 1;
constexpr UINT kSettingBlockDeleted = 2;
constexpr UINT kSettingBlockReadOnly = 16;

struct SettingBlock {
    UINT category;     // SettingCategory
    UINT number;       // which copy or record: 0 working copy, 1 committed copy, else the caller's
    UINT reserved;     // 0
    WCHAR name[32];    // at most 31 characters and a NUL
    UINT totalSize;    // bytes of the whole block
    UINT dataOffset;   // 92 + 16 x count: the data area from the block start
    UINT flags;        // kSettingBlock* bits
    UINT count;        // entries that follow the header
};
// Invariant: entries start right after this header, ascending by signed id; every
// String/Binary value is a slot offset inside [dataOffset, totalSize).
static_assert(sizeof(SettingBlock) == 92, "setting block header is 92 bytes");
static_assert(offsetof(SettingBlock, name) == 12 && offsetof(SettingBlock, totalSize) == 76 &&
              offsetof(SettingBlock, dataOffset) == 80 && offsetof(SettingBlock, flags) == 84 &&
              offsetof(SettingBlock, count) == 88, "setting block header offsets");

struct SettingEntry {
    UINT id;      // SettingId
    UINT type;    // SettingType
    UINT size;    // the definition's DataSize: characters for String, bytes for Binary
    UINT value;   // types 1-4: the value (Short sign-extended); 5-6: slot offset in the data area
};
static_assert(sizeof(SettingEntry) == 16 && offsetof(SettingEntry, value) == 12, "setting entry is 16 bytes");

constexpr UINT kSettingBlockHeaderBytes = sizeof(SettingBlock);
constexpr int kSettingBlockNameChars = 32;

// Setter results.
constexpr INT kSettingRefused = 0;
constexpr INT kSettingChanged = 1;
constexpr INT kSettingUnchanged = 2;

inline SettingEntry* SettingEntries(SettingBlock* block)
{
    return reinterpret_cast<SettingEntry*>(reinterpret_cast<BYTE*>(block) + kSettingBlockHeaderBytes);
}
inline BYTE* SettingDataArea(SettingBlock* block)
{
    return reinterpret_cast<BYTE*>(block) + block->dataOffset;
}

// Every definition of the category whose DataMode bit 0 is clear, in id order, with
// its default; NULL when allocation fails or the view is NULL.
SettingBlock* BuildSettingBlock(DefinitionView* view, UINT category, UINT number);
// Category 0, number 0: the given ids that have a definition (any class and mode),
// with their defaults. `ids` is sorted ascending in place first; repeats give repeated entries.
SettingBlock* BuildSettingBlockFromIds(DefinitionView* view, UINT count, INT* ids);
// A byte copy of totalSize bytes; NULL in, NULL out.
SettingBlock* CloneSettingBlock(const SettingBlock* block);
// Cut to 31 characters; 1, or 0 for a NULL block.
INT SetSettingBlockName(SettingBlock* block, const WCHAR* name);

// The entry of the id by binary search, or NULL.
SettingEntry* FindSettingEntry(SettingBlock* block, INT id);
// The value of a type 1-4 entry; 0 when the id is missing or of another type.
DWORD GetSettingDword(SettingBlock* block, INT id);
inline DWORD GetSettingDword(SettingBlock* block, SettingId id) { return GetSettingDword(block, static_cast<INT>(id)); }
// The NUL-terminated text of a String entry, or NULL (also for a slot of DataSize 0).
WCHAR* GetSettingString(SettingBlock* block, INT id);
// The bytes of a Binary entry, always DataSize of them (*size), or NULL.
BYTE* GetSettingBinary(SettingBlock* block, INT id, UINT* size);

// 2 unchanged, 1 changed, 0 missing or not of type 1-4; all 32 bits are stored.
INT SetSettingDword(SettingBlock* block, INT id, DWORD value);
inline INT SetSettingDword(SettingBlock* block, SettingId id, DWORD value)
{
    return SetSettingDword(block, static_cast<INT>(id), value);
}
INT SetSettingString(SettingBlock* block, INT id, const WCHAR* text);
INT SetSettingBinary(SettingBlock* block, INT id, const BYTE* bytes, UINT count);
// 2 unchanged, 1 changed, 0 refused: a text of DataSize characters or more is refused.
INT SetEntryString(SettingBlock* block, SettingEntry* entry, const WCHAR* text);
// 2 only for DataSize equal bytes; fewer bytes are copied and the rest of the slot zeroed.
INT SetEntryBinary(SettingBlock* block, SettingEntry* entry, const BYTE* bytes, UINT count);
