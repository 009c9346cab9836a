// The crypto plug-in stand-in's contract as the tests see it: its cipher, its fixed
// start and end bytes, its password format and the query and switch procedures.
// The cipher is XOR with a key that rolls over the whole job's data, so each block is
// readable only at its place in the stream.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace crypto_standin {

constexpr const char* kStartBytes = "STANDIN-START";
constexpr const char* kEndBytes = "STANDIN-END";
constexpr BYTE kPasswordMask = 0xA5;
// What the secure-print procedures answer: GetDefaultSetting's record (param2 is the kind
// asked), DispCryptoUIEx's confirmed settings and DispPasswordUI's typed password.
constexpr const char* kDefaultPassword = "2468";
constexpr DWORD kDefaultParam1 = 17;
constexpr DWORD kDefaultKeepingTime = 0x00020010;
constexpr const char* kDialogPassword = "1357";
constexpr DWORD kDialogParam1 = 23;
constexpr const char* kPromptPassword = "8642";

// The key byte of the job's data byte at `offset`.
inline BYTE KeyAt(DWORD offset)
{
    return static_cast<BYTE>(offset * 7u + 0x5Au);
}

// Sealed password: one length byte, then the text XOR kPasswordMask.
inline std::vector<BYTE> Seal(const std::string& text)
{
    std::vector<BYTE> sealed{static_cast<BYTE>(text.size())};
    for (char c : text)
        sealed.push_back(static_cast<BYTE>(c) ^ kPasswordMask);
    return sealed;
}

// The exported query and switch procedures (C names).
// CryptoStandInCalls: the log, one line per call since the last reset.
// CryptoStandInSet: "ZeroOutput", "FailUpdate", "FailEnd", "FailEncryptPassword",
// "FailDecryptPassword", "FailDefaults", "CancelDialog", "FailEmbedded" (0/1), "DecryptLength",
// "EncryptLength", "EmbeddedLength" (reported lengths, -1: true).
using CallsProc = const char* (*)();
using SetProc = void (*)(const char* name, int value);
using ResetProc = void (*)();

}  // namespace crypto_standin
