// The base of every content handler that reads a definition file: neutral
// ISAXContentHandler defaults, the stack of open element codes, and the
// shared rules for element names, attributes and text. Readers count no
// references: their owner deletes them after the parse.
#pragma once
#include <msxml6.h>
#include <windows.h>

// One row of a reader's element or attribute table: the name, its length (counted
// from the literal at compile time) and its code.
struct XmlName {
    template <int N>
    constexpr XmlName(const WCHAR (&text)[N], DWORD value) : name(text), length(N - 1), code(value)
    {
    }
    const WCHAR* name;
    int length;
    DWORD code;
};

constexpr int kXmlMaxDepth = 32;
constexpr int kXmlTextChars = 256;       // element text: at most 255 characters kept
constexpr int kXmlAttributeChars = 64;   // attribute names and values: at most 63
constexpr DWORD kXmlNoElement = 0xFFFFFFFF;

class XmlHandlerBase : public ISAXContentHandler {
public:
    XmlHandlerBase();
    virtual ~XmlHandlerBase();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE putDocumentLocator(ISAXLocator* pLocator) override;
    HRESULT STDMETHODCALLTYPE startDocument() override;
    HRESULT STDMETHODCALLTYPE endDocument() override;
    HRESULT STDMETHODCALLTYPE startPrefixMapping(const WCHAR* pwchPrefix, int cchPrefix, const WCHAR* pwchUri,
                                                 int cchUri) override;
    HRESULT STDMETHODCALLTYPE endPrefixMapping(const WCHAR* pwchPrefix, int cchPrefix) override;
    HRESULT STDMETHODCALLTYPE startElement(const WCHAR* pwchNamespaceUri, int cchNamespaceUri,
                                           const WCHAR* pwchLocalName, int cchLocalName, const WCHAR* pwchQName,
                                           int cchQName, ISAXAttributes* pAttributes) override;
    HRESULT STDMETHODCALLTYPE endElement(const WCHAR* pwchNamespaceUri, int cchNamespaceUri,
                                         const WCHAR* pwchLocalName, int cchLocalName, const WCHAR* pwchQName,
                                         int cchQName) override;
    HRESULT STDMETHODCALLTYPE characters(const WCHAR* pwchChars, int cchChars) override;
    HRESULT STDMETHODCALLTYPE ignorableWhitespace(const WCHAR* pwchChars, int cchChars) override;
    HRESULT STDMETHODCALLTYPE processingInstruction(const WCHAR* pwchTarget, int cchTarget, const WCHAR* pwchData,
                                                    int cchData) override;
    HRESULT STDMETHODCALLTYPE skippedEntity(const WCHAR* pwchName, int cchName) override;

    int Depth() const { return depth_; }

protected:
    // The shared steps of a reader's startElement: element code, push, cleared
    // text, reset attributes, attributes by the table; then OnElementStart.
    HRESULT ReadStartElement(const WCHAR* localName, int localNameChars, ISAXAttributes* attributes);
    // The shared steps of endElement: OnElementEnd with the top code, then pop.
    HRESULT ReadEndElement();
    // The common text rule: appended to the text buffer, at most 255 characters.
    void AppendText(const WCHAR* chars, int count);

    // The code of the element whose start tag is being read (valid in StoreAttribute).
    DWORD StartingCode() const { return startingCode_; }
    DWORD TopCode() const { return depth_ > 0 ? elementCodes_[depth_ - 1] : kXmlNoElement; }
    DWORD ParentCode() const { return depth_ > 1 ? elementCodes_[depth_ - 2] : kXmlNoElement; }
    const WCHAR* Text() const { return text_; }

    // What a reader gives the shared steps.
    virtual const XmlName* ElementTable(int* count) const;
    virtual const XmlName* AttributeTable(int* count) const;
    virtual void ResetAttributes();
    // A known attribute's value: `chars` counted characters (at most 63), not NUL-terminated.
    virtual void StoreAttribute(DWORD code, const WCHAR* value, int chars);
    virtual HRESULT OnElementStart(DWORD code);
    virtual HRESULT OnElementEnd(DWORD code);

    static DWORD LookupName(const XmlName* table, int count, const WCHAR* name, int nameChars);

    // A reader's allocation failed: the element callback then answers E_OUTOFMEMORY,
    // which stops the parse, so no part of the file reaches the node.
    void NoteOutOfMemory() { outOfMemory_ = true; }
    bool OutOfMemory() const { return outOfMemory_; }

private:
    DWORD elementCodes_[kXmlMaxDepth];
    int depth_;
    bool outOfMemory_ = false;
    DWORD startingCode_ = 0;
    int textChars_;   // of text_, kept so that each piece of text is appended without a scan
    WCHAR text_[kXmlTextChars];
};

// A reader whose start tags, end tags and text follow the shared rules as
// they are; most readers derive from it and add only their tables and handlers.
class XmlTableReader : public XmlHandlerBase {
public:
    HRESULT STDMETHODCALLTYPE startElement(const WCHAR* pwchNamespaceUri, int cchNamespaceUri,
                                           const WCHAR* pwchLocalName, int cchLocalName, const WCHAR* pwchQName,
                                           int cchQName, ISAXAttributes* pAttributes) override;
    HRESULT STDMETHODCALLTYPE endElement(const WCHAR* pwchNamespaceUri, int cchNamespaceUri,
                                         const WCHAR* pwchLocalName, int cchLocalName, const WCHAR* pwchQName,
                                         int cchQName) override;
    HRESULT STDMETHODCALLTYPE characters(const WCHAR* pwchChars, int cchChars) override;
};

// Copies a counted SAX string into a buffer of `capacity` characters (at most
// capacity - 1, then a NUL); a negative or absurd length gives "".
void CopyCountedText(WCHAR* buffer, int capacity, const WCHAR* text, int count);
// _wtoi of a counted text: blanks, a sign, decimal digits, clamped to the int range.
int CountedNumber(const WCHAR* text, int count);
