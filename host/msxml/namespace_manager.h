// The namespace manager of the MSXML stand-in (CoCreateInstance's work for CLSID_MXNamespaceManager60).
#pragma once
#include <msxml6.h>

namespace host::internal {

HRESULT CreateNamespaceManager(REFIID riid, void** ppv);

}  // namespace host::internal
