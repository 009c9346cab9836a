// Look-up of single values in a job-information command text. Every copy is
// bounded here, whatever the caller's text: lines are examined in place.
#include "ui/features/job_info_values.h"

#include <cstring>

namespace {

constexpr const char* kKnownKeys[] = {"ComputerName", "PortName", "NetAddress", "UserName", "JOBACCOUNTID",
                                      "USERID", "DocumentName", "PrintTime", "ReceptionTime"};

bool IsKnownKey(const char* key)
{
    for (const char* known : kKnownKeys) {
        if (std::strcmp(known, key) == 0)
            return true;
    }
    return false;
}

constexpr UINT kNoKey = 0xFFFFFFFF;

// Where `key` stands as the key of the line (length bytes): at the line's start, or at the
// start of its first quoted attribute (after the first `="`), directly followed by "=".
// A key's name inside a value never counts. kNoKey when it does not stand there.
UINT KeyOffset(const char* line, UINT length, const char* key)
{
    const size_t keyLength = std::strlen(key);
    auto standsAt = [&](UINT offset) {
        return offset + keyLength < length && std::memcmp(line + offset, key, keyLength) == 0 &&
               line[offset + keyLength] == '=';
    };
    if (standsAt(0))
        return 0;
    for (UINT at = 0; at + 1 < length; ++at) {
        if (line[at] == '=' && line[at + 1] == '"')
            return standsAt(at + 2) ? at + 2 : kNoKey;
    }
    return kNoKey;
}

// How a getter collects its value: up to `terminator`, leaving out the characters of `skipped`.
struct ValueRule {
    const char* key;
    char terminator;
    const char* skipped;
};

constexpr ValueRule kComputerName{"ComputerName", '"', " /"};
constexpr ValueRule kPortName{"PortName", '"', " /"};
constexpr ValueRule kUserName{"UserName", '"', " /"};
constexpr ValueRule kAccountId{"JOBACCOUNTID", ' ', "/"};
constexpr ValueRule kUserId{"USERID", ' ', "/"};
constexpr ValueRule kDocumentName{"DocumentName", '"', ""};
constexpr ValueRule kReceptionTime{"ReceptionTime", '"', " /"};

// The value of a found line (NUL-terminated) into out: it starts after the first equals sign
// from the key on that is not directly followed by a double quote. FALSE without a terminator.
BOOL CollectValue(const char* line, const ValueRule& rule, char* out, UINT outSize, UINT* count)
{
    const UINT keyAt = KeyOffset(line, static_cast<UINT>(std::strlen(line)), rule.key);
    if (keyAt == kNoKey)
        return FALSE;
    const char* equals = line + keyAt;
    while ((equals = std::strchr(equals, '=')) != nullptr && equals[1] == '"')
        ++equals;
    if (equals == nullptr)
        return FALSE;
    char value[kJobInfoValueBytes] = {};
    UINT length = 0;
    for (const char* at = equals + 1; *at != 0; ++at) {
        if (*at == rule.terminator) {
            const UINT kept = outSize == 0 ? 0 : (length < outSize - 1 ? length : outSize - 1);
            if (outSize != 0) {
                std::memcpy(out, value, kept);
                out[kept] = 0;
            }
            *count = kept;
            return TRUE;
        }
        if (std::strchr(rule.skipped, *at) == nullptr && length < kJobInfoValueBytes - 1)
            value[length++] = *at;
    }
    return FALSE;
}

BOOL GetField(const char* text, UINT length, const ValueRule& rule, char* out, UINT outSize, UINT* count)
{
    if (out == nullptr || count == nullptr)
        return FALSE;
    char line[kJobInfoValueBytes];
    if (!GetJobInfoValue(text, length, rule.key, line, sizeof(line)))
        return FALSE;
    return CollectValue(line, rule, out, outSize, count);
}

}  // namespace

BOOL GetJobInfoValue(const char* text, UINT length, const char* key, char* out, UINT outSize)
{
    if (text == nullptr || key == nullptr || out == nullptr || outSize == 0 || length < 2 || !IsKnownKey(key))
        return FALSE;
    UINT start = 0;
    for (UINT at = 0; at + 1 < length; ++at) {
        if (text[at] != '\r' || text[at + 1] != '\n')
            continue;
        const UINT end = at + 2;   // the line with its CR LF
        if (KeyOffset(text + start, end - start, key) != kNoKey) {
            const UINT copied = end - start < outSize - 1 ? end - start : outSize - 1;
            std::memcpy(out, text + start, copied);
            out[copied] = 0;
            return TRUE;
        }
        start = end;
        ++at;
    }
    return FALSE;
}

BOOL GetComputerNameField(const char* text, UINT length, char* out, UINT outSize, UINT* count)
{
    return GetField(text, length, kComputerName, out, outSize, count);
}

BOOL GetPortNameField(const char* text, UINT length, char* out, UINT outSize, UINT* count)
{
    return GetField(text, length, kPortName, out, outSize, count);
}

BOOL GetUserNameField(const char* text, UINT length, char* out, UINT outSize, UINT* count)
{
    return GetField(text, length, kUserName, out, outSize, count);
}

BOOL GetAccountIdField(const char* text, UINT length, char* out, UINT outSize, UINT* count)
{
    return GetField(text, length, kAccountId, out, outSize, count);
}

BOOL GetUserIdField(const char* text, UINT length, char* out, UINT outSize, UINT* count)
{
    return GetField(text, length, kUserId, out, outSize, count);
}

BOOL GetDocumentNameField(const char* text, UINT length, char* out, UINT outSize, UINT* count)
{
    return GetField(text, length, kDocumentName, out, outSize, count);
}

void GetReceptionTimeField(const char* line, char* out, UINT outSize, UINT* count)
{
    if (line == nullptr || out == nullptr || count == nullptr || outSize < kReceptionTimeBytes)
        return;
    char value[kReceptionTimeBytes + 1];
    UINT length = 0;
    // The look-up bounds the line; a text longer than a slot's copy is not examined past it.
    const UINT textLength = static_cast<UINT>(strnlen(line, kJobInfoValueBytes * 2));
    if (GetField(line, textLength, kReceptionTime, value, sizeof(value), &length) &&
        length == kReceptionTimeBytes - 1) {
        std::memcpy(out, value, kReceptionTimeBytes);
        *count = length;
    }
}
