// Builds compiled resource files (.res) in memory, so that a test can give a
// module a damaged or unusual resource.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

struct ResEntry {
    WORD type;
    WORD id;
    LANGID language;
    std::vector<BYTE> data;
};

std::vector<BYTE> BuildRes(const std::vector<ResEntry>& entries);
// A string-table block of 16 counted strings {u16 length; characters}.
std::vector<BYTE> StringBlock(const std::vector<std::u16string>& strings);
