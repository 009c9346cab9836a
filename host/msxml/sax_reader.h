// The SAX reader's parts: the COM object (sax_reader.cpp), the libxml2 session that
// turns a document into content-handler calls (sax_parse.cpp), its text conversions
// (sax_text.cpp) and the attribute list handed to startElement (sax_attributes.cpp).
#pragma once
#include <msxml6.h>

#include <string>
#include <string_view>
#include <vector>

namespace host::internal {

// A new reader queried for riid (CoCreateInstance's work for CLSID_SAXXMLReader).
HRESULT CreateSaxXmlReader(REFIID riid, void** ppv);

// Parses a whole document (UTF-8 or UTF-16, BOM or declaration) and calls `handler`
// (may be NULL: well-formedness only). The first failing callback's HRESULT stops the
// parse and is returned; a malformed document gives E_FAIL. Nothing outside `bytes` is
// ever read. A C++ exception from a callback stops the parse and is rethrown here.
HRESULT ParseSaxDocument(std::string_view bytes, ISAXContentHandler* handler);

// UTF-8 as libxml2 hands it, appended as UTF-16; each maximal bad part becomes one
// U+FFFD, as CP_UTF8 reads it.
void AppendUtf16OfUtf8(std::string_view utf8, std::u16string& out);
// Appends an attribute value with the references libxml2 left in it resolved against
// the document's internal entities; external and unknown ones give nothing. False when
// the value outgrows libxml2's text limit or entities nest too deep.
bool DecodeAttributeValue(struct _xmlDoc* document, std::string_view value, std::string& out);

// The attributes of the element being started. It belongs to the parse: AddRef and
// Release only count, and its strings live until the next startElement.
class SaxAttributes final : public ISAXAttributes {
public:
    struct Attribute {
        std::u16string uri;
        std::u16string localName;
        std::u16string qName;
        std::u16string value;
    };
    // Makes room for `count` attributes, reusing the strings' storage.
    std::vector<Attribute>& Reset(size_t count);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE getLength(int* pnLength) override;
    HRESULT STDMETHODCALLTYPE getURI(int nIndex, const WCHAR** ppwchUri, int* pcchUri) override;
    HRESULT STDMETHODCALLTYPE getLocalName(int nIndex, const WCHAR** ppwchLocalName, int* pcchLocalName) override;
    HRESULT STDMETHODCALLTYPE getQName(int nIndex, const WCHAR** ppwchQName, int* pcchQName) override;
    HRESULT STDMETHODCALLTYPE getValue(int nIndex, const WCHAR** ppwchValue, int* pcchValue) override;
    HRESULT STDMETHODCALLTYPE getValueFromQName(const WCHAR* pwchQName, int cchQName, const WCHAR** ppwchValue,
                                                int* pcchValue) override;

private:
    HRESULT Field(int index, std::u16string Attribute::*field, const WCHAR** text, int* length);

    std::vector<Attribute> items_;
    size_t count_ = 0;
    ULONG references_ = 1;
};

// Test switches (host/testing/com_testing.cpp).
int XmlTextPieceChars();                          // 0: character runs as parsed
void CountXmlParse(std::u16string_view fileName);  // parseURL opened this file

}  // namespace host::internal
