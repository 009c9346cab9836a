// The 90-byte record of the job facts the crypto plug-in encrypts for the job header, and the
// 120-byte payload its two blocks travel in.
#pragma once
#include <windows.h>

#include <cstddef>

struct EmbeddedJobRecord {
    char computerName[10];
    BYTE ipv4[4];
    char macAddress[12];
    char userName[10];
    BYTE accountId[4];      // big-endian
    char userId[10];
    char documentName[31];
    BYTE receptionTime[8];  // big-endian seconds since 2000-01-01 00:00 UTC
    BYTE zero;
};
static_assert(sizeof(EmbeddedJobRecord) == 90 && offsetof(EmbeddedJobRecord, ipv4) == 10 &&
                  offsetof(EmbeddedJobRecord, macAddress) == 14 && offsetof(EmbeddedJobRecord, userName) == 26 &&
                  offsetof(EmbeddedJobRecord, accountId) == 36 && offsetof(EmbeddedJobRecord, userId) == 40 &&
                  offsetof(EmbeddedJobRecord, documentName) == 50 && offsetof(EmbeddedJobRecord, receptionTime) == 81 &&
                  offsetof(EmbeddedJobRecord, zero) == 89,
              "embedded job record layout");

constexpr UINT kEmbeddedRecordBytes = 89;   // the part the plug-in encrypts
constexpr UINT kEmbeddedBlock1Bytes = 96;
constexpr UINT kEmbeddedBlock2Bytes = 20;
constexpr UINT kEmbeddedPayloadBytes = 120;
constexpr UINT kReceptionTimeTextChars = 16;

// EncryptEmbededData(0, record, 89, reception time text, 16, block 1, in/out length (96),
// block 2, in/out length (20)) -> non-zero on success.
using EncryptEmbededDataProc = INT(WINAPI*)(INT mode, const BYTE* record, DWORD length, const char* time,
                                            DWORD timeLength, BYTE* block1, DWORD* length1, BYTE* block2,
                                            DWORD* length2);

// The record from the job-information command text[0..length) (its value getters), the
// adapter address text and the reception seconds; a value not found stays zero.
void BuildEmbeddedJobRecord(const char* text, UINT length, const char* macAddress, ULONGLONG receptionSeconds,
                            EmbeddedJobRecord* record);
// The document name without the first office title prefix it begins with and that is not the
// whole name.
const char* StripOfficePrefix(const char* name);
// {u32 big-endian length of block 1; block 1 (at most 96 bytes); block 2 (at most 20 bytes)}.
void BuildEmbeddedPayload(const BYTE* block1, DWORD length1, const BYTE* block2, DWORD length2, BYTE* payload);
