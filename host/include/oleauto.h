// OLE Automation strings and variants as MSXML's DOM passes them. A BSTR points at
// its first WCHAR; the byte length sits in the 4 bytes before it and a NUL follows.
#pragma once
#include "objbase.h"

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef OLECHAR* BSTR;
typedef SHORT VARIANT_BOOL;
typedef USHORT VARTYPE;

#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

// --- VARTYPE values the host understands
#define VT_EMPTY 0
#define VT_NULL 1
#define VT_I2 2
#define VT_I4 3
#define VT_BSTR 8
#define VT_DISPATCH 9
#define VT_ERROR 10
#define VT_BOOL 11
#define VT_UNKNOWN 13
#define VT_I1 16
#define VT_UI1 17
#define VT_UI2 18
#define VT_UI4 19
#define VT_I8 20
#define VT_UI8 21
#define VT_INT 22
#define VT_UINT 23

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        VARIANT_BOOL boolVal;
        HRESULT scode;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        struct {
            PVOID pvRecord;
            PVOID pRecInfo;
        } brecVal;   // only here so the union has its x64 size
    };
};
typedef VARIANT VARIANTARG;
typedef VARIANT* LPVARIANT;
static_assert(sizeof(VARIANT) == 24 && offsetof(VARIANT, lVal) == 8, "VARIANT x64 layout");

// A new BSTR holding psz up to its NUL; NULL for a NULL psz or when out of memory.
WINHOSTAPI BSTR WINAPI SysAllocString(const OLECHAR* psz);
// A new BSTR of ui characters copied from strIn (left uninitialised when strIn is NULL),
// always NUL-terminated; NULL when out of memory.
WINHOSTAPI BSTR WINAPI SysAllocStringLen(const OLECHAR* strIn, UINT ui);
// Frees a BSTR from SysAlloc*; NULL is ignored.
WINHOSTAPI void WINAPI SysFreeString(BSTR bstrString);
// The length in characters (the prefix / 2, embedded NULs counted); 0 for NULL.
WINHOSTAPI UINT WINAPI SysStringLen(BSTR pbstr);
// The length in bytes as stored in the prefix; 0 for NULL.
WINHOSTAPI UINT WINAPI SysStringByteLen(BSTR bstr);

// Sets vt to VT_EMPTY; the rest is left as it was.
WINHOSTAPI void WINAPI VariantInit(VARIANTARG* pvarg);
// Frees what the variant owns (a BSTR, a Release of an interface) and leaves it VT_EMPTY.
// E_INVALIDARG for a NULL pointer; DISP_E_BADVARTYPE for a type the host does not know.
WINHOSTAPI HRESULT WINAPI VariantClear(VARIANTARG* pvarg);
// Clears pvargDest, then copies pvargSrc into it (a new BSTR, an AddRef of an interface).
WINHOSTAPI HRESULT WINAPI VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
