// Paper information: the node's standard table (parsed at most once per node,
// under the driver lock) and the user's custom papers read per construction from
// the user-data store. Lookups fall back to the default paper only in the copies.
#include "common/paper/paper_info.h"

#include <climits>
#include <cstring>
#include <initializer_list>

#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/devmode/setting_block.h"
#include "common/paper/paper_size_reader.h"
#include "common/services/driver_lock.h"
#include "common/services/memory.h"
#include "common/stores/setting_store.h"

namespace {

// Holds a 64-bit result at the nearest INT limit, where a plain cast would wrap to an unrelated
// size.
INT ClampToInt(LONGLONG value)
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<INT>(value);
}

// The node's table, parsed now when it has none; an attempt that yields nothing
// leaves an empty table, so a missing or broken file is not parsed again per use.
// NULL when the read failed part-way: nothing is kept, and the next use reads again.
PaperTable* NodePaperTable(DriverData* node)
{
    // The lock spans the test, the parse and the store into the node, so two threads cannot both
    // find no table and parse the file. There is no return before the matching leave.
    EnterDriverLock();
    if (node->paperTable == nullptr) {
        const WCHAR* path = DriverFileTable(node).FindFile(static_cast<UINT>(FileKind::PaperSizeDefinition));
        HRESULT result = S_OK;
        if (path != nullptr) {
            PaperSizeReader reader(node);
            result = ReadDefinitionFile(node, StampSlot::PaperSizeDefinition, path, &reader);
        }
        // The zeroed table has NULL records and a count of 0. Being non-NULL, it marks the node as
        // already tried.
        if (node->paperTable == nullptr && !ReadFailedPartWay(result))
            node->paperTable = static_cast<PaperTable*>(MemAlloc(GMEM_ZEROINIT, sizeof(PaperTable)));
    }
    PaperTable* table = node->paperTable;
    LeaveDriverLock();
    return table;
}

}  // namespace

INT PaperTenthsToDots(INT tenths, UINT dpi)
{
    // (dpi x v x 5 + 635) x 2 / 2540, truncating toward zero, without 32-bit overflow.
    LONGLONG scaled = (LONGLONG{dpi} * tenths * 5 + 635) * 2;
    // Adding 635 before the doubling adds half of 2540, so sizes from zero up round to the nearest
    // dot. For 2100 tenths of a millimetre at 600 dpi: (6300000 + 635) x 2 = 12601270, divided by
    // 2540 gives 4961.
    return ClampToInt(scaled / 2540);
}

// Both margins must already be set in `paper`, because the page areas are derived from them;
// callers copy a full record first and then apply the size.
void ApplyPaperSize(Paper* paper, INT width, INT length, UINT dpi)
{
    paper->width = width;
    paper->length = length;
    paper->widthDots = PaperTenthsToDots(width, dpi);
    paper->lengthDots = PaperTenthsToDots(length, dpi);
    for (PaperArea* area : {&paper->portrait, &paper->landscape}) {
        // Both orientations subtract from the same width and length; only their margins differ.
        area->pageX = ClampToInt(LONGLONG{paper->widthDots} - area->marginX);
        area->pageY = ClampToInt(LONGLONG{paper->lengthDots} - area->marginY);
    }
}

PaperInfo::PaperInfo(HANDLE printer, PRINTER_INFO_2W* printerInfo, BOOL customPapers)
{
    if (printerInfo == nullptr)
        return;
    HRESULT read = S_OK;
    DriverData* node = GetDriverData(printer, printerInfo, &read);
    if (node == nullptr) {
        // A missing node still counts as a complete result unless the read broke off part-way.
        complete_ = !ReadFailedPartWay(read);
        return;
    }
    PrinterInfoView printerInfos(printer, printerInfo);
    const INT dpi = GetPrinterInfoInt(&printerInfos, PrinterInfoId::PaperDpi);
    // A dpi of 0 makes every positive size 0 dots, since 635 x 2 / 2540 truncates to 0.
    dpi_ = dpi > 0 ? static_cast<UINT>(dpi) : 0;
    DefinitionView view(printer, printerInfo);
    const bool paperDefined = view.Find(SettingId::PaperSize) != nullptr;
    defaultPaper_ = paperDefined ? static_cast<WORD>(view.GetDefault(SettingId::PaperSize)) : kFallbackPaper;
    PaperTable* table = NodePaperTable(node);
    if (table != nullptr) {
        // A count of 0 turns off every lookup in this class, so NULL records never get indexed.
        standardCount_ = table->records != nullptr ? table->count : 0;
        standard_ = table->records;
    }
    // One source that could not be fully read is enough to mark the whole object incomplete.
    complete_ = printerInfos.Complete() && view.Complete() && table != nullptr;
    if (customPapers)
        LoadCustomPapers(printer, printerInfo);
}

PaperInfo::~PaperInfo()
{
    // Only the custom array is owned here. `standard_` points into the node's table and must not
    // be freed.
    if (custom_ != nullptr)
        MemFree(custom_);
}

const Paper* PaperInfo::Find(INT id) const
{
    // Without standard papers the custom ones are not found either.
    if (standardCount_ == 0)
        return nullptr;
    const Paper* records = id >= kFirstCustomPaper ? custom_ : standard_;
    UINT count = id >= kFirstCustomPaper ? customCount_ : standardCount_;
    for (UINT i = 0; records != nullptr && i < count; ++i)
        if (static_cast<SHORT>(records[i].dmPaperId) == id)
            return &records[i];
    return nullptr;
}

const Paper* PaperInfo::GetByIndex(UINT index) const
{
    if (standardCount_ == 0)
        return nullptr;
    if (index < standardCount_)
        return &standard_[index];
    // Custom papers follow the standard ones: with 40 standard and 3 custom papers, index 41 is
    // `custom_[1]` and index 43 gives NULL.
    index -= standardCount_;
    return custom_ != nullptr && index < customCount_ ? &custom_[index] : nullptr;
}

BOOL PaperInfo::Copy(Paper* out, INT id) const
{
    if (out == nullptr)
        return FALSE;
    const Paper* paper = Find(id);
    // After this fallback the copy carries the default paper's id, so `dmPaperId` tells the caller
    // which paper it got.
    if (paper == nullptr)
        paper = Find(defaultPaper_);
    if (paper == nullptr) {
        std::memset(out, 0, sizeof(*out));
        return FALSE;
    }
    *out = *paper;
    return TRUE;
}

BOOL PaperInfo::GetForDevmode(Paper* out, INT id, DevmodeHolder* holder) const
{
    if (!Copy(out, id))
        return FALSE;
    // The user-size paper takes its dimensions from the settings, and only the caller's copy
    // changes; the node's shared record stays as parsed.
    if (id == kUserSizePaper && holder != nullptr && holder->accessor != nullptr)
        ApplyPaperSize(out, holder->accessor->GetInt(static_cast<INT>(SettingId::PaperWidth)),
                       holder->accessor->GetInt(static_cast<INT>(SettingId::PaperLength)), dpi_);
    return TRUE;
}

BOOL PaperInfo::GetForBlock(Paper* out, INT id, SettingBlock* block) const
{
    if (!Copy(out, id))
        return FALSE;
    // Same rule as GetForDevmode with a block as the source; a NULL block leaves the size from the
    // table.
    if (id == kUserSizePaper && block != nullptr)
        ApplyPaperSize(out, static_cast<INT>(GetSettingDword(block, static_cast<INT>(SettingId::PaperWidth))),
                       static_cast<INT>(GetSettingDword(block, static_cast<INT>(SettingId::PaperLength))), dpi_);
    return TRUE;
}

BOOL PaperInfo::GetDotSize(PaperDotSize* out, INT id, SettingBlock* block) const
{
    Paper paper;
    if (out == nullptr || !GetForBlock(&paper, id, block))
        return FALSE;
    out->width = paper.widthDots;
    out->length = paper.lengthDots;
    return TRUE;
}

BOOL PaperInfo::GetPageSize(PaperPageSize* out, INT id, INT orientation, SettingBlock* block) const
{
    Paper paper;
    if (out == nullptr || !GetForBlock(&paper, id, block))
        return FALSE;
    // Orientation 1 is portrait, and any other value is treated as landscape.
    const PaperArea& area = orientation == 1 ? paper.portrait : paper.landscape;
    out->x = area.pageX;
    out->y = area.pageY;
    return TRUE;
}

void PaperInfo::LoadCustomPapersFor(INT id, HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    if (customRead_ || standardCount_ == 0)
        return;
    // The store is read only when a lookup would need it: the id is a custom one, or it is unknown
    // and Copy would fall back to a custom default paper.
    bool custom = id >= kFirstCustomPaper ||
                  (Find(id) == nullptr && INT{defaultPaper_} >= kFirstCustomPaper);
    if (custom)
        LoadCustomPapers(printer, printerInfo);
}

void PaperInfo::LoadCustomPapers(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    // Set before the work starts, so LoadCustomPapersFor does not try again after a failure.
    customRead_ = TRUE;
    const WCHAR* path = DriverFileTable(printer, printerInfo).FindFile(static_cast<UINT>(FileKind::UserData));
    if (path == nullptr) {
        ReplaceCustomPapers(nullptr, 0);
        return;
    }
    DefinitionView view(printer, printerInfo);
    SettingStore store(&view, path);
    UINT count = store.CountBlocks(kCategoryCustomPaper, nullptr, 0);
    if (count == 0) {
        ReplaceCustomPapers(nullptr, 0);
        return;
    }
    // Fields a stored record does not supply, such as margins, come from a standard paper: the
    // user-size one if present, else the default.
    const Paper* base = nullptr;
    for (UINT i = 0; i < standardCount_ && base == nullptr; ++i)
        if (standard_[i].dmPaperId == kUserSizePaper)
            base = &standard_[i];
    for (UINT i = 0; i < standardCount_ && base == nullptr; ++i)
        if (standard_[i].dmPaperId == defaultPaper_)
            base = &standard_[i];
    if (base == nullptr)
        return;
    auto* papers = static_cast<Paper*>(MemAlloc(GMEM_ZEROINIT, SIZE_T{count} * sizeof(Paper)));
    if (papers == nullptr)
        return;
    // Counts accepted records apart from `i`, so skipped blocks leave no holes. If one block of
    // five is unreadable, `taken` ends at 4.
    UINT taken = 0;
    for (UINT i = 0; i < count; ++i) {
        SettingBlock* block = store.ReadBlock(kCategoryCustomPaper, static_cast<INT>(i), kStoreByPosition);
        if (block == nullptr)
            continue;
        // Only numbers Find can reach are custom papers; a damaged table is passed over.
        if (block->number >= static_cast<UINT>(kFirstCustomPaper) && block->number <= static_cast<UINT>(kLastCustomPaper)) {
            Paper& paper = papers[taken++];
            // The base must be copied first: the lines below replace its id and name, and
            // ApplyPaperSize needs its margins.
            paper = *base;
            paper.dmPaperId = static_cast<WORD>(block->number);
            // Cleared so that a record without a name does not show the base paper's name.
            std::memset(paper.name, 0, sizeof(paper.name));
            if (const WCHAR* name = GetSettingString(block, static_cast<INT>(SettingId::CustomPaperRecName)))
                lstrcpynW(paper.name, name, kPaperNameChars);
            ApplyPaperSize(&paper, static_cast<INT>(GetSettingDword(block, static_cast<INT>(SettingId::CustomPaperRecWidth))),
                           static_cast<INT>(GetSettingDword(block, static_cast<INT>(SettingId::CustomPaperRecLength))),
                           dpi_);
            // The base paper's select commands are not carried over to a custom paper.
            paper.portrait.selectCommand = 0;
            paper.landscape.selectCommand = 0;
        }
        // Each block read is freed here, whether it was accepted or passed over; its name and
        // sizes have been copied by now.
        MemFree(block);
    }
    ReplaceCustomPapers(papers, taken);
}

// Takes ownership of `papers`, which must come from MemAlloc or be NULL. Pointers that Find or
// GetByIndex returned into the old custom array are invalid afterwards.
void PaperInfo::ReplaceCustomPapers(Paper* papers, UINT count)
{
    if (custom_ != nullptr)
        MemFree(custom_);
    custom_ = papers;
    customCount_ = count;
}
