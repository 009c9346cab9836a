// Print-time job information: the application name of a job and the
// job-information and access-control command texts a plug-in writes for it,
// handed to the rendering library with private escapes at the job's first page.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <cstddef>

class DevmodeHolder;
struct DocumentHookState;

// Document-event hooks (HookSlot::DocumentEvent); both always return 1.
// The application name: slot DocumentSlotId::ApplicationName, the "APPNAME=" job parameter.
INT ApplicationNameDocHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, INT event,
                           DocumentHookState* state, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
// The commands of the job-information plug-in at the job's first STARTPAGE; a copy of the
// job-information command goes into slot DocumentSlotId::JobInfoCommand.
INT JobInfoCommandDocHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, INT event,
                          DocumentHookState* state, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);

// The plug-in's output-mode code: pages per sheet, 2 for a double booklet, else 1.
DWORD GetOutputModeCode(DevmodeHolder* holder);
// TRUE when the capability INI names a job-information plug-in; out (MAX_PATH characters)
// receives this library's folder plus its file name, else an empty text.
BOOL GetJobInfoPluginPath(HANDLE printer, WCHAR* out, UINT outChars);
// The file can be opened (no access, no sharing); the handle is closed at once.
BOOL FileExists(const WCHAR* path);
// 1 or 2 when the current user is one of the automated driver-test accounts, else 0.
// With a printer the two account names come from its capability INI's model section
// ("TestAccount1", "TestAccount2"); the built-in names are their defaults.
DWORD GetTestAccountKind(HANDLE printer = nullptr, PRINTER_INFO_2W* printerInfo = nullptr);

// Slot sizes of the document record.
constexpr UINT kApplicationNameSlotBytes = 120;   // WCHAR text of at most 59 characters and its NUL
constexpr UINT kApplicationNameChars = 59;
constexpr UINT kJobInfoSlotBytes = 528;           // {DWORD length; command bytes}
constexpr UINT kJobInfoSlotTextBytes = 512;       // the most of the command the slot keeps

// Records handed to the job-information plug-in (64-bit layout; texts are ANSI).
struct JobInfoCmdParams0 {
    char* printerName;
    char* capabilityIni;
    DWORD jobId;
    DWORD outputMode;
    DWORD reserved;
    DWORD zero;
};
static_assert(sizeof(JobInfoCmdParams0) == 32);
static_assert(offsetof(JobInfoCmdParams0, jobId) == 16 && offsetof(JobInfoCmdParams0, reserved) == 24);

struct JobInfoCmdParams2 {
    char* printerName;
    char* capabilityIni;
    DWORD jobId;
    DWORD outputMode;
    char* applicationName;
    DWORD reserved;
    DWORD zero;
};
static_assert(sizeof(JobInfoCmdParams2) == 40);
static_assert(offsetof(JobInfoCmdParams2, applicationName) == 24 && offsetof(JobInfoCmdParams2, reserved) == 32);

struct AccessControlParams {
    char* printerName;
    char* capabilityIni;
    DWORD jobId;
    DWORD outputMode;
    char* applicationName;
    DWORD authenticationFlag;
    DWORD unused1;
    const BYTE* userText1;   // UserAuthData byte 4, 257 bytes
    const BYTE* userText2;   // UserAuthData byte 261, 67 bytes
    DWORD reserved;
    DWORD unused2;
};
static_assert(sizeof(AccessControlParams) == 64);
static_assert(offsetof(AccessControlParams, authenticationFlag) == 32);
static_assert(offsetof(AccessControlParams, userText1) == 40 && offsetof(AccessControlParams, userText2) == 48);
static_assert(offsetof(AccessControlParams, reserved) == 56);

// The plug-in's procedures, found by these names.
using GetPrintingApplicationProc = DWORD (*)(DWORD zero, char* buffer, DWORD* size);
using GetJobInfoCmdProc = DWORD (*)(DWORD kind, void* params, BYTE* buffer, DWORD* length);
using GetJobInfoAccessCtrlCmdProc = DWORD (*)(DWORD kind, AccessControlParams* params, BYTE* buffer1,
                                              DWORD* length1, BYTE* buffer2, DWORD* length2);
