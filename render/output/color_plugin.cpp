// The colour plug-in's loading: the file beside this library in the driver directory,
// by its full path. A module on the current drive or in the search path is never taken.
#include "render/output/color_plugin.h"

#include "common/services/memory.h"
#include "common/services/system_wrappers.h"
#include "render/device/pdev.h"
#include "render/device/render_settings.h"

namespace {

// The driver directory is the folder of the rendering library's own path.
bool PluginPath(const PDEV* pdev, WCHAR* path, UINT chars)
{
    UINT slash = chars;
    UINT length = 0;
    while (length < kPdevNameChars && pdev->driverPath[length] != 0) {
        if (pdev->driverPath[length] == u'\\')
            slash = length;
        ++length;
    }
    if (slash == chars)
        return false;
    const UINT nameChars = sizeof(kColorPluginName) / sizeof(WCHAR);
    if (slash + 1 + nameChars > chars)
        return false;
    for (UINT i = 0; i <= slash; ++i)
        path[i] = pdev->driverPath[i];
    for (UINT i = 0; i < nameChars; ++i)
        path[slash + 1 + i] = kColorPluginName[i];
    return true;
}

}  // namespace

BOOL LoadColorDll(PDEV* pdev)
{
    if (pdev == nullptr)
        return FALSE;
    ReleaseColorDll(pdev);
    WCHAR path[kPdevNameChars + 16];
    if (!PluginPath(pdev, path, sizeof(path) / sizeof(WCHAR)))
        return FALSE;
    pdev->colorModule = LoadModule(path);
    if (pdev->colorModule == nullptr)
        return FALSE;
    for (UINT i = 0; i < kColorProcCount; ++i) {
        pdev->colorProcs[i] = GetProcAddressChecked(pdev->colorModule, kColorProcNames[i]);
        if (pdev->colorProcs[i] == nullptr)
            return FALSE;
    }
    return InitColorDll(pdev);
}

BOOL InitColorDll(PDEV* pdev)
{
    auto init = reinterpret_cast<InitDitherModeProc>(pdev->colorProcs[kInitDitherMode]);
    if (init == nullptr)
        return FALSE;
    const DWORD bytes = init();
    pdev->colorParams = MemAlloc(GMEM_ZEROINIT, bytes != 0 ? bytes : 1);
    if (pdev->colorParams == nullptr)
        return FALSE;
    init();
    return TRUE;
}

void ReleaseColorDll(PDEV* pdev)
{
    if (pdev->colorParams != nullptr)
        MemFree(pdev->colorParams);
    pdev->colorParams = nullptr;
    for (FARPROC& proc : pdev->colorProcs)
        proc = nullptr;
    if (pdev->colorModule != nullptr)
        FreeModule(pdev->colorModule);
    pdev->colorModule = nullptr;
}
