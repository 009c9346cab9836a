// Lets other host components name the resource a pointer came from (a dialog
// template handed to DialogBoxIndirectParamW, say).
#pragma once
#include <windows.h>

namespace host::internal {
// True when `data` is the start of a resource of a loaded data module; gives its
// type and id (0 for named ones).
bool ResourceOfData(const void* data, WORD* typeId, WORD* id);
}  // namespace host::internal
