// The sheet end in its least form until frames, marks and interleaf sheets land:
// back to PCL, then the form feed. FF is a PCL control code, not an HP-GL/2 one.
#include "render/output/page_eject.h"

#include "render/device/pdev.h"
#include "render/output/commands.h"

namespace {
constexpr BYTE kFormFeed = 0x0C;
}

BOOL WritePageEject(PDEV* pdev)
{
    SetHpgl2Mode(pdev, FALSE);
    WritePclData(pdev, &kFormFeed, 1);
    return !HasJobFlag(pdev, JobFlag::WriteFailed);
}

BOOL WritePageTrailer(PDEV* pdev)
{
    return WritePageEject(pdev);
}
