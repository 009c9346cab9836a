// Placement of pages on the sheet. Minimal forms: the order codes and gutter
// come with the imposition work; until then no gutter and every cell at (0, 0).
#include "render/output/imposition.h"

BOOL SetupImposition(PDEV& /*pdev*/)
{
    return TRUE;
}

void GetNupCellOrigin(PDEV& /*pdev*/, UINT /*cellIndex*/, LONG* x, LONG* y)
{
    if (x != nullptr)
        *x = 0;
    if (y != nullptr)
        *y = 0;
}

INT ComputeBindingPosition(PDEV& /*pdev*/)
{
    return 0;
}
