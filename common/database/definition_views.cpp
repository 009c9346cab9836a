// Definition views: lookups by id on the sorted arrays of a driver node, and
// the two one-time passes that bind controls to settings and handlers.
#include "common/database/definition_views.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "common/database/driver_data.h"
#include "common/database/driver_file_table.h"
#include "common/database/function_definition_reader.h"
#include "common/database/setting_ids.h"
#include "common/services/arena.h"
#include "common/services/driver_lock.h"

namespace {

// Sets with fewer records than this are scanned in any order; from ten records on,
// FixedDataView::Find halves the range and needs the ids ascending.
constexpr UINT kLinearSearchLimit = 10;

// Binds the printer's node and reads its FunctionDefinition file when that
// was not done yet; the test and the parse run under the driver lock.
// *complete is FALSE when that read, or the node's, failed part-way (the next view
// reads again).
DriverData* BindNode(HANDLE printer, PRINTER_INFO_2W* printerInfo, BOOL* complete)
{
    HRESULT read = S_OK;
    DriverData* node = GetDriverData(printer, printerInfo, &read);
    *complete = !ReadFailedPartWay(read);
    if (node == nullptr)
        return nullptr;
    EnterDriverLock();
    // The arena doubles as the mark that the file was read: while it is null, each new view tries
    // the file again.
    if (node->arena == nullptr) {
        const WCHAR* path = DriverFileTable(node).FindFile(static_cast<UINT>(FileKind::FunctionDefinition));
        // No exception may leave this block, because the driver lock is released by hand below.
        auto* reader = new (std::nothrow) FunctionDefinitionReader(node);
        HRESULT result = reader != nullptr ? ReadDefinitionFile(node, StampSlot::FunctionDefinition, path, reader)
                                           : E_OUTOFMEMORY;
        delete reader;
        *complete = !ReadFailedPartWay(result);
    }
    LeaveDriverLock();
    return node;
}

// The array must be ascending by id. lower_bound stops at the first record whose id is not
// smaller, so in 2, 5, 5, 9 a search for 5 gives the first 5, while 6 stops at 9 and gives NULL.
template <typename Record>
Record* SearchById(Record* array, INT count, INT id)
{
    if (array == nullptr || count <= 0)
        return nullptr;
    Record* end = array + count;
    Record* found = std::lower_bound(array, end, id, [](const Record& r, INT key) { return r.id < key; });
    return found != end && found->id == id ? found : nullptr;
}

// The id is the first four bytes of a record. It is copied out because records lie recordSize
// bytes apart, which need not be a multiple of the alignment of INT.
INT RecordId(const BYTE* record)
{
    INT id;
    std::memcpy(&id, record, sizeof(id));
    return id;
}

}  // namespace

DefinitionView::DefinitionView(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    node_ = BindNode(printer, printerInfo, &complete_);
    if (node_ == nullptr)
        return;
    // The model's hooks adjust every definition before any view reads one.
    EnterDriverLock();
    if (node_->functions != nullptr && node_->hooksRun == 0) {
        // Set before the hooks run: the lock can be entered again by its own thread, so a hook
        // that builds a DefinitionView would otherwise start the hooks a second time.
        node_->hooksRun = 1;
        RunDefinitionHooks(printer, printerInfo);
    }
    LeaveDriverLock();
    count_ = node_->functionCount;
    array_ = node_->functions;
}

// Tries the last hit, then its neighbour, then a binary search. A miss keeps the last hit, so a
// walk that asks for an absent id goes on cheaply afterwards.
FunctionData* DefinitionView::Find(INT id)
{
    if (array_ == nullptr)
        return nullptr;
    if (lastHit_ != nullptr && lastHit_->id == id)
        return lastHit_;
    // Walks in id order ask for the next record; being sorted, it is then the first of its id.
    if (lastHit_ != nullptr && lastHit_ + 1 < array_ + count_ && lastHit_->id < id && lastHit_[1].id == id)
        return ++lastHit_;
    FunctionData* found = SearchById(array_, count_, id);
    if (found != nullptr)
        lastHit_ = found;
    return found;
}

INT DefinitionView::GetDefault(INT id)
{
    FunctionData* record = Find(id);
    if (record == nullptr)
        return 0;
    // A stored 0xFFFF gives 65535 as UShort and -1 as Short. The 0 for other types looks the same
    // as that for an unknown id, so callers who must tell them apart need Find.
    switch (static_cast<SettingType>(record->type)) {
    case SettingType::Bool:
    case SettingType::Int: return record->defaultValue.number;
    case SettingType::UShort: return record->defaultValue.number & 0xFFFF;
    case SettingType::Short: return static_cast<SHORT>(record->defaultValue.number & 0xFFFF);
    default: return 0;
    }
}

FunctionData* DefinitionView::Next(INT dataClass)
{
    // A negative count is raised to 0 first; cast directly to UINT it would become a huge bound.
    // The caller sets iteration to 0 to start a new walk, also when changing the data class.
    while (array_ != nullptr && iteration < static_cast<UINT>(std::max(count_, 0))) {
        FunctionData* record = &array_[iteration++];
        if (dataClass == -1 || record->dataClass == static_cast<UINT>(dataClass))
            return record;
    }
    return nullptr;
}

// Turns the control-to-settings lists of the resources around into a list of controls for each
// setting, stored in the node's arena. FALSE also means that an earlier call did the pass already,
// not that the lists are missing.
BOOL DefinitionView::BuildDependents(ResourceView* resources)
{
    if (array_ == nullptr || node_ == nullptr || resources == nullptr)
        return FALSE;
    EnterDriverLock();
    if (node_->dependentsBuilt != 0) {
        LeaveDriverLock();
        return FALSE;
    }
    struct Pair {
        INT setting;
        INT control;
    };
    std::vector<Pair> pairs;
    // Next goes on from wherever the caller's last walk stopped, so without this the records
    // before that point would be left out. The view is left at its end afterwards.
    resources->iteration = 0;
    while (ResourceData* record = resources->Next())
        for (UINT i = 0; record->settings != nullptr && i < record->settingCount; ++i)
            if (record->settings[i] != 0)
                pairs.push_back({record->settings[i], record->id});
    // Sorting puts the pairs of one setting side by side and equal pairs next to each other; the
    // loop below relies on both.
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        return a.setting != b.setting ? a.setting < b.setting : a.control < b.control;
    });
    // Each turn handles one setting. The pairs (3,101), (3,101), (3,105), (7,101) give setting 3
    // the controls 101 and 105, and setting 7 the control 101. Comparing with the last control
    // kept is enough to drop repeats.
    for (size_t run = 0; run < pairs.size();) {
        size_t end = run;
        std::vector<UINT> controls;
        for (; end < pairs.size() && pairs[end].setting == pairs[run].setting; ++end)
            if (pairs[end].control != 0 &&
                (controls.empty() || controls.back() != static_cast<UINT>(pairs[end].control)))
                controls.push_back(static_cast<UINT>(pairs[end].control));
        FunctionData* definition = Find(pairs[run].setting);
        if (definition != nullptr && !controls.empty()) {
            // The list lives as long as the node's arena, so neither the definition nor a view
            // frees it.
            auto* block = static_cast<UINT*>(ArenaAlloc(node_->arena, controls.size() * sizeof(UINT)));
            // The count is set only with its array, so no reader walks a NULL list.
            if (block != nullptr) {
                std::copy(controls.begin(), controls.end(), block);
                definition->dependents = block;
                definition->dependentCount = static_cast<UINT>(controls.size());
            }
        }
        // Moves on even when the setting has no definition or got no memory; otherwise the loop
        // would not end.
        run = end;
    }
    node_->dependentsBuilt = 1;
    LeaveDriverLock();
    return TRUE;
}

ResourceView::ResourceView(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    // The definition hooks are left to DefinitionView, since they are handed the functions and not
    // the resources.
    node_ = BindNode(printer, printerInfo, &complete_);
    if (node_ == nullptr)
        return;
    count_ = node_->resourceCount;
    array_ = node_->resources;
}

ResourceData* ResourceView::Find(INT controlId)
{
    // The mask turns 0x000103E9 into 0x03E9, control 1001.
    return SearchById(array_, count_, controlId & 0xFFFF);
}

ResourceData* ResourceView::Next()
{
    if (array_ == nullptr || iteration >= static_cast<UINT>(std::max(count_, 0)))
        return nullptr;
    return &array_[iteration++];
}

// Fills in each record's handler once per node, so later calls just return TRUE. It walks with the
// view's own iteration and leaves it at the end when it does the pass.
BOOL ResourceView::BindHandlers()
{
    if (array_ == nullptr || node_ == nullptr)
        return FALSE;
    EnterDriverLock();
    if (node_->handlersBound == 0) {
        UINT idCount = 0;
        UINT typeCount = 0;
        const ControlHandlerEntry* byId = ControlHandlers(&idCount);
        const ControlHandlerEntry* byType = ControlTypeHandlers(&typeCount);
        iteration = 0;
        while (ResourceData* record = Next()) {
            // The loop does not stop at a match, so the last entry for an id wins.
            for (UINT i = 0; i < idCount; ++i)
                if (static_cast<INT>(byId[i].id) == record->id)
                    record->handler = byId[i].handler;
            // The control type is the fallback: an entry for the id itself takes precedence over
            // one for its type.
            if (record->handler == nullptr)
                for (UINT i = 0; i < typeCount; ++i)
                    if (byType[i].id == record->controlTypeId)
                        record->handler = byType[i].handler;
            // Must come after both lookups, as a record with id 0 may have got a handler through
            // its type.
            if (record->id == 0)
                record->handler = nullptr;
        }
        node_->handlersBound = 1;
    }
    LeaveDriverLock();
    return TRUE;
}

PrinterInfoView::PrinterInfoView(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    DriverData* node = BindNode(printer, printerInfo, &complete_);
    if (node == nullptr)
        return;
    count_ = node->supportCount;
    array_ = node->supports;
}

SupportData* PrinterInfoView::Find(INT id)
{
    // Through WORD an argument of -1 searches for 65535, so sign extension of a 16-bit id does no
    // harm.
    return SearchById(array_, count_, static_cast<INT>(static_cast<WORD>(id)));
}

BOOL FindPrinterInfoInt(PrinterInfoView* view, PrinterInfoId id, INT* value)
{
    SupportData* info = view != nullptr ? view->Find(id) : nullptr;
    // A valueCount of 0 passes as a single value; from 2 on the information is a list and
    // value.number is not read.
    if (info == nullptr || info->type != static_cast<UINT>(SettingType::Int) || info->valueCount > 1)
        return FALSE;
    *value = info->value.number;
    return TRUE;
}

INT GetPrinterInfoInt(PrinterInfoView* view, PrinterInfoId id, INT fallback)
{
    // Starts as the fallback and is left alone on a miss, so the BOOL result need not be looked
    // at.
    INT value = fallback;
    FindPrinterInfoInt(view, id, &value);
    return value;
}

FixedDataView::FixedDataView(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    node_ = BindNode(printer, printerInfo, &complete_);
}

// The result of the selection is dropped: for an absent set the view comes back with Selected()
// NULL, and its Find returns NULL.
FixedDataView FixedDataView::ForSet(HANDLE printer, PRINTER_INFO_2W* printerInfo, INT setId)
{
    FixedDataView view(printer, printerInfo);
    view.SelectSet(setId);
    return view;
}

BOOL FixedDataView::SelectSet(INT setId)
{
    if (node_ == nullptr || node_->fixedSets == nullptr)
        return FALSE;
    for (INT i = 0; i < node_->fixedSetCount; ++i) {
        FixedDataSet& set = node_->fixedSets[i];
        if (set.id == setId) {
            selected_ = &set;
            setId_ = set.id;
            structId_ = set.structId;
            return TRUE;
        }
    }
    return FALSE;
}

const BYTE* FixedDataView::Find(INT recordId)
{
    // A record shorter than four bytes cannot hold the id, and reading it would run past the
    // record.
    if (selected_ == nullptr || selected_->records == nullptr || selected_->recordSize < sizeof(INT))
        return nullptr;
    const BYTE* records = selected_->records;
    UINT size = selected_->recordSize;
    UINT count = selected_->recordCount;
    if (count < kLinearSearchLimit) {
        for (UINT i = 0; i < count; ++i)
            if (RecordId(records + static_cast<size_t>(i) * size) == recordId)
                return records + static_cast<size_t>(i) * size;
        return nullptr;
    }
    // Searches the half-open range from low to high. With 10 records the first probe is 5; if its
    // id is too small the range becomes 6 to 10 and the next probe is 8. Of several records with
    // one id, whichever is probed first is returned.
    UINT low = 0;
    UINT high = count;
    while (low < high) {
        UINT middle = low + (high - low) / 2;
        INT id = RecordId(records + static_cast<size_t>(middle) * size);
        if (id == recordId)
            return records + static_cast<size_t>(middle) * size;
        if (id < recordId)
            low = middle + 1;
        else
            high = middle;
    }
    return nullptr;
}

void CopyStringDefault(const FunctionData& definition, WCHAR* slot, UINT slotChars)
{
    if (slot == nullptr || slotChars == 0)
        return;
    // One character is kept for the closing 0. With a slot of 32 and a dataSize of 8 the limit is
    // 7, so a text of 10 characters is cut to 7 and ended at index 7. A dataSize of 0 sets no
    // limit of its own.
    UINT limit = slotChars - 1;
    if (definition.dataSize != 0)
        limit = std::min(limit, definition.dataSize - 1);
    // The text member is read for String definitions alone; for another type, or a null text, the
    // slot becomes an empty string.
    const WCHAR* text = static_cast<SettingType>(definition.type) == SettingType::String
                            ? definition.defaultValue.text
                            : nullptr;
    UINT length = 0;
    while (text != nullptr && length < limit && text[length] != 0) {
        slot[length] = text[length];
        ++length;
    }
    slot[length] = 0;
}
