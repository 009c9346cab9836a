// The process's locale switches as other kernel32 files read them, without
// passing the GetACP/GetOEMCP fault sites.
#pragma once
#include <windows.h>

namespace host::internal {
UINT AnsiCodePage();
UINT OemCodePage();
}  // namespace host::internal
