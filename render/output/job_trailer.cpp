// The end of a vector job: printer reset, language exit and PJL job end. A secure
// job stops after the display message; its closing lines come with the end of
// the encrypted stream. The restart header and the print summary are least forms.
#include "render/output/job_trailer.h"

#include "render/device/pdev.h"
#include "render/output/commands.h"

BOOL WriteJobTrailer(PDEV* pdev)
{
    // Nothing comes between the two switches yet, so they take each other back.
    SetHpgl2Mode(pdev, TRUE);
    SetHpgl2Mode(pdev, FALSE);
    WritePclEscape(pdev, "\x1b" "E", 0, nullptr, TRUE);
    WritePjlLine(pdev, kUel, nullptr, nullptr);
    WritePjlLine(pdev, "@PJL RDYMSG DISPLAY = \"\"\n", nullptr, nullptr);
    if (GetPdevSetting(pdev, SettingId::SecureMode) != 0)
        return !HasJobFlag(pdev, JobFlag::WriteFailed);
    WritePrePrintInfo(pdev);
    WritePjlLine(pdev, "@PJL EOJ NAME = \"End ", "\"\n", nullptr);
    if (EscapeOf(pdev, EscapeSlot::AccessControlCommand).data != nullptr)
        WritePjlLine(pdev, "@PJL EOJ\r\n", nullptr, nullptr);
    WritePjlLine(pdev, kUel, nullptr, nullptr);
    return !HasJobFlag(pdev, JobFlag::WriteFailed);
}

BOOL WriteRestartHeader(PDEV* /*pdev*/)
{
    return TRUE;
}

void WritePrePrintInfo(PDEV* /*pdev*/)
{
}
