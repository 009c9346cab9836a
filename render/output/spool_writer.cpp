// The spool writer in its least form until the job stream lands: nothing is
// buffered yet, so a flush only checks that there is a printer to write to.
#include "render/output/spool_writer.h"

#include "render/device/pdev.h"

BOOL FlushSpool(PDEV* pdev)
{
    if (pdev == nullptr)
        return FALSE;
    // WritePrinter on a missing handle fails; the job then stops writing.
    if (pdev->printer == nullptr) {
        pdev->jobFlags |= static_cast<DWORD>(JobFlag::WriteFailed);
        return FALSE;
    }
    return TRUE;
}
