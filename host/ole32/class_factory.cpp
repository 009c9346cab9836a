// CoCreateInstance over the host's table of classes. Every class here is an
// in-process server, so a context without CLSCTX_INPROC_SERVER finds no class.
#include <msxml6.h>
#include <objbase.h>

#include "host/base/fault_site.h"
#include "host/msxml/dom_internal.h"
#include "host/msxml/namespace_manager.h"
#include "host/msxml/sax_reader.h"
#include "host/ole32/com_internal.h"

namespace {

struct ClassEntry {
    const CLSID* clsid;
    HRESULT (*create)(REFIID riid, void** ppv);  // a new object queried for riid, or the failure
};

constexpr ClassEntry kClasses[] = {
    {&CLSID_SAXXMLReader, &host::internal::CreateSaxXmlReader},
    {&CLSID_DOMDocument60, &host::internal::CreateDomDocument},
    {&CLSID_DOMDocument, &host::internal::CreateDomDocument},
    {&CLSID_MXNamespaceManager60, &host::internal::CreateNamespaceManager},
};

const ClassEntry* FindClass(REFCLSID clsid)
{
    for (const ClassEntry& entry : kClasses)
        if (IsEqualGUID(*entry.clsid, clsid))
            return &entry;
    return nullptr;
}

}  // namespace

// A new object of rclsid queried for riid in *ppv (NULL on failure). E_POINTER for a
// NULL ppv, CO_E_NOTINITIALIZED outside an apartment, REGDB_E_CLASSNOTREG for an unknown
// class, CLASS_E_NOAGGREGATION with an outer object, E_NOINTERFACE for another interface.
WINHOSTAPI HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                                           LPVOID* ppv)
{
    HOST_FAULT_SITE("CoCreateInstance");
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (!host::internal::ThreadInApartment())
        return CO_E_NOTINITIALIZED;
    const ClassEntry* entry = FindClass(rclsid);
    if (entry == nullptr || (dwClsContext & CLSCTX_INPROC_SERVER) == 0)
        return REGDB_E_CLASSNOTREG;
    if (pUnkOuter != nullptr)
        return CLASS_E_NOAGGREGATION;
    if (host::internal::ComCreationFails() || host::internal::FailureDue("CoCreateInstance"))
        return E_OUTOFMEMORY;
    return entry->create(riid, ppv);
}
