// MXNamespaceManager60: a stack of prefix contexts. Lookups walk from the newest context
// down, so a later declaration of a prefix hides an earlier one.
#include <msxml6.h>

#include <libxml/tree.h>

#include <atomic>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "host/msxml/dom_internal.h"
#include "host/msxml/namespace_manager.h"

namespace host::internal {
namespace {

// This binding holds without being declared: declarePrefix refuses to change it and getURI falls
// back to it.
constexpr char16_t kXmlPrefix[] = u"xml";
constexpr char16_t kXmlUri[] = u"http://www.w3.org/XML/1998/namespace";

// A null pointer and an empty string are treated alike; as a prefix, both stand for the default
// namespace.
std::u16string TextOf(const WCHAR* text)
{
    return text != nullptr ? std::u16string(text) : std::u16string();
}

// The buffer-and-length answer: the length (with the terminator) for a NULL buffer, else the text.
HRESULT ReturnText(const std::u16string& text, WCHAR* buffer, int* length)
{
    if (length == nullptr)
        return E_POINTER;
    const int needed = static_cast<int>(text.size()) + 1;
    if (buffer == nullptr) {
        *length = needed;
        return S_OK;
    }
    // On entry *length is the buffer's capacity in characters. For "abc" four are needed, so a
    // capacity of 3 sets *length to 4, returns the error and leaves the buffer untouched.
    if (*length < needed) {
        *length = needed;
        return E_XML_BUFFERTOOSMALL;
    }
    // copy writes no terminator, so it is added separately.
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    *length = needed;
    return S_OK;
}

// Keeps prefix bindings as a stack of lists, with the newest context at the back. Declaring and
// listing prefixes concern only that newest context, while getPrefix and getURI without a node see
// the entire stack. The stack is never empty, which the unchecked uses of back() rely on.
class NamespaceManager final : public IMXNamespaceManager {
public:
    NamespaceManager() { contexts_.emplace_back(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override
    {
        if (ppvObject == nullptr)
            return E_POINTER;
        *ppvObject = nullptr;
        if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IMXNamespaceManager))
            return E_NOINTERFACE;
        AddRef();
        *ppvObject = static_cast<IMXNamespaceManager*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE putAllowOverride(VARIANT_BOOL fOverride) override
    {
        allowOverride_ = fOverride != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE getAllowOverride(VARIANT_BOOL* fOverride) override
    {
        if (fOverride == nullptr)
            return E_POINTER;
        *fOverride = allowOverride_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE reset() override
    {
        // Leaves one empty context, as after construction. The override setting is kept.
        contexts_.assign(1, Context{});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE pushContext() override
    {
        contexts_.emplace_back();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE pushNodeContext(IXMLDOMNode* contextNode, VARIANT_BOOL fDeep) override
    {
        // Filled separately first, so a null or foreign node leaves the stack unchanged. The
        // bindings are copies and do not follow later changes to the tree.
        Context context;
        if (!DeclarationsOf(contextNode, fDeep != VARIANT_FALSE, &context))
            return E_INVALIDARG;
        contexts_.push_back(std::move(context));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE popContext() override
    {
        // The last context cannot be popped, or back() would have nothing to refer to.
        if (contexts_.size() == 1)
            return E_FAIL;
        contexts_.pop_back();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE declarePrefix(const WCHAR* prefix, const WCHAR* namespaceURI) override
    {
        const std::u16string name = TextOf(prefix);
        const std::u16string uri = TextOf(namespaceURI);
        // A non-empty prefix needs a URI, but the empty prefix may go with an empty URI, which
        // hides an outer default namespace.
        if (name == u"xmlns" || name == kXmlPrefix || (!name.empty() && uri.empty()))
            return E_INVALIDARG;
        Context& current = contexts_.back();
        // Looks only at the newest context. The same prefix further down is no conflict: the new
        // entry merely hides it until this context is popped.
        for (Binding& binding : current) {
            if (binding.first != name)
                continue;
            // S_FALSE is a success code to COM's SUCCEEDED test, so a caller must compare for it
            // to notice that the old URI was kept.
            if (!allowOverride_)
                return S_FALSE;
            // Overwritten in place, so the prefix keeps its index for getDeclaredPrefix.
            binding.second = uri;
            return S_OK;
        }
        current.emplace_back(name, uri);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE getDeclaredPrefix(LONG nIndex, WCHAR* pwchPrefix, int* pcchPrefix) override
    {
        const Context& current = contexts_.back();
        if (nIndex < 0 || static_cast<size_t>(nIndex) >= current.size())
            return E_INVALIDARG;
        return ReturnText(current[static_cast<size_t>(nIndex)].first, pwchPrefix, pcchPrefix);
    }

    // nIndex counts only the prefixes bound to this URI, starting at zero and with the newest
    // context first. A negative or too large index ends in E_FAIL.
    HRESULT STDMETHODCALLTYPE getPrefix(const WCHAR* pwszNamespaceURI, LONG nIndex, WCHAR* pwchPrefix,
                                        int* pcchPrefix) override
    {
        if (pwszNamespaceURI == nullptr)
            return E_INVALIDARG;
        const std::u16string uri = pwszNamespaceURI;
        LONG seen = 0;
        for (const std::u16string& prefix : VisiblePrefixes()) {
            // Resolve cannot return null here, since the prefixes come from the same stack. It
            // also filters hidden bindings: with p bound to u1 outside and u2 inside, asking for
            // u1 does not give p.
            if (*Resolve(prefix) != uri)
                continue;
            if (seen++ == nIndex)
                return ReturnText(prefix, pwchPrefix, pcchPrefix);
        }
        return E_FAIL;
    }

    // With a context node, only the declarations on that node and its ancestors count and the
    // stack is ignored. Without one, the stack answers. An unknown prefix gives S_FALSE and an
    // empty result.
    HRESULT STDMETHODCALLTYPE getURI(const WCHAR* pwchPrefix, IXMLDOMNode* pContextNode, WCHAR* pwchUri,
                                     int* pcchUri) override
    {
        // Checked ahead of the lookup because the not-found path writes to it without going
        // through ReturnText.
        if (pcchUri == nullptr)
            return E_POINTER;
        const std::u16string prefix = TextOf(pwchPrefix);
        if (pContextNode != nullptr) {
            Context scope;
            if (!DeclarationsOf(pContextNode, true, &scope))
                return E_INVALIDARG;
            for (const Binding& binding : scope)
                if (binding.first == prefix)
                    return ReturnText(binding.second, pwchUri, pcchUri);
        } else if (const std::u16string* uri = Resolve(prefix)) {
            return ReturnText(*uri, pwchUri, pcchUri);
        }
        // Comes after both lookups, so it also serves a node whose ancestors do not spell out the
        // xml binding.
        if (prefix == kXmlPrefix)
            return ReturnText(kXmlUri, pwchUri, pcchUri);
        *pcchUri = 0;
        if (pwchUri != nullptr)
            pwchUri[0] = 0;
        return S_FALSE;
    }

private:
    using Binding = std::pair<std::u16string, std::u16string>;
    using Context = std::vector<Binding>;

    // The binding of a prefix in the newest context that declares it; null when none does.
    const std::u16string* Resolve(const std::u16string& prefix) const
    {
        // The returned pointer refers into the stack and holds only until the next call that
        // changes it.
        for (auto context = contexts_.rbegin(); context != contexts_.rend(); ++context)
            for (const Binding& binding : *context)
                if (binding.first == prefix)
                    return &binding.second;
        return nullptr;
    }

    // Every declared prefix once, newest context first, each context in declaration order.
    std::vector<std::u16string> VisiblePrefixes() const
    {
        std::vector<std::u16string> prefixes;
        for (auto context = contexts_.rbegin(); context != contexts_.rend(); ++context)
            for (const Binding& binding : *context) {
                // A prefix met again lies in an older context and is hidden, so only its first
                // sighting is kept.
                bool known = false;
                for (const std::u16string& prefix : prefixes)
                    known = known || prefix == binding.first;
                if (!known)
                    prefixes.push_back(binding.first);
            }
        return prefixes;
    }

    // The namespace declarations on the node (and, deep, on its ancestors; nearer ones first).
    static bool DeclarationsOf(IXMLDOMNode* node, bool deep, Context* out)
    {
        // Takes a reference to the wrapper, which is dropped at the end after the tree walk.
        DomNodeBase* base = BaseOf(node);
        if (base == nullptr)
            return false;
        // A shallow call ends after the node itself. A node that is not an element adds nothing,
        // yet the call succeeds: for a text node a deep call still collects from its ancestors,
        // while a shallow one gives an empty list.
        for (xmlNodePtr at = base->Node(); at != nullptr; at = deep ? at->parent : nullptr) {
            if (at->type != XML_ELEMENT_NODE)
                continue;
            for (xmlNsPtr ns = at->nsDef; ns != nullptr; ns = ns->next) {
                std::u16string prefix = ns->prefix != nullptr ? Utf16Of(ns->prefix) : std::u16string();
                bool hidden = false;
                // The walk goes outwards, so a prefix already in the list was bound nearer the
                // node and wins.
                for (const Binding& binding : *out)
                    hidden = hidden || binding.first == prefix;
                if (!hidden)
                    out->emplace_back(std::move(prefix), Utf16Of(ns->href));
            }
        }
        base->ReleaseBase();
        return true;
    }

    std::vector<Context> contexts_;
    bool allowOverride_ = true;
    // Starts at one for the creator, so CreateNamespaceManager has a reference to give up.
    std::atomic<ULONG> references_{1};
};

}  // namespace

HRESULT CreateNamespaceManager(REFIID riid, void** ppv)
{
    auto* manager = new (std::nothrow) NamespaceManager();
    if (manager == nullptr)
        return E_OUTOFMEMORY;
    // On success the caller's reference is the one QueryInterface added. If it fails, the Release
    // below drops the last reference and destroys the object.
    const HRESULT hr = manager->QueryInterface(riid, ppv);
    manager->Release();
    return hr;
}

}  // namespace host::internal
