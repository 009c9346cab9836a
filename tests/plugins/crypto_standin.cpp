// A stand-in of the secure-print crypto plug-in: the nine procedures the rendering library
// calls over the cipher of crypto_standin.h and the three of the secure-print page and
// print time, each call recorded. Built whole, without
// InitEncryptionEx2 (CRYPTO_STANDIN_WITHOUT_EX2) and without UpdateEncryption (CRYPTO_STANDIN_WITHOUT_UPDATE).
#include "tests/plugins/crypto_standin.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/output/crypto_plugin.h"
#include "ui/features/secure_print.h"

// Plays the crypto plug-in for one job at a time. CreateEncryption starts a job, an Init procedure
// hands out the start bytes, UpdateEncryption enciphers the data block by block and EndEncryption
// hands out the end bytes. These outputs live in one shared buffer, so a caller must use each
// before the next call refills it. The key position is shared as well and does not belong to a
// context. Switches set by name make calls fail or report false lengths, and each plug-in
// procedure logs its arguments before it can fail.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The defaults give normal behaviour. Lengths use -1 for the true value because 0 is itself a
// false length a test may want.
struct Switches {
    int zeroOutput = 0;
    int failUpdate = 0;
    int failEnd = 0;
    int failEncryptPassword = 0;
    int failDecryptPassword = 0;
    int decryptLength = -1;
    int encryptLength = -1;
    int failEmbedded = 0;
    int embeddedLength = -1;   // block 1's reported length (-1: true)
    int failDefaults = 0;
    int cancelDialog = 0;
};

// The driver calls one job at a time on one thread; the tests read between calls.
std::string g_log;
Switches g_switches;
// CryptoStandInReset does not restart the numbering, so context numbers keep rising while the
// library stays loaded.
CryptoContext g_nextContext = 1;
DWORD g_offset = 0;   // of the current context's data
std::vector<BYTE> g_out;

// The attribute lets the compiler check the arguments against the format, which a variadic
// function otherwise loses.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...)
{
    // Longer lines are cut to 255 characters.
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    g_log += line;
    g_log += '\n';
}

// The password field as text, and whether every byte after its terminator is zero.
template <size_t N>
std::string PasswordOf(const char (&field)[N], bool* zeroTail)
{
    // With "1357" in the field the length is 4 and the bytes from index 4 on must be zero. A field
    // without a terminator gives all N characters and a false flag.
    size_t length = 0;
    while (length < N && field[length] != 0)
        ++length;
    *zeroTail = length < N;
    for (size_t i = length; i < N; ++i)
        *zeroTail = *zeroTail && field[i] == 0;
    return std::string(field, length);
}

void HandOut(const std::string& bytes, BYTE** out, DWORD* length)
{
    // The copy holds the characters without a terminator, so the start text gives 13 bytes and the
    // end text 11.
    g_out.assign(bytes.begin(), bytes.end());
    *out = g_out.data();
    *length = static_cast<DWORD>(g_out.size());
}

}  // namespace

STANDIN_EXPORT INT WINAPI CreateEncryption()
{
    // A new job starts again at the first key byte, so its output does not depend on earlier jobs.
    g_offset = 0;
    const CryptoContext context = g_nextContext++;
    Log("CreateEncryption -> %d", context);
    return context;
}

STANDIN_EXPORT INT WINAPI InitEncryption(CryptoContext context, CryptoParams* params, BYTE** start, DWORD* length)
{
    bool zeroTail = false;
    const std::string password = PasswordOf(params->Password, &zeroTail);
    Log("InitEncryption ctx=%d p1=%u p2=%u pw=%s zero=%d", context, params->Param1, params->Param2, password.c_str(),
        zeroTail ? 1 : 0);
    HandOut(crypto_standin::kStartBytes, start, length);
    return 1;
}

STANDIN_EXPORT INT WINAPI InitEncryptionEx(CryptoContext context, CryptoParams* params, DWORD passwordLength,
                                           BYTE** start, DWORD* length)
{
    bool zeroTail = false;
    const std::string password = PasswordOf(params->Password, &zeroTail);
    // The length the caller passes is logged as n beside the text found in the field; it does not
    // shorten that text.
    Log("InitEncryptionEx ctx=%d p1=%u p2=%u n=%u pw=%s zero=%d", context, params->Param1, params->Param2,
        passwordLength, password.c_str(), zeroTail ? 1 : 0);
    HandOut(crypto_standin::kStartBytes, start, length);
    return 1;
}

#ifndef CRYPTO_STANDIN_WITHOUT_EX2
// The mode is only logged: the start bytes are the same as those of the two older procedures.
STANDIN_EXPORT INT WINAPI InitEncryptionEx2(CryptoContext context, INT mode, CryptoParamsEx2* params,
                                            DWORD passwordLength, BYTE** start, DWORD* length)
{
    bool zeroTail = false;
    const std::string password = PasswordOf(params->Password, &zeroTail);
    Log("InitEncryptionEx2 ctx=%d mode=%d p1=%u p2=%u n=%u pw=%s zero=%d", context, mode, params->Param1,
        params->Param2, passwordLength, password.c_str(), zeroTail ? 1 : 0);
    HandOut(crypto_standin::kStartBytes, start, length);
    return 1;
}
#endif

#ifndef CRYPTO_STANDIN_WITHOUT_UPDATE
STANDIN_EXPORT INT WINAPI UpdateEncryption(CryptoContext context, const BYTE* data, DWORD length, BYTE** out,
                                           DWORD* outLength)
{
    Log("UpdateEncryption ctx=%d length=%u", context, length);
    // Zero means success here and in EndEncryption, while the other procedures return 1 for it. On
    // this failure the outputs and the key position stay as they were.
    if (g_switches.failUpdate != 0)
        return 5;
    g_out.resize(length);
    // The key runs on across blocks. The first data byte meets 0x5A and the second 0x61; after a
    // first block of 100 bytes the next one starts with 100 * 7 + 90 = 790, cut to 0x16.
    for (DWORD i = 0; i < length; ++i)
        g_out[i] = data[i] ^ crypto_standin::KeyAt(g_offset + i);
    // Advances even when ZeroOutput reports a length of 0, so the following block still gets the
    // key bytes of its own place.
    g_offset += length;
    *out = g_out.data();
    *outLength = g_switches.zeroOutput != 0 ? 0 : length;
    return 0;
}
#endif

STANDIN_EXPORT INT WINAPI EndEncryption(CryptoContext context, BYTE** out, DWORD* outLength)
{
    Log("EndEncryption ctx=%d", context);
    if (g_switches.failEnd != 0)
        return 7;
    HandOut(crypto_standin::kEndBytes, out, outLength);
    return 0;
}

STANDIN_EXPORT INT WINAPI DeleteEncryption(CryptoContext context)
{
    Log("DeleteEncryption ctx=%d", context);
    return 1;
}

STANDIN_EXPORT INT WINAPI EncryptPassword(const char* text, DWORD length, BYTE* out, DWORD* outLength)
{
    Log("EncryptPassword length=%u room=%u", length, *outLength);
    // The room must hold the length byte as well, so four characters need five bytes. Beyond 255
    // the length would not fit in that byte.
    if (g_switches.failEncryptPassword != 0 || length + 1 > *outLength || length > 255)
        return 0;
    const std::vector<BYTE> sealed = crypto_standin::Seal(std::string(text, length));
    // "1357" becomes 04 94 96 90 92. The whole block is written even when EncryptLength makes the
    // reported size differ.
    std::memcpy(out, sealed.data(), sealed.size());
    *outLength = g_switches.encryptLength >= 0 ? static_cast<DWORD>(g_switches.encryptLength)
                                               : static_cast<DWORD>(sealed.size());
    return 1;
}

STANDIN_EXPORT INT WINAPI DecryptPassword(const BYTE* data, DWORD length, char* out, DWORD* outLength)
{
    Log("DecryptPassword length=%u room=%u", length, *outLength);
    if (g_switches.failDecryptPassword != 0 || length == 0)
        return 0;
    DWORD text = data[0];
    // A length byte that promises more than was passed is cut to what is there: 9 in a five-byte
    // block gives 4 characters.
    if (text + 1 > length)
        text = length - 1;
    // The room must include the terminator written below, though the reported length leaves it
    // out.
    if (text + 1 > *outLength)
        return 0;
    for (DWORD i = 0; i < text; ++i)
        out[i] = static_cast<char>(data[1 + i] ^ crypto_standin::kPasswordMask);
    out[text] = 0;
    *outLength = g_switches.decryptLength >= 0 ? static_cast<DWORD>(g_switches.decryptLength) : text;
    return 1;
}

// The job record XOR KeyAt in block 1; block 2 is the time text's 16 bytes and "EMB!".
STANDIN_EXPORT INT WINAPI EncryptEmbededData(INT mode, const BYTE* record, DWORD length, const char* time,
                                             DWORD timeLength, BYTE* block1, DWORD* length1, BYTE* block2,
                                             DWORD* length2)
{
    // strnlen bounds the time text by timeLength, so it need not be terminated; a null pointer is
    // logged as an empty text.
    Log("EncryptEmbededData mode=%d length=%u time=\"%.*s\" timeLength=%u rooms=%u,%u", mode, length,
        static_cast<int>(time != nullptr ? strnlen(time, timeLength) : 0), time != nullptr ? time : "", timeLength,
        *length1, *length2);
    if (g_switches.failEmbedded != 0 || length > *length1 || *length2 < 20)
        return 0;
    // Each record starts at key byte 0, whatever the position of the job's data stream.
    for (DWORD i = 0; i < length; ++i)
        block1[i] = static_cast<BYTE>(record[i] ^ crypto_standin::KeyAt(i));
    *length1 = g_switches.embeddedLength >= 0 ? static_cast<DWORD>(g_switches.embeddedLength) : length;
    // Clearing the block first leaves zeros behind a time text shorter than 16 bytes. The mark
    // then takes bytes 16 to 19 without a terminator.
    std::memset(block2, 0, 20);
    if (time != nullptr)
        std::memcpy(block2, time, strnlen(time, timeLength < 16 ? timeLength : 16));
    std::memcpy(block2 + 16, "EMB!", 4);
    *length2 = 20;
    return 1;
}

// The secure-print page's and print time's procedures.
STANDIN_EXPORT INT WINAPI GetDefaultSetting(SecureSettingsRecord* record, DWORD kind)
{
    Log("GetDefaultSetting kind=%u", kind);
    if (g_switches.failDefaults != 0)
        return 0;
    *record = SecureSettingsRecord{};
    record->param1 = crypto_standin::kDefaultParam1;
    // The kind asked for comes back in the record, so a test can tell which request filled it.
    record->param2 = kind;
    std::strcpy(record->password, crypto_standin::kDefaultPassword);
    record->keepingTime = crypto_standin::kDefaultKeepingTime;
    return 1;
}

STANDIN_EXPORT INT WINAPI DispCryptoUIEx(HWND, SecureSettingsRecord* record, DWORD flags)
{
    bool zeroTail = false;
    Log("DispCryptoUIEx flags=%u p1=%u pw=%s", flags, record->param1, PasswordOf(record->password, &zeroTail).c_str());
    // The settings that came in are already logged, and a cancelled dialog leaves the record
    // unchanged.
    if (g_switches.cancelDialog != 0)
        return 0;
    // Clears the whole field first, so no rest of a longer old password stays behind the new one's
    // terminator.
    std::memset(record->password, 0, sizeof(record->password));
    std::strcpy(record->password, crypto_standin::kDialogPassword);
    record->param1 = crypto_standin::kDialogParam1;
    record->askPassword = 0;
    record->keepingTime = crypto_standin::kDefaultKeepingTime;
    return 1;
}

STANDIN_EXPORT INT WINAPI DispPasswordUI(char* password)
{
    Log("DispPasswordUI preset=%s", password);
    // The caller's buffer must have at least 13 bytes, since that many are cleared whatever the
    // preset's length.
    std::memset(password, 0, 13);
    std::strcpy(password, crypto_standin::kPromptPassword);
    return 1;
}

STANDIN_EXPORT const char* CryptoStandInCalls()
{
    // The pointer is good only until the next logged call or reset changes the string.
    return g_log.c_str();
}

STANDIN_EXPORT void CryptoStandInSet(const char* name, int value)
{
    struct Row {
        const char* name;
        int* field;
    };
    const Row rows[] = {{"ZeroOutput", &g_switches.zeroOutput},
                        {"FailUpdate", &g_switches.failUpdate},
                        {"FailEnd", &g_switches.failEnd},
                        {"FailEncryptPassword", &g_switches.failEncryptPassword},
                        {"FailDecryptPassword", &g_switches.failDecryptPassword},
                        {"DecryptLength", &g_switches.decryptLength},
                        {"EncryptLength", &g_switches.encryptLength},
                        {"FailEmbedded", &g_switches.failEmbedded},
                        {"EmbeddedLength", &g_switches.embeddedLength},
                        {"FailDefaults", &g_switches.failDefaults},
                        {"CancelDialog", &g_switches.cancelDialog}};
    // A name that matches no row changes nothing and is not reported.
    for (const Row& row : rows) {
        if (std::strcmp(row.name, name) == 0)
            *row.field = value;
    }
}

STANDIN_EXPORT void CryptoStandInReset()
{
    g_log.clear();
    // Assigning a fresh value puts the length switches back to -1, where plain zeroing would make
    // them report 0.
    g_switches = Switches{};
}
