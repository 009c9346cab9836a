// A job-information plug-in's command text reaches the line look-up and the value getters
// as the plug-in wrote it: any bytes, any length, no terminating NUL.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui/features/job_info_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that a read past the text is caught.
    std::vector<char> text(data, data + size);
    const UINT length = static_cast<UINT>(size);
    using Getter = BOOL (*)(const char*, UINT, char*, UINT, UINT*);
    constexpr Getter kGetters[] = {GetComputerNameField, GetPortNameField, GetUserNameField,
                                   GetAccountIdField, GetUserIdField, GetDocumentNameField};
    const UINT outSize = size > 0 ? 1 + data[0] % kJobInfoValueBytes : kJobInfoValueBytes;
    std::vector<char> out(outSize);
    UINT count = 0;
    for (Getter getter : kGetters)
        getter(text.data(), length, out.data(), outSize, &count);
    constexpr const char* kKeys[] = {"NetAddress", "PrintTime", "ReceptionTime", "Other"};
    for (const char* key : kKeys)
        GetJobInfoValue(text.data(), length, key, out.data(), outSize);
    // The reception time reads a NUL-terminated line.
    std::vector<char> line(text);
    line.push_back(0);
    char time[kReceptionTimeBytes];
    GetReceptionTimeField(line.data(), time, sizeof(time), &count);
    return 0;
}
