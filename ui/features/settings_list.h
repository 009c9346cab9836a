// The text outputs of the settings list (list view 20013).
#pragma once
#include <windows.h>

#include <string>

// The text as CF_TEXT in the ANSI code page, in a movable block of 10000 bytes: as many whole
// characters as fit before the block's last byte, always NUL-terminated. FALSE (nothing on the
// clipboard) when the block or the clipboard cannot be had.
bool PutTextOnClipboard(const std::u16string& text);
