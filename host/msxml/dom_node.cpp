// The IXMLDOMNode methods every wrapper shares. Children of entity references, attributes
// and the document type are not handed out: they belong to declarations, not to the tree.
#include "host/msxml/dom_classes.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace host::internal {
namespace {

// Guards access to children. The libxml2 children field is also filled for other kinds, such as
// the text nodes that make up an attribute's value, and those must not reach a caller as child
// nodes.
bool HasExposedChildren(xmlNodePtr node)
{
    return node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE;
}

// The kinds that carry text of their own. NodeValue, PutNodeValue and PutText share this test, so
// what can be read as a value can also be written as one.
bool HasValue(xmlElementType type)
{
    return type == XML_TEXT_NODE || type == XML_CDATA_SECTION_NODE || type == XML_COMMENT_NODE ||
           type == XML_PI_NODE || type == XML_ATTRIBUTE_NODE;
}

// The node's own text (attribute value, character data), or the text of all its descendants.
std::u16string ContentOf(xmlNodePtr node)
{
    // libxml2 returns a fresh copy that has to be freed with xmlFree, after the conversion has
    // read it.
    xmlChar* content = xmlNodeGetContent(node);
    std::u16string text = Utf16Of(content);
    xmlFree(content);
    return text;
}

// Sets a value node's text literally.
bool SetContent(xmlNodePtr node, const std::string& text)
{
    // Attributes take a separate path because their value is held in child nodes, not in a content
    // field.
    if (node->type == XML_ATTRIBUTE_NODE)
        return SetAttributeText(reinterpret_cast<xmlAttrPtr>(node), text);
    xmlNodeSetContentLen(node, reinterpret_cast<const xmlChar*>(text.c_str()), static_cast<int>(text.size()));
    return true;
}

// A caller's node as ours, with the reference BaseOf took dropped again on scope exit.
class Borrowed {
public:
    // A null or foreign object leaves this empty, so callers must test it before using the arrow.
    // One that is to be handed out needs an AddRefBase of its own, as the destructor takes back
    // only the borrowed reference.
    explicit Borrowed(IXMLDOMNode* node) : base_(BaseOf(node)) {}
    ~Borrowed()
    {
        if (base_ != nullptr)
            base_->ReleaseBase();
    }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;
    DomNodeBase* operator->() const { return base_; }
    explicit operator bool() const { return base_ != nullptr; }

private:
    DomNodeBase* base_;
};

}  // namespace

HRESULT DomNodeBase::NodeName(BSTR* name)
{
    if (name == nullptr)
        return E_POINTER;
    switch (node_->type) {
    case XML_TEXT_NODE:
        return ReturnBstr(u"#text", name);
    case XML_CDATA_SECTION_NODE:
        return ReturnBstr(u"#cdata-section", name);
    case XML_COMMENT_NODE:
        return ReturnBstr(u"#comment", name);
    case XML_DOCUMENT_NODE:
        return ReturnBstr(u"#document", name);
    case XML_DOCUMENT_FRAG_NODE:
        return ReturnBstr(u"#document-fragment", name);
    default:
        // The temporary string lives until the end of the full expression, so its buffer is still
        // valid while ReturnBstr reads it.
        return ReturnBstr(reinterpret_cast<const xmlChar*>(QualifiedName(node_).c_str()), name);
    }
}

HRESULT DomNodeBase::NodeValue(VARIANT* value)
{
    if (value == nullptr)
        return E_POINTER;
    // The variant is made VT_EMPTY first and gets its type only once the string exists, so a
    // failed allocation leaves the caller something valid to clear.
    VariantInit(value);
    if (!HasValue(node_->type)) {
        value->vt = VT_NULL;
        return S_FALSE;
    }
    BSTR text = nullptr;
    const HRESULT hr = ReturnBstr(ContentOf(node_), &text);
    if (FAILED(hr))
        return hr;
    value->vt = VT_BSTR;
    value->bstrVal = text;
    return S_OK;
}

HRESULT DomNodeBase::PutNodeValue(const VARIANT& value)
{
    std::string text;
    // The kind is tested before the value: writing to an element gives E_FAIL even if the variant
    // could not have been converted either.
    if (!HasValue(node_->type))
        return E_FAIL;
    if (!TextOfVariant(value, &text))
        return E_INVALIDARG;
    return SetContent(node_, text) ? S_OK : E_OUTOFMEMORY;
}

HRESULT DomNodeBase::NodeType(DOMNodeType* type)
{
    if (type == nullptr)
        return E_POINTER;
    switch (node_->type) {
    case XML_ELEMENT_NODE: *type = NODE_ELEMENT; break;
    case XML_ATTRIBUTE_NODE: *type = NODE_ATTRIBUTE; break;
    case XML_TEXT_NODE: *type = NODE_TEXT; break;
    case XML_CDATA_SECTION_NODE: *type = NODE_CDATA_SECTION; break;
    case XML_ENTITY_REF_NODE: *type = NODE_ENTITY_REFERENCE; break;
    case XML_ENTITY_DECL: *type = NODE_ENTITY; break;
    case XML_PI_NODE: *type = NODE_PROCESSING_INSTRUCTION; break;
    case XML_COMMENT_NODE: *type = NODE_COMMENT; break;
    case XML_DOCUMENT_NODE: *type = NODE_DOCUMENT; break;
    case XML_DTD_NODE: *type = NODE_DOCUMENT_TYPE; break;
    case XML_DOCUMENT_FRAG_NODE: *type = NODE_DOCUMENT_FRAGMENT; break;
    case XML_NOTATION_NODE: *type = NODE_NOTATION; break;
    // libxml2 kinds without a DOM counterpart, such as element declarations, end up here and get
    // the empty type string in NodeTypeString.
    default: *type = NODE_INVALID; break;
    }
    return S_OK;
}

HRESULT DomNodeBase::NodeTypeString(BSTR* type)
{
    if (type == nullptr)
        return E_POINTER;
    DOMNodeType kind = NODE_INVALID;
    NodeType(&kind);
    // Indexed by DOMNodeType, so the order must follow that enumeration from NODE_INVALID = 0 to
    // NODE_NOTATION = 12. A comment node has type 8 and gets the entry "comment".
    static const char16_t* const kNames[] = {u"",        u"element",   u"attribute", u"text",
                                             u"cdatasection", u"entityreference", u"entity",
                                             u"processinginstruction", u"comment", u"document",
                                             u"documenttype", u"documentfragment", u"notation"};
    return ReturnBstr(kNames[kind], type);
}

HRESULT DomNodeBase::ParentNode(IXMLDOMNode** parent)
{
    if (parent == nullptr)
        return E_POINTER;
    *parent = nullptr;
    // libxml2 does set an attribute's parent field to its element, so without this test the
    // element would be returned as the parent.
    if (node_->type == XML_ATTRIBUTE_NODE || node_->type == XML_DOCUMENT_NODE)
        return S_FALSE;  // an attribute has an owner element, not a parent
    return HandOut(document_, node_->parent, parent);
}

HRESULT DomNodeBase::ChildNodes(IXMLDOMNodeList** list)
{
    if (list == nullptr)
        return E_POINTER;
    *list = nullptr;
    // Made for every kind of node; one without exposed children simply gets a list of length 0.
    return CreateChildList(this, list);
}

HRESULT DomNodeBase::Relative(IXMLDOMNode** out, int which)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    xmlNodePtr node = nullptr;
    // Values 0 and 1 look down and need a node with exposed children; 2 and 3 look sideways.
    // Attributes are excluded there because libxml2 chains them through the same prev and next
    // fields, which would pass off the neighbouring attribute as a sibling.
    if (which < 2) {
        if (HasExposedChildren(node_))
            node = which == 0 ? node_->children : node_->last;
    } else if (node_->type != XML_ATTRIBUTE_NODE && node_->type != XML_DOCUMENT_NODE) {
        node = which == 2 ? node_->prev : node_->next;
    }
    return HandOut(document_, node, out);
}

HRESULT DomNodeBase::Attributes(IXMLDOMNamedNodeMap** map)
{
    if (map == nullptr)
        return E_POINTER;
    *map = nullptr;
    // Only an element has the properties chain that the map walks.
    if (node_->type != XML_ELEMENT_NODE)
        return S_FALSE;
    return CreateAttributeMap(this, map);
}

HRESULT DomNodeBase::InsertBefore(IXMLDOMNode* newChild, const VARIANT& refChild, IXMLDOMNode** outNewChild)
{
    if (outNewChild != nullptr)
        *outNewChild = nullptr;
    // All checks come before LinkNode, so a refused call leaves the tree as it was.
    Borrowed child(newChild);
    if (!child)
        return E_INVALIDARG;
    xmlNodePtr ref = nullptr;
    // One union member serves both variant types, as IDispatch derives from IUnknown. An empty or
    // null variant leaves ref null, which means "at the end".
    if (refChild.vt == VT_UNKNOWN || refChild.vt == VT_DISPATCH) {
        IXMLDOMNode* refNode = nullptr;
        if (refChild.punkVal != nullptr)
            refChild.punkVal->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(&refNode));
        // BaseOf takes a reference of its own, so the queried one can be released straight away.
        Borrowed refBase(refNode);
        if (refNode != nullptr)
            refNode->Release();
        // The parent test alone would let an attribute of this element through, since its parent
        // field points here too; a child cannot be placed before an attribute.
        if (!refBase || refBase->Node()->parent != node_ || refBase->Node()->type == XML_ATTRIBUTE_NODE)
            return E_INVALIDARG;
        // The plain pointer outlives refBase. That holds because the node is linked under this
        // one, and the tree keeps it.
        ref = refBase->Node();
    } else if (refChild.vt != VT_EMPTY && refChild.vt != VT_NULL) {
        return E_INVALIDARG;
    }
    if (child->Document() != document_ || !MayHoldChild(node_, child->Node(), nullptr))
        return E_FAIL;
    LinkNode(document_, node_, child->Node(), ref);
    if (outNewChild != nullptr) {
        // One reference for the caller, separate from the borrowed one that ends with this scope.
        child->AddRefBase();
        *outNewChild = child->Interface();
    }
    return S_OK;
}

HRESULT DomNodeBase::AppendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild)
{
    // An empty variant is InsertBefore's sign for "no reference node", so appending shares all of
    // its checks.
    VARIANT end;
    VariantInit(&end);
    return InsertBefore(newChild, end, outNewChild);
}

HRESULT DomNodeBase::ReplaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** outOldChild)
{
    if (outOldChild != nullptr)
        *outOldChild = nullptr;
    Borrowed child(newChild);
    Borrowed old(oldChild);
    if (!child || !old || old->Node()->parent != node_ || old->Node()->type == XML_ATTRIBUTE_NODE)
        return E_INVALIDARG;
    // The node to be replaced is passed along so that the check can discount it: a new root
    // element may take the place of the old one although a document holds just one.
    if (child->Document() != document_ || !MayHoldChild(node_, child->Node(), old->Node()))
        return E_FAIL;
    // The new node is linked while the old one is still in place to mark the position, and only
    // then is the old one detached. Replacing a node with itself skips both steps, as the detach
    // would otherwise remove it from the tree.
    if (child->Node() != old->Node()) {
        LinkNode(document_, node_, child->Node(), old->Node());
        DetachNode(document_, old->Node());
    }
    if (outOldChild != nullptr) {
        old->AddRefBase();
        *outOldChild = old->Interface();
    }
    return S_OK;
}

HRESULT DomNodeBase::RemoveChild(IXMLDOMNode* childNode, IXMLDOMNode** oldChild)
{
    if (oldChild != nullptr)
        *oldChild = nullptr;
    Borrowed child(childNode);
    // Accepts direct children only; a deeper descendant or an attribute is an invalid argument.
    if (!child || child->Node()->parent != node_ || child->Node()->type == XML_ATTRIBUTE_NODE)
        return E_INVALIDARG;
    if (child->Node()->type == XML_DTD_NODE)
        return E_FAIL;  // entity references in the tree still point into it
    // No release check is needed after this: the caller's wrapper still refers to the node, and
    // child holds a reference as well.
    DetachNode(document_, child->Node());
    if (oldChild != nullptr) {
        child->AddRefBase();
        *oldChild = child->Interface();
    }
    return S_OK;
}

HRESULT DomNodeBase::HasChildNodes(VARIANT_BOOL* has)
{
    if (has == nullptr)
        return E_POINTER;
    *has = HasExposedChildren(node_) && node_->children != nullptr ? VARIANT_TRUE : VARIANT_FALSE;
    // The answer is in the return code too. S_FALSE counts as success for SUCCEEDED, so callers
    // have to look at the value or compare with S_OK.
    return *has == VARIANT_TRUE ? S_OK : S_FALSE;
}

HRESULT DomNodeBase::OwnerDocument(IXMLDOMDocument** document)
{
    if (document == nullptr)
        return E_POINTER;
    *document = nullptr;
    // A document has no owner, so it does not hand out itself.
    if (node_->type == XML_DOCUMENT_NODE)
        return S_FALSE;
    AddRefDocument(document_);
    *document = DocumentInterface(document_);
    return S_OK;
}

HRESULT DomNodeBase::CloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone)
{
    if (clone == nullptr)
        return E_POINTER;
    *clone = nullptr;
    if (node_->type == XML_DOCUMENT_NODE || node_->type == XML_DTD_NODE)
        return E_NOTIMPL;
    xmlNodePtr copy = nullptr;
    if (node_->type == XML_ATTRIBUTE_NODE) {
        xmlChar* value = xmlNodeGetContent(node_);
        // Created without a value, which is then set as literal text: given the value directly,
        // libxml2 would read an "&" in it as the start of an entity reference. The deep flag plays
        // no part for attributes.
        xmlAttrPtr attribute = xmlNewDocProp(node_->doc, reinterpret_cast<const xmlChar*>(QualifiedName(node_).c_str()),
                                             nullptr);
        if (attribute != nullptr && value != nullptr &&
            !SetAttributeText(attribute, reinterpret_cast<const char*>(value))) {
            xmlFreeProp(attribute);
            attribute = nullptr;
        }
        xmlFree(value);
        copy = reinterpret_cast<xmlNodePtr>(attribute);
    } else {
        // In libxml2, 1 copies the whole subtree and 2 copies the node with its attributes and
        // namespaces but no children. A shallow clone of an element therefore keeps its
        // attributes.
        copy = xmlDocCopyNode(node_, node_->doc, deep != VARIANT_FALSE ? 1 : 2);
    }
    if (copy == nullptr)
        return E_OUTOFMEMORY;
    // The copy is registered with the document before it is wrapped, so it has an owner even if no
    // wrapper comes about.
    AdoptNew(document_, copy);
    const HRESULT hr = HandOut(document_, copy, clone);
    // Without a wrapper nobody could ever release the copy, and it would stay until the document
    // goes.
    if (*clone == nullptr)
        ReleaseIfUnreferenced(document_, copy);
    return hr;
}

HRESULT DomNodeBase::Text(BSTR* text)
{
    if (text == nullptr)
        return E_POINTER;
    return ReturnBstr(ContentOf(node_), text);
}

HRESULT DomNodeBase::PutText(BSTR text)
{
    const std::string utf8 = Utf8Of(text);
    if (HasValue(node_->type))
        return SetContent(node_, utf8) ? S_OK : E_OUTOFMEMORY;
    if (node_->type != XML_ELEMENT_NODE)
        return E_FAIL;
    // The new text node is made before any child is removed, so running out of memory leaves the
    // element's content intact.
    xmlNodePtr textNode = xmlNewDocTextLen(node_->doc, reinterpret_cast<const xmlChar*>(utf8.data()),
                                           static_cast<int>(utf8.size()));
    if (textNode == nullptr)
        return E_OUTOFMEMORY;
    // Takes the first child until none is left, which relies on DetachNode moving children on to
    // the next one. A child that a caller still refers to lives on as a detached node; the others
    // are freed here.
    while (xmlNodePtr child = node_->children) {
        DetachNode(document_, child);
        ReleaseIfUnreferenced(document_, child);
    }
    // AdoptNew enters the node as detached, the state in which LinkNode expects a node that is not
    // yet in the tree.
    AdoptNew(document_, textNode);
    LinkNode(document_, node_, textNode, nullptr);
    return S_OK;
}

HRESULT DomNodeBase::Xml(BSTR* xml)
{
    if (xml == nullptr)
        return E_POINTER;
    std::string bytes;
    if (!SerialiseNode(node_, nullptr, &bytes))
        return E_FAIL;
    // libxml2 writes an attribute with the blank that separates it inside a start tag: ' id="7"'
    // becomes 'id="7"'.
    if (node_->type == XML_ATTRIBUTE_NODE && !bytes.empty() && bytes[0] == ' ')
        bytes.erase(0, 1);
    return ReturnBstr(reinterpret_cast<const xmlChar*>(bytes.c_str()), xml);
}

HRESULT DomNodeBase::SelectNodes(BSTR query, IXMLDOMNodeList** list)
{
    if (list == nullptr)
        return E_POINTER;
    *list = nullptr;
    xmlXPathContextPtr context = xmlXPathNewContext(node_->doc);
    if (context == nullptr)
        return E_OUTOFMEMORY;
    // Relative paths start at this node, while paths beginning with "/" still start at its
    // document.
    context->node = node_;
    // Prefixes in the query are resolved through the document's selection namespaces, registered
    // here for each query because the context is new each time.
    for (const auto& [prefix, uri] : StateOf(document_).selectionNamespaces)
        xmlXPathRegisterNs(context, reinterpret_cast<const xmlChar*>(prefix.c_str()),
                           reinterpret_cast<const xmlChar*>(uri.c_str()));
    const std::string expression = Utf8Of(query);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), context);
    xmlXPathFreeContext(context);
    // A query that yields a number, string or boolean, such as count(item), fails just like one
    // that does not parse. One that matches nothing gives an empty node set and so an empty list.
    if (result == nullptr || result->type != XPATH_NODESET) {
        xmlXPathFreeObject(result);
        return E_FAIL;
    }
    std::vector<xmlNodePtr> nodes;
    if (result->nodesetval != nullptr)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i)
            if (result->nodesetval->nodeTab[i]->type != XML_NAMESPACE_DECL)
                nodes.push_back(result->nodesetval->nodeTab[i]);
    xmlXPathFreeObject(result);
    return CreateStaticList(document_, nodes, list);
}

HRESULT DomNodeBase::SelectSingleNode(BSTR query, IXMLDOMNode** node)
{
    if (node == nullptr)
        return E_POINTER;
    *node = nullptr;
    IXMLDOMNodeList* list = nullptr;
    HRESULT hr = SelectNodes(query, &list);
    if (FAILED(hr))
        return hr;
    // The whole query is evaluated and its first node taken. With no match the list is empty, and
    // get_item gives S_FALSE and NULL.
    hr = list->get_item(0, node);
    // The node handed out has its own reference, so it survives the list.
    list->Release();
    return hr;
}

HRESULT DomNodeBase::NamespaceUri(BSTR* uri)
{
    if (uri == nullptr)
        return E_POINTER;
    // The ns field is read only for these two kinds, as not every libxml2 structure has it: an
    // xmlDoc holds other data at that place.
    const bool named = node_->type == XML_ELEMENT_NODE || node_->type == XML_ATTRIBUTE_NODE;
    return ReturnBstr(named && node_->ns != nullptr ? node_->ns->href : nullptr, uri);
}

HRESULT DomNodeBase::Prefix(BSTR* prefix)
{
    if (prefix == nullptr)
        return E_POINTER;
    // A node in a default namespace has an ns whose prefix is null, so it ends up with the same
    // null as a node in no namespace; NamespaceUri tells the two apart.
    const bool named = node_->type == XML_ELEMENT_NODE || node_->type == XML_ATTRIBUTE_NODE;
    return ReturnBstr(named && node_->ns != nullptr ? node_->ns->prefix : nullptr, prefix);
}

HRESULT DomNodeBase::BaseName(BSTR* name)
{
    if (name == nullptr)
        return E_POINTER;
    // The kinds whose libxml2 name is a real one. Others carry internal names, such as "text" for
    // a text node, which must not appear as a base name.
    const bool named = node_->type == XML_ELEMENT_NODE || node_->type == XML_ATTRIBUTE_NODE ||
                       node_->type == XML_PI_NODE || node_->type == XML_ENTITY_REF_NODE;
    return ReturnBstr(named ? node_->name : nullptr, name);
}

}  // namespace host::internal
