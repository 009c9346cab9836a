// Context help of the pages through HTML Help, loaded on first use.
#pragma once
#include <windows.h>

// HH_HELP_CONTEXT of helpId in the help file (its ">popup" window when popup); nothing without a
// help id, a help file or HTML Help.
void ShowContextHelp(HWND window, const WCHAR* helpFile, UINT helpId, bool popup);
