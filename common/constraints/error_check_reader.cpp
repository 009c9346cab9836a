// The ErrorCheckDefinition reader. Positions in the lists count records of one
// kind across the whole file, so an ExpressionData of unknown kind (which is not
// stored) moves every later expression up by one; invalid known kinds store zeros.
#include "common/constraints/error_check_reader.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "common/database/driver_data.h"
#include "common/services/memory.h"

#include <strsafe.h>

namespace {

// Fills a ConditionEvaluator from the element callbacks of one XML document. Conflicts and
// conditions are appended when their element starts, because the ends of the child elements then
// write into the newest record; expressions and support bits are appended at the end tag, when
// their text is complete. section_ tells the SupData handling which table is open, and rootSeen_
// switches both element callbacks off for another kind of document. startDocument has to succeed
// first, and endDocument passes the evaluator to the node.
enum Element : DWORD {
    kErrorCheckDefinition = 1, kConflictData, kConditionDataList, kConditionData, kErrCode, kRtnCode, kIfBlock,
    kThenBlock, kElseBlock, kExpressionData, kSizeSupportData, kTypeSupportData, kSupData
};
static_assert(kSupData == 13);
enum Attribute : DWORD { kId = 15, kType = 16 };

constexpr XmlName kElements[] = {
    {u"ErrorCheckDefinition", kErrorCheckDefinition}, {u"ConflictData", kConflictData},
    {u"ConditionDataList", kConditionDataList}, {u"ConditionData", kConditionData}, {u"ErrCode", kErrCode},
    {u"RtnCode", kRtnCode}, {u"IfBlock", kIfBlock}, {u"ThenBlock", kThenBlock}, {u"ElseBlock", kElseBlock},
    {u"ExpressionData", kExpressionData}, {u"SizeSupportData", kSizeSupportData},
    {u"TypeSupportData", kTypeSupportData}, {u"SupData", kSupData},
};
constexpr XmlName kAttributes[] = {{u"id", kId}, {u"type", kType}};

constexpr UINT kMaxErrCode = 57;
constexpr UINT kMaxConflictType = 3;
// The longest form uses all nine: kind in n[0], argument count in n[1], arguments from n[2],
// comparison in n[7], value in n[8].
constexpr int kExpressionNumbers = 9;

// Calls `take` with each number of a comma list, empty pieces skipped; stops when it gives false.
template <typename Take>
void ForEachNumber(const WCHAR* text, Take take)
{
    while (text != nullptr && *text != 0) {
        int length = 0;
        while (text[length] != 0 && text[length] != u',')
            ++length;
        // A piece is read as an element text would keep it: 255 characters at most.
        if (length > 0 && !take(CountedNumber(text, std::min(length, kXmlTextChars - 1))))
            return;
        // Moves by the full length, not the capped one, so the tail of an overlong piece is not
        // taken for another number. In "7,,9" the middle piece has length 0: only its comma is
        // passed, and `take` gets 7 and 9.
        text += length;
        if (*text == u',')
            ++text;
    }
}

template <typename Record>
Record* Last(RuleArray<Record>& array)
{
    return array.count > 0 ? &array.records[array.count - 1] : nullptr;
}

}  // namespace

// Overwrites the list without freeing its old items, so a caller with a filled list has to deal
// with those itself, as ReplaceList does. The text "3,,-1" gives count 2 with the items 3 and
// 0xFFFFFFFF.
BOOL ParsePositionList(const WCHAR* text, PositionList* list)
{
    list->count = 0;
    list->items = nullptr;
    UINT numbers[kMaxPositionEntries];
    UINT count = 0;
    ForEachNumber(text, [&](int number) {
        // Stored before the limit is tested, so entry 128 is still kept and the walk ends before
        // count could index past the array.
        numbers[count++] = static_cast<UINT>(number);
        return count < kMaxPositionEntries;
    });
    if (count == 0)
        return TRUE;
    auto* items = static_cast<UINT*>(MemAlloc(GMEM_ZEROINIT, count * sizeof(UINT)));
    if (items == nullptr)
        return FALSE;
    for (UINT i = 0; i < count; ++i)
        items[i] = numbers[i];
    list->items = items;
    list->count = count;
    return TRUE;
}

// A failed allocation leaves evaluator_ null instead of throwing; startDocument then answers
// E_OUTOFMEMORY.
ErrorCheckReader::ErrorCheckReader(DriverData* node) : node_(node), evaluator_(new (std::nothrow) ConditionEvaluator)
{
}

ErrorCheckReader::~ErrorCheckReader()
{
    // Frees the rules of a parse that did not reach the handover; after a handover the pointer is
    // null and this does nothing.
    delete evaluator_;
}

HRESULT STDMETHODCALLTYPE ErrorCheckReader::startDocument()
{
    section_ = kNoSection;
    rootSeen_ = FALSE;
    if (node_ == nullptr)
        return E_FAIL;
    return evaluator_ == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT STDMETHODCALLTYPE ErrorCheckReader::endDocument()
{
    if (node_ == nullptr || evaluator_ == nullptr || node_->conditions != nullptr)
        return E_FAIL;
    // Tested before the handover, so the node does not get a rule set cut short by a failed
    // allocation.
    if (OutOfMemory())
        return E_OUTOFMEMORY;
    // A document of another kind gives no rules, but it was read: the node is not parsed again.
    if (!rootSeen_)
        evaluator_->Clear();
    node_->conditions = evaluator_;
    // The node holds the evaluator now; without this line the destructor would delete it under the
    // node.
    evaluator_ = nullptr;
    section_ = kNoSection;
    id_ = 0;
    type_ = 0;
    supportId_ = 0;
    rootSeen_ = FALSE;
    return S_OK;
}




const XmlName* ErrorCheckReader::ElementTable(int* count) const
{
    *count = static_cast<int>(std::size(kElements));
    return kElements;
}

const XmlName* ErrorCheckReader::AttributeTable(int* count) const
{
    *count = static_cast<int>(std::size(kAttributes));
    return kAttributes;
}

void ErrorCheckReader::ResetAttributes()
{
    // An absent attribute has to read as 0, not as the value an earlier element left behind.
    id_ = 0;
    type_ = 0;
}

void ErrorCheckReader::StoreAttribute(DWORD code, const WCHAR* value, int chars)
{
    if (code == kId)
        id_ = CountedNumber(value, chars);
    else if (code == kType)
        type_ = CountedNumber(value, chars);
}

HRESULT ErrorCheckReader::OnElementStart(DWORD code)
{
    // The outermost element alone decides; an ErrorCheckDefinition nested deeper in another
    // document does not switch the reader on.
    if (Depth() == 1)
        rootSeen_ = code == kErrorCheckDefinition;
    if (!rootSeen_ || evaluator_ == nullptr)
        return S_OK;
    switch (code) {
    case kConflictData: {
        section_ = kConflictSection;
        ConflictData* conflict = Append(evaluator_->conflicts);
        if (conflict != nullptr) {
            // Values out of range become 0 but the record stays, so later conflicts keep their
            // positions: id -4 with type 7 is stored as 0 and 0.
            conflict->id = id_ > 0 ? id_ : 0;
            conflict->type = type_ >= 0 && static_cast<UINT>(type_) <= kMaxConflictType ? static_cast<UINT>(type_) : 0;
        }
        break;
    }
    case kConditionData:
        section_ = kConditionSection;
        Append(evaluator_->conditions);
        break;
    case kExpressionData: section_ = kExpressionSection; break;
    case kSizeSupportData: section_ = kSizeSection; break;
    case kTypeSupportData: section_ = kTypeSection; break;
    // Kept apart from id_, which ResetAttributes clears, because StoreSupport needs it only at the
    // end tag.
    case kSupData: supportId_ = id_; break;
    default: break;
    }
    return S_OK;
}

HRESULT ErrorCheckReader::OnElementEnd(DWORD code)
{
    if (!rootSeen_ || evaluator_ == nullptr)
        return S_OK;
    // Either pointer is null until its first record exists; the cases below then drop the text.
    ConflictData* conflict = Last(evaluator_->conflicts);
    ConditionData* condition = Last(evaluator_->conditions);
    const WCHAR* text = Text();
    switch (code) {
    case kConditionDataList:
        if (conflict != nullptr)
            ReplaceList(conflict->conditions, text);
        break;
    case kErrCode:
        if (condition != nullptr) {
            int number = _wtoi(text);
            // 57 is kept; 58, -1 and a text without a number, which _wtoi reads as 0, all give 0.
            condition->errCode = number >= 1 && static_cast<UINT>(number) <= kMaxErrCode ? static_cast<UINT>(number) : 0;
        }
        break;
    case kRtnCode:
        if (condition != nullptr) {
            int number = _wtoi(text);
            condition->rtnCode = number == kConditionGoOn || number == kConditionStop ? static_cast<UINT>(number) : 0;
        }
        break;
    case kIfBlock:
        if (condition != nullptr)
            ReplaceList(condition->ifBlock, text);
        break;
    case kThenBlock:
        if (condition != nullptr)
            ReplaceList(condition->thenBlock, text);
        break;
    case kElseBlock:
        if (condition != nullptr)
            ReplaceList(condition->elseBlock, text);
        break;
    case kExpressionData:
        StoreExpression();
        section_ = kNoSection;
        break;
    case kSupData: StoreSupport(); break;
    case kConflictData:
    case kConditionData:
    case kSizeSupportData:
    case kTypeSupportData:
        // section_ is a single value and not a stack: closing one of these leaves no section, even
        // inside another one, and a SupData that ends afterwards is dropped for want of a table.
        section_ = kNoSection;
        break;
    default: break;
    }
    return S_OK;
}

template <typename Record>
Record* ErrorCheckReader::Append(RuleArray<Record>& array)
{
    Record* record = array.Append();
    // A null record has two meanings. At kMaxRuleRecords the array is full, so the record is
    // dropped and reading goes on; below that limit the allocation failed, which has to be noted
    // so that endDocument refuses the handover.
    if (record == nullptr && array.count < kMaxRuleRecords)
        NoteOutOfMemory();
    return record;
}

void ErrorCheckReader::ReplaceList(PositionList& list, const WCHAR* text)
{
    // Parsed into a local first: if memory runs out, the record keeps its old list whole. The old
    // items are freed only once the new list exists, which covers an element repeated within one
    // record.
    PositionList parsed = {};
    if (!ParsePositionList(text, &parsed)) {
        NoteOutOfMemory();
        return;
    }
    if (list.items != nullptr)
        MemFree(list.items);
    list = parsed;
}

void ErrorCheckReader::StoreExpression()
{
    int n[kExpressionNumbers] = {};
    int read = 0;
    ForEachNumber(Text(), [&](int number) {
        n[read++] = number;
        return read < kExpressionNumbers;
    });
    int kind = n[0];
    if (kind < static_cast<int>(kExpressionOperator) || kind > static_cast<int>(kExpressionChangingId))
        return;   // not stored: later positions move up
    // Appended before the remaining numbers are checked, so that an invalid expression of a known
    // kind still takes up its position. Moving this below the checks would make the lists name the
    // wrong expressions after it.
    ExpressionData* expression = Append(evaluator_->expressions);
    if (expression == nullptr)
        return;
    auto validOp = [](int op) { return op >= static_cast<int>(kCompareEqual) && op <= static_cast<int>(kCompareGreater); };
    if (kind == static_cast<int>(kExpressionOperator)) {
        if (n[1] >= static_cast<int>(kOperatorNone) && n[1] <= static_cast<int>(kOperatorFalse)) {
            expression->kind = kExpressionOperator;
            expression->op = static_cast<UINT>(n[1]);
        }
    } else if (kind == static_cast<int>(kExpressionSetting)) {
        if (n[1] >= 0 && validOp(n[2])) {
            expression->kind = kExpressionSetting;
            expression->settingId = static_cast<UINT>(n[1]);
            expression->compareOp = static_cast<UINT>(n[2]);
            expression->value = n[3];
        }
    } else if (n[1] >= 0 && n[1] <= static_cast<int>(kExpressionArguments) && validOp(n[7])) {
        expression->kind = static_cast<UINT>(kind);
        expression->argumentCount = static_cast<UINT>(n[1]);
        // The comparison stays at n[7] however few arguments there are. With a count of 2 the
        // arguments come from n[2] and n[3], and n[4] to n[6] are ignored but need a number in the
        // text: an empty piece is skipped and would shift the comparison down.
        for (int i = 0; i < n[1]; ++i)
            expression->arguments[i] = static_cast<UINT>(n[2 + i]);
        expression->compareOp = static_cast<UINT>(n[7]);
        expression->value = n[8];
    }
}

void ErrorCheckReader::StoreSupport()
{
    RuleArray<SupportBits>* table = section_ == kSizeSection   ? &evaluator_->sizeSupports
                                    : section_ == kTypeSection ? &evaluator_->typeSupports
                                                               : nullptr;
    if (table == nullptr)
        return;
    // Appended before the text is checked; a malformed text leaves a record with its id and no
    // bits.
    SupportBits* record = Append(*table);
    if (record == nullptr)
        return;
    record->id = supportId_ > 0 ? supportId_ : 0;
    const WCHAR* text = Text();
    int length = 0;
    // Runs at most one character past the wanted count, enough for the test below to tell a longer
    // text from an exact one.
    while (text[length] != 0 && length <= static_cast<int>(kSupportBitCount))
        ++length;
    if (length != static_cast<int>(kSupportBitCount))
        return;
    DWORD bits = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] != u'0' && text[i] != u'1')
            return;
        // The first character is the highest bit and the last is bit 0, so a text of zeros ending
        // in "101" gives 5.
        if (text[i] == u'1')
            bits |= 1u << (kSupportBitCount - 1 - i);
    }
    // Stored only after the whole text passed, so a bad character midway leaves no partial mask.
    record->bits = bits;
}
