// The control-type handlers of the page framework: registered at process attach after the
// extensions, one per control type.
#pragma once
#include <windows.h>

// Registers the sixteen type handlers (ControlTypeID 1 to 15 and 18) in ascending order;
// FALSE when the table refused one. Also gives the conflict check the framework's dialog
// procedure and refresh callback.
BOOL RegisterControlTypes();
