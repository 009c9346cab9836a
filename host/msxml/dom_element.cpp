// Elements' attributes and character data. Attribute values are set as literal text:
// libxml2's xmlNewDocProp/xmlNodeSetContent would parse '&' in them as references.
#include "host/msxml/dom_classes.h"

#include <libxml/parser.h>

#include <algorithm>

namespace host::internal {

// Compares the name as written, prefix included, and not the namespace behind it: "id" and "p:id"
// are different attributes here. Returns null when there is no match.
xmlAttrPtr FindAttribute(xmlNodePtr element, const std::string& name)
{
    for (xmlAttrPtr attribute = element->properties; attribute != nullptr; attribute = attribute->next)
        if (QualifiedName(reinterpret_cast<xmlNodePtr>(attribute)) == name)
            return attribute;
    return nullptr;
}

// Moves a detached attribute to the end of the element's list, first taking out one with the same
// qualified name. The caller owns the reference that comes back in *replaced. An attribute already
// on this element is left as it is, with S_OK.
HRESULT AttachAttribute(DomDocument* document, xmlNodePtr element, xmlAttrPtr attribute, IXMLDOMAttribute** replaced)
{
    *replaced = nullptr;
    if (attribute->parent == element)
        return S_OK;
    if (attribute->parent != nullptr || attribute->doc != element->doc)
        return E_FAIL;  // in use on another element, or from another tree
    auto* node = reinterpret_cast<xmlNodePtr>(attribute);
    if (xmlAttrPtr old = FindAttribute(element, QualifiedName(node))) {
        // The old attribute is wrapped for the caller before it is detached, so
        // ReleaseIfUnreferenced finds it in use if the wrapping succeeded.
        HandOut(document, reinterpret_cast<xmlNodePtr>(old), replaced);
        DetachNode(document, reinterpret_cast<xmlNodePtr>(old));
        ReleaseIfUnreferenced(document, reinterpret_cast<xmlNodePtr>(old));
    }
    // Only namespaces made by createNode without an element are in this list. An attribute with
    // any other namespace, or none, skips the binding.
    const std::vector<xmlNsPtr>& loose = document->state.looseNamespaces;
    if (attribute->ns != nullptr && std::find(loose.begin(), loose.end(), attribute->ns) != loose.end()) {
        // A namespaced attribute made on its own: bind it to the element's declaration of its
        // prefix, declaring one when the element has none in scope.
        xmlNsPtr inScope = xmlSearchNs(element->doc, element, attribute->ns->prefix);
        if (inScope == nullptr)
            inScope = xmlNewNs(element, attribute->ns->href, attribute->ns->prefix);
        if (inScope == nullptr || !xmlStrEqual(inScope->href, attribute->ns->href))
            return E_FAIL;  // the prefix means another namespace here
        // The loose namespace stays in the document's list and is freed with the document, so it
        // must not be freed here.
        attribute->ns = inScope;
    }
    // The element's tree owns the attribute from now on. Were it still in the detached set, the
    // document's destructor would free it twice.
    document->state.detached.erase(node);
    attribute->parent = element;
    attribute->next = nullptr;
    attribute->prev = nullptr;
    // libxml2 keeps attributes in a doubly linked list whose head is properties. Adding at the
    // tail keeps the existing order, and both next and prev must be right for a later removal.
    if (element->properties == nullptr) {
        element->properties = attribute;
    } else {
        xmlAttrPtr last = element->properties;
        while (last->next != nullptr)
            last = last->next;
        last->next = attribute;
        attribute->prev = last;
    }
    return S_OK;
}

HRESULT DomElement::get_tagName(BSTR* tagName)
{
    return NodeName(tagName);
}

// A missing attribute gives VT_NULL with S_FALSE, whereas one that is present but empty gives an
// empty string with S_OK.
HRESULT DomElement::getAttribute(BSTR name, VARIANT* value)
{
    if (value == nullptr)
        return E_POINTER;
    VariantInit(value);
    xmlAttrPtr attribute = FindAttribute(node_, Utf8Of(name));
    if (attribute == nullptr) {
        value->vt = VT_NULL;
        return S_FALSE;
    }
    // libxml2 returns an allocated copy that the caller must free. It is released right after the
    // conversion, before the result is checked, so both outcomes free it.
    xmlChar* text = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attribute));
    BSTR result = nullptr;
    const HRESULT hr = ReturnBstr(text != nullptr ? text : BAD_CAST "", &result);
    xmlFree(text);
    if (FAILED(hr))
        return hr;
    value->vt = VT_BSTR;
    value->bstrVal = result;
    return S_OK;
}

HRESULT DomElement::setAttribute(BSTR name, VARIANT value)
{
    const std::string qualified = Utf8Of(name);
    std::string text;
    if (xmlValidateQName(reinterpret_cast<const xmlChar*>(qualified.c_str()), 0) != 0)
        return E_FAIL;
    if (!TextOfVariant(value, &text))
        return E_INVALIDARG;
    // An existing attribute gets its new text in place, so it keeps its position and any wrapper a
    // caller holds still refers to it.
    if (xmlAttrPtr attribute = FindAttribute(node_, qualified))
        return SetAttributeText(attribute, text) ? S_OK : E_OUTOFMEMORY;
    // xmlNewProp stores the value as one literal text node.
    return xmlNewProp(node_, reinterpret_cast<const xmlChar*>(qualified.c_str()),
                      reinterpret_cast<const xmlChar*>(text.c_str())) != nullptr
               ? S_OK
               : E_OUTOFMEMORY;
}

HRESULT DomElement::removeAttribute(BSTR name)
{
    xmlAttrPtr attribute = FindAttribute(node_, Utf8Of(name));
    if (attribute == nullptr)
        return S_FALSE;
    // Detaching comes first, then the attribute is freed unless something still refers to it. A
    // caller that holds its wrapper can go on using it.
    DetachNode(document_, reinterpret_cast<xmlNodePtr>(attribute));
    ReleaseIfUnreferenced(document_, reinterpret_cast<xmlNodePtr>(attribute));
    return S_OK;
}

HRESULT DomElement::getAttributeNode(BSTR name, IXMLDOMAttribute** attributeNode)
{
    if (attributeNode == nullptr)
        return E_POINTER;
    return HandOut(document_, reinterpret_cast<xmlNodePtr>(FindAttribute(node_, Utf8Of(name))), attributeNode);
}

// The previous attribute of that name goes to the caller through attributeNode. That pointer may
// be null, in which case the reference is dropped here and not leaked.
HRESULT DomElement::setAttributeNode(IXMLDOMAttribute* DOMAttribute, IXMLDOMAttribute** attributeNode)
{
    if (attributeNode != nullptr)
        *attributeNode = nullptr;
    DomNodeBase* base = BaseOf(DOMAttribute);
    if (base == nullptr)
        return E_INVALIDARG;
    IXMLDOMAttribute* replaced = nullptr;
    // The document and node type are tested before the cast to xmlAttrPtr, which is valid for
    // attribute nodes alone.
    const HRESULT hr = base->Document() != document_ || base->Node()->type != XML_ATTRIBUTE_NODE
                           ? E_INVALIDARG
                           : AttachAttribute(document_, node_, reinterpret_cast<xmlAttrPtr>(base->Node()), &replaced);
    base->ReleaseBase();
    if (attributeNode != nullptr)
        *attributeNode = replaced;
    else if (replaced != nullptr)
        replaced->Release();
    return hr;
}

HRESULT DomElement::removeAttributeNode(IXMLDOMAttribute* DOMAttribute, IXMLDOMAttribute** attributeNode)
{
    if (attributeNode != nullptr)
        *attributeNode = nullptr;
    DomNodeBase* base = BaseOf(DOMAttribute);
    if (base == nullptr)
        return E_INVALIDARG;
    // The parent test makes sure the attribute sits on this very element; one from elsewhere stays
    // where it is and gives E_INVALIDARG.
    const bool mine = base->Node()->type == XML_ATTRIBUTE_NODE && base->Node()->parent == node_;
    if (mine) {
        DetachNode(document_, base->Node());
        if (attributeNode != nullptr) {
            // The caller's reference is taken before ReleaseBase gives up the one from BaseOf, so
            // the wrapper cannot vanish in between.
            base->AddRefBase();
            *attributeNode = static_cast<DomAttribute*>(base);
        }
    }
    base->ReleaseBase();
    return mine ? S_OK : E_INVALIDARG;
}

HRESULT DomElement::getElementsByTagName(BSTR tagName, IXMLDOMNodeList** resultList)
{
    if (resultList == nullptr)
        return E_POINTER;
    *resultList = nullptr;
    return CreateStaticList(document_, ElementsByTagName(node_, Utf8Of(tagName)), resultList);
}

// --- character data

namespace {

// Offsets and lengths in the methods below count UTF-16 units, as BSTR does, so libxml2's UTF-8
// content is converted before any position is applied.
std::u16string ContentOf(xmlNodePtr node)
{
    return Utf16Of(node->content);
}

// For text, comment and similar nodes libxml2 copies these bytes literally, so '&' needs no
// escaping. The length is in bytes: "é" is one UTF-16 unit but two bytes here.
void SetContentOf(xmlNodePtr node, const std::u16string& text)
{
    const std::string utf8 = Utf8OfText(text);
    xmlNodeSetContentLen(node, reinterpret_cast<const xmlChar*>(utf8.c_str()), static_cast<int>(utf8.size()));
}

}  // namespace

HRESULT CharData(xmlNodePtr node, BSTR* data)
{
    if (data == nullptr)
        return E_POINTER;
    return ReturnBstr(ContentOf(node), data);
}

HRESULT PutCharData(xmlNodePtr node, BSTR data)
{
    const std::string utf8 = Utf8Of(data);
    xmlNodeSetContentLen(node, reinterpret_cast<const xmlChar*>(utf8.c_str()), static_cast<int>(utf8.size()));
    return S_OK;
}

// A character outside the basic plane counts as 2, because UTF-16 stores it as a surrogate pair.
HRESULT CharLength(xmlNodePtr node, LONG* length)
{
    if (length == nullptr)
        return E_POINTER;
    *length = static_cast<LONG>(ContentOf(node).size());
    return S_OK;
}

// An offset equal to the length is allowed and gives an empty string. A count that is too large is
// cut at the end: "hello" with offset 3 and count 10 gives "lo".
HRESULT SubstringData(xmlNodePtr node, LONG offset, LONG count, BSTR* data)
{
    if (data == nullptr)
        return E_POINTER;
    *data = nullptr;
    const std::u16string text = ContentOf(node);
    if (offset < 0 || count < 0 || static_cast<size_t>(offset) > text.size())
        return E_INVALIDARG;
    return ReturnBstr(std::u16string_view(text).substr(static_cast<size_t>(offset), static_cast<size_t>(count)), data);
}

// One replacement covers every edit: a count of 0 inserts, and null data deletes. On "hello",
// offset 1, count 3 and data "a" give "hao". A count that reaches past the end stops there.
HRESULT EditData(xmlNodePtr node, LONG offset, LONG count, BSTR data)
{
    std::u16string text = ContentOf(node);
    if (offset < 0 || count < 0 || static_cast<size_t>(offset) > text.size())
        return E_INVALIDARG;
    const std::u16string_view inserted = data != nullptr ? std::u16string_view(data, SysStringLen(data))
                                                         : std::u16string_view();
    text.replace(static_cast<size_t>(offset), static_cast<size_t>(count), inserted);
    SetContentOf(node, text);
    return S_OK;
}

// Splitting "hello" at 2 leaves "he" in this node and puts "llo" in a new one directly after it.
// An offset of 0 or of the full length is valid and leaves one half empty.
HRESULT DomText::splitText(LONG offset, IXMLDOMText** rightHandTextNode)
{
    if (rightHandTextNode != nullptr)
        *rightHandTextNode = nullptr;
    std::u16string text = ContentOf(node_);
    if (offset < 0 || static_cast<size_t>(offset) > text.size())
        return E_INVALIDARG;
    const std::string right = Utf8OfText(text.substr(static_cast<size_t>(offset)));
    xmlNodePtr rest = xmlNewDocTextLen(node_->doc, reinterpret_cast<const xmlChar*>(right.c_str()),
                                       static_cast<int>(right.size()));
    if (rest == nullptr)
        return E_OUTOFMEMORY;
    AdoptNew(document_, rest);
    if (node_->parent != nullptr)
        LinkNode(document_, node_->parent, rest, node_->next);
    // The original is shortened only after the right half has been allocated, so running out of
    // memory there leaves the text whole.
    SetContentOf(node_, text.substr(0, static_cast<size_t>(offset)));
    const HRESULT hr = rightHandTextNode != nullptr ? HandOut(document_, rest, rightHandTextNode) : S_OK;
    // This matters when the node has no parent and the caller passed no pointer, since nothing
    // then refers to the right half.
    ReleaseIfUnreferenced(document_, rest);
    return hr;
}

}  // namespace host::internal
