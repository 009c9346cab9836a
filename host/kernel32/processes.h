// The program handles of CreateProcessW, for CloseHandle.
#pragma once
#include <windows.h>

namespace host::internal {

// true when the handle was a process or thread handle (now closed).
bool CloseProgramHandle(HANDLE handle);

}  // namespace host::internal
