// Cell set-up and page-start state in their least form until the imposition
// writers land: a further cell or continuous page needs no command yet.
#include "render/output/cell_setup.h"

BOOL WriteNupPageSetup(PDEV* /*pdev*/)
{
    return TRUE;
}

BOOL StartPageState(PDEV* /*pdev*/)
{
    return TRUE;
}
