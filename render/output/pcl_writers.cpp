// PCL writers in their least form: each command is written as asked, without the
// value cache the full writers keep. Callers switch to PCL first.
#include "render/output/pcl_writers.h"

#include "render/output/commands.h"

BOOL SetPrintDirection(PDEV* pdev, INT degrees)
{
    char value[16];
    FormatText(value, sizeof(value), "%d", degrees);
    WritePclEscape(pdev, "\x1b&a", 'p', value, TRUE);
    return TRUE;
}

BOOL SetupColorPalettes(PDEV* /*pdev*/)
{
    return TRUE;
}

BOOL SelectPclPalette(PDEV* /*pdev*/, INT /*paletteId*/)
{
    return TRUE;
}

BOOL SelectSolidBrushPattern(PDEV* /*pdev*/, DWORD /*color*/, BOOL /*select*/)
{
    return TRUE;
}

BOOL DownloadBrushPattern(PDEV* /*pdev*/, const DeviceBrush* /*brush*/, BOOL /*useMask*/, BOOL /*twoColor*/)
{
    return TRUE;
}
