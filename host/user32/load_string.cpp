// LoadStringW over RT_STRING blocks: string id is entry id % 16 of block id / 16 + 1,
// each entry a WORD count and that many characters, read within the block's size.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "host/base/fault_site.h"
#include "host/kernel32/modules.h"
#include "host/kernel32/res_format.h"

namespace {

constexpr UINT kStringsPerBlock = 16;

// The counted string `index` of a block; false when the block ends before it.
bool StringInBlock(const BYTE* block, DWORD size, UINT index, const WCHAR** text, WORD* length)
{
    size_t words = size / sizeof(WORD);
    size_t at = 0;
    for (;; --index) {
        if (at >= words)
            return false;
        WORD count;
        memcpy(&count, block + at * sizeof(WORD), sizeof(count));
        if (index == 0) {
            if (count > words - at - 1)
                return false;  // a count past the block's end: a damaged block
            *text = reinterpret_cast<const WCHAR*>(block + (at + 1) * sizeof(WORD));
            *length = count;
            return true;
        }
        at += 1 + static_cast<size_t>(count);
    }
}

}  // namespace

// Copies string uID in the system's choice of language (as FindResourceW chooses):
// at most cchBufferMax - 1 characters and a NUL, returning the count. cchBufferMax 0
// stores a read-only pointer to the (not NUL-terminated) string in *lpBuffer and
// returns its length. A missing string returns 0; an empty one writes "" too.
WINHOSTAPI int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax)
{
    HOST_FAULT_SITE("LoadStringW");
    if (lpBuffer == nullptr || cchBufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::shared_ptr<const host::internal::ResourceImage> image;
    if (!host::internal::ResourceImageOfModule(hInstance, &image)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (image == nullptr) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);  // an ELF module: no resources here
        return 0;
    }
    DWORD error = ERROR_SUCCESS;
    const host::internal::ResourceEntry* block = host::internal::FindEntryOfChoice(
        *image, host::internal::ResourceIdOf(RT_STRING),
        host::internal::ResourceIdOf(MAKEINTRESOURCEW(uID / kStringsPerBlock + 1)), &error);
    const WCHAR* text = nullptr;
    WORD length = 0;
    if (block == nullptr) {
        SetLastError(error);
        return 0;
    }
    if (!StringInBlock(image->bytes.data() + block->offset, block->size, uID % kStringsPerBlock, &text, &length)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    if (cchBufferMax == 0) {
        *reinterpret_cast<const WCHAR**>(lpBuffer) = text;
        return length;
    }
    int copied = std::min<int>(length, cchBufferMax - 1);
    std::copy(text, text + copied, lpBuffer);
    lpBuffer[copied] = 0;
    return copied;
}
