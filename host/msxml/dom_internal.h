// The DOM's parts: one COM wrapper per libxml2 node (found through node->_private), the
// document that owns every node (linked or detached) and frees them only when it goes.
// Wrappers hold a reference on their document; a node leaves memory only with its document
// or, once detached and unreferenced, as a whole detached subtree.
#pragma once
#include <msxml6.h>

#include <libxml/tree.h>

#include <atomic>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace host::internal {

class DomDocument;

// What every wrapper shares; the IXMLDOMNode methods are served here once.
class DomNodeBase {
public:
    DomNodeBase(DomDocument* document, xmlNodePtr node) : document_(document), node_(node) {}
    virtual ~DomNodeBase();
    DomNodeBase(const DomNodeBase&) = delete;
    DomNodeBase& operator=(const DomNodeBase&) = delete;

    virtual IXMLDOMNode* Interface() = 0;   // not AddRef'd
    ULONG AddRefBase() { return ++references_; }
    ULONG ReleaseBase();
    xmlNodePtr Node() const { return node_; }
    DomDocument* Document() const { return document_; }

    HRESULT NodeName(BSTR* name);
    HRESULT NodeValue(VARIANT* value);
    HRESULT PutNodeValue(const VARIANT& value);
    HRESULT NodeType(DOMNodeType* type);
    HRESULT ParentNode(IXMLDOMNode** parent);
    HRESULT ChildNodes(IXMLDOMNodeList** list);
    HRESULT Relative(IXMLDOMNode** out, int which);   // 0 first, 1 last, 2 previous, 3 next child/sibling
    HRESULT Attributes(IXMLDOMNamedNodeMap** map);
    HRESULT InsertBefore(IXMLDOMNode* newChild, const VARIANT& refChild, IXMLDOMNode** outNewChild);
    HRESULT ReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** outOldChild);
    HRESULT RemoveChild(IXMLDOMNode* child, IXMLDOMNode** oldChild);
    HRESULT AppendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild);
    HRESULT HasChildNodes(VARIANT_BOOL* has);
    HRESULT OwnerDocument(IXMLDOMDocument** document);
    HRESULT CloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone);
    HRESULT NodeTypeString(BSTR* type);
    HRESULT Text(BSTR* text);
    HRESULT PutText(BSTR text);
    HRESULT Xml(BSTR* xml);
    HRESULT SelectNodes(BSTR query, IXMLDOMNodeList** list);
    HRESULT SelectSingleNode(BSTR query, IXMLDOMNode** node);
    HRESULT NamespaceUri(BSTR* uri);
    HRESULT Prefix(BSTR* prefix);
    HRESULT BaseName(BSTR* name);

protected:
    DomDocument* document_;      // the owner (the document itself for the document)
    xmlNodePtr node_;            // for the document: its current xmlDoc
    bool holdsDocument_ = true;  // a reference on document_ is held (not by the document itself)
    std::atomic<ULONG> references_{1};
};

// Forwards IXMLDOMNode to DomNodeBase for each concrete interface.
template <typename Interface_>
class DomNodeImpl : public Interface_, public DomNodeBase {
public:
    using DomNodeBase::DomNodeBase;
    IXMLDOMNode* Interface() override { return this; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefBase(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseBase(); }
    HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) override { return NodeName(name); }
    HRESULT STDMETHODCALLTYPE get_nodeValue(VARIANT* value) override { return NodeValue(value); }
    HRESULT STDMETHODCALLTYPE put_nodeValue(VARIANT value) override { return PutNodeValue(value); }
    HRESULT STDMETHODCALLTYPE get_nodeType(DOMNodeType* type) override { return NodeType(type); }
    HRESULT STDMETHODCALLTYPE get_parentNode(IXMLDOMNode** parent) override { return ParentNode(parent); }
    HRESULT STDMETHODCALLTYPE get_childNodes(IXMLDOMNodeList** list) override { return ChildNodes(list); }
    HRESULT STDMETHODCALLTYPE get_firstChild(IXMLDOMNode** node) override { return Relative(node, 0); }
    HRESULT STDMETHODCALLTYPE get_lastChild(IXMLDOMNode** node) override { return Relative(node, 1); }
    HRESULT STDMETHODCALLTYPE get_previousSibling(IXMLDOMNode** node) override { return Relative(node, 2); }
    HRESULT STDMETHODCALLTYPE get_nextSibling(IXMLDOMNode** node) override { return Relative(node, 3); }
    HRESULT STDMETHODCALLTYPE get_attributes(IXMLDOMNamedNodeMap** map) override { return Attributes(map); }
    HRESULT STDMETHODCALLTYPE insertBefore(IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** out) override
    {
        return InsertBefore(newChild, refChild, out);
    }
    HRESULT STDMETHODCALLTYPE replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** out) override
    {
        return ReplaceChild(newChild, oldChild, out);
    }
    HRESULT STDMETHODCALLTYPE removeChild(IXMLDOMNode* child, IXMLDOMNode** old) override
    {
        return RemoveChild(child, old);
    }
    HRESULT STDMETHODCALLTYPE appendChild(IXMLDOMNode* newChild, IXMLDOMNode** out) override
    {
        return AppendChild(newChild, out);
    }
    HRESULT STDMETHODCALLTYPE hasChildNodes(VARIANT_BOOL* has) override { return HasChildNodes(has); }
    HRESULT STDMETHODCALLTYPE get_ownerDocument(IXMLDOMDocument** document) override
    {
        return OwnerDocument(document);
    }
    HRESULT STDMETHODCALLTYPE cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) override
    {
        return CloneNode(deep, clone);
    }
    HRESULT STDMETHODCALLTYPE get_nodeTypeString(BSTR* type) override { return NodeTypeString(type); }
    HRESULT STDMETHODCALLTYPE get_text(BSTR* text) override { return Text(text); }
    HRESULT STDMETHODCALLTYPE put_text(BSTR text) override { return PutText(text); }
    HRESULT STDMETHODCALLTYPE get_xml(BSTR* xml) override { return Xml(xml); }
    HRESULT STDMETHODCALLTYPE selectNodes(BSTR query, IXMLDOMNodeList** list) override
    {
        return SelectNodes(query, list);
    }
    HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR query, IXMLDOMNode** node) override
    {
        return SelectSingleNode(query, node);
    }
    HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR* uri) override { return NamespaceUri(uri); }
    HRESULT STDMETHODCALLTYPE get_prefix(BSTR* prefix) override { return Prefix(prefix); }
    HRESULT STDMETHODCALLTYPE get_baseName(BSTR* name) override { return BaseName(name); }
};

// The one interface a wrapper of this libxml2 node type has.
bool InterfaceMatches(xmlElementType type, REFIID riid);
// A private interface id: QueryInterface gives the DomNodeBase* (AddRef'd) of our own nodes.
inline constexpr IID kIID_DomNodeBase = {0x6A1D0F3E, 0x52B4, 0x4C8E, {0x9A, 0x61, 0x3D, 0x0B, 0x7E, 0x25, 0xC4, 0x19}};

template <typename Interface_>
HRESULT STDMETHODCALLTYPE DomNodeImpl<Interface_>::QueryInterface(REFIID riid, void** ppvObject)
{
    if (ppvObject == nullptr)
        return E_POINTER;
    *ppvObject = nullptr;
    if (IsEqualGUID(riid, kIID_DomNodeBase)) {
        AddRefBase();
        *ppvObject = static_cast<DomNodeBase*>(this);
        return S_OK;
    }
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IXMLDOMNode) ||
        InterfaceMatches(node_->type, riid)) {
        AddRefBase();
        *ppvObject = static_cast<Interface_*>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

// --- the document's bookkeeping (dom_document.cpp)
class DomDocumentState {
public:
    std::unordered_set<xmlNodePtr> detached;   // roots of subtrees outside every tree
    std::vector<xmlDocPtr> retired;            // trees replaced by load while wrappers of theirs lived
    std::vector<xmlNsPtr> looseNamespaces;     // of namespaced attributes made before they have an element
    std::vector<std::pair<std::string, std::string>> selectionNamespaces;   // prefix, URI for XPath
};

// --- nodes (dom_tree.cpp)
// The wrapper of a node, AddRef'd (made on first use). Null for a null node.
IXMLDOMNode* WrapNode(DomDocument* document, xmlNodePtr node);
// Our base of a caller's node, AddRef'd; null for a foreign or null object.
DomNodeBase* BaseOf(IXMLDOMNode* node);
inline REFIID IidOf(IXMLDOMNode*) { return IID_IXMLDOMNode; }
inline REFIID IidOf(IXMLDOMElement*) { return IID_IXMLDOMElement; }
inline REFIID IidOf(IXMLDOMText*) { return IID_IXMLDOMText; }
inline REFIID IidOf(IXMLDOMComment*) { return IID_IXMLDOMComment; }
inline REFIID IidOf(IXMLDOMAttribute*) { return IID_IXMLDOMAttribute; }
inline REFIID IidOf(IXMLDOMProcessingInstruction*) { return IID_IXMLDOMProcessingInstruction; }
// Hands out the node's wrapper as Out (S_FALSE and NULL for no node).
template <typename Out>
HRESULT HandOut(DomDocument* document, xmlNodePtr node, Out** out)
{
    *out = nullptr;
    if (node == nullptr)
        return S_FALSE;
    IXMLDOMNode* wrapper = WrapNode(document, node);
    if (wrapper == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT hr = wrapper->QueryInterface(IidOf(static_cast<Out*>(nullptr)), reinterpret_cast<void**>(out));
    wrapper->Release();
    return hr;
}
// Links node (detached or elsewhere in the same document) under parent before ref (null: at the end).
void LinkNode(DomDocument* document, xmlNodePtr parent, xmlNodePtr node, xmlNodePtr ref);
// Takes node out of its tree into the document's detached set.
void DetachNode(DomDocument* document, xmlNodePtr node);
// A new node of the document, detached.
void AdoptNew(DomDocument* document, xmlNodePtr node);
// Frees a detached root when nothing in its subtree is referenced any longer.
void ReleaseIfUnreferenced(DomDocument* document, xmlNodePtr node);
// True for a node that may sit under parent (kinds, one root element, no cycles).
bool MayHoldChild(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr replaced);

// --- strings (dom_strings.cpp)
std::string Utf8Of(BSTR text);   // NULL is ""
std::string Utf8OfText(std::u16string_view text);
std::u16string Utf16Of(const xmlChar* text);
HRESULT ReturnBstr(std::u16string_view text, BSTR* out);
HRESULT ReturnBstr(const xmlChar* text, BSTR* out);
// The text of a VARIANT the DOM takes as a value (VT_BSTR, integers; VT_EMPTY is "").
bool TextOfVariant(const VARIANT& value, std::string* text);
// The qualified name ("prefix:local") of an element or attribute.
std::string QualifiedName(xmlNodePtr node);
// An attribute's value set as literal text (no entity parsing).
bool SetAttributeText(xmlAttrPtr attribute, const std::string& value);
// The node serialised in the encoding (NULL: UTF-8), top-level children each followed by CRLF
// for a document; `declaration`, when given, is written as the text of its first "xml" instruction.
bool SerialiseNode(xmlNodePtr node, const char* encoding, std::string* out, const std::string* declaration = nullptr);

// --- lists (dom_lists.cpp)
HRESULT CreateChildList(DomNodeBase* parent, IXMLDOMNodeList** list);
HRESULT CreateStaticList(DomDocument* document, const std::vector<xmlNodePtr>& nodes, IXMLDOMNodeList** list);
HRESULT CreateAttributeMap(DomNodeBase* element, IXMLDOMNamedNodeMap** map);
// Descendant elements named `name` ("*": all), in document order.
std::vector<xmlNodePtr> ElementsByTagName(xmlNodePtr root, const std::string& name);

// --- the class (dom_document.cpp)
HRESULT CreateDomDocument(REFIID riid, void** ppv);
DomDocumentState& StateOf(DomDocument* document);
xmlDocPtr DocOf(DomDocument* document);
IXMLDOMDocument* DocumentInterface(DomDocument* document);   // not AddRef'd
void AddRefDocument(DomDocument* document);
void ReleaseDocument(DomDocument* document);

}  // namespace host::internal
