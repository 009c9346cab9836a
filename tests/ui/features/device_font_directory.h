// Device-font directories built in memory for the font-substitution tests.
#pragma once
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/features/resident_fonts.h"

// Builds the byte image of a font directory from a short list of fonts. DeviceFontDirectory
// reserves room for the records first, appends the names behind them, and puts the two counts in
// front last. Unset members give an ordinary font offered for substitution.
struct DirectoryFont {
    std::u16string name;
    WORD codePage = 1252;
    DWORD flags = kResidentOfferedForSubstitution;
};

// {count; data size; records; names}, each name after the records in record order.
inline std::vector<BYTE> DeviceFontDirectory(const std::vector<DirectoryFont>& fonts)
{
    std::vector<BYTE> data(fonts.size() * kDeviceFontRecordBytes);
    for (size_t i = 0; i < fonts.size(); ++i) {
        ResidentFontRecord record{};
        // Offsets count from the first record, not from the 8-byte header. With two fonts, the
        // first name starts at twice kDeviceFontRecordBytes; a two-letter name and its terminator
        // put the second 6 bytes further.
        record.nameOffset = data.size();
        record.codePage = fonts[i].codePage;
        record.flags = fonts[i].flags;
        record.slot24 = reinterpret_cast<void*>(0x2424);
        std::memcpy(data.data() + i * kDeviceFontRecordBytes, &record, sizeof(record));
        const auto* name = reinterpret_cast<const BYTE*>(fonts[i].name.c_str());
        data.insert(data.end(), name, name + (fonts[i].name.size() + 1) * sizeof(WCHAR));
    }
    std::vector<BYTE> bytes(8);
    const DWORD count = static_cast<DWORD>(fonts.size());
    const DWORD size = static_cast<DWORD>(data.size());
    std::memcpy(bytes.data(), &count, 4);
    std::memcpy(bytes.data() + 4, &size, 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}
