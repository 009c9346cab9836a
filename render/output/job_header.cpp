// The job header in its least form until the full header lands: the stream start,
// the language switch and the printer reset.
#include "render/output/job_header.h"

#include "render/device/pdev.h"
#include "render/output/commands.h"

BOOL WriteJobHeader(PDEV* pdev)
{
    WritePjlLine(pdev, "\x1b%-12345X", nullptr, nullptr);
    WritePjlLine(pdev, "@PJL ENTER LANGUAGE=PCL\n", nullptr, nullptr);
    WritePclEscape(pdev, "\x1b" "E", 0, nullptr, TRUE);
    return !HasJobFlag(pdev, JobFlag::WriteFailed);
}
