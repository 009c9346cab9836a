// ISAXAttributes over the element's attributes as the parse converted them. The
// strings are counted, not NUL-terminated for the caller, and valid during startElement.
#include "host/msxml/sax_reader.h"

namespace host::internal {

// Prepares the list for one element and returns it for the parse to fill. It never shrinks, so
// string storage is reused: after five attributes and then two, items_ still has five entries but
// count_ is 2. The first count entries keep their old text until overwritten.
std::vector<SaxAttributes::Attribute>& SaxAttributes::Reset(size_t count)
{
    if (items_.size() < count)
        items_.resize(count);
    count_ = count;
    return items_;
}

HRESULT STDMETHODCALLTYPE SaxAttributes::QueryInterface(REFIID riid, void** ppvObject)
{
    if (ppvObject == nullptr)
        return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_ISAXAttributes)) {
        *ppvObject = static_cast<ISAXAttributes*>(this);
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE SaxAttributes::AddRef()
{
    return ++references_;
}

// The object lives as long as the parse, whatever the count says.
ULONG STDMETHODCALLTYPE SaxAttributes::Release()
{
    // The count stops at one and nothing is deleted here, so an extra Release by a handler cannot
    // end the object.
    return references_ > 1 ? --references_ : 1;
}

HRESULT STDMETHODCALLTYPE SaxAttributes::getLength(int* pnLength)
{
    if (pnLength == nullptr)
        return E_POINTER;
    *pnLength = static_cast<int>(count_);
    return S_OK;
}

// Does the work for the four indexed getters, which differ only in the member they pass. The text
// is not copied: the pointer leads into items_ and goes stale once that entry is refilled for
// another element.
HRESULT SaxAttributes::Field(int index, std::u16string Attribute::*field, const WCHAR** text, int* length)
{
    if (text == nullptr || length == nullptr)
        return E_POINTER;
    // Compared with count_, not items_.size(), so that entries left over from an earlier element
    // stay out of reach.
    if (index < 0 || static_cast<size_t>(index) >= count_)
        return E_INVALIDARG;
    const std::u16string& value = items_[static_cast<size_t>(index)].*field;
    *text = value.c_str();
    *length = static_cast<int>(value.size());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SaxAttributes::getURI(int nIndex, const WCHAR** ppwchUri, int* pcchUri)
{
    return Field(nIndex, &Attribute::uri, ppwchUri, pcchUri);
}

HRESULT STDMETHODCALLTYPE SaxAttributes::getLocalName(int nIndex, const WCHAR** ppwchLocalName, int* pcchLocalName)
{
    return Field(nIndex, &Attribute::localName, ppwchLocalName, pcchLocalName);
}

HRESULT STDMETHODCALLTYPE SaxAttributes::getQName(int nIndex, const WCHAR** ppwchQName, int* pcchQName)
{
    return Field(nIndex, &Attribute::qName, ppwchQName, pcchQName);
}

HRESULT STDMETHODCALLTYPE SaxAttributes::getValue(int nIndex, const WCHAR** ppwchValue, int* pcchValue)
{
    return Field(nIndex, &Attribute::value, ppwchValue, pcchValue);
}

// The qualified name is compared exactly (XML names are case-sensitive); a name
// that is not there gives E_INVALIDARG.
HRESULT STDMETHODCALLTYPE SaxAttributes::getValueFromQName(const WCHAR* pwchQName, int cchQName,
                                                           const WCHAR** ppwchValue, int* pcchValue)
{
    if (ppwchValue == nullptr || pcchValue == nullptr)
        return E_POINTER;
    if (pwchQName == nullptr || cchQName < 0)
        return E_INVALIDARG;
    // The name is as long as cchQName says, so it needs no terminator. The view compares lengths
    // as well as characters: "id" does not match "idref".
    std::u16string_view wanted(pwchQName, static_cast<size_t>(cchQName));
    // Searches just the current element's entries and stops at the first match. The value is lent
    // in the same way as by Field.
    for (size_t i = 0; i < count_; ++i) {
        if (items_[i].qName == wanted) {
            *ppwchValue = items_[i].value.c_str();
            *pcchValue = static_cast<int>(items_[i].value.size());
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

}  // namespace host::internal
