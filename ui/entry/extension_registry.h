// The registrations made once at process attach: the hooks of the thirteen slots and the
// control handlers of the feature pages. Nothing is registered later.
#pragma once
#include <windows.h>

// FALSE when a registration did not fit; the library still loads.
BOOL RegisterExtensions();
