// The job-information lines of a secure job's clear header and the library's own
// version texts. Nothing here is kept between calls: PDEVs of several threads meet here.
#include "render/output/job_info_lines.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "render/device/render_module.h"
#include "render/device/render_settings.h"

namespace {

constexpr DWORD kVersionBlockMaxBytes = 0xFFFF;   // the root's wLength is a WORD
constexpr std::string_view kKeptKeys[] = {"ComputerName", "UserName", "ReceptionTime"};

bool NamesKeptKey(std::string_view line)
{
    for (std::string_view key : kKeptKeys) {
        // The key may stand anywhere in the line but must match in case: "UserName=anna" is kept,
        // "username=anna" is dropped.
        if (line.find(key) != std::string_view::npos)
            return true;
    }
    return false;
}

// The ANSI form of a WCHAR value, cut to the buffer; "" when absent.
void ToAnsi(const WCHAR* text, UINT chars, char* out, DWORD outSize)
{
    if (out == nullptr || outSize == 0)
        return;
    out[0] = '\0';
    if (text == nullptr || chars == 0)
        return;
    int length = 0;
    while (static_cast<UINT>(length) < chars && text[length] != 0)
        ++length;
    int written = length > 0 ? WideCharToMultiByte(CP_ACP, 0, text, length, out, static_cast<int>(outSize - 1),
                                                   nullptr, nullptr)
                             : 0;
    if (written < 0)
        written = 0;
    out[written] = '\0';
}

// A library built without a version resource; any other error is a failed read.
bool VersionBlockMissing(DWORD error)
{
    return error == ERROR_RESOURCE_DATA_NOT_FOUND || error == ERROR_RESOURCE_TYPE_NOT_FOUND ||
           error == ERROR_RESOURCE_NAME_NOT_FOUND || error == ERROR_RESOURCE_LANG_NOT_FOUND;
}

}  // namespace

// Keeps the lines that name one of kKeptKeys and terminates out after each of them. TRUE does not
// promise that a line was kept: out may be empty, or end early when it is full. The two buffers
// must not overlap, since out is cleared before text is read.
BOOL CopyJobInfoLines(const char* text, DWORD length, char* out, DWORD outSize)
{
    if (out == nullptr || outSize == 0)
        return FALSE;
    out[0] = '\0';
    if (text == nullptr || length < 2)
        return FALSE;
    const std::string_view all(text, strnlen(text, length));
    size_t used = 0;
    size_t start = 0;
    while (start < all.size()) {
        const size_t end = all.find("\r\n", start);
        if (end == std::string_view::npos)
            break;   // a last line without CR LF is not a line
        std::string_view line = all.substr(start, end - start);
        if (line.size() > kJobInfoLineMaxChars)
            line = line.substr(0, kJobInfoLineMaxChars);
        // Taken from the end of the uncut line, so the tail of an overlong line is skipped and not
        // read as a line of its own.
        start = end + 2;
        if (!NamesKeptKey(line))
            continue;
        // The 2 is for CR LF and the 1 for the NUL: the 13 characters of "UserName=anna" need 16
        // free bytes. The first kept line that does not fit ends the copying, even if a shorter
        // one follows.
        if (used + line.size() + 2 + 1 > outSize)
            break;
        std::memcpy(out + used, line.data(), line.size());
        used += line.size();
        out[used++] = '\r';
        out[used++] = '\n';
        out[used] = '\0';
    }
    return TRUE;
}

BOOL GetModuleVersionStrings(char* productName, DWORD nameSize, char* productVersion, DWORD versionSize)
{
    // Given no text, ToAnsi just empties the buffer, so both strings are readable after every
    // return, failed ones included.
    ToAnsi(nullptr, 0, productName, nameSize);
    ToAnsi(nullptr, 0, productVersion, versionSize);
    if (g_renderModule == nullptr)
        return TRUE;
    WCHAR path[MAX_PATH] = {};
    const DWORD pathChars = GetModuleFileNameChecked(g_renderModule, path, MAX_PATH);
    // A count of MAX_PATH means the path was cut, and a cut path could name another file.
    if (pathChars == 0 || pathChars >= MAX_PATH)
        return FALSE;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0)
        return VersionBlockMissing(GetLastError()) ? TRUE : FALSE;
    if (size > kVersionBlockMaxBytes)
        return TRUE;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(path, 0, size, block.data()))
        return VersionBlockMissing(GetLastError()) ? TRUE : FALSE;
    const struct {
        const WCHAR* key;
        char* out;
        DWORD outSize;
    } values[] = {{u"\\StringFileInfo\\000004b0\\ProductName", productName, nameSize},
                  {u"\\StringFileInfo\\000004b0\\ProductVersion", productVersion, versionSize}};
    for (const auto& value : values) {
        LPVOID text = nullptr;
        UINT chars = 0;
        // text points into block, so it has to be converted while block is alive. A key that is
        // not found leaves its string empty and does not fail the call.
        if (VerQueryValueW(block.data(), value.key, &text, &chars) && text != nullptr)
            ToAnsi(static_cast<const WCHAR*>(text), chars, value.out, value.outSize);
    }
    return TRUE;
}
