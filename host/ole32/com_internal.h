// What the COM files share: the calling thread's apartment and the test switches
// that bend CoInitialize(Ex) and CoCreateInstance.
#pragma once
#include <objbase.h>

namespace host::internal {

// True after a counted CoInitialize(Ex) on this thread, and while changed mode is
// forced (such a thread is in someone else's apartment, so COM works there).
bool ThreadInApartment();
// The calling thread's counted initialisations, and the process's CoUninitialize
// calls that found nothing to undo.
int ApartmentInitCount();
int UnbalancedUninitializes();
void ClearUnbalancedUninitializes();

// Switches (host/testing/com_testing.cpp).
bool ComChangedModeForced();
bool ComCreationFails();

}  // namespace host::internal
