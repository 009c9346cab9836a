// The table of pens, brushes and regions. Slots are never reused, so a deleted object's handle
// stays wrong; the stock objects take the first slots and are made with the table.
#include "host/gdi/gdi_object_table.h"

#include <mutex>
#include <vector>

namespace {

using host::internal::BrushObject;
using host::internal::ObjectKind;
using host::internal::PenObject;
using host::internal::Region;

constexpr ULONG_PTR kIndexMask = 0x00FFFFFF;
constexpr ULONG_PTR kPenTag = 0x4E000000;     // 'N'
constexpr ULONG_PTR kBrushTag = 0x42000000;   // 'B'
constexpr ULONG_PTR kRegionTag = 0x52000000;  // 'R'

struct Slot {
    bool live = false;
    bool stock = false;
    ObjectKind kind = ObjectKind::Pen;
    int selections = 0;
    PenObject pen;
    BrushObject brush;
    Region region;
};

ULONG_PTR TagOf(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Pen: return kPenTag;
    case ObjectKind::Brush: return kBrushTag;
    case ObjectKind::Region: return kRegionTag;
    }
    return 0;
}

struct Table {
    std::mutex lock;
    std::vector<Slot> slots;
    HGDIOBJ stock[NULL_PEN + 1] = {};

    HGDIOBJ Add(Slot slot)
    {
        if (slots.size() >= kIndexMask)
            return nullptr;
        slot.live = true;
        slots.push_back(std::move(slot));
        return reinterpret_cast<HGDIOBJ>(TagOf(slots.back().kind) | slots.size());
    }

    Slot* Find(HGDIOBJ handle)
    {
        const auto value = reinterpret_cast<ULONG_PTR>(handle);
        const ULONG_PTR index = value & kIndexMask;
        if (index == 0 || index > slots.size())
            return nullptr;
        Slot& slot = slots[index - 1];
        return slot.live && TagOf(slot.kind) == (value & ~kIndexMask) ? &slot : nullptr;
    }

    Table()
    {
        const struct {
            int index;
            COLORREF color;
            UINT style;
        } brushes[] = {{WHITE_BRUSH, RGB(255, 255, 255), BS_SOLID}, {LTGRAY_BRUSH, RGB(192, 192, 192), BS_SOLID},
                       {GRAY_BRUSH, RGB(128, 128, 128), BS_SOLID},  {DKGRAY_BRUSH, RGB(64, 64, 64), BS_SOLID},
                       {BLACK_BRUSH, RGB(0, 0, 0), BS_SOLID},        {NULL_BRUSH, 0, BS_NULL}};
        for (const auto& b : brushes) {
            Slot slot;
            slot.kind = ObjectKind::Brush;
            slot.stock = true;
            slot.brush.style = b.style;
            slot.brush.color = b.color;
            slot.brush.realizations = std::make_shared<host::internal::RealizationCache>();
            stock[b.index] = Add(std::move(slot));
        }
        const struct {
            int index;
            COLORREF color;
            DWORD style;
        } pens[] = {{WHITE_PEN, RGB(255, 255, 255), PS_SOLID}, {BLACK_PEN, 0, PS_SOLID}, {NULL_PEN, 0, PS_NULL}};
        for (const auto& p : pens) {
            Slot slot;
            slot.kind = ObjectKind::Pen;
            slot.stock = true;
            slot.pen.style = p.style;
            slot.pen.brush.lbColor = p.color;
            stock[p.index] = Add(std::move(slot));
        }
    }
};

// Never destroyed: a DC still alive at exit gives its selections back to it.
Table& Objects()
{
    static Table* table = new Table;
    return *table;
}

HGDIOBJ AddSlot(Slot slot)
{
    Table& table = Objects();
    std::lock_guard lock(table.lock);
    HGDIOBJ handle = table.Add(std::move(slot));
    if (handle == nullptr)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle;
}

}  // namespace

namespace host::internal {

HGDIOBJ AddPen(PenObject pen)
{
    Slot slot;
    slot.kind = ObjectKind::Pen;
    slot.pen = std::move(pen);
    return AddSlot(std::move(slot));
}

HGDIOBJ AddBrush(BrushObject brush)
{
    Slot slot;
    slot.kind = ObjectKind::Brush;
    slot.brush = std::move(brush);
    return AddSlot(std::move(slot));
}

HGDIOBJ AddRegion(Region region)
{
    Slot slot;
    slot.kind = ObjectKind::Region;
    slot.region = std::move(region);
    return AddSlot(std::move(slot));
}

std::optional<ObjectKind> KindOf(HGDIOBJ handle)
{
    Table& table = Objects();
    std::lock_guard lock(table.lock);
    const Slot* slot = table.Find(handle);
    return slot != nullptr ? std::optional<ObjectKind>(slot->kind) : std::nullopt;
}

std::optional<PenObject> PenOf(HGDIOBJ handle)
{
    Table& table = Objects();
    std::lock_guard lock(table.lock);
    const Slot* slot = table.Find(handle);
    return slot != nullptr && slot->kind == ObjectKind::Pen ? std::optional<PenObject>(slot->pen) : std::nullopt;
}

std::optional<BrushObject> BrushObjectOf(HGDIOBJ handle)
{
    Table& table = Objects();
    std::lock_guard lock(table.lock);
    const Slot* slot = table.Find(handle);
    return slot != nullptr && slot->kind == ObjectKind::Brush ? std::optional<BrushObject>(slot->brush)
                                                              : std::nullopt;
}

std::optional<Region> RegionOf(HGDIOBJ handle)
{
    Table& table = Objects();
    std::lock_guard lock(table.lock);
    const Slot* slot = table.Find(handle);
    return slot != nullptr && slot->kind == ObjectKind::Region ? std::optional<Region>(slot->region) : std::nullopt;
}

bool SetRegionOf(HGDIOBJ handle, Region region)
{
    Table& table = Objects();
    std::lock_guard lock(table.lock);
    Slot* slot = table.Find(handle);
    if (slot == nullptr || slot->kind != ObjectKind::Region)
        return false;
    slot->region = std::move(region);
    return true;
}

HGDIOBJ StockObjectOf(int index)
{
    Table& table = Objects();
    return index >= 0 && index <= NULL_PEN ? table.stock[index] : nullptr;
}

void Select(HGDIOBJ handle)
{
    Table& table = Objects();
    std::lock_guard lock(table.lock);
    if (Slot* slot = table.Find(handle))
        ++slot->selections;
}

void Deselect(HGDIOBJ handle)
{
    Table& table = Objects();
    std::lock_guard lock(table.lock);
    if (Slot* slot = table.Find(handle); slot != nullptr && slot->selections > 0)
        --slot->selections;
}

bool DeleteGdiObject(HGDIOBJ handle)
{
    Slot released;  // destroyed outside the lock
    Table& table = Objects();
    std::lock_guard lock(table.lock);
    Slot* slot = table.Find(handle);
    if (slot == nullptr || slot->selections > 0)
        return false;
    if (slot->stock)
        return true;
    released = std::move(*slot);
    *slot = Slot{};
    slot->kind = released.kind;  // keeps the tag check meaningful for the dead slot
    return true;
}

size_t LiveApplicationObjectCount()
{
    Table& table = Objects();
    std::lock_guard lock(table.lock);
    size_t live = 0;
    for (const Slot& slot : table.slots)
        live += slot.live && !slot.stock ? 1 : 0;
    return live;
}

}  // namespace host::internal
