// HP-GL/2 instruction writers in their least form: each instruction is written as
// asked, without the value cache the full writers keep.
#include "render/output/hpgl2_writers.h"

#include "common/database/setting_ids.h"
#include "render/device/pdev.h"
#include "render/output/commands.h"

BOOL SetRotation(PDEV* pdev, INT degrees)
{
    Hpgl2Printf(pdev, "RO%d", degrees);
    return TRUE;
}

// IN resets the printer's HP-GL/2 state; colour jobs define pens 0 and 1 first.
// The line type of the full writer set comes with the line-attribute cache.
BOOL WriteHpgl2Init(PDEV* pdev)
{
    const bool colour = GetPdevSetting(pdev, SettingId::ColorMode) != 0;
    Hpgl2Printf(pdev, "%s", colour ? "INPC0,255,255,255PC1,0,0,0SP1PP1SB1LO21WU0PW0.05TR0"
                                   : "INSP1PP1SB1LO21WU0PW0.05TR0");
    SetHpgl2Mode(pdev, FALSE);
    return TRUE;
}
