// Setting blocks: a two-pass builder over the definitions and typed accessors
// with three-valued results. Every slot reference is checked against the block's
// own size, so a block read back from anywhere never leads outside itself.
#include "common/devmode/setting_block.h"

#include <algorithm>
#include <cstring>

#include "common/database/definition_views.h"
#include "common/database/function_definition.h"
#include "common/services/memory.h"

namespace {

// The cap applies to DataSize before a String's doubling, so a String slot can reach 0x200000
// bytes and neither the doubling nor the rounding can overflow a UINT.
constexpr UINT kMaxSlotBytes = 0x100000;   // a definition's DataSize beyond this is not a setting

// A range test: it depends on SettingType keeping UShort and Short between Bool and Int, with no
// other type among them.
bool IsScalar(UINT type)
{
    return type >= static_cast<UINT>(SettingType::Bool) && type <= static_cast<UINT>(SettingType::Int);
}

// Padding keeps each following slot on a 4-byte boundary of the data area: 5 gives 8, 8 stays 8.
UINT RoundUp4(UINT bytes)
{
    return (bytes + 3u) & ~3u;
}

// The data-area bytes a definition takes; 0 for scalars and odd types.
UINT SlotBytes(const FunctionData& definition)
{
    UINT size = std::min(definition.dataSize, kMaxSlotBytes);
    switch (static_cast<SettingType>(definition.type)) {
    case SettingType::String: return RoundUp4(2u * size);
    case SettingType::Binary: return RoundUp4(size);
    default: return 0;
    }
}

// Counts the bytes in use without the padding: a String of size 5 gives 10 here but 12 from the
// definition overload.
UINT SlotBytes(const SettingEntry& entry)
{
    if (entry.type == static_cast<UINT>(SettingType::String))
        return 2u * entry.size;
    if (entry.type == static_cast<UINT>(SettingType::Binary))
        return entry.size;
    return 0;
}

// The slot of a String/Binary entry when it lies wholly inside the block, else NULL.
BYTE* SlotOf(SettingBlock* block, const SettingEntry* entry)
{
    UINT bytes = SlotBytes(*entry);
    // The order matters: each unsigned subtraction runs only after the test before it has shown
    // that it cannot wrap. With totalSize 200 and dataOffset 120 the data area has 80 bytes, so at
    // value 72 a slot of 8 bytes fits and one of 10 does not.
    if (block->dataOffset > block->totalSize || entry->value > block->totalSize - block->dataOffset ||
        bytes > block->totalSize - block->dataOffset - entry->value)
        return nullptr;
    return SettingDataArea(block) + entry->value;
}

// Only the low 16 bits count for the short types: 0xFFFF becomes 65535 as UShort but -1 as Short,
// which the entry then stores sign-extended as 0xFFFFFFFF.
INT ScalarDefault(const FunctionData& definition)
{
    switch (static_cast<SettingType>(definition.type)) {
    case SettingType::UShort: return definition.defaultValue.number & 0xFFFF;
    case SettingType::Short: return static_cast<SHORT>(definition.defaultValue.number & 0xFFFF);
    default: return definition.defaultValue.number;
    }
}

// Fills an entry and its slot from the definition; `slotOffset` moves past the slot.
void FillEntry(SettingBlock* block, SettingEntry& entry, const FunctionData& definition, UINT& slotOffset)
{
    entry.id = static_cast<UINT>(definition.id);
    entry.type = definition.type;
    // The size stays in the definition's own unit, characters for String and bytes for Binary, and
    // must be capped exactly as SlotBytes caps it, or the entry would claim more than its slot.
    entry.size = std::min(definition.dataSize, kMaxSlotBytes);
    UINT bytes = SlotBytes(definition);
    switch (static_cast<SettingType>(definition.type)) {
    case SettingType::Bool:
    case SettingType::UShort:
    case SettingType::Short:
    case SettingType::Int:
        entry.value = static_cast<UINT>(ScalarDefault(definition));
        break;
    case SettingType::String:
        // The value is an offset from the data area, not a pointer, which is what lets
        // CloneSettingBlock copy a block byte for byte.
        entry.value = slotOffset;
        // A slot of DataSize 0 has no room even for the NUL: nothing is copied.
        if (bytes != 0)
            CopyStringDefault(definition, reinterpret_cast<WCHAR*>(SettingDataArea(block) + slotOffset), bytes / 2);
        break;
    case SettingType::Binary:
        entry.value = slotOffset;
        // Without a default the slot keeps the zeros it was allocated with.
        if (definition.defaultValue.bytes != nullptr && entry.size != 0)
            std::memcpy(SettingDataArea(block) + slotOffset, definition.defaultValue.bytes, entry.size);
        break;
    default:
        entry.value = 0;
        break;
    }
    // Advances by the same padded size that MakeBlock summed, so the last slot ends exactly at
    // totalSize. A String of DataSize 5 followed by a Binary of 3 gets offsets 0 and 12, and the
    // area ends at 16.
    slotOffset += bytes;
}

// Allocates and fills a block over `count` definitions; NULL on allocation failure.
SettingBlock* MakeBlock(FunctionData* const* chosen, UINT count, UINT category, UINT number)
{
    SIZE_T slots = 0;
    for (UINT i = 0; i < count; ++i)
        slots += SlotBytes(*chosen[i]);
    SIZE_T total = kSettingBlockHeaderBytes + SIZE_T{sizeof(SettingEntry)} * count + slots;
    if (total > 0xFFFFFFFFu)
        return nullptr;
    // The zero fill is relied on: the block name and the slots without a default are not written
    // here.
    auto* block = static_cast<SettingBlock*>(MemAlloc(GMEM_ZEROINIT, total));
    if (block == nullptr)
        return nullptr;
    block->category = category;
    block->number = number;
    block->totalSize = static_cast<UINT>(total);
    block->dataOffset = kSettingBlockHeaderBytes + static_cast<UINT>(sizeof(SettingEntry)) * count;
    block->count = count;
    SettingEntry* entries = SettingEntries(block);
    UINT slotOffset = 0;
    // Entries keep the order of `chosen`, which must ascend by id because FindSettingEntry
    // searches by halving.
    for (UINT i = 0; i < count; ++i)
        FillEntry(block, entries[i], *chosen[i], slotOffset);
    return block;
}

// The view's iteration is the caller's: kept across a builder's passes.
class IterationKeeper {
public:
    // Next continues from view->iteration, so it starts at 0 here, and the destructor puts the
    // caller's position back on every return path.
    explicit IterationKeeper(DefinitionView* view) : view_(view), saved_(view->iteration) { view_->iteration = 0; }
    ~IterationKeeper() { view_->iteration = saved_; }

private:
    DefinitionView* view_;
    UINT saved_;
};

}  // namespace

SettingBlock* BuildSettingBlock(DefinitionView* view, UINT category, UINT number)
{
    if (view == nullptr)
        return nullptr;
    IterationKeeper keeper(view);
    UINT count = 0;
    // Definitions with bit 0 of dataMode set are left out; the filling pass below must apply the
    // same test, or the count would not match.
    while (FunctionData* definition = view->Next(static_cast<INT>(category)))
        if ((definition->dataMode & 1u) == 0)
            ++count;
    // One spare element keeps the request above zero bytes when no definition qualifies; the
    // result is then a block with no entries.
    auto** chosen = static_cast<FunctionData**>(MemAlloc(GMEM_ZEROINIT, sizeof(FunctionData*) * (count + 1)));
    if (chosen == nullptr)
        return nullptr;
    // The counting pass has moved the iteration on, so it is rewound before the second pass.
    view->iteration = 0;
    UINT taken = 0;
    while (FunctionData* definition = view->Next(static_cast<INT>(category)))
        if ((definition->dataMode & 1u) == 0 && taken < count)
            chosen[taken++] = definition;
    SettingBlock* block = MakeBlock(chosen, taken, category, number);
    MemFree(chosen);
    return block;
}

SettingBlock* BuildSettingBlockFromIds(DefinitionView* view, UINT count, INT* ids)
{
    if (view == nullptr || (ids == nullptr && count != 0))
        return nullptr;
    // Sorts the caller's own array in place, which gives the entries the ascending order the
    // lookup needs. Repeated ids are kept: 7, 3, 7 becomes 3, 7, 7, and a lookup of 7 finds the
    // first of the two.
    std::sort(ids, ids + count);
    auto** chosen = static_cast<FunctionData**>(MemAlloc(GMEM_ZEROINIT, sizeof(FunctionData*) * (SIZE_T{count} + 1)));
    if (chosen == nullptr)
        return nullptr;
    UINT taken = 0;
    // Ids the view does not know are skipped, so the block may hold fewer entries than `count`.
    // Unlike BuildSettingBlock, dataMode is not tested.
    for (UINT i = 0; i < count; ++i)
        if (FunctionData* definition = view->Find(ids[i]))
            chosen[taken++] = definition;
    SettingBlock* block = MakeBlock(chosen, taken, kCategoryDocument, 0);
    MemFree(chosen);
    return block;
}

SettingBlock* CloneSettingBlock(const SettingBlock* block)
{
    if (block == nullptr || block->totalSize < kSettingBlockHeaderBytes)
        return nullptr;
    auto* copy = static_cast<SettingBlock*>(MemAlloc(GMEM_ZEROINIT, block->totalSize));
    if (copy != nullptr)
        std::memcpy(copy, block, block->totalSize);
    return copy;
}

INT SetSettingBlockName(SettingBlock* block, const WCHAR* name)
{
    if (block == nullptr)
        return 0;
    int length = 0;
    // A longer name is cut to leave room for the NUL, and a NULL name clears the field.
    while (name != nullptr && length < kSettingBlockNameChars - 1 && name[length] != 0) {
        block->name[length] = name[length];
        ++length;
    }
    std::fill(block->name + length, block->name + kSettingBlockNameChars, u'\0');
    return 1;
}

SettingEntry* FindSettingEntry(SettingBlock* block, INT id)
{
    if (block == nullptr || block->count == 0)
        return nullptr;
    SettingEntry* entries = SettingEntries(block);
    SettingEntry* end = entries + block->count;
    // Compares ids as signed, matching the INT sort in BuildSettingBlockFromIds.
    SettingEntry* found = std::lower_bound(entries, end, id, [](const SettingEntry& entry, INT key) {
        return static_cast<INT>(entry.id) < key;
    });
    return found != end && static_cast<INT>(found->id) == id ? found : nullptr;
}

DWORD GetSettingDword(SettingBlock* block, INT id)
{
    SettingEntry* entry = FindSettingEntry(block, id);
    // A missing or non-scalar setting also reads as 0, so a caller who must tell it from a stored
    // 0 needs FindSettingEntry.
    return entry != nullptr && IsScalar(entry->type) ? entry->value : 0;
}

WCHAR* GetSettingString(SettingBlock* block, INT id)
{
    SettingEntry* entry = FindSettingEntry(block, id);
    if (entry == nullptr || entry->type != static_cast<UINT>(SettingType::String) || entry->size == 0)
        return nullptr;
    auto* text = reinterpret_cast<WCHAR*>(SlotOf(block, entry));
    // The builder and the setters keep a NUL within DataSize; a block from elsewhere may not.
    if (text == nullptr || std::find(text, text + entry->size, u'\0') == text + entry->size)
        return nullptr;
    return text;
}

BYTE* GetSettingBinary(SettingBlock* block, INT id, UINT* size)
{
    SettingEntry* entry = FindSettingEntry(block, id);
    BYTE* bytes = entry != nullptr && entry->type == static_cast<UINT>(SettingType::Binary) ? SlotOf(block, entry)
                                                                                             : nullptr;
    if (size != nullptr)
        *size = bytes != nullptr ? entry->size : 0;
    return bytes;
}

INT SetSettingDword(SettingBlock* block, INT id, DWORD value)
{
    SettingEntry* entry = FindSettingEntry(block, id);
    if (entry == nullptr || !IsScalar(entry->type))
        return kSettingRefused;
    // Compares all 32 bits whatever the type: for a Short holding -1, 0xFFFFFFFF is unchanged
    // while 0xFFFF is a change.
    if (entry->value == value)
        return kSettingUnchanged;
    entry->value = value;
    return kSettingChanged;
}

INT SetSettingString(SettingBlock* block, INT id, const WCHAR* text)
{
    SettingEntry* entry = FindSettingEntry(block, id);
    return entry != nullptr ? SetEntryString(block, entry, text) : kSettingRefused;
}

INT SetSettingBinary(SettingBlock* block, INT id, const BYTE* bytes, UINT count)
{
    SettingEntry* entry = FindSettingEntry(block, id);
    return entry != nullptr ? SetEntryBinary(block, entry, bytes, count) : kSettingRefused;
}

INT SetEntryString(SettingBlock* block, SettingEntry* entry, const WCHAR* text)
{
    if (block == nullptr || entry == nullptr || text == nullptr || entry->type != static_cast<UINT>(SettingType::String))
        return kSettingRefused;
    UINT length = 0;
    // Stops at the slot's capacity, so an overlong text is refused rather than cut: size 5 takes
    // "abcd" but not "abcde".
    while (length < entry->size && text[length] != 0)
        ++length;
    if (length >= entry->size)   // also every text for a slot of DataSize 0
        return kSettingRefused;
    auto* slot = reinterpret_cast<WCHAR*>(SlotOf(block, entry));
    if (slot == nullptr)
        return kSettingRefused;
    // The stored text may lack a NUL; the count then ends at entry->size, which never equals
    // `length`, and the new text is written.
    UINT stored = 0;
    while (stored < entry->size && slot[stored] != 0)
        ++stored;
    if (stored == length && std::equal(text, text + length, slot))
        return kSettingUnchanged;
    // Characters beyond the new NUL stay: "ab" over "wxyz" leaves the z in the slot.
    std::copy(text, text + length, slot);
    slot[length] = 0;
    return kSettingChanged;
}

INT SetEntryBinary(SettingBlock* block, SettingEntry* entry, const BYTE* bytes, UINT count)
{
    if (block == nullptr || entry == nullptr || bytes == nullptr || count == 0 ||
        entry->type != static_cast<UINT>(SettingType::Binary) || count > entry->size)
        return kSettingRefused;
    BYTE* slot = SlotOf(block, entry);
    if (slot == nullptr)
        return kSettingRefused;
    // Only a full-size write can report unchanged; a shorter one is stored and reported as changed
    // even when the bytes match.
    if (count == entry->size && std::memcmp(slot, bytes, count) == 0)
        return kSettingUnchanged;
    std::memmove(slot, bytes, count);
    // The entry's size stays the slot's capacity, so GetSettingBinary later reports that rather
    // than `count`; the zeros replace what remained of longer data.
    std::memset(slot + count, 0, entry->size - count);
    return kSettingChanged;
}
