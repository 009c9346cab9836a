// The loader calls the UI library's entry point through this glue.
#include "host/loader_glue.h"
#include "ui/entry/ui_module.h"

HOST_DLL_ENTRY_POINT(UiDllMain)
