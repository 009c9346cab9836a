// The spooler's INFO-record packing: the record first, then its strings (and a
// DEVMODE) in the caller's buffer. The needed size never depends on cbBuf.
#pragma once
#include <winspool.h>

#include <cstring>
#include <string>
#include <vector>

namespace host::internal {

// Lays out a record's variable part. Without a buffer it only counts.
class InfoPacker {
public:
    InfoPacker(LPBYTE buffer, DWORD recordSize) : buffer_(buffer), used_(recordSize) {}

    LPWSTR String(const std::u16string& text)
    {
        const size_t offset = Reserve(alignof(WCHAR), (text.size() + 1) * sizeof(WCHAR));
        if (buffer_ == nullptr) {
            return nullptr;
        }
        std::memcpy(buffer_ + offset, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
        return reinterpret_cast<LPWSTR>(buffer_ + offset);
    }

    DEVMODEW* Devmode(const std::vector<BYTE>& devmode)
    {
        if (devmode.empty()) {
            return nullptr;
        }
        const size_t offset = Reserve(8, devmode.size());
        if (buffer_ == nullptr) {
            return nullptr;
        }
        std::memcpy(buffer_ + offset, devmode.data(), devmode.size());
        return reinterpret_cast<DEVMODEW*>(buffer_ + offset);
    }

    size_t Used() const { return used_; }

private:
    size_t Reserve(size_t alignment, size_t bytes)
    {
        used_ = (used_ + alignment - 1) / alignment * alignment;
        const size_t offset = used_;
        used_ += bytes;
        return offset;
    }

    LPBYTE buffer_;
    size_t used_;
};

// Runs `fill` once to count and, when the buffer is large enough, once to write.
// Short or absent buffer: FALSE with ERROR_INSUFFICIENT_BUFFER, *pcbNeeded set, buffer untouched.
template <typename Info, typename Source, typename Fill>
BOOL PackInfo(const Source& source, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbNeeded, Fill fill)
{
    Info scratch{};
    InfoPacker counter(nullptr, sizeof(Info));
    fill(source, &scratch, counter);
    if (counter.Used() > 0xFFFFFFFFu) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    *pcbNeeded = static_cast<DWORD>(counter.Used());
    if (pBuffer == nullptr || cbBuf < *pcbNeeded) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    Info info{};
    InfoPacker writer(pBuffer, sizeof(Info));
    fill(source, &info, writer);
    std::memcpy(pBuffer, &info, sizeof(Info));
    return TRUE;
}

}  // namespace host::internal
