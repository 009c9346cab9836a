// The DOM's tree work: wrappers made on first use, linking without libxml2's text merging
// (xmlAddChild frees a text node it merges, which would leave its wrapper dangling), detaching.
#include "host/msxml/dom_classes.h"

#include <new>

namespace host::internal {
namespace {

// True when the node or anything below it (attributes included) still has a wrapper.
bool Referenced(xmlNodePtr node)
{
    if (node->_private != nullptr)
        return true;
    // Attributes hang from properties rather than children, so the walk further down would not
    // meet them.
    if (node->type == XML_ELEMENT_NODE)
        for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next)
            if (a->_private != nullptr)
                return true;
    if (node->type == XML_ENTITY_REF_NODE || node->type == XML_ATTRIBUTE_NODE)
        return false;  // their children are the entity's, or unexposed text
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next)
        if (Referenced(child))
            return true;
    return false;
}

}  // namespace

// Tells which type-specific interfaces a node of this type answers to. Text and comments also
// answer to the shared character data interface; types without a case, such as CDATA sections,
// match nothing here.
bool InterfaceMatches(xmlElementType type, REFIID riid)
{
    switch (type) {
    case XML_ELEMENT_NODE:
        return IsEqualGUID(riid, IID_IXMLDOMElement);
    case XML_ATTRIBUTE_NODE:
        return IsEqualGUID(riid, IID_IXMLDOMAttribute);
    case XML_TEXT_NODE:
        return IsEqualGUID(riid, IID_IXMLDOMText) || IsEqualGUID(riid, IID_IXMLDOMCharacterData);
    case XML_COMMENT_NODE:
        return IsEqualGUID(riid, IID_IXMLDOMComment) || IsEqualGUID(riid, IID_IXMLDOMCharacterData);
    case XML_PI_NODE:
        return IsEqualGUID(riid, IID_IXMLDOMProcessingInstruction);
    case XML_DOCUMENT_NODE:
        return IsEqualGUID(riid, IID_IXMLDOMDocument) || IsEqualGUID(riid, IID_IXMLDOMDocument2);
    default:
        return false;
    }
}

// Returns a counted reference that the caller must release. The node's _private field remembers
// its wrapper, so asking twice for the same node gives the same object while that wrapper lives.
// Null can mean no node, a node that cannot be wrapped, or no memory.
IXMLDOMNode* WrapNode(DomDocument* document, xmlNodePtr node)
{
    if (node == nullptr)
        return nullptr;
    if (node->type == XML_DOCUMENT_NODE) {
        // A tree replaced by load is no longer the document's.
        if (node != reinterpret_cast<xmlNodePtr>(document->Doc()))
            return nullptr;
        document->AddRef();
        return document;
    }
    // Must come before _private is read: in a namespace record that position holds the link to the
    // next declaration.
    if (node->type == XML_NAMESPACE_DECL)
        return nullptr;  // not an xmlNode at all
    if (node->_private != nullptr) {
        auto* base = static_cast<DomNodeBase*>(node->_private);
        base->AddRefBase();
        return base->Interface();
    }
    DomNodeBase* base = nullptr;
    switch (node->type) {
    case XML_ELEMENT_NODE:
        base = new (std::nothrow) DomElement(document, node);
        break;
    case XML_ATTRIBUTE_NODE:
        base = new (std::nothrow) DomAttribute(document, node);
        break;
    case XML_TEXT_NODE:
        base = new (std::nothrow) DomText(document, node);
        break;
    case XML_COMMENT_NODE:
        base = new (std::nothrow) DomComment(document, node);
        break;
    case XML_PI_NODE:
        base = new (std::nothrow) DomProcessingInstruction(document, node);
        break;
    default:
        base = new (std::nothrow) DomOtherNode(document, node);
        break;
    }
    if (base == nullptr)
        return nullptr;
    // Each new wrapper holds the document, which keeps the tree around it alive. The destructor
    // gives this reference back.
    node->_private = base;
    document->AddRef();
    return base->Interface();
}

// Gets from a COM pointer to the wrapper behind it by asking for a private interface ID. An object
// that does not know the ID yields null. On success the caller has a reference to drop with
// ReleaseBase, as DeclarationsOf does.
DomNodeBase* BaseOf(IXMLDOMNode* node)
{
    void* base = nullptr;
    if (node == nullptr || FAILED(node->QueryInterface(kIID_DomNodeBase, &base)))
        return nullptr;
    return static_cast<DomNodeBase*>(base);
}

ULONG DomNodeBase::ReleaseBase()
{
    // The count is copied to a local because the member is gone once the object deletes itself.
    const ULONG left = --references_;
    if (left == 0)
        delete this;
    return left;
}

DomNodeBase::~DomNodeBase()
{
    if (!holdsDocument_)
        return;  // the document itself
    // The order matters. While _private is set, Referenced would still find this wrapper and the
    // detached tree would never be freed. The document goes last, since its detached set is used
    // in between and this may be its final reference.
    node_->_private = nullptr;
    ReleaseIfUnreferenced(document_, node_);
    document_->Release();
}

// Checks a link before it is made and changes nothing. "replaced" is the node about to make room,
// or null for a plain insertion: with root a, putting b in its place passes, while adding b beside
// it fails.
bool MayHoldChild(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr replaced)
{
    for (xmlNodePtr up = parent; up != nullptr; up = up->parent)
        if (up == child)
            return false;  // a node cannot go below itself
    // Nodes of another document are refused, not imported.
    if (parent->doc != child->doc)
        return false;
    switch (child->type) {
    case XML_ELEMENT_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE:
        break;
    // Character content and entity references need an element around them; they cannot stand
    // directly under the document.
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
        if (parent->type != XML_ELEMENT_NODE)
            return false;
        break;
    default:
        return false;
    }
    if (parent->type == XML_ELEMENT_NODE)
        return true;
    if (parent->type != XML_DOCUMENT_NODE)
        return false;
    if (child->type == XML_ELEMENT_NODE)
        for (xmlNodePtr sibling = parent->children; sibling != nullptr; sibling = sibling->next)
            if (sibling->type == XML_ELEMENT_NODE && sibling != replaced && sibling != child)
                return false;  // one document element
    return true;
}

namespace {

// Moves each use of one namespace record in the subtree to another, on elements and attributes
// alike. It has to reach them all, because TidyNamespaces frees the old record right afterwards.
void RepointNamespace(xmlNodePtr node, xmlNsPtr from, xmlNsPtr to)
{
    if (node->type != XML_ELEMENT_NODE)
        return;
    if (node->ns == from)
        node->ns = to;
    for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next)
        if (attribute->ns == from)
            attribute->ns = to;
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next)
        RepointNamespace(child, from, to);
}

// A node made with its own namespace declaration drops it where its new place already binds
// the prefix to that URI; references out of scope get declarations (as MSXML writes them).
void TidyNamespaces(xmlNodePtr node)
{
    // Points at the link rather than the record, so the first declaration is removed in the same
    // way as a later one.
    xmlNsPtr* link = &node->nsDef;
    while (*link != nullptr) {
        xmlNsPtr ns = *link;
        // The search starts at the parent, so the node's own declarations cannot match themselves.
        // If the parent binds a to "u" and the node declares a as "u" again, the node's copy is
        // dropped and its users point to the parent's.
        xmlNsPtr outer = xmlSearchNs(node->doc, node->parent, ns->prefix);
        if (outer != nullptr && xmlStrEqual(outer->href, ns->href)) {
            RepointNamespace(node, ns, outer);
            *link = ns->next;
            ns->next = nullptr;
            xmlFreeNs(ns);
        } else {
            link = &ns->next;
        }
    }
    xmlDOMWrapReconcileNamespaces(nullptr, node, 0);
}

}  // namespace

// Puts the node before ref, or at the end when ref is null, moving it from wherever it was. It
// makes no checks of its own; whether the link is legal is for MayHoldChild to say beforehand.
void LinkNode(DomDocument* document, xmlNodePtr parent, xmlNodePtr node, xmlNodePtr ref)
{
    // Inserting a node before itself must leave it in place, and ref would no longer be in the
    // list after the unlink.
    if (ref == node)
        ref = node->next;
    // The detached set may hold only roots without a parent, because ReleaseIfUnreferenced frees
    // what it finds there.
    if (node->parent == nullptr)
        document->state.detached.erase(node);
    else
        xmlUnlinkNode(node);
    node->parent = parent;
    node->next = ref;
    // Read only after the unlink, since the node may itself have been parent->last. With children
    // a and b, inserting n before b sets n->prev to a, then a->next and b->prev to n.
    node->prev = ref != nullptr ? ref->prev : parent->last;
    if (node->prev != nullptr)
        node->prev->next = node;
    else
        parent->children = node;
    if (ref != nullptr)
        ref->prev = node;
    else
        parent->last = node;
    if (node->type == XML_ELEMENT_NODE && parent->type == XML_ELEMENT_NODE)
        TidyNamespaces(node);
}

// Takes the node out of its parent but frees nothing. From then on the detached set accounts for
// it, until it is linked again or ReleaseIfUnreferenced finds no wrapper left in it.
void DetachNode(DomDocument* document, xmlNodePtr node)
{
    if (node->parent == nullptr)
        return;
    xmlUnlinkNode(node);
    document->state.detached.insert(node);
}

// Registers a newly made node that has no parent yet, so that it is freed if it is never linked
// into the tree.
void AdoptNew(DomDocument* document, xmlNodePtr node)
{
    document->state.detached.insert(node);
}

// Frees a whole detached tree once no wrapper points into it. If a detached a and its child b are
// both wrapped, releasing a keeps the tree for b's sake, and releasing b then frees both.
void ReleaseIfUnreferenced(DomDocument* document, xmlNodePtr node)
{
    xmlNodePtr root = node;
    while (root->parent != nullptr)
        root = root->parent;
    // For a node still in the document the walk ends at the document node, which is not in the
    // set, so nothing is freed.
    auto found = document->state.detached.find(root);
    if (found == document->state.detached.end() || Referenced(root))
        return;
    document->state.detached.erase(found);
    // An attribute is an xmlAttr with a layout of its own, so it goes to the matching free
    // routine.
    if (root->type == XML_ATTRIBUTE_NODE)
        xmlFreeProp(reinterpret_cast<xmlAttrPtr>(root));
    else
        xmlFreeNode(root);
}

}  // namespace host::internal
