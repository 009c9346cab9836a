// DrvEnableDriver hands GDI the function table and makes the default glyph
// set; DrvQueryDriverInfo declares that the library may run in user mode.
#include "render/device/driver_exports.h"

#include "common/services/trace.h"
#include "render/device/ddi_table.h"
#include "render/device/render_module.h"

namespace {
constexpr ULONG kDriverVersion = DDI_DRIVER_VERSION_NT4;
}

DRIVER_EXPORT BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded)
{
    if (dwMode != DRVQUERY_USERMODE || pcbNeeded == nullptr)
        return FALSE;
    *pcbNeeded = sizeof(DWORD);
    if (pBuffer == nullptr || cbBuf < sizeof(DWORD))
        return FALSE;
    *static_cast<DWORD*>(pBuffer) = TRUE;
    return TRUE;
}

DRIVER_EXPORT BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded)
{
    if (iEngineVersion < kDriverVersion || cj < sizeof(DRVENABLEDATA) || pded == nullptr) {
        TRACE_FAILURE("Invalid parameters.");
        return FALSE;
    }
    pded->iDriverVersion = kDriverVersion;
    pded->c = kDdiFunctionCount;
    pded->pdrvfn = const_cast<DRVFN*>(g_ddiFunctions);
    // Each enable makes a new set; the one before stays, as a PDEV may still use it.
    FD_GLYPHSET* glyphSet = EngComputeGlyphSet(0, 0, 256);
    g_defaultGlyphSet.store(glyphSet);
    return glyphSet != nullptr;
}

DRIVER_EXPORT void APIENTRY DrvDisableDriver(void)
{
    TRACE_INFO("DrvDisableDriver");
}
