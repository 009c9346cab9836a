// The region control's painting and palette; least bodies until the window DCs draw pictures.
#include "ui/controls/region_control.h"

HPALETTE CreateDibPalette(const RegionControlState*)
{
    return nullptr;
}

LRESULT RealizeRegionPalette(HWND, RegionControlState*)
{
    return 0;
}

void PaintRegionControl(HDC, HWND, RegionControlState*)
{
}
