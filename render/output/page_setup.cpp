// The full sheet set-up in its least form until the page set-up lands: the sheet
// opens with the printer's own defaults, so nothing is written.
#include "render/output/page_setup.h"

BOOL WritePageSetup(PDEV* /*pdev*/)
{
    return TRUE;
}
