// The control-type handlers of the page framework: registered at process attach after the
// extensions, one per control type.
#pragma once
#include <windows.h>

// Fills the control-type table; its handlers come with the page framework (none yet).
BOOL RegisterControlTypes();
