// Least bodies of the exports whose work is not built yet; ui/README.md lists them.
#include "ui/entry/entry_bodies.h"

LONG DoDevicePropertySheets(PPROPSHEETUI_INFO, LPARAM)
{
    return -1;
}

LONG DoDocumentPropertySheets(PPROPSHEETUI_INFO, LPARAM)
{
    return -1;
}
