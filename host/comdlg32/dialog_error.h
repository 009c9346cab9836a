// The last error CommDlgExtendedError reports, shared by the dialogs of the folder.
#pragma once
#include <windows.h>

namespace host::internal {
void SetCommDlgError(DWORD error);
}  // namespace host::internal
