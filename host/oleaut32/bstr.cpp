// BSTRs and VARIANTs: a BSTR is one malloc block [DWORD byte length][characters][NUL],
// handed out as a pointer to the characters, so SysFreeString steps back 4 bytes.
#include <oleauto.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/base/fault_site.h"

namespace {

// Builds strings and variants on the C heap. Allocate lays out each string block, this helper and
// ByteLengthOf find its start and its length prefix, and the Sys functions add fault injection
// around them. VariantClear and VariantCopy use the helpers directly, so a variant copy does not
// use up a failure injected for SysAllocStringLen. The helpers do not check for null; their
// callers must.
BYTE* BlockOf(BSTR bstr)
{
    return reinterpret_cast<BYTE*>(bstr) - sizeof(DWORD);
}

DWORD ByteLengthOf(BSTR bstr)
{
    DWORD bytes = 0;
    std::memcpy(&bytes, BlockOf(bstr), sizeof(bytes));
    return bytes;
}

BSTR Allocate(const OLECHAR* strIn, UINT ui)
{
    // Keeps the block size within 32 bits: the largest ui is 2147483644, which gives 4294967288
    // text bytes and a block of 4294967294.
    if (ui > (0xFFFFFFFFu - sizeof(DWORD) - sizeof(OLECHAR)) / sizeof(OLECHAR))
        return nullptr;
    // Three characters give 6 here and a block of 12 bytes; the stored length leaves out the
    // terminator.
    const DWORD bytes = ui * sizeof(OLECHAR);
    auto* block = static_cast<BYTE*>(std::malloc(sizeof(DWORD) + bytes + sizeof(OLECHAR)));
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, &bytes, sizeof(bytes));
    auto text = reinterpret_cast<BSTR>(block + sizeof(DWORD));
    // Without a source the characters stay unset for the caller to fill; the prefix and terminator
    // are still written.
    if (strIn != nullptr && ui != 0)
        std::memcpy(text, strIn, bytes);
    text[ui] = u'\0';
    return text;
}

}  // namespace

WINHOSTAPI BSTR WINAPI SysAllocStringLen(const OLECHAR* strIn, UINT ui)
{
    HOST_FAULT_SITE("SysAllocStringLen");
    if (host::internal::FailureDue("SysAllocStringLen"))
        return nullptr;
    return Allocate(strIn, ui);
}

WINHOSTAPI BSTR WINAPI SysAllocString(const OLECHAR* psz)
{
    HOST_FAULT_SITE("SysAllocString");
    // A null source returns before FailureDue is asked, so it does not count towards an injected
    // failure.
    if (psz == nullptr || host::internal::FailureDue("SysAllocString"))
        return nullptr;
    return Allocate(psz, static_cast<UINT>(std::char_traits<char16_t>::length(psz)));
}

WINHOSTAPI void WINAPI SysFreeString(BSTR bstrString)
{
    HOST_FAULT_SITE("SysFreeString");
    if (bstrString != nullptr)
        std::free(BlockOf(bstrString));
}

WINHOSTAPI UINT WINAPI SysStringLen(BSTR pbstr)
{
    HOST_FAULT_SITE("SysStringLen");
    // Taken from the prefix, not by scanning, so embedded NULs are counted.
    return pbstr == nullptr ? 0 : ByteLengthOf(pbstr) / sizeof(OLECHAR);
}

WINHOSTAPI UINT WINAPI SysStringByteLen(BSTR bstr)
{
    HOST_FAULT_SITE("SysStringByteLen");
    return bstr == nullptr ? 0 : ByteLengthOf(bstr);
}

WINHOSTAPI void WINAPI VariantInit(VARIANTARG* pvarg)
{
    HOST_FAULT_SITE("VariantInit");
    if (pvarg != nullptr)
        pvarg->vt = VT_EMPTY;
}

namespace {

// VT_BYREF and VT_ARRAY are flag bits, so a type carrying either matches no case and is refused.
bool KnownType(VARTYPE vt)
{
    switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_BSTR: case VT_DISPATCH: case VT_ERROR:
    case VT_BOOL: case VT_UNKNOWN: case VT_I1: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8:
    case VT_INT: case VT_UINT:
        return true;
    default:
        return false;
    }
}

}  // namespace

WINHOSTAPI HRESULT WINAPI VariantClear(VARIANTARG* pvarg)
{
    HOST_FAULT_SITE("VariantClear");
    if (pvarg == nullptr)
        return E_INVALIDARG;
    if (!KnownType(pvarg->vt))
        return DISP_E_BADVARTYPE;
    if (pvarg->vt == VT_BSTR && pvarg->bstrVal != nullptr)
        std::free(BlockOf(pvarg->bstrVal));
    else if ((pvarg->vt == VT_UNKNOWN || pvarg->vt == VT_DISPATCH) && pvarg->punkVal != nullptr)
        pvarg->punkVal->Release();
    // Only the tag changes; the old pointer stays in the union, and the empty tag keeps a second
    // clear from freeing it again.
    pvarg->vt = VT_EMPTY;
    return S_OK;
}

WINHOSTAPI HRESULT WINAPI VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc)
{
    HOST_FAULT_SITE("VariantCopy");
    if (pvargDest == nullptr || pvargSrc == nullptr)
        return E_INVALIDARG;
    // Tested before the destination is cleared, so a refused source leaves the destination as it
    // was.
    if (!KnownType(pvargSrc->vt))
        return DISP_E_BADVARTYPE;
    // Clearing first would free the very string or reference about to be copied.
    if (pvargDest == pvargSrc)
        return S_OK;
    const HRESULT cleared = VariantClear(pvargDest);
    if (cleared != S_OK)
        return cleared;
    VARIANT copy = *pvargSrc;
    if (copy.vt == VT_BSTR && copy.bstrVal != nullptr) {
        copy.bstrVal = Allocate(pvargSrc->bstrVal, ByteLengthOf(pvargSrc->bstrVal) / sizeof(OLECHAR));
        // The destination was already cleared, so on this failure it is left VT_EMPTY.
        if (copy.bstrVal == nullptr)
            return E_OUTOFMEMORY;
    } else if ((copy.vt == VT_UNKNOWN || copy.vt == VT_DISPATCH) && copy.punkVal != nullptr) {
        copy.punkVal->AddRef();
    }
    *pvargDest = copy;
    return S_OK;
}
