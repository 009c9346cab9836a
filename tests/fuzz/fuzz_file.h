// The fuzzed bytes as a file in a sandbox, where the readers open their files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "host/testing.h"

// Replaces the file at the Linux path with the bytes: a new file, since an installed one
// is a link to the package's own.
inline void WriteFileBytes(const std::string& linuxPath, const void* data, size_t size)
{
    std::remove(linuxPath.c_str());
    std::ofstream(linuxPath, std::ios::binary)
        .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The bytes of the file at the Linux path; empty when there is none.
inline std::string ReadFileBytes(const std::string& linuxPath)
{
    std::ifstream in(linuxPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the bytes to C:\fuzz\<name> (the sandbox is made on first use) and gives its Windows path.
inline const char16_t* WriteFuzzFile(const char16_t* path, const uint8_t* data, size_t size)
{
    static const std::string linuxPath = [path] {
        host::MakeFreshSandbox();
        CreateDirectoryW(u"C:\\fuzz", nullptr);
        return host::LinuxPathOf(path);
    }();
    WriteFileBytes(linuxPath, data, size);
    return path;
}
