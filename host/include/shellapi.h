// ShellExecuteW (shell32): the sandbox starts nothing; each call is recorded for the test and
// answered with the test's scripted result, else 42 when the file is there and SE_ERR_FNF when not.
#pragma once
#include "windef.h"

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5

WINHOSTAPI HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                          LPCWSTR lpDirectory, INT nShowCmd);
