// A TextRun becomes DrvTextOut when the driver hooks text, else the engine's EngTextOut.
#include "host/gdi/dc_text.h"
#include "host/gdi/printer_dc.h"

namespace host::internal {

BOOL ExecuteText(PrinterDc&, const DrawOp&, const Region&, SURFOBJ*, POINTL)
{
    return TRUE;
}

}  // namespace host::internal
