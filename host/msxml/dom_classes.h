// The DOM's concrete wrappers, one per node kind, and the document object. Every
// IXMLDOMNode method comes from DomNodeImpl; these add their own interface's methods.
#pragma once
#include "host/msxml/dom_internal.h"

namespace host::internal {

class DomElement final : public DomNodeImpl<IXMLDOMElement> {
public:
    using DomNodeImpl::DomNodeImpl;
    HRESULT STDMETHODCALLTYPE get_tagName(BSTR* tagName) override;
    HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE setAttribute(BSTR name, VARIANT value) override;
    HRESULT STDMETHODCALLTYPE removeAttribute(BSTR name) override;
    HRESULT STDMETHODCALLTYPE getAttributeNode(BSTR name, IXMLDOMAttribute** attributeNode) override;
    HRESULT STDMETHODCALLTYPE setAttributeNode(IXMLDOMAttribute* DOMAttribute, IXMLDOMAttribute** attributeNode) override;
    HRESULT STDMETHODCALLTYPE removeAttributeNode(IXMLDOMAttribute* DOMAttribute,
                                                  IXMLDOMAttribute** attributeNode) override;
    HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR tagName, IXMLDOMNodeList** resultList) override;
};

// The element's attribute of that qualified name, or null.
xmlAttrPtr FindAttribute(xmlNodePtr element, const std::string& name);
// Puts a detached attribute on an element, replacing one of the same name (handed out in *replaced).
HRESULT AttachAttribute(DomDocument* document, xmlNodePtr element, xmlAttrPtr attribute, IXMLDOMAttribute** replaced);

// Character data on the node's content, counted in UTF-16 units as MSXML counts.
HRESULT CharData(xmlNodePtr node, BSTR* data);
HRESULT PutCharData(xmlNodePtr node, BSTR data);
HRESULT CharLength(xmlNodePtr node, LONG* length);
HRESULT SubstringData(xmlNodePtr node, LONG offset, LONG count, BSTR* data);
HRESULT EditData(xmlNodePtr node, LONG offset, LONG count, BSTR data);   // replace count units at offset

template <typename Interface_>
class DomCharacterData : public DomNodeImpl<Interface_> {
public:
    using DomNodeImpl<Interface_>::DomNodeImpl;
    HRESULT STDMETHODCALLTYPE get_data(BSTR* data) override { return CharData(this->Node(), data); }
    HRESULT STDMETHODCALLTYPE put_data(BSTR data) override { return PutCharData(this->Node(), data); }
    HRESULT STDMETHODCALLTYPE get_length(LONG* length) override { return CharLength(this->Node(), length); }
    HRESULT STDMETHODCALLTYPE substringData(LONG offset, LONG count, BSTR* data) override
    {
        return SubstringData(this->Node(), offset, count, data);
    }
    HRESULT STDMETHODCALLTYPE appendData(BSTR data) override
    {
        LONG length = 0;
        CharLength(this->Node(), &length);
        return EditData(this->Node(), length, 0, data);
    }
    HRESULT STDMETHODCALLTYPE insertData(LONG offset, BSTR data) override
    {
        return EditData(this->Node(), offset, 0, data);
    }
    HRESULT STDMETHODCALLTYPE deleteData(LONG offset, LONG count) override
    {
        return EditData(this->Node(), offset, count, nullptr);
    }
    HRESULT STDMETHODCALLTYPE replaceData(LONG offset, LONG count, BSTR data) override
    {
        return EditData(this->Node(), offset, count, data);
    }
};

class DomText final : public DomCharacterData<IXMLDOMText> {
public:
    using DomCharacterData::DomCharacterData;
    HRESULT STDMETHODCALLTYPE splitText(LONG offset, IXMLDOMText** rightHandTextNode) override;
};

class DomComment final : public DomCharacterData<IXMLDOMComment> {
public:
    using DomCharacterData::DomCharacterData;
};

class DomAttribute final : public DomNodeImpl<IXMLDOMAttribute> {
public:
    using DomNodeImpl::DomNodeImpl;
    HRESULT STDMETHODCALLTYPE get_name(BSTR* attributeName) override { return NodeName(attributeName); }
    HRESULT STDMETHODCALLTYPE get_value(VARIANT* attributeValue) override { return NodeValue(attributeValue); }
    HRESULT STDMETHODCALLTYPE put_value(VARIANT attributeValue) override { return PutNodeValue(attributeValue); }
};

class DomProcessingInstruction final : public DomNodeImpl<IXMLDOMProcessingInstruction> {
public:
    using DomNodeImpl::DomNodeImpl;
    HRESULT STDMETHODCALLTYPE get_target(BSTR* name) override { return NodeName(name); }
    HRESULT STDMETHODCALLTYPE get_data(BSTR* value) override { return CharData(Node(), value); }
    HRESULT STDMETHODCALLTYPE put_data(BSTR value) override { return PutCharData(Node(), value); }
};

// CDATA sections, entity references, the document type and what hangs below it.
class DomOtherNode final : public DomNodeImpl<IXMLDOMNode> {
public:
    using DomNodeImpl::DomNodeImpl;
};

class DomDocument final : public DomNodeImpl<IXMLDOMDocument2> {
public:
    explicit DomDocument(xmlDocPtr doc);
    ~DomDocument() override;

    DomDocumentState state;
    xmlDocPtr Doc() const { return reinterpret_cast<xmlDocPtr>(node_); }
    // Puts a new tree in place of the current one; the old goes now or, while wrappers of it live, at the end.
    void ReplaceTree(xmlDocPtr doc);

    HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement** DOMElement) override;
    HRESULT STDMETHODCALLTYPE putref_documentElement(IXMLDOMElement* DOMElement) override;
    HRESULT STDMETHODCALLTYPE createElement(BSTR tagName, IXMLDOMElement** element) override;
    HRESULT STDMETHODCALLTYPE createTextNode(BSTR data, IXMLDOMText** text) override;
    HRESULT STDMETHODCALLTYPE createComment(BSTR data, IXMLDOMComment** comment) override;
    HRESULT STDMETHODCALLTYPE createProcessingInstruction(BSTR target, BSTR data,
                                                          IXMLDOMProcessingInstruction** pi) override;
    HRESULT STDMETHODCALLTYPE createAttribute(BSTR name, IXMLDOMAttribute** attribute) override;
    HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR tagName, IXMLDOMNodeList** resultList) override;
    HRESULT STDMETHODCALLTYPE createNode(VARIANT Type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) override;
    HRESULT STDMETHODCALLTYPE load(VARIANT xmlSource, VARIANT_BOOL* isSuccessful) override;
    HRESULT STDMETHODCALLTYPE get_async(VARIANT_BOOL* isAsync) override;
    HRESULT STDMETHODCALLTYPE put_async(VARIANT_BOOL isAsync) override;
    HRESULT STDMETHODCALLTYPE loadXML(BSTR bstrXML, VARIANT_BOOL* isSuccessful) override;
    HRESULT STDMETHODCALLTYPE save(VARIANT destination) override;
    HRESULT STDMETHODCALLTYPE get_validateOnParse(VARIANT_BOOL* isValidating) override;
    HRESULT STDMETHODCALLTYPE put_validateOnParse(VARIANT_BOOL isValidating) override;
    HRESULT STDMETHODCALLTYPE get_resolveExternals(VARIANT_BOOL* isResolving) override;
    HRESULT STDMETHODCALLTYPE put_resolveExternals(VARIANT_BOOL isResolving) override;
    HRESULT STDMETHODCALLTYPE get_preserveWhiteSpace(VARIANT_BOOL* isPreserving) override;
    HRESULT STDMETHODCALLTYPE put_preserveWhiteSpace(VARIANT_BOOL isPreserving) override;
    HRESULT STDMETHODCALLTYPE setProperty(BSTR name, VARIANT value) override;
    HRESULT STDMETHODCALLTYPE getProperty(BSTR name, VARIANT* value) override;

private:
    HRESULT LoadBytes(std::string_view bytes, bool fromString, VARIANT_BOOL* isSuccessful);
    template <typename Out>
    HRESULT Created(xmlNodePtr node, Out** out);

    VARIANT_BOOL async_ = VARIANT_TRUE;
    VARIANT_BOOL validateOnParse_ = VARIANT_TRUE;
    VARIANT_BOOL resolveExternals_ = VARIANT_FALSE;
    VARIANT_BOOL preserveWhiteSpace_ = VARIANT_FALSE;
    std::u16string selectionNamespaces_;
};

// --- parsing (dom_parse.cpp)
// A new tree from the bytes (UTF-8 or UTF-16 by BOM or declaration; fromString: UTF-8
// whatever the declaration says), or null when they are not well-formed XML. The
// declaration becomes an "xml" processing instruction, as MSXML shows it.
xmlDocPtr ParseDomDocument(std::string_view bytes, bool keepBlanks, bool fromString);

}  // namespace host::internal
