// Printer escapes; the private escapes of the UI library arrive with the job flow.
#include "render/device/ddi_bodies.h"

ULONG DoEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut)
{
    return 0;
}

ULONG DrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn)
{
    return 0;
}
