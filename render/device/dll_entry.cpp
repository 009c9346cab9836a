// The loader calls the rendering library's entry point through this glue.
#include "host/loader_glue.h"
#include "render/device/render_module.h"

HOST_DLL_ENTRY_POINT(RenderDllMain)
