// Secure print: the records and procedures of the crypto and ID-card plug-ins, their
// look-up through the capability INI, the letter encoding of job parameters and the
// settings dialog of the secure-print page.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <cstddef>

class DevmodeAccessor;
struct SheetContext;

// Exchanged with the crypto plug-in; little-endian.
struct SecureSettingsRecord {
    DWORD param1;        // SecureParam1
    DWORD param2;        // SecureParam2
    char password[13];   // ANSI, NUL-terminated, at most 12 characters
    BYTE unused[3];
    DWORD askPassword;   // AskPassword
    DWORD keepingTime;   // KeepingTime
    DWORD reserved;
};
static_assert(sizeof(SecureSettingsRecord) == 36);
static_assert(offsetof(SecureSettingsRecord, password) == 8);
static_assert(offsetof(SecureSettingsRecord, askPassword) == 24);
static_assert(offsetof(SecureSettingsRecord, keepingTime) == 28);

using PFN_DispCryptoUIEx = INT(WINAPI*)(HWND owner, SecureSettingsRecord* record, DWORD flags);
using PFN_GetDefaultSetting = INT(WINAPI*)(SecureSettingsRecord* record, DWORD kind);
using PFN_SecureEncryptPassword = INT(WINAPI*)(const char* text, DWORD length, BYTE* out, DWORD* outLength);
using PFN_SecureDecryptPassword = INT(WINAPI*)(const BYTE* data, DWORD length, char* out, DWORD* outLength);
using PFN_DispPasswordUI = INT(WINAPI*)(char* password);
using PFN_GetCardData = INT(WINAPI*)(const char* driverName, const char* iniPath, char* out, INT* length);

constexpr DWORD kSecureDefaultsPassword = 0x8;
constexpr DWORD kSecureDefaultsCard = 0x10;
constexpr DWORD kEncryptedPasswordMaxBytes = 255;
constexpr INT kCardDataBytes = 33;
constexpr UINT kJobNameParameterChars = 128;

// The crypto plug-in's procedures, loaded for one operation; the module is freed by Free.
struct CryptoPlugin {
    HMODULE module;
    PFN_DispCryptoUIEx DispCryptoUIEx;
    PFN_GetDefaultSetting GetDefaultSetting;
    PFN_SecureEncryptPassword EncryptPassword;
    PFN_SecureDecryptPassword DecryptPassword;
    PFN_DispPasswordUI DispPasswordUI;
};

// 1 when the capability INI names a crypto plug-in. With toBuffer the full path (or an
// empty one) goes into out (outChars); without it the path goes to the rendering library
// with PrivateEscape::CryptoPluginPath on dc, unasked and its result ignored.
BOOL GetCryptoPluginPath(HANDLE printer, HDC dc, WCHAR* out, UINT outChars, BOOL toBuffer);
// The same for the ID-card plug-in; out holds MAX_PATH characters.
BOOL GetCardPluginPath(HANDLE printer, HDC dc, WCHAR* out, UINT outChars);
// Each byte as two letters 'A' + high nibble, 'A' + low nibble; out holds 2 x count + 1.
INT EncodeBytesAsLetters(WCHAR* out, const BYTE* in, INT count);

// Loads the printer's crypto plug-in with every procedure it has; FALSE (nothing loaded)
// without a path or a module.
BOOL LoadCryptoPlugin(HANDLE printer, CryptoPlugin* plugin);
void FreeCryptoPlugin(CryptoPlugin* plugin);
// TRUE when the plug-in named under the key loads (freed at once).
BOOL CryptoPluginLoads(HANDLE printer);
BOOL CardPluginLoads(HANDLE printer);

// The bytes of EncryptedPassword that count: EncryptedPasswordLength clamped to the
// stored size of EncryptedPassword and to 255. *bytes may be NULL; 0 without data.
DWORD ClampedPasswordLength(DevmodeAccessor* settings, const BYTE** bytes);

// The settings dialog of the secure-print page (plug-in dialog or dialog 10017).
void ShowSecurePrintSettings(SheetContext* sheet, HWND page, BOOL fromButton);
