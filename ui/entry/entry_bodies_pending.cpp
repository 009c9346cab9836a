// Least bodies of the exports whose work is not built yet; ui/README.md lists them.
#include "ui/entry/entry_bodies.h"

HRESULT DoDllCanUnloadNow()
{
    return S_OK;
}

HRESULT DoDllGetClassObject(REFCLSID, REFIID, LPVOID* ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}
