// The FunctionDefinition reader. Every arena block it takes is zeroed, since
// later arena blocks start as 0xCC and must never become values or pointers;
// base64 text is decoded across text pieces. A failed allocation stops the read.
#include "common/database/function_definition_reader.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <cstring>
#include <vector>

#include "common/database/driver_data.h"
#include "common/services/arena.h"
#include "common/services/codecs.h"
#include "common/services/memory.h"

namespace {

// Builds the function, printer-information, resource and fixed-data records of one node from SAX
// events. startDocument makes the arena; a section element then allocates its record array by its
// count attribute, and the elements inside go by section_ to one handler, called at their start
// and end. The handler fills the record at recordIndex_, which moves on when the record's element
// ends. Strings and lists come from the arena, record arrays and fixed records from MemAlloc. All
// of it belongs to the reader until endDocument hands it to the node, so a read that stops earlier
// leaves the node unchanged.
enum Element : DWORD {
    kFunctionDefinition = 1, kFunctionInfo, kFunctionData, kDataClass, kDataMode, kValue, kDataSize, kDataOption,
    kRange, kUpper, kLower, kConstantList, kDataList, kDataSet, kStringCondition, kMaxChar, kCharType,
    kProhibitionChar, kPrinterInfo, kSupportData, kResourceInfo, kResourceData, kControlID, kControlTypeID,
    kAttribute, kHelpID, kStringID, kFunctionID, kControlOptions, kControlOption, kFixedDataSetList, kFixedDataSet,
    kFixedData
};
// Pins the automatic numbering: an element inserted before kFixedData shifts it and stops the
// build, before the codes can run into the attribute codes from 35 on.
static_assert(kFixedData == 33);
enum Attribute : DWORD { kId = 35, kNameId = 36, kCount = 37, kStructId = 38, kType = 39 };

constexpr XmlName kElements[] = {
    {u"FunctionDefinition", kFunctionDefinition}, {u"FunctionInfo", kFunctionInfo},
    {u"FunctionData", kFunctionData}, {u"DataClass", kDataClass}, {u"DataMode", kDataMode}, {u"Value", kValue},
    {u"DataSize", kDataSize}, {u"DataOption", kDataOption}, {u"Range", kRange}, {u"Upper", kUpper},
    {u"Lower", kLower}, {u"ConstantList", kConstantList}, {u"DataList", kDataList}, {u"DataSet", kDataSet},
    {u"StringCondition", kStringCondition}, {u"MaxChar", kMaxChar}, {u"CharType", kCharType},
    {u"ProhibitionChar", kProhibitionChar}, {u"PrinterInfo", kPrinterInfo}, {u"SupportData", kSupportData},
    {u"ResourceInfo", kResourceInfo}, {u"ResourceData", kResourceData}, {u"ControlID", kControlID},
    {u"ControlTypeID", kControlTypeID}, {u"Attribute", kAttribute}, {u"HelpID", kHelpID},
    {u"StringID", kStringID}, {u"FunctionID", kFunctionID}, {u"ControlOptions", kControlOptions},
    {u"ControlOption", kControlOption}, {u"FixedDataSetList", kFixedDataSetList},
    {u"FixedDataSet", kFixedDataSet}, {u"FixedData", kFixedData},
};
constexpr XmlName kAttributes[] = {
    {u"id", kId}, {u"nameid", kNameId}, {u"count", kCount}, {u"structid", kStructId}, {u"type", kType},
};

// Matches the exact lower-case word, so "True" and "1" are false. The comparison stops at the
// first difference and so does not read past the end of a shorter text.
bool IsTrue(const WCHAR* text)
{
    return text[0] == u't' && text[1] == u'r' && text[2] == u'u' && text[3] == u'e' && text[4] == 0;
}

int Number(const WCHAR* text)
{
    return _wtoi(text);
}

// Counts come from the file and size allocations: one beyond what any
// definition file holds is treated as none.
constexpr INT kMaxCount = 65535;

// Gives 65535 for 65535 but 0 for 65536 or -1. The bound also keeps the size products below small:
// 65535 records of 96 bytes are about 6 MB.
UINT Count(INT count)
{
    return count > 0 && count <= kMaxCount ? static_cast<UINT>(count) : 0u;
}

// std::sort is not stable, so records with equal ids end up in no defined order.
template <typename Record>
void SortById(Record* records, INT count)
{
    if (records != nullptr && count > 1)
        std::sort(records, records + count, [](const Record& a, const Record& b) { return a.id < b.id; });
}

// The record size is known only at run time, so an index list is sorted and the records are then
// gathered into a second buffer: ids 30, 10, 20 give the order 1, 2, 0. The sort is stable, so
// records with the same id keep their file order.
void SortFixedRecords(FixedDataSet& set)
{
    if (set.records == nullptr || set.recordSize < sizeof(INT) || set.recordCount < 2)
        return;
    std::vector<BYTE> sorted(static_cast<size_t>(set.recordCount) * set.recordSize);
    std::vector<UINT> order(set.recordCount);
    for (UINT i = 0; i < set.recordCount; ++i)
        order[i] = i;
    auto idOf = [&](UINT index) {
        INT id;
        // Copied out bytewise, since the buffer is plain bytes and not an array of INT.
        std::memcpy(&id, set.records + static_cast<size_t>(index) * set.recordSize, sizeof(id));
        return id;
    };
    std::stable_sort(order.begin(), order.end(), [&](UINT a, UINT b) { return idOf(a) < idOf(b); });
    for (UINT i = 0; i < set.recordCount; ++i)
        std::memcpy(sorted.data() + static_cast<size_t>(i) * set.recordSize,
                    set.records + static_cast<size_t>(order[i]) * set.recordSize, set.recordSize);
    std::memcpy(set.records, sorted.data(), sorted.size());
}

// Every write through a set's cursor stays inside the record being filled.
bool FitsCurrentRecord(const FixedDataSet& set, const BYTE* place, size_t size)
{
    // The size is checked against the record first, so the subtraction cannot wrap. In a 12-byte
    // record a 4-byte value may start at offset 8 at the latest.
    return place >= set.currentRecord && size <= set.recordSize &&
           static_cast<size_t>(place - set.currentRecord) <= set.recordSize - size;
}

// Each set owns a MemAlloc buffer of its own, which must go before the array that points to it.
// The count must be the one the array was allocated with. Strings the records point to belong to
// the arena and are not freed here.
void FreeFixedSets(FixedDataSet* sets, INT count)
{
    if (sets == nullptr)
        return;
    for (INT i = 0; i < count; ++i)
        if (sets[i].records != nullptr)
            MemFree(sets[i].records);
    MemFree(sets);
}

}  // namespace

// An id without a case gives 0, which makes FixedDataElement allocate no buffer and leave the set
// without records.
UINT FixedRecordSize(UINT structId)
{
    switch (structId) {
    case 1: return 4;
    case 2: return 8;
    case 3: return 12;
    case 4: return 16;
    case 9: return 24;
    case 10: return 12;
    case 11: return 36;
    case 12: return 64;
    case 13: return 20;
    default: return 0;
    }
}

// Decides by the first two characters, and checks chars before reading either of them. "bool" and
// "binary" part at the second letter, as do "string" and "short". An empty or unknown keyword
// counts as Short.
SettingType SettingTypeOfKeyword(const WCHAR* keyword, int chars)
{
    WCHAR second = chars > 1 ? keyword[1] : 0;
    switch (chars > 0 ? keyword[0] : 0) {
    case u'b': return second == u'o' ? SettingType::Bool : SettingType::Binary;
    case u'i': return SettingType::Int;
    case u's': return second == u't' ? SettingType::String : SettingType::Short;
    case u'u': return SettingType::UShort;
    default: return SettingType::Short;
    }
}

// A failed buffer is not reported here: startDocument then makes no arena and returns
// E_OUTOFMEMORY, so the decoder never runs without its buffer.
FunctionDefinitionReader::FunctionDefinitionReader(DriverData* node) : node_(node)
{
    binaryBuffer_ = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, kBinaryBufferBytes));
}

FunctionDefinitionReader::~FunctionDefinitionReader()
{
    if (binaryBuffer_ != nullptr)
        MemFree(binaryBuffer_);
    ArenaDestroy(arena_);
    // After a successful endDocument these pointers are NULL and belong to the node; otherwise the
    // partial read is freed here.
    for (void* array : {static_cast<void*>(functions_), static_cast<void*>(supports_), static_cast<void*>(resources_)})
        if (array != nullptr)
            MemFree(array);
    FreeFixedSets(fixedSets_, counts_[3]);
}

HRESULT STDMETHODCALLTYPE FunctionDefinitionReader::startDocument()
{
    recordIndex_ = 0;
    section_ = kNoSection;
    if (node_ == nullptr)
        return E_FAIL;
    if (arena_ == nullptr && binaryBuffer_ != nullptr)
        arena_ = ArenaCreate();
    return arena_ != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE FunctionDefinitionReader::endDocument()
{
    // A node that has an arena is already filled and may be in use by readers without a lock, so
    // it is refused and this read is freed with the reader.
    if (node_ == nullptr || node_->arena != nullptr)
        return E_FAIL;
    if (OutOfMemory())
        return E_OUTOFMEMORY;   // a section would be short: nothing of this read is kept
    node_->arena = arena_;
    node_->functionCount = counts_[0];
    node_->supportCount = counts_[1];
    node_->resourceCount = counts_[2];
    node_->fixedSetCount = counts_[3];
    node_->functions = functions_;
    node_->supports = supports_;
    node_->resources = resources_;
    node_->fixedSets = fixedSets_;
    // Ownership has passed to the node; the members are cleared so that the destructor frees none
    // of it. The counts go with the pointers, as FreeFixedSets and the handlers rely on the two
    // agreeing.
    arena_ = nullptr;
    functions_ = nullptr;
    supports_ = nullptr;
    resources_ = nullptr;
    fixedSets_ = nullptr;
    std::fill(std::begin(counts_), std::end(counts_), 0);
    return S_OK;
}



// One element's text may arrive in several calls. binary_ was set when the element started, so all
// its pieces take the same way.
HRESULT STDMETHODCALLTYPE FunctionDefinitionReader::characters(const WCHAR* pwchChars, int cchChars)
{
    if (binary_)
        DecodeBinaryPiece(pwchChars, cchChars);
    else
        AppendText(pwchChars, cchChars);
    return S_OK;
}

// Collects base64 characters into groups of four and decodes each full group, keeping an
// unfinished one for the next call. A piece "QUJ" leaves three characters waiting; a next piece
// starting with "D" completes "QUJD", which decodes to the three bytes "ABC".
void FunctionDefinitionReader::DecodeBinaryPiece(const WCHAR* chars, int count)
{
    for (int i = 0; chars != nullptr && i < count; ++i) {
        WCHAR c = chars[i];
        bool inAlphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                          c == u'+' || c == u'/' || c == u'=';
        // Line breaks and blanks inside the value are skipped and do not count towards a group.
        if (!inAlphabet)
            continue;
        pendingGroup_[pendingChars_++] = c;
        if (pendingChars_ < 4)
            continue;
        pendingChars_ = 0;
        // The room shrinks with each group, so the decoder is told how much of the buffer is still
        // free.
        int room = static_cast<int>(kBinaryBufferBytes - binaryLength_);
        binaryLength_ += static_cast<UINT>(Base64Decode(binaryBuffer_ + binaryLength_, room, pendingGroup_, 4));
    }
}

const XmlName* FunctionDefinitionReader::ElementTable(int* count) const
{
    *count = static_cast<int>(std::size(kElements));
    return kElements;
}

const XmlName* FunctionDefinitionReader::AttributeTable(int* count) const
{
    *count = static_cast<int>(std::size(kAttributes));
    return kAttributes;
}

// type_ is left out on purpose of the handlers' use: an element without a type attribute works
// with the last type read.
void FunctionDefinitionReader::ResetAttributes()
{
    id_ = 0;
    nameId_ = 0;
    count_ = 0;
    structId_ = 0;
}

void FunctionDefinitionReader::StoreAttribute(DWORD code, const WCHAR* value, int chars)
{
    switch (code) {
    case kId: id_ = CountedNumber(value, chars); break;
    case kNameId: nameId_ = CountedNumber(value, chars); break;
    case kCount: count_ = CountedNumber(value, chars); break;
    case kStructId: structId_ = CountedNumber(value, chars); break;
    case kType:
        // The same attribute has two forms: a keyword such as "int" on a Value, a number on other
        // elements such as ControlOption.
        type_ = StartingCode() == kValue ? static_cast<UINT>(SettingTypeOfKeyword(value, chars))
                                         : static_cast<UINT>(CountedNumber(value, chars));
        break;
    default: break;
    }
}

// Gives NULL for a failed or refused block. Only a size the arena could have served is noted as
// out of memory and so fails the whole read; after a refused larger block the read goes on, and
// the callers set the matching count to 0.
void* FunctionDefinitionReader::ZeroedArenaBlock(SIZE_T bytes)
{
    void* block = ArenaAlloc(arena_, bytes);
    if (block != nullptr)
        MemSet(block, 0, bytes);
    else if (bytes > 0 && bytes <= kArenaNextCapacity)   // larger blocks are refused by rule, not for memory
        NoteOutOfMemory();
    return block;
}

// The terminator comes from the zeroed block. An empty text still takes one character, so it gives
// a pointer to "" and not NULL.
WCHAR* FunctionDefinitionReader::ArenaText(const WCHAR* text)
{
    SIZE_T length = 0;
    while (text[length] != 0)
        ++length;
    auto* copy = static_cast<WCHAR*>(ZeroedArenaBlock((length + 1) * sizeof(WCHAR)));
    if (copy != nullptr)
        std::copy(text, text + length, copy);
    return copy;
}

HRESULT FunctionDefinitionReader::OnElementStart(DWORD code)
{
    // Binary text is only the text of the Value that declared it.
    binary_ = false;
    // Drops an unfinished base64 group, so it cannot join the characters of a later value.
    pendingChars_ = 0;
    switch (code) {
    case kFunctionInfo: StartSection(kFunctionSection, code); break;
    case kPrinterInfo: StartSection(kPrinterSection, code); break;
    case kResourceInfo: StartSection(kResourceSection, code); break;
    case kFixedDataSetList: StartSection(kFixedSection, code); break;
    default:
        // Outside the four sections elements are passed over.
        switch (section_) {
        case kFunctionSection: FunctionInfoElement(true, code); break;
        case kPrinterSection: PrinterInfoElement(true, code); break;
        case kResourceSection: ResourceInfoElement(true, code); break;
        case kFixedSection: FixedDataElement(true, code); break;
        default: break;
        }
    }
    return S_OK;
}

HRESULT FunctionDefinitionReader::OnElementEnd(DWORD code)
{
    switch (code) {
    case kFunctionInfo:
    case kPrinterInfo:
    case kResourceInfo:
    case kFixedDataSetList:
        EndSection(code);
        break;
    default:
        switch (section_) {
        case kFunctionSection: FunctionInfoElement(false, code); break;
        case kPrinterSection: PrinterInfoElement(false, code); break;
        case kResourceSection: ResourceInfoElement(false, code); break;
        case kFixedSection: FixedDataElement(false, code); break;
        default: break;
        }
    }
    // Done after the section handler, which still needs binaryLength_ to store the decoded bytes.
    if (code == kValue) {
        binary_ = false;
        binaryLength_ = 0;
        pendingChars_ = 0;
    }
    return S_OK;
}

// Sizes the record array by the count attribute, not by the elements that follow. Surplus elements
// are dropped by the handlers, and missing ones leave zeroed records. kRecordBytes and counts_
// share one order: functions, printer informations, resources, fixed sets.
void FunctionDefinitionReader::StartSection(Section section, DWORD code)
{
    section_ = section;
    recordIndex_ = 0;
    int index = static_cast<int>(section) - 1;
    static constexpr SIZE_T kRecordBytes[] = {sizeof(FunctionData), sizeof(SupportData), sizeof(ResourceData),
                                             sizeof(FixedDataSet)};
    UINT count = Count(count_);
    void* array = count > 0 ? MemAlloc(GMEM_ZEROINIT, count * kRecordBytes[index]) : nullptr;
    if (count > 0 && array == nullptr)
        NoteOutOfMemory();
    // A second section of the same kind replaces the first.
    switch (section) {
    case kFunctionSection:
        if (functions_ != nullptr) MemFree(functions_);
        functions_ = static_cast<FunctionData*>(array);
        break;
    case kPrinterSection:
        if (supports_ != nullptr) MemFree(supports_);
        supports_ = static_cast<SupportData*>(array);
        break;
    case kResourceSection:
        if (resources_ != nullptr) MemFree(resources_);
        resources_ = static_cast<ResourceData*>(array);
        break;
    default:
        // counts_[3] still holds the count of the old array here, so this has to come before the
        // new count is stored.
        FreeFixedSets(fixedSets_, counts_[3]);
        fixedSets_ = static_cast<FixedDataSet*>(array);
        break;
    }
    // A count of 0 goes with a NULL array, and it is what makes the handlers leave before they
    // index it.
    counts_[index] = array != nullptr ? static_cast<INT>(count) : 0;
}

// Sorts only now because the handlers fill records by position. Records the file counted but did
// not supply take part with id 0: a count of 3 with ids 7 and 5 ends as 0, 5, 7.
void FunctionDefinitionReader::EndSection(DWORD code)
{
    section_ = kNoSection;
    switch (code) {
    case kFunctionInfo: SortById(functions_, counts_[0]); break;
    case kPrinterInfo: SortById(supports_, counts_[1]); break;
    case kResourceInfo: SortById(resources_, counts_[2]); break;
    default: SortById(fixedSets_, counts_[3]); break;
    }
}

// Start events prepare a record, a decode or a list; end events store the text, which is complete
// only then. The check on the count also covers a NULL array.
void FunctionDefinitionReader::FunctionInfoElement(bool start, DWORD code)
{
    if (recordIndex_ >= Count(counts_[0]))
        return;
    FunctionData& record = functions_[recordIndex_];
    const WCHAR* text = Text();
    if (start) {
        switch (code) {
        case kFunctionData:
            record.id = id_;
            record.nameId = static_cast<UINT>(nameId_);
            binaryDefaultBytes_ = 0;
            break;
        case kValue:
            binaryLength_ = 0;
            // From here until the Value ends, characters() sends the text to the base64 decoder.
            binary_ = type_ == static_cast<UINT>(SettingType::Binary);
            break;
        case kDataList:
            listIndex_ = 0;
            // A refused or failed block leaves list NULL and listCount 0, so the Values that
            // follow are not stored.
            record.list = static_cast<INT*>(ZeroedArenaBlock(Count(count_) * sizeof(INT)));
            record.listCount = record.list != nullptr ? Count(count_) : 0;
            break;
        default:
            break;
        }
        return;
    }
    switch (code) {
    case kDataClass: record.dataClass = static_cast<UINT>(Number(text)); break;
    case kDataMode: record.dataMode = static_cast<UINT>(Number(text)); break;
    case kDataSize:
        record.dataSize = static_cast<UINT>(Number(text));
        // The type is set when the Value ends, so this applies to a DataSize that comes after its
        // Value. One that comes before is used by StoreFunctionDefault instead.
        if (record.type == static_cast<UINT>(SettingType::Binary))
            ResizeBinaryDefault(record, record.dataSize);
        break;
    case kDataOption: record.dataOption = static_cast<UINT>(Number(text)); break;
    case kUpper: record.upper = Number(text); break;
    case kLower: record.lower = Number(text); break;
    case kDataSet: record.dataSet = static_cast<UINT>(Number(text)); break;
    case kMaxChar: record.maxChar = static_cast<UINT>(Number(text)); break;
    case kCharType: record.charType = static_cast<UINT>(Number(text)); break;
    case kProhibitionChar: record.prohibitionChar = ArenaText(text); break;
    case kValue:
        // A Value directly under FunctionData is the default; another one is an entry of the
        // DataList, and those beyond its count are dropped.
        if (ParentCode() == kFunctionData)
            StoreFunctionDefault(record);
        else if (record.list != nullptr && listIndex_ < record.listCount)
            record.list[listIndex_++] = Number(text);
        break;
    case kFunctionData:
        ++recordIndex_;
        break;
    default:
        break;
    }
}

// Reads the union member by type_, which becomes the record's type here. A type without a case
// leaves the default zeroed.
void FunctionDefinitionReader::StoreFunctionDefault(FunctionData& record)
{
    record.type = type_;
    const WCHAR* text = Text();
    switch (static_cast<SettingType>(type_)) {
    case SettingType::Bool: record.defaultValue.number = IsTrue(text) ? 1 : 0; break;
    case SettingType::UShort:
    // Keeps the low 16 bits, so "-1" is stored as 65535; a reader of a Short must narrow the
    // number to get the sign back.
    case SettingType::Short: record.defaultValue.number = Number(text) & 0xFFFF; break;
    case SettingType::Int: record.defaultValue.number = Number(text); break;
    case SettingType::String: record.defaultValue.text = ArenaText(text); break;
    case SettingType::Binary: {
        // Cut at DataSize when that is known, else as long as the decoded bytes.
        UINT size = record.dataSize != 0 ? record.dataSize : binaryLength_;
        // With a DataSize of 8 and 5 decoded bytes the block has 8 bytes and the last 3 stay 0;
        // with a DataSize of 3 only the first 3 are copied.
        UINT kept = std::min(binaryLength_, size);
        // At least one byte is taken, so an empty default still has a pointer.
        auto* bytes = static_cast<BYTE*>(ZeroedArenaBlock(std::max(size, 1u)));
        if (bytes != nullptr)
            std::copy(binaryBuffer_, binaryBuffer_ + kept, bytes);
        record.defaultValue.bytes = bytes;
        binaryDefaultBytes_ = bytes != nullptr ? size : 0;
        // Clears the shared buffer for the next binary value; its length is reset when the Value
        // element ends.
        MemSet(binaryBuffer_, 0, kBinaryBufferBytes);
        break;
    }
    default:
        break;
    }
}

// Moves the default to a new block of the given size: a longer one ends in zeros, a shorter one
// cuts the bytes. binaryDefaultBytes_ tells how much of the old block may be read. The old block
// is not freed by itself but stays in the arena.
void FunctionDefinitionReader::ResizeBinaryDefault(FunctionData& record, UINT size)
{
    auto* bytes = static_cast<BYTE*>(ZeroedArenaBlock(std::max(size, 1u)));
    if (bytes != nullptr && record.defaultValue.bytes != nullptr)
        std::copy(record.defaultValue.bytes, record.defaultValue.bytes + std::min(binaryDefaultBytes_, size), bytes);
    record.defaultValue.bytes = bytes;
    binaryDefaultBytes_ = bytes != nullptr ? size : 0;
}

// A Value without a count, or with a count of 1, is stored in the record itself. A larger count
// allocates a list, whose first entry is that Value's own text; with a count of 3 the next two
// Values fill entries 1 and 2.
void FunctionDefinitionReader::PrinterInfoElement(bool start, DWORD code)
{
    if (recordIndex_ >= Count(counts_[1]))
        return;
    SupportData& record = supports_[recordIndex_];
    if (start) {
        if (code == kSupportData) {
            record.id = id_;
        } else if (code == kValue) {
            // Values after a counted one fill its list, one entry each.
            if (Count(count_) <= 1 && record.valueCount > 1 && listIndex_ < record.valueCount)
                return;
            record.valueCount = 1;
            listIndex_ = 0;
            if (Count(count_) > 1) {
                record.value.raw = 0;
                // The block is sized for pointers because it may hold INTs or strings. For 3
                // values it has 24 bytes, of which INTs use the first 12.
                record.value.numbers = static_cast<INT*>(ZeroedArenaBlock(Count(count_) * sizeof(void*)));
                // Without a list the record falls back to a single value, so nothing is written
                // through the NULL pointer.
                record.valueCount = record.value.numbers != nullptr ? Count(count_) : 1;
            }
        }
        return;
    }
    const WCHAR* text = Text();
    switch (code) {
    case kValue: {
        // Bool values are stored as the Ints 0 and 1.
        SettingType type = SettingType::None;
        INT number = 0;
        WCHAR* copy = nullptr;
        switch (static_cast<SettingType>(type_)) {
        case SettingType::Bool: type = SettingType::Int; number = IsTrue(text) ? 1 : 0; break;
        case SettingType::Int: type = SettingType::Int; number = Number(text); break;
        case SettingType::String: type = SettingType::String; copy = ArenaText(text); break;
        // Other types store nothing and leave the list position where it is.
        default: return;
        }
        record.type = static_cast<UINT>(type);
        if (record.valueCount <= 1) {
            if (type == SettingType::Int)
                record.value.number = number;
            else
                record.value.text = copy;
        } else if (listIndex_ < record.valueCount) {
            if (type == SettingType::Int)
                record.value.numbers[listIndex_++] = number;
            else
                record.value.texts[listIndex_++] = copy;
        }
        break;
    }
    case kDataSize: record.dataSize = static_cast<UINT>(Number(text)); break;
    case kSupportData: ++recordIndex_; break;
    default: break;
    }
}

// listIndex_ counts the settings inside FunctionID and the options inside ControlOptions; both set
// it to 0 at their start, so one element must end before the other begins.
void FunctionDefinitionReader::ResourceInfoElement(bool start, DWORD code)
{
    if (recordIndex_ >= Count(counts_[2]))
        return;
    ResourceData& record = resources_[recordIndex_];
    if (start) {
        switch (code) {
        case kResourceData:
            record.id = id_;
            break;
        case kFunctionID: {
            listIndex_ = 0;
            // A FunctionID without a usable count still gets one slot.
            UINT count = Count(count_) > 0 ? Count(count_) : 1;
            record.settings = static_cast<INT*>(ZeroedArenaBlock(count * sizeof(INT)));
            record.settingCount = record.settings != nullptr ? count : 0;
            break;
        }
        case kControlOptions:
            listIndex_ = 0;
            record.options = static_cast<ControlOption**>(ZeroedArenaBlock(Count(count_) * sizeof(ControlOption*)));
            record.optionCount = record.options != nullptr ? Count(count_) : 0;
            break;
        case kControlOption: {
            optionValueIndex_ = 0;
            if (record.options == nullptr || listIndex_ >= record.optionCount)
                break;
            UINT values = Count(count_);
            // The struct declares one value, and the block is extended for the rest: 3 values take
            // 8 + 12 = 20 bytes. At least one is allocated, so the block is never smaller than the
            // struct.
            auto* option = static_cast<ControlOption*>(
                ZeroedArenaBlock(offsetof(ControlOption, values) + std::max(values, 1u) * sizeof(INT)));
            if (option != nullptr) {
                option->type = type_;
                option->count = values;
            }
            // A failed block leaves NULL in its slot, so code that walks the options has to check
            // each entry.
            record.options[listIndex_] = option;
            break;
        }
        default:
            break;
        }
        return;
    }
    const WCHAR* text = Text();
    switch (code) {
    case kValue:
        // The parent tells what a Value means: a setting id under FunctionID, an option value
        // under ControlOption.
        if (ParentCode() == kFunctionID) {
            if (record.settings != nullptr && listIndex_ < record.settingCount)
                record.settings[listIndex_++] = Number(text);
        } else if (ParentCode() == kControlOption && record.options != nullptr && listIndex_ < record.optionCount) {
            ControlOption* option = record.options[listIndex_];
            if (option != nullptr && optionValueIndex_ < option->count)
                option->values[optionValueIndex_++] = Number(text);
        }
        break;
    // Moves on at the end, so that the Values in between reach their own option, and also when the
    // block failed, so that later options keep their positions.
    case kControlOption: ++listIndex_; break;
    case kControlTypeID: record.controlTypeId = static_cast<UINT>(Number(text)); break;
    case kAttribute: record.attribute = static_cast<UINT>(Number(text)); break;
    case kHelpID: record.helpId = static_cast<UINT>(Number(text)); break;
    case kStringID: record.stringId = static_cast<UINT>(Number(text)); break;
    case kResourceData: ++recordIndex_; break;
    default: break;
    }
}

// Fills one record after another: currentRecord is the start of the record being filled, cursor
// the next free byte in it. When currentRecord reaches the end of the buffer, further FixedData
// elements are ignored.
void FunctionDefinitionReader::FixedDataElement(bool start, DWORD code)
{
    if (fixedSets_ == nullptr || recordIndex_ >= Count(counts_[3]))
        return;
    FixedDataSet& set = fixedSets_[recordIndex_];
    BYTE* end = set.records != nullptr ? set.records + static_cast<size_t>(set.recordCount) * set.recordSize : nullptr;
    if (start) {
        if (code == kFixedDataSet) {
            if (set.records != nullptr)   // a set element repeated inside one set
                MemFree(set.records);
            set.id = id_;
            set.structId = static_cast<UINT>(structId_);
            set.recordSize = FixedRecordSize(set.structId);
            // Three records of structure id 3 take 3 x 12 = 36 bytes; an unknown structure id
            // gives 0 bytes and no buffer.
            SIZE_T bytes = static_cast<SIZE_T>(Count(count_)) * set.recordSize;
            set.records = bytes > 0 ? static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, bytes)) : nullptr;
            if (bytes > 0 && set.records == nullptr)
                NoteOutOfMemory();
            // No buffer, no records: nothing may search a NULL buffer later.
            set.recordCount = set.records != nullptr ? Count(count_) : 0;
            set.currentRecord = set.records;
            set.cursor = set.records;
            fixedDataDepth_ = 0;
        } else if (code == kFixedData && fixedDataDepth_++ == 0 && set.records != nullptr &&
                   set.currentRecord < end && FitsCurrentRecord(set, set.cursor, sizeof(INT))) {
            // The id takes the first 4 bytes, where SortFixedRecords looks for it, and the values
            // follow. The test above counts the depth before its other checks, so nested elements
            // are counted even when no record can be filled.
            INT id = id_;
            std::memcpy(set.cursor, &id, sizeof(id));
            set.cursor += sizeof(id);
        }
        return;
    }
    switch (code) {
    case kValue:
        // Values of a nested FixedData belong to no record.
        if (set.records != nullptr && set.currentRecord < end && fixedDataDepth_ <= 1)
            StoreFixedValue(set);
        break;
    case kFixedData:
        if (fixedDataDepth_ > 1) {   // a nested FixedData is ignored
            --fixedDataDepth_;
            break;
        }
        fixedDataDepth_ = 0;
        if (set.records != nullptr && set.currentRecord < end) {
            // Moves by the full record size however many values came, so a short record keeps
            // zeros in the rest.
            set.currentRecord += set.recordSize;
            set.cursor = set.currentRecord;
        }
        break;
    case kFixedDataSet:
        SortFixedRecords(set);
        ++recordIndex_;
        break;
    default:
        break;
    }
}

// Places a value at the next multiple of its size, as the compiler lays out a struct. After the
// 4-byte id a Bool goes to offset 4, an Int then to 8 and a String to 16, ending at 24, which just
// fits the 24 bytes of structure id 9.
void FunctionDefinitionReader::StoreFixedValue(FixedDataSet& set)
{
    UINT size = 0;
    switch (static_cast<SettingType>(type_)) {
    case SettingType::Bool: size = 1; break;
    case SettingType::Short: size = 2; break;
    case SettingType::Int: size = 4; break;
    case SettingType::String: size = sizeof(WCHAR*); break;
    default: return;   // UShort and Binary take no room
    }
    size_t offset = static_cast<size_t>(set.cursor - set.currentRecord);
    // Rounds up to a multiple of size, which works because the sizes are powers of two: offset 5
    // with size 4 gives 8.
    size_t aligned = (offset + size - 1) & ~static_cast<size_t>(size - 1);
    // A value that would cross the end of the record is dropped and the cursor stays.
    if (aligned + size > set.recordSize)
        return;
    BYTE* place = set.currentRecord + aligned;
    const WCHAR* text = Text();
    switch (size) {
    case 1: *place = IsTrue(text) ? 1 : 0; break;
    case 2: {
        auto value = static_cast<SHORT>(Number(text));
        std::memcpy(place, &value, sizeof(value));
        break;
    }
    case 4: {
        INT value = Number(text);
        std::memcpy(place, &value, sizeof(value));
        break;
    }
    default: {
        WCHAR* copy = ArenaText(text);
        // The record holds the pointer, not the text, so it is valid only as long as the arena is.
        std::memcpy(place, &copy, sizeof(copy));
        break;
    }
    }
    set.cursor = place + size;
}
