// The secure-print crypto plug-in as the spool writer calls it: an outside DLL
// named by the capability INI, bound by procedure name for one job.
#pragma once
#include <windows.h>

#include <cstddef>

// The plug-in's context handle (a 32-bit value it returns and takes back).
using CryptoContext = INT;

constexpr UINT kCryptoPasswordChars = 13;      // InitEncryption / InitEncryptionEx, with the NUL
constexpr UINT kCryptoPasswordCharsEx2 = 33;   // InitEncryptionEx2, with the NUL
constexpr DWORD kCryptoWorkBytes = 255;        // EncryptPassword / DecryptPassword buffers

struct CryptoParams {
    DWORD Param1;
    DWORD Param2;
    char Password[kCryptoPasswordChars];
};
// Invariant: the plug-in reads a 24-byte block.
static_assert(sizeof(CryptoParams) == 24 && offsetof(CryptoParams, Password) == 8, "CryptoParams");

struct CryptoParamsEx2 {
    DWORD Param1;
    DWORD Param2;   // always 0
    char Password[kCryptoPasswordCharsEx2];
};
static_assert(sizeof(CryptoParamsEx2) == 44 && offsetof(CryptoParamsEx2, Password) == 8, "CryptoParamsEx2");

typedef INT(WINAPI* PFN_CreateEncryption)();
typedef INT(WINAPI* PFN_InitEncryption)(CryptoContext context, CryptoParams* params, BYTE** start, DWORD* length);
typedef INT(WINAPI* PFN_InitEncryptionEx)(CryptoContext context, CryptoParams* params, DWORD passwordLength,
                                          BYTE** start, DWORD* length);
typedef INT(WINAPI* PFN_InitEncryptionEx2)(CryptoContext context, INT mode, CryptoParamsEx2* params,
                                           DWORD passwordLength, BYTE** start, DWORD* length);
typedef INT(WINAPI* PFN_UpdateEncryption)(CryptoContext context, const BYTE* data, DWORD length, BYTE** out,
                                          DWORD* outLength);
typedef INT(WINAPI* PFN_EndEncryption)(CryptoContext context, BYTE** out, DWORD* outLength);
typedef INT(WINAPI* PFN_DeleteEncryption)(CryptoContext context);
typedef INT(WINAPI* PFN_EncryptPassword)(const char* text, DWORD length, BYTE* out, DWORD* outLength);
typedef INT(WINAPI* PFN_DecryptPassword)(const BYTE* data, DWORD length, char* out, DWORD* outLength);

// The bound procedures, in the order they are looked up.
struct CryptoProcs {
    PFN_CreateEncryption CreateEncryption;
    PFN_InitEncryption InitEncryption;
    PFN_InitEncryptionEx InitEncryptionEx;
    PFN_InitEncryptionEx2 InitEncryptionEx2;   // optional
    PFN_UpdateEncryption UpdateEncryption;
    PFN_EndEncryption EndEncryption;
    PFN_DeleteEncryption DeleteEncryption;
    PFN_EncryptPassword EncryptPassword;
    PFN_DecryptPassword DecryptPassword;
};
