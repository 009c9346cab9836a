// Filling the embedded job record from the job-information command's values.
#include "ui/features/embedded_job_record.h"

#include <cstring>

#include "ui/features/job_fact_texts.h"
#include "ui/features/job_info_values.h"

namespace {

using FieldGetter = BOOL (*)(const char* text, UINT length, char* out, UINT outSize, UINT* count);

// The getter's value cut to the field, without a terminator.
void CopyValue(FieldGetter getter, const char* text, UINT length, char* field, size_t fieldSize)
{
    // Zeroed so that the bytes behind a short value read as its end.
    char value[kJobInfoValueBytes] = {};
    UINT count = 0;
    if (!getter(text, length, value, sizeof(value), &count))
        return;
    // The reported count is trusted only below the buffer size, and an earlier NUL still ends the
    // value: a count of 5 over "AB" followed by a NUL gives 2.
    const size_t n = strnlen(value, count < sizeof(value) ? count : sizeof(value) - 1);
    // A 14-character name in a 10-byte field keeps its first 10 characters and has no NUL. A
    // shorter one leaves the rest of the field as it was, which is zero after the memset in
    // BuildEmbeddedJobRecord.
    std::memcpy(field, value, n < fieldSize ? n : fieldSize);
}

}  // namespace

// The result points into `name`, so it lives only as long as that buffer; `name` must not be null.
const char* StripOfficePrefix(const char* name)
{
    // The general prefix must stay last. Placed first, it would turn "Microsoft Word - a.doc" into
    // "Word - a.doc" instead of "a.doc".
    static const char* const kPrefixes[] = {"Microsoft PowerPoint - ", "Microsoft Excel - ", "Microsoft Word - ",
                                            "Microsoft "};
    for (const char* prefix : kPrefixes) {
        const size_t n = std::strlen(prefix);
        if (std::strncmp(name, prefix, n) == 0 && name[n] != 0)
            return name + n;
    }
    return name;
}

void BuildEmbeddedJobRecord(const char* text, UINT length, const char* macAddress, ULONGLONG receptionSeconds,
                            EmbeddedJobRecord* record)
{
    // The steps below skip missing values and do not pad short ones, so the zeros have to be in
    // place first.
    std::memset(record, 0, sizeof(*record));
    CopyValue(GetComputerNameField, text, length, record->computerName, sizeof(record->computerName));
    char value[kJobInfoValueBytes] = {};
    UINT count = 0;
    BYTE ipv4[4] = {};
    // The address is parsed into a local array, so a failed parse leaves four zero bytes in the
    // record and no partial address.
    if (GetPortNameField(text, length, value, sizeof(value), &count) && ParseIpv4Bytes(value, ipv4, sizeof(ipv4)))
        std::memcpy(record->ipv4, ipv4, sizeof(ipv4));
    if (macAddress != nullptr)
        std::memcpy(record->macAddress, macAddress, strnlen(macAddress, sizeof(record->macAddress)));
    CopyValue(GetUserNameField, text, length, record->userName, sizeof(record->userName));
    // The buffer still holds the port name; it is cleared so that none of it can follow a shorter
    // account value.
    std::memset(value, 0, sizeof(value));
    count = 0;
    DWORD accountId = 0;
    if (GetAccountIdField(text, length, value, sizeof(value), &count)) {
        // The number starts at 0, and its four bytes are copied as they lie in memory, with no
        // swap here.
        ParseDecimalBigEndian(value, &accountId);
        std::memcpy(record->accountId, &accountId, sizeof(accountId));
    }
    CopyValue(GetUserIdField, text, length, record->userId, sizeof(record->userId));
    std::memset(value, 0, sizeof(value));
    count = 0;
    if (GetDocumentNameField(text, length, value, sizeof(value), &count)) {
        const char* name = StripOfficePrefix(value);
        std::memcpy(record->documentName, name, strnlen(name, sizeof(record->documentName)));
    }
    // The shifts run from 56 down to 0, so the highest byte comes first: 0x0102 gives six zero
    // bytes, then 01 and 02.
    for (int i = 0; i < 8; ++i)
        record->receptionTime[i] = static_cast<BYTE>(receptionSeconds >> (56 - 8 * i));
}

void BuildEmbeddedPayload(const BYTE* block1, DWORD length1, const BYTE* block2, DWORD length2, BYTE* payload)
{
    // The caller's buffer must hold all 120 bytes; what the blocks do not fill stays zero.
    std::memset(payload, 0, kEmbeddedPayloadBytes);
    const DWORD first = length1 < kEmbeddedBlock1Bytes ? length1 : kEmbeddedBlock1Bytes;
    const DWORD second = length2 < kEmbeddedBlock2Bytes ? length2 : kEmbeddedBlock2Bytes;
    // The length is written after the cut to 96, so a full block gives 00 00 00 60. The length of
    // block 2 is not recorded.
    const BYTE size[4] = {static_cast<BYTE>(first >> 24), static_cast<BYTE>(first >> 16),
                          static_cast<BYTE>(first >> 8), static_cast<BYTE>(first)};
    std::memcpy(payload, size, sizeof(size));
    std::memcpy(payload + 4, block1, first);
    // Block 2 starts at offset 100 whatever the length of block 1; with 80 bytes in block 1,
    // offsets 84 to 99 are zero.
    std::memcpy(payload + 4 + kEmbeddedBlock1Bytes, block2, second);
}
