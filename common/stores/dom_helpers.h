// Small owners and readers for the DOM calls of the setting stores: a reference
// that releases itself, a BSTR that frees itself, attribute text into bounded
// buffers and a walk over the child elements of one name.
#pragma once
#include <msxml6.h>
#include <windows.h>

template <typename T>
class ComRef {
public:
    ComRef() = default;
    explicit ComRef(T* taken) : p_(taken) {}
    ~ComRef() { Reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    void Reset(T* taken = nullptr)
    {
        if (p_ != nullptr)
            p_->Release();
        p_ = taken;
    }
    T* Detach()
    {
        T* p = p_;
        p_ = nullptr;
        return p;
    }
    T** Out()
    {
        Reset();
        return &p_;
    }
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

class BstrText {
public:
    explicit BstrText(const WCHAR* text) : bstr_(SysAllocString(text != nullptr ? text : u"")) {}
    ~BstrText() { SysFreeString(bstr_); }
    BstrText(const BstrText&) = delete;
    BstrText& operator=(const BstrText&) = delete;
    BSTR Get() const { return bstr_; }

private:
    BSTR bstr_;
};

// A BSTR an out-parameter fills; freed with the owner.
class BstrOut {
public:
    BstrOut() = default;
    ~BstrOut() { SysFreeString(bstr_); }
    BstrOut(const BstrOut&) = delete;
    BstrOut& operator=(const BstrOut&) = delete;
    BSTR* Out()
    {
        SysFreeString(bstr_);
        bstr_ = nullptr;
        return &bstr_;
    }
    BSTR Get() const { return bstr_; }
    BSTR Detach()
    {
        BSTR b = bstr_;
        bstr_ = nullptr;
        return b;
    }

private:
    BSTR bstr_ = nullptr;
};

// TRUE when the attribute exists; its text cut to capacity - 1 characters.
BOOL GetAttributeText(IXMLDOMElement* element, const WCHAR* name, WCHAR* out, int capacity);
HRESULT SetAttributeText(IXMLDOMElement* element, const WCHAR* name, const WCHAR* value);
// The node's text as a new BSTR (the caller frees it), or NULL.
BSTR GetNodeText(IXMLDOMNode* node);
// TRUE when the node is an element of that name (exact).
BOOL IsElementNamed(IXMLDOMNode* node, const WCHAR* name);

// Walks the child elements of a parent that carry one name, in document order.
class ChildElements {
public:
    ChildElements(IXMLDOMNode* parent, const WCHAR* name);
    // The next matching child (AddRef'd, the caller releases it), or NULL at the end.
    IXMLDOMElement* Next();

private:
    ComRef<IXMLDOMNode> next_;
    const WCHAR* name_;
};
