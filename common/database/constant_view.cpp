// ConstantView and the page lists. Both files are parsed when the node has
// none of their data yet; the test and the parse run under the driver lock.
// A read that failed part-way keeps nothing, so the next use reads again.
#include "common/database/constant_view.h"

#include "common/database/constant_data_reader.h"
#include "common/database/driver_data.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/services/driver_lock.h"
#include "common/services/memory.h"
#include "common/services/resources.h"

#include <new>

namespace {

// FALSE when the read failed part-way: nothing of it was kept.
template <typename Reader>
BOOL ReadFileOfKind(DriverData* node, FileKind kind, StampSlot slot)
{
    // Allocated without throwing: the callers hold the driver lock without a guard object, so an
    // exception here would leave it entered. A failed allocation becomes E_OUTOFMEMORY instead,
    // and deleting the null pointer does nothing.
    auto* reader = new (std::nothrow) Reader(node);
    HRESULT result = reader != nullptr
                         ? ReadDefinitionFile(node, slot, DriverFileTable(node).FindFile(static_cast<UINT>(kind)), reader)
                         : E_OUTOFMEMORY;
    delete reader;
    return !ReadFailedPartWay(result);
}

// The list ends at its first 0 or after ten entries, so 5, 7, 0 gives 2 and a full list gives 10.
// No closing 0 is written to pages, so callers must go by the returned count.
UINT CopyPages(const WORD* list, WORD* pages)
{
    UINT count = 0;
    while (count < 10 && list[count] != 0) {
        if (pages != nullptr)
            pages[count] = list[count];
        ++count;
    }
    return count;
}

UINT GetPages(HANDLE printer, PRINTER_INFO_2W* printerInfo, WORD* pages, bool preference)
{
    DriverData* node = GetDriverData(printer, printerInfo);
    if (node == nullptr)
        return 0;
    EnterDriverLock();
    // This points into the node itself, so what the parse below stores there is seen through the
    // same pointer.
    const WORD* list = preference ? node->genericInfo.preferencePages : node->genericInfo.propertyPages;
    // A first entry of 0 counts as not read yet, so a sheet without pages has its file read at
    // each call. After a failed read the list is still empty and the result is 0.
    if (list[0] == 0)
        ReadFileOfKind<GenericInfoReader>(node, FileKind::GenericInfo, StampSlot::GenericInfo);
    UINT count = CopyPages(list, pages);
    LeaveDriverLock();
    return count;
}

}  // namespace

ConstantView::ConstantView(HANDLE printer, PRINTER_INFO_2W* printerInfo, HMODULE stringModule, HMODULE dialogModule,
                           UINT setId)
    : stringModule_(stringModule), dialogModule_(dialogModule)
{
    HRESULT read = S_OK;
    node_ = GetDriverData(printer, printerInfo, &read);
    complete_ = !ReadFailedPartWay(read);
    // Without a node text_ stays null, which is how GetText later knows there is no setting
    // database.
    if (node_ == nullptr)
        return;
    EnterDriverLock();
    if (node_->constantSets == nullptr)
        complete_ = ReadFileOfKind<ConstantDataReader>(node_, FileKind::ConstantDataSetList,
                                                       StampSlot::ConstantDataSetList);
    LeaveDriverLock();
    // A set that is absent here is no error: Find selects the set it is asked for by itself.
    SelectSet(setId);
    text_ = static_cast<WCHAR*>(MemAlloc(GMEM_ZEROINIT, kTextChars * sizeof(WCHAR)));
    textChars_ = text_ != nullptr ? kTextChars : 0;
}

ConstantView::~ConstantView()
{
    // The text buffer is all the view owns; the sets and records belong to the node and are freed
    // with it.
    if (text_ != nullptr)
        MemFree(text_);
}

BOOL ConstantView::SelectSet(UINT setId)
{
    // Selecting the same set again must keep lastFound_, or the shortcut in Find would be lost at
    // each lookup.
    if (selected_ != nullptr && setId == selectedId_)
        return TRUE;
    selected_ = nullptr;
    selectedId_ = 0;
    // The cached record belongs to the set being left. If it stayed, a search for value 3 in set 2
    // could return the record 3 of set 1.
    lastFound_ = nullptr;
    if (setId == 0 || node_ == nullptr || node_->constantSets == nullptr)
        return FALSE;
    for (INT i = 0; i < node_->constantSetCount; ++i) {
        if (node_->constantSets[i].id == setId) {
            selected_ = &node_->constantSets[i];
            selectedId_ = setId;
            return TRUE;
        }
    }
    return FALSE;
}

const ConstantData* ConstantView::Find(UINT setId, UINT value)
{
    if (!SelectSet(setId))
        return nullptr;
    if (lastFound_ != nullptr && lastFound_->id == value)
        return lastFound_;
    // The records are scanned in file order, so they need not be sorted, and the first of several
    // with one id wins.
    for (UINT i = 0; selected_->records != nullptr && i < selected_->count; ++i) {
        if (selected_->records[i].id == value) {
            lastFound_ = &selected_->records[i];
            return lastFound_;
        }
    }
    return nullptr;
}

const WCHAR* ConstantView::GetText(UINT setId, UINT value)
{
    // Without a buffer (no setting database) there is no text to hand out.
    if (stringModule_ == nullptr || text_ == nullptr)
        return nullptr;
    // Emptied first, so a load that writes nothing does not show the text of the previous call.
    text_[0] = 0;
    const ConstantData* record = Find(setId, value);
    // A value without a record still goes through the load, with string id 0, so the caller gets
    // the buffer and not NULL.
    LoadStringInUserLanguage(stringModule_, record != nullptr ? record->stringId : 0, text_,
                             static_cast<int>(textChars_));
    return text_;
}

UINT GetPreferencePages(HANDLE printer, PRINTER_INFO_2W* printerInfo, WORD* pages)
{
    return GetPages(printer, printerInfo, pages, true);
}

UINT GetPropertyPages(HANDLE printer, PRINTER_INFO_2W* printerInfo, WORD* pages)
{
    return GetPages(printer, printerInfo, pages, false);
}
