// Least body: the page framework's control types are not built yet; ui/README.md lists it.
#include "ui/controls/control_types.h"

BOOL RegisterControlTypes()
{
    return TRUE;
}
