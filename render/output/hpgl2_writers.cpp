// HP-GL/2 instruction writers of the vector path and their value caches.
#include "render/output/hpgl2_writers.h"

#include "common/database/setting_ids.h"
#include "render/device/pdev.h"
#include "render/output/commands.h"
#include "render/output/imposition.h"

POINTL MapToHpglPoint(const PDEV* /*pdev*/, LONG x, LONG y)
{
    return POINTL{x, y};
}

BOOL SetLineAttributes(PDEV* /*pdev*/, const LINEATTRS* /*attrs*/)
{
    return TRUE;
}

LONG ConvertLineWidth(const PDEV* /*pdev*/, float /*width*/, float /*dpi*/)
{
    return 0;
}

BOOL SetLineType(PDEV* /*pdev*/, SHORT /*type*/, DWORD /*patternLength*/, WORD /*mode*/)
{
    return TRUE;
}

BOOL EnterPolygonMode(PDEV* /*pdev*/)
{
    return TRUE;
}

BOOL ClosePolygonMode(PDEV* /*pdev*/)
{
    return TRUE;
}

BOOL SetFillType(PDEV* /*pdev*/, DWORD /*type*/, DWORD /*option1*/, DWORD /*option2*/)
{
    return TRUE;
}

BOOL FillPolygon(PDEV* /*pdev*/, DWORD /*fillMethod*/)
{
    return TRUE;
}

BOOL SetScreenedVectors(PDEV* /*pdev*/, DWORD /*type*/, DWORD /*option*/)
{
    return TRUE;
}

// IN resets the printer's HP-GL/2 state; colour jobs define pens 0 and 1 first.
BOOL WriteHpgl2Init(PDEV* pdev)
{
    const bool colour = GetPdevSetting(pdev, SettingId::ColorMode) != 0;
    Hpgl2Printf(pdev, "%s", colour ? "INPC0,255,255,255PC1,0,0,0SP1PP1SB1LO21WU0PW0.05TR0"
                                   : "INSP1PP1SB1LO21WU0PW0.05TR0");
    SetHpgl2Mode(pdev, FALSE);
    return TRUE;
}

BOOL FillRectangleRelative(PDEV* /*pdev*/, LONG /*dx*/, LONG /*dy*/)
{
    return TRUE;
}

BOOL FillRectangle(PDEV* /*pdev*/, const RECTL* /*rect*/)
{
    return TRUE;
}

BOOL MovePenTo(PDEV* /*pdev*/, LONG /*x*/, LONG /*y*/)
{
    return TRUE;
}

BOOL SetAnchorCorner(PDEV* /*pdev*/, LONG /*x*/, LONG /*y*/)
{
    return TRUE;
}

BOOL WriteBezierPoints(PDEV* /*pdev*/, POINTL /*p1*/, POINTL /*p2*/, POINTL /*p3*/)
{
    return TRUE;
}

BOOL WriteEncodedPoint(PDEV* /*pdev*/, POINTL /*point*/)
{
    return TRUE;
}

BOOL SetRotation(PDEV* pdev, DWORD degrees)
{
    Hpgl2Printf(pdev, "RO%d", static_cast<INT>(degrees));
    return TRUE;
}

BOOL SetMergeControl(PDEV* /*pdev*/, DWORD /*rop3*/)
{
    return TRUE;
}

BOOL FlushRasterData(PDEV* /*pdev*/)
{
    return TRUE;
}

BOOL SetInputWindow(PDEV* /*pdev*/, const RECTL* /*rect*/)
{
    return TRUE;
}

BOOL SetClipWindow(PDEV* /*pdev*/, const CLIPOBJ* /*clip*/)
{
    return TRUE;
}

BOOL SetScalingPoints(PDEV* /*pdev*/, LONG /*x1*/, LONG /*y1*/, LONG /*x2*/, LONG /*y2*/)
{
    return TRUE;
}

BOOL SetScale(PDEV* /*pdev*/, DWORD /*x*/, DWORD /*y*/)
{
    return TRUE;
}

BOOL SetTransparencyMode(PDEV* /*pdev*/, BOOL /*on*/)
{
    return TRUE;
}

BOOL SelectScalableFont(PDEV* /*pdev*/, FONTOBJ* /*font*/, STROBJ* /*str*/, const DeviceFontSelection* /*selection*/)
{
    return TRUE;
}

BOOL SelectFontById(PDEV* /*pdev*/, FONTOBJ* /*font*/, STROBJ* /*str*/, const DownloadedFont* /*softFont*/)
{
    return TRUE;
}

BOOL SelectFontByIdScaled(PDEV* /*pdev*/, FONTOBJ* /*font*/, STROBJ* /*str*/, const DownloadedFont* /*softFont*/)
{
    return TRUE;
}

BOOL WriteLabel(PDEV* /*pdev*/, const BYTE* /*text*/, DWORD /*length*/, DWORD* accepted)
{
    if (accepted != nullptr)
        *accepted = 0;
    return TRUE;
}

BOOL SetLabelDirectionFromXform(PDEV* /*pdev*/, FONTOBJ* /*font*/)
{
    return TRUE;
}

BOOL SetLabelDirection(PDEV* /*pdev*/, DWORD /*degrees*/)
{
    return TRUE;
}
