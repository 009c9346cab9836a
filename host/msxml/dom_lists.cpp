// Node lists and the attribute map. The child list and the map are live (they walk the
// tree on every call, as MSXML's are); selectNodes and getElementsByTagName give snapshots.
#include "host/msxml/dom_classes.h"

#include <new>

namespace host::internal {
namespace {

// Shared COM plumbing of the three collections.
template <typename Interface_>
class Collection : public Interface_ {
public:
    // Answers only for IUnknown and the one id that Iid() names, so a derived list states its
    // interface in a single place.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override
    {
        if (ppvObject == nullptr)
            return E_POINTER;
        *ppvObject = nullptr;
        if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, Iid()))
            return E_NOINTERFACE;
        AddRef();
        *ppvObject = static_cast<Interface_*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the object may be gone by the time it is returned.
        // The delete goes through the virtual destructor, which is how a derived list gives back
        // the references it holds.
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** listItem) override
    {
        if (listItem == nullptr)
            return E_POINTER;
        *listItem = nullptr;
        // A negative index is turned away before the cast, since -1 as a size_t would become a
        // huge position. An index past the end needs no test here: At gives null and HandOut turns
        // that into S_FALSE.
        if (index < 0)
            return S_FALSE;
        return HandOut(Owner(), At(static_cast<size_t>(index)), listItem);
    }
    HRESULT STDMETHODCALLTYPE get_length(LONG* listLength) override
    {
        if (listLength == nullptr)
            return E_POINTER;
        *listLength = static_cast<LONG>(Count());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** nextItem) override
    {
        if (nextItem == nullptr)
            return E_POINTER;
        *nextItem = nullptr;
        // The position is an index resolved afresh on every call, so no node pointer is kept that
        // a tree change could leave dangling. At the end the cursor stays put, so a live list that
        // grows later can go on from there.
        xmlNodePtr node = At(cursor_);
        if (node == nullptr)
            return S_FALSE;
        ++cursor_;
        return HandOut(Owner(), node, nextItem);
    }
    HRESULT STDMETHODCALLTYPE reset() override
    {
        cursor_ = 0;
        return S_OK;
    }
    virtual ~Collection() = default;

protected:
    // These hooks are what a derived list supplies. At and Count have to agree: At gives a node
    // for each index below Count and null from there on.
    virtual REFIID Iid() const = 0;
    virtual DomDocument* Owner() const = 0;
    virtual xmlNodePtr At(size_t index) const = 0;   // null past the end
    virtual size_t Count() const = 0;

private:
    // Starts at 1, and that reference belongs to whoever called the Create function, so those
    // functions hand the object out without another AddRef.
    std::atomic<ULONG> references_{1};
    size_t cursor_ = 0;
};

// Holds its node's wrapper, so the node and its document stay while the list does.
class ChildList final : public Collection<IXMLDOMNodeList> {
public:
    explicit ChildList(DomNodeBase* parent) : parent_(parent) { parent_->AddRefBase(); }
    ~ChildList() override { parent_->ReleaseBase(); }

protected:
    REFIID Iid() const override { return IID_IXMLDOMNodeList; }
    DomDocument* Owner() const override { return parent_->Document(); }
    // The node is asked for on every call and not cached, because a document wrapper's node
    // changes when a load replaces its tree. Kinds other than elements and documents give an empty
    // list, not an error.
    xmlNodePtr First() const
    {
        xmlNodePtr node = parent_->Node();
        return node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE ? node->children : nullptr;
    }
    xmlNodePtr At(size_t index) const override
    {
        // With children a, b, c, index 2 takes two steps and gives c; index 3 runs off the chain
        // and gives null. The cost grows with the index.
        xmlNodePtr node = First();
        for (; node != nullptr && index > 0; --index)
            node = node->next;
        return node;
    }
    size_t Count() const override
    {
        size_t count = 0;
        for (xmlNodePtr node = First(); node != nullptr; node = node->next)
            ++count;
        return count;
    }

private:
    DomNodeBase* parent_;
};

// A fixed set of wrappers taken at creation. The list takes over one reference per item from its
// creator and does not add its own. It also holds the document itself, because an empty result has
// no wrapper that would keep the document alive for Owner().
class StaticList final : public Collection<IXMLDOMNodeList> {
public:
    StaticList(DomDocument* document, std::vector<IXMLDOMNode*> items) : document_(document), items_(std::move(items))
    {
        AddRefDocument(document_);
    }
    ~StaticList() override
    {
        // The document's reference goes last, after the wrappers that depend on it.
        for (IXMLDOMNode* item : items_)
            item->Release();
        ReleaseDocument(document_);
    }

protected:
    REFIID Iid() const override { return IID_IXMLDOMNodeList; }
    DomDocument* Owner() const override { return document_; }
    xmlNodePtr At(size_t index) const override
    {
        if (index >= items_.size())
            return nullptr;
        // BaseOf adds a reference that is dropped again at once; the node stays valid because
        // items_ still holds its wrapper. The result is not tested for null, since the items come
        // from WrapNode and so are our own.
        DomNodeBase* base = BaseOf(items_[index]);
        xmlNodePtr node = base->Node();
        base->ReleaseBase();
        return node;
    }
    size_t Count() const override { return items_.size(); }

private:
    DomDocument* document_;
    std::vector<IXMLDOMNode*> items_;   // held, so removed nodes stay valid
};

// A live view of one element's attributes. The node must be an element, as libxml2 keeps a
// properties chain only there; DomNodeBase::Attributes checks this before it creates a map.
class AttributeMap final : public Collection<IXMLDOMNamedNodeMap> {
public:
    explicit AttributeMap(DomNodeBase* element) : element_(element) { element_->AddRefBase(); }
    ~AttributeMap() override { element_->ReleaseBase(); }

    HRESULT STDMETHODCALLTYPE getNamedItem(BSTR name, IXMLDOMNode** namedItem) override
    {
        if (namedItem == nullptr)
            return E_POINTER;
        *namedItem = nullptr;
        // The cast works because xmlAttr starts with the same fields as xmlNode. A name that is
        // not found becomes a null node, and so S_FALSE with a NULL item.
        return HandOut(Owner(), reinterpret_cast<xmlNodePtr>(FindAttribute(element_->Node(), Utf8Of(name))),
                       namedItem);
    }
    HRESULT STDMETHODCALLTYPE setNamedItem(IXMLDOMNode* newItem, IXMLDOMNode** nameItem) override
    {
        if (nameItem != nullptr)
            *nameItem = nullptr;
        IXMLDOMAttribute* attribute = nullptr;
        // Two filters follow one another: this query admits only attributes, and BaseOf then
        // rejects an attribute object that is not one of our wrappers.
        if (newItem == nullptr ||
            FAILED(newItem->QueryInterface(IID_IXMLDOMAttribute, reinterpret_cast<void**>(&attribute))))
            return E_INVALIDARG;
        DomNodeBase* base = BaseOf(attribute);
        // The reference held through base keeps the wrapper alive from here on.
        attribute->Release();
        if (base == nullptr)
            return E_INVALIDARG;
        IXMLDOMAttribute* replaced = nullptr;
        const HRESULT hr = base->Document() != Owner()
                               ? E_FAIL
                               : AttachAttribute(Owner(), element_->Node(),
                                                 reinterpret_cast<xmlAttrPtr>(base->Node()), &replaced);
        base->ReleaseBase();
        // AttachAttribute can hand back the attribute that had to make way. This method reports
        // the new item to its caller, so the old one's reference is dropped here.
        if (replaced != nullptr)
            replaced->Release();
        if (SUCCEEDED(hr) && nameItem != nullptr)
            newItem->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(nameItem));
        return hr;
    }
    HRESULT STDMETHODCALLTYPE removeNamedItem(BSTR name, IXMLDOMNode** namedItem) override
    {
        if (namedItem != nullptr)
            *namedItem = nullptr;
        xmlAttrPtr attribute = FindAttribute(element_->Node(), Utf8Of(name));
        if (attribute == nullptr)
            return S_FALSE;
        HRESULT hr = S_OK;
        // The wrapper has to be made before the detach: its reference is what stops
        // ReleaseIfUnreferenced from freeing the attribute the caller is about to receive. When
        // the caller wants nothing back and no other reference exists, the attribute is freed
        // below.
        if (namedItem != nullptr)
            hr = HandOut(Owner(), reinterpret_cast<xmlNodePtr>(attribute), namedItem);
        DetachNode(Owner(), reinterpret_cast<xmlNodePtr>(attribute));
        ReleaseIfUnreferenced(Owner(), reinterpret_cast<xmlNodePtr>(attribute));
        return hr;
    }

protected:
    REFIID Iid() const override { return IID_IXMLDOMNamedNodeMap; }
    DomDocument* Owner() const override { return element_->Document(); }
    xmlNodePtr At(size_t index) const override
    {
        xmlAttrPtr attribute = element_->Node()->properties;
        for (; attribute != nullptr && index > 0; --index)
            attribute = attribute->next;
        return reinterpret_cast<xmlNodePtr>(attribute);
    }
    size_t Count() const override
    {
        size_t count = 0;
        for (xmlAttrPtr attribute = element_->Node()->properties; attribute != nullptr; attribute = attribute->next)
            ++count;
        return count;
    }

private:
    DomNodeBase* element_;
};

// Adds a match before going into its children, which yields document order: in
// <a><b/><c><b/></c></a>, searching a for "b" gives the direct child first, then the one inside c.
// The starting node is never a candidate, and elements that do not match are still searched. Names
// are compared with their prefix, so "item" does not find "x:item".
void CollectElements(xmlNodePtr node, const std::string& name, std::vector<xmlNodePtr>& out)
{
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (name == "*" || QualifiedName(child) == name)
            out.push_back(child);
        CollectElements(child, name, out);
    }
}

}  // namespace

HRESULT CreateChildList(DomNodeBase* parent, IXMLDOMNodeList** list)
{
    *list = new (std::nothrow) ChildList(parent);
    return *list != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Each WrapNode reference in items passes to the list on success. The vector is handed over as a
// copy of plain pointers, so if the allocation fails the originals are still here to be released.
HRESULT CreateStaticList(DomDocument* document, const std::vector<xmlNodePtr>& nodes, IXMLDOMNodeList** list)
{
    std::vector<IXMLDOMNode*> items;
    items.reserve(nodes.size());
    for (xmlNodePtr node : nodes) {
        IXMLDOMNode* item = WrapNode(document, node);
        // A node whose wrapper could not be made is left out, so the list can be shorter than
        // nodes.
        if (item != nullptr)
            items.push_back(item);
    }
    *list = new (std::nothrow) StaticList(document, items);
    if (*list != nullptr)
        return S_OK;
    for (IXMLDOMNode* item : items)
        item->Release();
    return E_OUTOFMEMORY;
}

HRESULT CreateAttributeMap(DomNodeBase* element, IXMLDOMNamedNodeMap** map)
{
    *map = new (std::nothrow) AttributeMap(element);
    return *map != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The pointers carry no references, so they must be wrapped, as CreateStaticList does, before the
// tree changes.
std::vector<xmlNodePtr> ElementsByTagName(xmlNodePtr root, const std::string& name)
{
    std::vector<xmlNodePtr> out;
    CollectElements(root, name, out);
    return out;
}

}  // namespace host::internal
