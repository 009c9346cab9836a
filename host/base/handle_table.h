// The table behind one handle family: a handle is the family's tag in the high bits
// plus slot index + 1, so NULL, a small integer or another family's handle is never
// taken for one, and every use is checked against the table. The table has no lock of
// its own: each family calls it under its lock.
#pragma once
#include <windows.h>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace host::internal {

// Never: a closed handle stays wrong for good. Freed: a closed handle's slot is given
// out again (file handles, which a process opens and closes without end).
enum class SlotReuse { Never, Freed };

template <typename Handle, typename Entry, ULONG_PTR Tag, SlotReuse Reuse = SlotReuse::Never>
class HandleTable {
public:
    static constexpr ULONG_PTR kIndexMask = 0x00FFFFFF;
    static_assert(Tag != 0 && (Tag & kIndexMask) == 0, "a tag lies above the index bits");

    // The new entry's handle; NULL when the table is full.
    Handle Add(Entry entry)
    {
        size_t index = slots_.size();
        if constexpr (Reuse == SlotReuse::Freed) {
            for (size_t i = 0; i < slots_.size(); ++i) {
                if (!slots_[i].has_value()) {
                    index = i;
                    break;
                }
            }
        }
        if (index >= kIndexMask)
            return nullptr;
        if (index == slots_.size())
            slots_.emplace_back();
        slots_[index].emplace(std::move(entry));
        return HandleOf(index);
    }

    // The live entry of a handle; NULL for a wrong or closed one.
    Entry* Find(Handle handle)
    {
        const std::ptrdiff_t index = IndexOf(handle);
        return index >= 0 ? &*slots_[static_cast<size_t>(index)] : nullptr;
    }
    const Entry* Find(Handle handle) const
    {
        const std::ptrdiff_t index = IndexOf(handle);
        return index >= 0 ? &*slots_[static_cast<size_t>(index)] : nullptr;
    }

    // Takes the entry out and closes its handle; nothing for a wrong handle. The caller
    // may let the entry die after it has left its lock.
    std::optional<Entry> Remove(Handle handle)
    {
        const std::ptrdiff_t index = IndexOf(handle);
        if (index < 0)
            return std::nullopt;
        std::optional<Entry> removed = std::move(slots_[static_cast<size_t>(index)]);
        slots_[static_cast<size_t>(index)].reset();
        return removed;
    }

    // The first live entry, in slot order, that test(entry) holds for; NULL when none.
    template <typename Test>
    Entry* FindIf(Test test)
    {
        for (std::optional<Entry>& slot : slots_) {
            if (slot.has_value() && test(static_cast<const Entry&>(*slot)))
                return &*slot;
        }
        return nullptr;
    }
    template <typename Test>
    const Entry* FindIf(Test test) const
    {
        for (const std::optional<Entry>& slot : slots_) {
            if (slot.has_value() && test(*slot))
                return &*slot;
        }
        return nullptr;
    }

    // visit(handle, entry) for each live entry, in slot order.
    template <typename Visit>
    void ForEach(Visit visit)
    {
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].has_value())
                visit(HandleOf(i), *slots_[i]);
        }
    }
    template <typename Visit>
    void ForEach(Visit visit) const
    {
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].has_value())
                visit(HandleOf(i), *slots_[i]);
        }
    }

    size_t LiveCount() const
    {
        size_t live = 0;
        for (const std::optional<Entry>& slot : slots_)
            live += slot.has_value() ? 1 : 0;
        return live;
    }

private:
    static Handle HandleOf(size_t index) { return reinterpret_cast<Handle>(Tag | (index + 1)); }

    std::ptrdiff_t IndexOf(Handle handle) const
    {
        const auto value = reinterpret_cast<ULONG_PTR>(handle);
        if ((value & ~kIndexMask) != Tag || (value & kIndexMask) == 0)
            return -1;
        const size_t index = (value & kIndexMask) - 1;
        return index < slots_.size() && slots_[index].has_value() ? static_cast<std::ptrdiff_t>(index) : -1;
    }

    std::vector<std::optional<Entry>> slots_;
};

}  // namespace host::internal
