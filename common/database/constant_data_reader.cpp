// The ConstantDataSetList and GenericInfo readers.
#include "common/database/constant_data_reader.h"

#include <algorithm>
#include <iterator>

#include "common/database/file_list_reader.h"
#include "common/services/memory.h"

namespace {

// Reads constant sets and general file information from XML into the driver's node, with one
// reader class for each. ConstantDataReader sizes its arrays from the count attributes, then walks
// them with setIndex_ and recordIndex_, which advance at end tags so that child elements still
// find the record they belong to. GenericInfoReader collects everything in block_. Both give their
// result to the node when the enclosing element ends, so a parse that stops before that leaves the
// node as it was.
enum ConstantElement : DWORD { kSetList = 1, kSet = 2, kData = 3, kStringId = 4, kBitmapId = 5 };
enum ConstantAttribute : DWORD { kConstantId = 7, kConstantCount = 8 };
constexpr XmlName kConstantElements[] = {
    {u"ConstantDataSetList", kSetList}, {u"ConstantDataSet", kSet}, {u"ConstantData", kData},
    {u"StringID", kStringId}, {u"BitmapID", kBitmapId},
};
constexpr XmlName kConstantAttributes[] = {{u"id", kConstantId}, {u"count", kConstantCount}};

// These codes overlap those of ConstantElement; that works because each reader returns only its
// own table and interprets only its own codes.
enum GenericElement : DWORD {
    kGenericInfo = 1, kProjectInfo = 2, kSdbVersion = 3, kPjfVersion = 4, kGuiInfo = 5, kPreference = 6,
    kProperty = 7, kTab = 8
};
constexpr XmlName kGenericElements[] = {
    {u"GenericInfo", kGenericInfo}, {u"ProjectInfo", kProjectInfo}, {u"SDBVersion", kSdbVersion},
    {u"PJFVersion", kPjfVersion}, {u"GUIInfo", kGuiInfo}, {u"PrintingPreference", kPreference},
    {u"PrinterProperty", kProperty}, {u"Tab", kTab},
};

// Bounds the writes into preferencePages and propertyPages, so it must not exceed the length of
// either array.
constexpr UINT kMaxPages = 10;
// Counts size allocations: beyond what any file holds means none.
constexpr INT kMaxCount = 65535;

// Turns -1, 0 and 65536 into 0 and keeps 65535. The cap also keeps the size products small: 65535
// sets of 16 bytes are 1048560 bytes, far from overflowing.
UINT Count(INT count)
{
    return count > 0 && count <= kMaxCount ? static_cast<UINT>(count) : 0u;
}

}  // namespace

ConstantDataReader::~ConstantDataReader()
{
    FreeSets();
}

void ConstantDataReader::FreeSets()
{
    if (sets_ == nullptr)
        return;
    // The record arrays go first, since sets_ holds the only pointers to them. Sets that were not
    // reached are still null from the zeroed allocation.
    for (UINT i = 0; i < setCount_; ++i)
        if (sets_[i].records != nullptr)
            MemFree(sets_[i].records);
    MemFree(sets_);
    sets_ = nullptr;
    setCount_ = 0;
}

HRESULT STDMETHODCALLTYPE ConstantDataReader::startDocument()
{
    // Drops what an earlier parse left when it stopped before the end of its list.
    FreeSets();
    setIndex_ = 0;
    recordIndex_ = 0;
    return node_ != nullptr ? S_OK : E_FAIL;
}




const XmlName* ConstantDataReader::ElementTable(int* count) const
{
    *count = static_cast<int>(std::size(kConstantElements));
    return kConstantElements;
}

const XmlName* ConstantDataReader::AttributeTable(int* count) const
{
    *count = static_cast<int>(std::size(kConstantAttributes));
    return kConstantAttributes;
}

void ConstantDataReader::StoreAttribute(DWORD code, const WCHAR* value, int chars)
{
    // The same two fields serve list, set and record; OnElementStart has to use them before the
    // next element's attributes overwrite them.
    if (code == kConstantId)
        pendingId_ = CountedNumber(value, chars);
    else if (code == kConstantCount)
        pendingCount_ = CountedNumber(value, chars);
}

HRESULT ConstantDataReader::OnElementStart(DWORD code)
{
    switch (code) {
    case kSetList: {
        FreeSets();   // a second list replaces the first
        UINT count = Count(pendingCount_);
        sets_ = count > 0 ? static_cast<ConstantDataSet*>(MemAlloc(GMEM_ZEROINIT, count * sizeof(ConstantDataSet)))
                          : nullptr;
        if (count > 0 && sets_ == nullptr)
            NoteOutOfMemory();
        // Stays 0 when the allocation failed, so the index tests below turn away every set and
        // sets_ is not dereferenced.
        setCount_ = sets_ != nullptr ? count : 0;
        setIndex_ = 0;
        break;
    }
    case kSet:
        if (setIndex_ < setCount_) {
            ConstantDataSet& set = sets_[setIndex_];
            // The index moves only at the end tag, so a set that opens before the previous one
            // closed lands on the same slot; its first array would leak without this.
            if (set.records != nullptr)
                MemFree(set.records);
            UINT count = Count(pendingCount_);
            set.id = static_cast<UINT>(pendingId_);
            set.records = count > 0 ? static_cast<ConstantData*>(MemAlloc(GMEM_ZEROINIT, count * sizeof(ConstantData)))
                                    : nullptr;
            if (count > 0 && set.records == nullptr)
                NoteOutOfMemory();
            // Counts the records allocated, not those read: if the file holds fewer than it
            // announced, the rest stay zero.
            set.count = set.records != nullptr ? count : 0;
        }
        recordIndex_ = 0;
        break;
    case kData:
        // The set index is tested first because the second test already reads sets_[setIndex_].
        if (setIndex_ < setCount_ && recordIndex_ < sets_[setIndex_].count)
            sets_[setIndex_].records[recordIndex_].id = static_cast<UINT>(pendingId_);
        break;
    default:
        break;
    }
    return S_OK;
}

HRESULT ConstantDataReader::OnElementEnd(DWORD code)
{
    // Null for anything beyond the announced counts. With a count of 2, a third ConstantData has
    // recordIndex_ 2, fails 2 < 2, and its texts are dropped.
    ConstantData* record = setIndex_ < setCount_ && recordIndex_ < sets_[setIndex_].count
                               ? &sets_[setIndex_].records[recordIndex_]
                               : nullptr;
    switch (code) {
    case kStringId:
        if (record != nullptr)
            record->stringId = static_cast<UINT>(_wtoi(Text()));
        break;
    case kBitmapId:
        if (record != nullptr)
            record->bitmapId = static_cast<UINT>(_wtoi(Text()));
        break;
    case kData: ++recordIndex_; break;
    case kSet: ++setIndex_; break;
    case kSetList:
        // Only a whole list reaches the node, and only once.
        if (node_->constantSets == nullptr && sets_ != nullptr && !OutOfMemory()) {
            node_->constantSets = sets_;
            node_->constantSetCount = static_cast<INT>(setCount_);
            // The node has the arrays now; left set, this pointer would let FreeSets release them
            // under the node. A list that was not handed over stays here and is freed later.
            sets_ = nullptr;
            setCount_ = 0;
        }
        break;
    default:
        break;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE GenericInfoReader::startDocument()
{
    block_ = GenericInfo{};
    preferenceTabs_ = 0;
    propertyTabs_ = 0;
    return node_ != nullptr ? S_OK : E_FAIL;
}




const XmlName* GenericInfoReader::ElementTable(int* count) const
{
    *count = static_cast<int>(std::size(kGenericElements));
    return kGenericElements;
}

HRESULT GenericInfoReader::OnElementStart(DWORD code)
{
    if (code == kPreference) {
        // A repeated element starts over: after one with three tabs, a second with one tab leaves
        // one page and zeros, not a mixture.
        std::fill(std::begin(block_.preferencePages), std::end(block_.preferencePages), 0);
        preferenceTabs_ = 0;
    } else if (code == kProperty) {
        std::fill(std::begin(block_.propertyPages), std::end(block_.propertyPages), 0);
        propertyTabs_ = 0;
    }
    return S_OK;
}

HRESULT GenericInfoReader::OnElementEnd(DWORD code)
{
    switch (code) {
    case kSdbVersion: BoundedCopy(block_.sdbVersion, 32, Text()); break;
    case kPjfVersion: BoundedCopy(block_.pjfVersion, 32, Text()); break;
    case kTab:
        // Tab has the same name in both lists, so only the parent tells which array it belongs to;
        // under another parent it is ignored.
        if (ParentCode() == kPreference) {
            if (preferenceTabs_ < kMaxPages)
                block_.preferencePages[preferenceTabs_] = static_cast<WORD>(_wtoi(Text()));
            // Counts on past the limit while the test above stops the writes: the eleventh tab has
            // index 10 and is dropped.
            ++preferenceTabs_;
        } else if (ParentCode() == kProperty) {
            if (propertyTabs_ < kMaxPages)
                block_.propertyPages[propertyTabs_] = static_cast<WORD>(_wtoi(Text()));
            ++propertyTabs_;
        }
        break;
    case kGenericInfo: node_->genericInfo = block_; break;
    default: break;
    }
    return S_OK;
}
