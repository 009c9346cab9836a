// The UI library's entry point and module handle.
#pragma once
#include <windows.h>

extern HMODULE g_uiModule;
BOOL WINAPI UiDllMain(HMODULE module, DWORD reason, LPVOID reserved);
