// Resources of the driver package's modules, looked up in the user's UI
// language: the exact LANGID, else the same primary language (Chinese by
// script), else the system's own choice.
#pragma once
#include <windows.h>

struct ResourceLanguageChoice {
    LANGID wanted;   // GetUserDefaultLangID()
    LANGID chosen;   // 0 until a candidate was seen
    BOOL exact;
};
// EnumResourceLanguagesW callback; lParam is a ResourceLanguageChoice*.
BOOL CALLBACK PickResourceLanguage(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR lParam);

HRSRC FindResourceInUserLanguage(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResourceChecked(HMODULE module, HRSRC resource);
LPVOID LockResourceChecked(HGLOBAL loaded);
DWORD SizeofResourceChecked(HMODULE module, HRSRC resource);

// The locked data of resource (type, id) and its size; NULL when absent.
const BYTE* LoadResourceBytes(HMODULE module, WORD id, LPCWSTR type, DWORD* size);
// The locked RT_DIALOG template; NULL and size 0 when absent.
const DLGTEMPLATE* GetDialogTemplate(HMODULE module, WORD dialogId, DWORD* size);
// The loaded dialog resource, to release with FreeResource; NULL when absent.
HGLOBAL LoadDialogResource(HMODULE module, WORD dialogId, const DLGTEMPLATE** lockedTemplate);
// The dialog's result; 0 when the template is absent.
INT_PTR DialogBoxFromResource(HINSTANCE instance, HMODULE resourceModule, WORD dialogId, HWND parent,
                              DLGPROC procedure, LPARAM parameter);
// Characters copied (at most capacity - 1, then a NUL); 0 leaves the buffer unchanged.
int LoadStringInUserLanguage(HMODULE module, UINT stringId, LPWSTR buffer, int capacity);
