// The code pages behind MultiByteToWideChar and WideCharToMultiByte: each is a
// decoder and an encoder over a whole string, listed in codepage.cpp.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace host::internal {

// Appends the UTF-16 of `bytes`; false when `strict` and a sequence is invalid.
using DecodeFunction = bool (*)(std::string_view bytes, bool strict, std::u16string& out);
// Appends the bytes of `text`. Unmappable units become `defaultChar` (the code
// page's own when NULL) and set usedDefault; false when `strict` and one is met.
using EncodeFunction = bool (*)(std::u16string_view text, bool strict, const char* defaultChar, std::string& out,
                                bool& usedDefault);

bool DecodeUtf8(std::string_view bytes, bool strict, std::u16string& out);
bool EncodeUtf8(std::u16string_view text, bool strict, const char* defaultChar, std::string& out, bool& usedDefault);
// Appends one code point (at most U+10FFFF, no surrogate) as UTF-8.
void AppendUtf8(char32_t code, std::string& out);
bool Decode1252(std::string_view bytes, bool strict, std::u16string& out);
bool Encode1252(std::u16string_view text, bool strict, const char* defaultChar, std::string& out, bool& usedDefault);
bool Decode437(std::string_view bytes, bool strict, std::u16string& out);
bool Encode437(std::u16string_view text, bool strict, const char* defaultChar, std::string& out, bool& usedDefault);
bool Decode932(std::string_view bytes, bool strict, std::u16string& out);
bool Encode932(std::u16string_view text, bool strict, const char* defaultChar, std::string& out, bool& usedDefault);

// Tables from glibc's converters (codepage_tables.cpp); CP_SYMBOL is U+F000 + byte.
#define HOST_TABLE_PAGE_DECL(id)                                                                   \
    bool Decode##id(std::string_view bytes, bool strict, std::u16string& out);                    \
    bool Encode##id(std::u16string_view text, bool strict, const char* defaultChar, std::string& out, bool& usedDefault);
HOST_TABLE_PAGE_DECL(874)
HOST_TABLE_PAGE_DECL(936)
HOST_TABLE_PAGE_DECL(949)
HOST_TABLE_PAGE_DECL(950)
HOST_TABLE_PAGE_DECL(1250)
HOST_TABLE_PAGE_DECL(1251)
HOST_TABLE_PAGE_DECL(1253)
HOST_TABLE_PAGE_DECL(1254)
HOST_TABLE_PAGE_DECL(1255)
HOST_TABLE_PAGE_DECL(1256)
HOST_TABLE_PAGE_DECL(1257)
HOST_TABLE_PAGE_DECL(1258)
HOST_TABLE_PAGE_DECL(1361)
HOST_TABLE_PAGE_DECL(Symbol)
#undef HOST_TABLE_PAGE_DECL

}  // namespace host::internal
