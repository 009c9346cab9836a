// The paper file reader. A value lands by its element, parent and grandparent:
// "X" under "Page" under "PaperSizePortraitDot" is the portrait Page X. Numbers are
// _wtoi, the two flag words wcstol base 0 (so "0x10" is 16 and "010" is 8).
#include "common/paper/paper_size_reader.h"

#include <strsafe.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/database/driver_data.h"
#include "common/services/memory.h"

namespace {

// Turns the SAX events of a paper file into an array of Paper records and hands it to the driver
// node. Element names become codes; a starting Paper clears a scratch record, closing elements
// store their text there according to their ancestors, and the closing Paper appends the scratch
// record to a growing array. The closing root fixes how many records count. The reader owns the
// array until endDocument moves it into a new table, which replaces the node's old one.
enum PaperElement : DWORD {
    kUnknown = 0, kRoot = 1, kPaper = 2, kPaperId = 3, kName = 4, kTypeFlag = 5, kSourceFlag = 6, kSizeDot = 7,
    kPortraitDot = 8, kLandscapeDot = 9, kPage = 10, kMargin = 11, kSelectCommand = 12, kNum = 13, kStr = 14,
    kSizeMillimeter = 15, kX = 16, kY = 17,
};

// X and Y have one code each for sizes, page and margin alike, so the code alone does not name a
// field; Dispatch looks at the ancestors too.
constexpr XmlName kElements[] = {
    {u"PaperSizeDefintion", kRoot}, {u"Paper", kPaper}, {u"DMPaperID", kPaperId}, {u"Name", kName},
    {u"PaperTypeFlag", kTypeFlag}, {u"PaperSourceFlag", kSourceFlag}, {u"PaperSizeDot", kSizeDot},
    {u"PaperSizePortraitDot", kPortraitDot}, {u"PaperSizeLandscapeDot", kLandscapeDot}, {u"Page", kPage},
    {u"Margin", kMargin}, {u"SelectCommand", kSelectCommand}, {u"Num", kNum}, {u"Str", kStr},
    {u"PaperSizeMillimeter", kSizeMillimeter}, {u"X", kX}, {u"Y", kY},
};

}  // namespace

PaperSizeReader::PaperSizeReader(DriverData* node) : node_(node)
{
}

PaperSizeReader::~PaperSizeReader()
{
    // Still set when the document did not finish or gave no usable records; after a hand-over to
    // the node it is null.
    if (records_ != nullptr)
        MemFree(records_);
}

const XmlName* PaperSizeReader::ElementTable(int* count) const
{
    *count = static_cast<int>(std::size(kElements));
    return kElements;
}

// The closing element is still on the stack here. For X in Page in PaperSizePortraitDot in Paper
// in the root, the depth is 5 and codes_[2] is the portrait element.
DWORD PaperSizeReader::GrandparentCode() const
{
    return Depth() > 2 ? codes_[Depth() - 3] : kXmlNoElement;
}

HRESULT STDMETHODCALLTYPE PaperSizeReader::startDocument()
{
    count_ = 0;
    finalCount_ = 0;
    rootClosed_ = FALSE;
    // Without a node there is nowhere to put the table, and a failing result ends the parse at
    // once.
    return node_ != nullptr ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE PaperSizeReader::startElement(const WCHAR*, int, const WCHAR* pwchLocalName,
                                                        int cchLocalName, const WCHAR*, int,
                                                        ISAXAttributes* pAttributes)
{
    int before = Depth();
    HRESULT hr = ReadStartElement(pwchLocalName, cchLocalName, pAttributes);
    // Mirrors the element only when the depth grew. The old depth is the new element's index, so
    // the root lands at 0.
    if (Depth() > before)
        codes_[before] = TopCode();
    return hr;
}



HRESULT PaperSizeReader::OnElementStart(DWORD code)
{
    // Values the file leaves out must read as zero, not as those of the previous paper.
    if (code == kPaper)
        std::memset(&current_, 0, sizeof(current_));
    return S_OK;
}

HRESULT PaperSizeReader::OnElementEnd(DWORD code)
{
    if (Dispatch(code, Text()))
        AppendRecord();
    if (code == kRoot) {
        finalCount_ = count_;
        rootClosed_ = TRUE;
    }
    return S_OK;
}

BOOL PaperSizeReader::Dispatch(DWORD code, const WCHAR* text)
{
    DWORD parent = ParentCode();
    DWORD grandparent = GrandparentCode();
    PaperArea* area = grandparent == kPortraitDot ? &current_.portrait
                      : grandparent == kLandscapeDot ? &current_.landscape
                                                      : nullptr;
    switch (code) {
    case kPaper:
        return TRUE;
    case kPaperId:
        // Text without leading digits gives 0, and only the low 16 bits are kept.
        current_.dmPaperId = static_cast<WORD>(_wtoi(text));
        break;
    case kName:
        // Cuts a longer name to 63 characters and always ends it with a NUL.
        lstrcpynW(current_.name, text, kPaperNameChars);
        break;
    case kTypeFlag:
        current_.paperTypeFlag = static_cast<WORD>(wcstol(text, nullptr, 0));
        break;
    case kSourceFlag:
        current_.paperSourceFlag = static_cast<DWORD>(wcstol(text, nullptr, 0));
        break;
    case kX:
    case kY: {
        INT value = _wtoi(text);
        bool x = code == kX;
        // The two overall sizes need only the parent; page and margin also need an orientation as
        // grandparent. Y in Margin in PaperSizeLandscapeDot sets landscape.marginY, while a Margin
        // elsewhere is ignored.
        if (parent == kSizeDot)
            (x ? current_.widthDots : current_.lengthDots) = value;
        else if (parent == kSizeMillimeter)
            (x ? current_.width : current_.length) = value;
        else if (area != nullptr && parent == kPage)
            (x ? area->pageX : area->pageY) = value;
        else if (area != nullptr && parent == kMargin)
            (x ? area->marginX : area->marginY) = value;
        break;
    }
    case kNum:
        if (area != nullptr && parent == kSelectCommand)
            area->selectCommand = static_cast<WORD>(_wtoi(text));
        break;
    default:
        break;   // "Str" and unknown elements store nothing
    }
    return FALSE;
}

void PaperSizeReader::AppendRecord()
{
    // Equal at 0 and 0 too, so the first record allocates. The 17th finds 16 of 16 used, moves to
    // room for 32 and frees the old array after the copy.
    if (count_ == capacity_) {
        UINT capacity = capacity_ + kGrowRecords;
        auto* grown = static_cast<Paper*>(MemAlloc(GMEM_ZEROINIT, SIZE_T{capacity} * sizeof(Paper)));
        if (grown == nullptr) {
            NoteOutOfMemory();   // the read stops: a table without this record is not kept
            return;
        }
        if (records_ != nullptr) {
            std::memcpy(grown, records_, SIZE_T{count_} * sizeof(Paper));
            MemFree(records_);
        }
        records_ = grown;
        capacity_ = capacity;
    }
    records_[count_++] = current_;
}

HRESULT STDMETHODCALLTYPE PaperSizeReader::endDocument()
{
    if (node_ == nullptr)
        return E_FAIL;
    if (OutOfMemory())
        return E_OUTOFMEMORY;
    auto* table = static_cast<PaperTable*>(MemAlloc(GMEM_ZEROINIT, sizeof(PaperTable)));
    if (table == nullptr)
        return E_OUTOFMEMORY;
    // Without the closing root no record counts, as a parse that stopped early.
    table->count = rootClosed_ ? finalCount_ : 0;
    // An array that does not count stays with the reader, whose destructor frees it.
    table->records = table->count != 0 ? records_ : nullptr;
    if (table->records != nullptr)
        records_ = nullptr;
    // The old table goes only once the new one is ready, so a failure above leaves the node
    // unchanged. Pointers into the old records end here.
    FreePaperTable(node_->paperTable);
    node_->paperTable = table;
    return S_OK;
}
