// Neutral content-handler slots and the element, attribute and text rules
// every definition-file reader shares.
#include "common/database/xml_handler_base.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {
constexpr int kAbsurdLength = 0x7FFFFFFF;
}

// Reads no further than `count`, so the text needs no NUL. Parsing ends at the first character
// that is not a digit: "12px" gives 12, while "abc", "-" or a zero count gives 0.
int CountedNumber(const WCHAR* text, int count)
{
    int at = 0;
    while (at < count && (text[at] == u' ' || (text[at] >= 0x09 && text[at] <= 0x0D)))
        ++at;
    bool negative = at < count && text[at] == u'-';
    if (at < count && (text[at] == u'-' || text[at] == u'+'))
        ++at;
    // Past 2^40 the value is out of range whatever follows.
    constexpr long long kOverflow = 1LL << 40;
    long long magnitude = 0;
    // Once the magnitude passes the bound it stops growing while the remaining digits are still
    // consumed, so the long long cannot overflow: it holds at most 2^40 * 10 + 9.
    for (; at < count && text[at] >= u'0' && text[at] <= u'9'; ++at)
        if (magnitude <= kOverflow)
            magnitude = magnitude * 10 + (text[at] - u'0');
    long long value = negative ? -magnitude : magnitude;
    if (magnitude > kOverflow || value > INT_MAX || value < INT_MIN)
        return negative ? INT_MIN : INT_MAX;
    return static_cast<int>(value);
}

void CopyCountedText(WCHAR* buffer, int capacity, const WCHAR* text, int count)
{
    if (capacity <= 0)
        return;
    // With capacity 64 and count 100, 63 characters are copied and the NUL goes to index 63. A
    // null text copies nothing but still leaves an empty string.
    int copied = (text == nullptr || count < 0 || count >= kAbsurdLength) ? 0 : std::min(count, capacity - 1);
    std::copy(text, text + copied, buffer);
    buffer[copied] = 0;
}

XmlHandlerBase::XmlHandlerBase() : elementCodes_{}, depth_(0), textChars_(0), text_{}
{
}

XmlHandlerBase::~XmlHandlerBase() = default;

HRESULT STDMETHODCALLTYPE XmlHandlerBase::QueryInterface(REFIID riid, void** ppvObject)
{
    if (ppvObject == nullptr)
        return E_POINTER;
    // No reference is added for the pointer handed out, since AddRef counts nothing; it is good
    // only as long as the owner keeps the object.
    if (riid == IID_IUnknown || riid == IID_ISAXContentHandler) {
        *ppvObject = static_cast<ISAXContentHandler*>(this);
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

// The owner deletes a reader after its parse; the SAX reader's counting has no effect.
ULONG STDMETHODCALLTYPE XmlHandlerBase::AddRef()
{
    return 0;
}

ULONG STDMETHODCALLTYPE XmlHandlerBase::Release()
{
    return 0;
}

HRESULT STDMETHODCALLTYPE XmlHandlerBase::putDocumentLocator(ISAXLocator*)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE XmlHandlerBase::startDocument()
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE XmlHandlerBase::endDocument()
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE XmlHandlerBase::startPrefixMapping(const WCHAR*, int, const WCHAR*, int)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE XmlHandlerBase::endPrefixMapping(const WCHAR*, int)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE XmlHandlerBase::startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int,
                                                       ISAXAttributes*)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE XmlHandlerBase::endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE XmlHandlerBase::characters(const WCHAR*, int)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE XmlHandlerBase::ignorableWhitespace(const WCHAR*, int)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE XmlHandlerBase::processingInstruction(const WCHAR*, int, const WCHAR*, int)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE XmlHandlerBase::skippedEntity(const WCHAR*, int)
{
    return S_OK;
}

const XmlName* XmlHandlerBase::ElementTable(int* count) const
{
    *count = 0;
    return nullptr;
}

const XmlName* XmlHandlerBase::AttributeTable(int* count) const
{
    *count = 0;
    return nullptr;
}

void XmlHandlerBase::ResetAttributes()
{
}

void XmlHandlerBase::StoreAttribute(DWORD, const WCHAR*, int)
{
}

HRESULT XmlHandlerBase::OnElementStart(DWORD)
{
    return S_OK;
}

HRESULT XmlHandlerBase::OnElementEnd(DWORD)
{
    return S_OK;
}

// Scans in table order, so the first of two equal names wins. The match is exact, case included. 0
// means unknown, so a row with code 0 could not be told from a miss.
DWORD XmlHandlerBase::LookupName(const XmlName* table, int count, const WCHAR* name, int nameChars)
{
    if (name == nullptr || nameChars < 0)
        return 0;
    // The length is tested before any character, so neither name is read past its end, and the
    // nameChars == 0 test keeps name[0] from being read for an empty name.
    for (int i = 0; i < count; ++i)
        if (table[i].length == nameChars && (nameChars == 0 || table[i].name[0] == name[0]) &&
            std::equal(table[i].name, table[i].name + nameChars, name))
            return table[i].code;
    return 0;
}

HRESULT XmlHandlerBase::ReadStartElement(const WCHAR* localName, int localNameChars, ISAXAttributes* attributes)
{
    int elementCount = 0;
    const XmlName* elements = ElementTable(&elementCount);
    DWORD code = LookupName(elements, elementCount, localName, localNameChars);
    // Set whether or not the stack has room. Unknown elements are pushed too, with code 0, so an
    // unknown container still shows up as the parent of its children.
    startingCode_ = code;
    if (depth_ < kXmlMaxDepth)
        elementCodes_[depth_++] = code;
    // Text is cleared at start tags only. At an end tag the buffer holds what came since the
    // latest start tag, so a parent's text from before a child is gone by then.
    text_[0] = 0;
    textChars_ = 0;
    // Has to run before the attribute loop: it is the reader's chance to drop values left by an
    // earlier element that this one does not carry.
    ResetAttributes();

    int attributeCount = 0;
    const XmlName* known = AttributeTable(&attributeCount);
    int length = 0;
    if (attributes != nullptr && attributeCount > 0 && SUCCEEDED(attributes->getLength(&length))) {
        for (int i = 0; i < length; ++i) {
            const WCHAR* name = nullptr;
            int nameChars = 0;
            if (FAILED(attributes->getLocalName(i, &name, &nameChars)))
                continue;
            DWORD attributeCode = LookupName(known, attributeCount, name, nameChars);
            const WCHAR* value = nullptr;
            int valueChars = 0;
            if (attributeCode == 0 || FAILED(attributes->getValue(i, &value, &valueChars)))
                continue;
            // Values keep their first 63 characters; a missing or absurd one reads as "".
            if (value == nullptr || valueChars < 0 || valueChars >= kAbsurdLength) {
                value = u"";
                valueChars = 0;
            }
            StoreAttribute(attributeCode, value, std::min(valueChars, kXmlAttributeChars - 1));
        }
    }
    // The push and the attributes are done by now, so the handler sees this element as TopCode()
    // and its container as ParentCode(). An allocation failure noted in StoreAttribute is reported
    // only after the handler has run, and a failure of the handler itself takes precedence.
    HRESULT hr = OnElementStart(code);
    return SUCCEEDED(hr) && outOfMemory_ ? E_OUTOFMEMORY : hr;
}

HRESULT XmlHandlerBase::ReadEndElement()
{
    // Runs before the pop, so TopCode() is still the closing element and ParentCode() the one
    // around it.
    HRESULT hr = OnElementEnd(TopCode());
    if (depth_ > 0)
        --depth_;
    return SUCCEEDED(hr) && outOfMemory_ ? E_OUTOFMEMORY : hr;
}

void XmlHandlerBase::AppendText(const WCHAR* chars, int count)
{
    if (chars == nullptr || count <= 0)
        return;
    const int length = textChars_;
    int room = kXmlTextChars - 1 - length;
    // One element's text may arrive in several pieces. With 250 characters held, room is 5, so a
    // piece of 10 adds 5 and later pieces add nothing.
    int taken = std::min(count, room);
    if (taken <= 0)
        return;
    std::copy(chars, chars + taken, text_ + length);
    text_[length + taken] = 0;
    textChars_ = length + taken;
}

HRESULT STDMETHODCALLTYPE XmlTableReader::startElement(const WCHAR*, int, const WCHAR* pwchLocalName, int cchLocalName,
                                                       const WCHAR*, int, ISAXAttributes* pAttributes)
{
    return ReadStartElement(pwchLocalName, cchLocalName, pAttributes);
}

HRESULT STDMETHODCALLTYPE XmlTableReader::endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int)
{
    return ReadEndElement();
}

HRESULT STDMETHODCALLTYPE XmlTableReader::characters(const WCHAR* pwchChars, int cchChars)
{
    AppendText(pwchChars, cchChars);
    return S_OK;
}
