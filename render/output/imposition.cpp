// Placement of pages on the sheet and the page-to-device coordinate rule.
#include "render/output/imposition.h"

#include "render/device/pdev.h"
#include "render/output/device_brush.h"

BOOL TransformToDevice(const PDEV& /*pdev*/, LONG& /*x*/, LONG& /*y*/)
{
    return TRUE;
}

void CellWalkPosition(UINT /*walk*/, UINT /*columns*/, UINT /*rows*/, UINT /*index*/, UINT* column, UINT* row)
{
    *column = 0;
    *row = 0;
}

INT OtherOrientationCode(INT /*orderCode*/)
{
    return 0;
}

UINT NupOrderWalk(INT /*orderCode*/, UINT /*mirror*/)
{
    return 0;
}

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

BOOL ComputePageOrigin(PDEV& /*pdev*/, DWORD /*pageNumber*/)
{
    return TRUE;
}

BOOL ComputeDuplexOrigin(PDEV& /*pdev*/, DWORD /*pageNumber*/, BOOL /*backSide*/)
{
    return TRUE;
}

BYTE GetPclOrientation(PDEV& /*pdev*/, DWORD /*pageNumber*/)
{
    return 0;
}

void ComputeImageShiftMargins(PDEV& /*pdev*/, BOOL /*fixed*/) {}

BOOL GetColorModeCode(PDEV& /*pdev*/, BYTE /*objectClass*/, DWORD* code)
{
    *code = 0;
    return TRUE;
}

SHORT GetObjectColorMode(PDEV& pdev, const DeviceBrush* /*brush*/, const DWORD* /*solid*/, DWORD /*color*/)
{
    return static_cast<SHORT>(GetPdevSetting(&pdev, SettingId::ColorMode));
}

BOOL FindBrushColors(PDEV& /*pdev*/, const DeviceBrush* /*brush*/, DWORD* c1, DWORD* c2)
{
    *c1 = 0xFFFFFFFF;
    *c2 = 0xFFFFFFFF;
    return FALSE;
}

BOOL IsTwoColorBrush(PDEV& pdev, const DeviceBrush* brush, DWORD* c1, DWORD* c2, DWORD* /*indexes*/)
{
    return FindBrushColors(pdev, brush, c1, c2);
}

BOOL IsSimpleXform(PDEV& /*pdev*/, XFORMOBJ* /*xform*/)
{
    return TRUE;
}

LONG LeastCommonMultiple(LONG /*a*/, LONG /*b*/)
{
    return 0;
}

BOOL ClipStretchDestination(SIZEL /*surface*/, RECTL* /*dst*/, RECTL* /*src*/)
{
    return TRUE;
}
