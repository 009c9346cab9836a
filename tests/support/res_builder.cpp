// The .res layout: each entry a header {DataSize, HeaderSize, type, name,
// DataVersion, MemoryFlags, LanguageId, Version, Characteristics}, data
// DWORD-aligned; the file starts with an empty entry.
#include "tests/support/res_builder.h"

namespace {

void PutWord(std::vector<BYTE>& out, WORD value)
{
    out.push_back(static_cast<BYTE>(value));
    out.push_back(static_cast<BYTE>(value >> 8));
}

void PutDword(std::vector<BYTE>& out, DWORD value)
{
    PutWord(out, static_cast<WORD>(value));
    PutWord(out, static_cast<WORD>(value >> 16));
}

void Align4(std::vector<BYTE>& out)
{
    while (out.size() % 4 != 0)
        out.push_back(0);
}

void PutEntry(std::vector<BYTE>& out, WORD type, WORD id, LANGID language, const std::vector<BYTE>& data,
              WORD memoryFlags = 0x1030)
{
    PutDword(out, static_cast<DWORD>(data.size()));
    PutDword(out, 32);   // header size with ordinal type and name
    PutWord(out, 0xFFFF);
    PutWord(out, type);
    PutWord(out, 0xFFFF);
    PutWord(out, id);
    PutDword(out, 0);                 // DataVersion
    PutWord(out, memoryFlags);
    PutWord(out, language);
    PutDword(out, 0);                 // Version
    PutDword(out, 0);                 // Characteristics
    out.insert(out.end(), data.begin(), data.end());
    Align4(out);
}

}  // namespace

std::vector<BYTE> BuildRes(const std::vector<ResEntry>& entries)
{
    std::vector<BYTE> out;
    PutEntry(out, 0, 0, 0, {}, 0);
    for (const ResEntry& entry : entries)
        PutEntry(out, entry.type, entry.id, entry.language, entry.data);
    return out;
}

std::vector<BYTE> StringBlock(const std::vector<std::u16string>& strings)
{
    std::vector<BYTE> out;
    for (size_t i = 0; i < 16; ++i) {
        const std::u16string text = i < strings.size() ? strings[i] : std::u16string();
        PutWord(out, static_cast<WORD>(text.size()));
        for (char16_t c : text)
            PutWord(out, static_cast<WORD>(c));
    }
    return out;
}
