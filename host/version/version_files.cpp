// GetFileVersionInfoSizeW and GetFileVersionInfoW: the RT_VERSION resource 1 of a module file,
// found as the host's resource lookup finds it (ELF ".rsrc" section or .res data file), read
// from the file itself so that nothing is loaded or logged as a module load.
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "host/base/fault_site.h"
#include "host/kernel32/modules.h"
#include "host/kernel32/res_format.h"
#include "host/kernel32/sandbox.h"

namespace host::internal {
namespace {

constexpr WORD kVersionType = 16;          // RT_VERSION
constexpr WORD kVersionId = VS_VERSION_INFO;
constexpr size_t kNodeHeaderBytes = 6;     // wLength, wValueLength, wType
constexpr std::streamoff kMaxModuleBytes = 1ll << 30;

bool ReadFileBytes(const std::string& linuxPath, size_t limit, std::vector<BYTE>* bytes)
{
    std::ifstream file(linuxPath, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    std::streamoff size = file.tellg();
    if (size < 0 || size > kMaxModuleBytes)
        return false;
    bytes->resize(std::min(static_cast<size_t>(size), limit));
    file.seekg(0);
    return static_cast<bool>(file.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(bytes->size())));
}

// The resources of a module file; false with the Windows error.
bool ResourcesOfFile(LPCWSTR fileName, std::shared_ptr<const ResourceImage>* image, DWORD* error)
{
    MappedPath mapped;
    if (!MapWindowsPath(fileName, &mapped, error))
        return false;
    struct stat info;
    if (stat(mapped.linuxPath.c_str(), &info) != 0) {
        *error = mapped.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        return false;
    }
    std::vector<BYTE> start;
    if (S_ISDIR(info.st_mode) || !ReadFileBytes(mapped.linuxPath, kEmptyEntrySize, &start)) {
        *error = ERROR_ACCESS_DENIED;
        return false;
    }
    if (start.size() >= sizeof(kElfMagic) && memcmp(start.data(), kElfMagic, sizeof(kElfMagic)) == 0) {
        *image = ElfResourceImage(mapped.linuxPath);
        if (*image == nullptr)
            *error = ERROR_RESOURCE_DATA_NOT_FOUND;   // a module without a resource section
        return *image != nullptr;
    }
    if (!IsResourceFile(start.data(), start.size())) {
        *error = ERROR_BAD_EXE_FORMAT;
        return false;
    }
    auto parsed = std::make_shared<ResourceImage>();
    if (!ReadFileBytes(mapped.linuxPath, SIZE_MAX, &parsed->bytes) || !ParseResourceFile(parsed.get())) {
        *error = ERROR_BAD_EXE_FORMAT;
        return false;
    }
    *image = std::move(parsed);
    return true;
}

// The bytes of the file's version resource in the system's choice of language.
bool ReadVersionBlock(LPCWSTR fileName, std::vector<BYTE>* block, DWORD* error)
{
    std::shared_ptr<const ResourceImage> image;
    if (!ResourcesOfFile(fileName, &image, error))
        return false;
    ResourceId type;
    type.ordinal = kVersionType;
    ResourceId name;
    name.ordinal = kVersionId;
    const ResourceEntry* entry = FindEntryOfChoice(*image, type, name, error);
    if (entry == nullptr)
        return false;
    if (entry->size < kNodeHeaderBytes) {
        *error = ERROR_RESOURCE_DATA_NOT_FOUND;   // too short to be a VS_VERSIONINFO
        return false;
    }
    const BYTE* data = image->bytes.data() + entry->offset;
    block->assign(data, data + entry->size);
    return true;
}

}  // namespace
}  // namespace host::internal

// The size is the resource's own (Windows adds room for its ANSI conversions; nothing
// here needs it). *lpdwHandle is documented as set to zero.
WINHOSTAPI DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle)
{
    HOST_FAULT_SITE("GetFileVersionInfoSizeW");
    if (lpdwHandle != nullptr)
        *lpdwHandle = 0;
    if (lptstrFilename == nullptr || *lptstrFilename == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (host::internal::FailureDue("GetFileVersionInfoSizeW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    std::vector<BYTE> block;
    DWORD error = ERROR_SUCCESS;
    if (!host::internal::ReadVersionBlock(lptstrFilename, &block, &error)) {
        SetLastError(error);
        return 0;
    }
    return static_cast<DWORD>(block.size());
}

// A buffer below the 6-byte root header gives FALSE with ERROR_INSUFFICIENT_BUFFER and is
// left untouched; bytes past dwLen are never written.
WINHOSTAPI BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData)
{
    HOST_FAULT_SITE("GetFileVersionInfoW");
    (void)dwHandle;
    if (lptstrFilename == nullptr || *lptstrFilename == 0 || lpData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (host::internal::FailureDue("GetFileVersionInfoW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::vector<BYTE> block;
    DWORD error = ERROR_SUCCESS;
    if (!host::internal::ReadVersionBlock(lptstrFilename, &block, &error)) {
        SetLastError(error);
        return FALSE;
    }
    if (dwLen < host::internal::kNodeHeaderBytes) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    size_t copied = std::min<size_t>(dwLen, block.size());
    memcpy(lpData, block.data(), copied);
    // The root claims no more than the caller holds: VerQueryValueW sees no buffer size.
    WORD rootLength;
    memcpy(&rootLength, lpData, sizeof(rootLength));
    if (rootLength > copied) {
        rootLength = static_cast<WORD>(copied);
        memcpy(lpData, &rootLength, sizeof(rootLength));
    }
    return TRUE;
}
