// Windows code pages built from glibc's converters, each table read once on first
// use: the single-byte pages 874 and 1250-1258 and the double-byte pages 936, 949,
// 950 and 1361. A byte is a lead byte when glibc decodes it only with a trail byte.
// Encoding reverses decoding (no best fit); of two codes of one character the
// lowest wins, except on 950, whose box-drawing and numeral duplicates Windows
// writes with the later codes. CP_SYMBOL maps bytes to U+F000 + byte.
#include <iconv.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "host/kernel32/codepages.h"

namespace host::internal {
namespace {

// A byte is either single or lead, never both, because BuildTable tries pairs only for bytes that
// have no character of their own. Once built, a page is only read.
struct TablePage {
    bool doubleByte = false;
    std::vector<char16_t> single = std::vector<char16_t>(256);        // 0 = none (byte 0 is U+0000 itself)
    std::vector<bool> lead = std::vector<bool>(256);
    std::vector<char16_t> pair = std::vector<char16_t>(0x10000);       // by lead << 8 | trail; 0 = none
    std::vector<WORD> fromUnicode = std::vector<WORD>(0x10000);        // 0 = none
    bool hasNul = true;
};

// Returns the one UTF-16 unit the bytes stand for, or 0 if they are invalid, incomplete or need a
// surrogate pair. A 0 cannot be told from a real U+0000, which is why byte 0 is kept out of the
// tables.
char16_t DecodeBytes(iconv_t cd, const unsigned char* bytes, size_t count)
{
    char16_t unit[2] = {};
    char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
    char* out = reinterpret_cast<char*>(unit);
    size_t inLeft = count;
    size_t outLeft = sizeof unit;
    size_t done = iconv(cd, &in, &inLeft, &out, &outLeft);
    // A held-back letter counts as consumed but is not written yet, leaving outLeft at 4. Without
    // this flush the check below would take such letters for undefined bytes.
    if (done != static_cast<size_t>(-1))  // 1255 and 1258 hold a base letter back for a combining mark
        done = iconv(cd, nullptr, nullptr, &out, &outLeft);
    // After an error the flush was skipped, so this reset keeps one failed probe from affecting
    // the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return done != static_cast<size_t>(-1) && inLeft == 0 && outLeft == sizeof unit - 2 ? unit[0] : 0;
}

// Only 1361 has a name that differs from "CP" plus its number; null makes BuildTable compose that
// form, as in "CP1250".
const char* IconvName(UINT codePage)
{
    switch (codePage) {
    case 874: return "CP874";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1361: return "JOHAB";
    default: return nullptr;
    }
}

// Probes the single bytes, then pairs for the bytes left over, then inverts both into fromUnicode.
// Null means glibc could not open the converter.
std::unique_ptr<TablePage> BuildTable(UINT codePage)
{
    auto table = std::make_unique<TablePage>();
    std::string name = IconvName(codePage) != nullptr ? IconvName(codePage) : "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open("UTF-16LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    for (int byte = 1; byte < 256; ++byte) {
        const unsigned char one = static_cast<unsigned char>(byte);
        table->single[byte] = DecodeBytes(cd, &one, 1);
    }
    // Only bytes from 0x80 up without a character of their own are tried as leads. One trail byte
    // that decodes is enough to mark the lead.
    for (int lead = 0x80; lead < 256; ++lead) {
        if (table->single[lead] != 0)
            continue;
        for (int trail = 0x30; trail < 256; ++trail) {
            const unsigned char two[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            const char16_t unicode = DecodeBytes(cd, two, 2);
            table->pair[lead << 8 | trail] = unicode;
            if (unicode != 0)
                table->lead[lead] = true, table->doubleByte = true;
        }
    }
    iconv_close(cd);
    const bool laterWins = codePage == 950;
    // The first code offered keeps a character, except on 950, where each later one replaces it.
    // With 0xA1A1 and 0xA2A2 sharing a character, 936 would keep the former and 950 the latter.
    // Unassigned codes carry 0 and are dropped, so the slot of U+0000 stays empty.
    auto claim = [&](WORD code, char16_t unicode) {
        if (unicode != 0 && (table->fromUnicode[unicode] == 0 || laterWins))
            table->fromUnicode[unicode] = code;
    };
    for (int byte = 1; byte < 256; ++byte)
        if (table->fromUnicode[table->single[byte]] == 0)
            claim(static_cast<WORD>(byte), table->single[byte]);
    // On 950 this can overwrite a character that a single byte has claimed, so the loop that
    // restores the single bytes has to come after it.
    for (int code = 0x8000; code < 0x10000; ++code)
        claim(static_cast<WORD>(code), table->pair[code]);
    // single bytes keep their own characters (a double-byte duplicate never takes them)
    for (int byte = 1; byte < 256; ++byte)
        if (table->single[byte] != 0)
            table->fromUnicode[table->single[byte]] = static_cast<WORD>(byte);
    return table;
}

// The lock is held while a table is built, so threads asking for the same page build it once,
// though a caller for another page waits too. Entries are never erased or changed, so the pointer
// may be used after the lock is released. A failed build is stored as null and not tried again.
const TablePage* TableOf(UINT codePage)
{
    static std::mutex lock;
    static std::map<UINT, std::unique_ptr<TablePage>> tables;  // guarded by lock; never freed
    std::lock_guard guard(lock);
    auto found = tables.find(codePage);
    if (found == tables.end())
        found = tables.emplace(codePage, BuildTable(codePage)).first;
    return found->second.get();
}

// Returns false if the page has no table, strict or not; otherwise only strict input can fail. On
// failure out may hold a partial result.
bool DecodeTable(UINT codePage, std::string_view bytes, bool strict, std::u16string& out)
{
    const TablePage* table = TableOf(codePage);
    if (table == nullptr)
        return false;
    for (size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // Byte 0 needs its own test because its slot in single is 0, which otherwise means
        // undefined.
        if (byte == 0 || table->single[byte] != 0) {
            out.push_back(byte == 0 ? 0 : table->single[byte]);
            ++i;
            continue;
        }
        if (table->lead[byte] && i + 1 < bytes.size()) {
            const auto trail = static_cast<unsigned char>(bytes[i + 1]);
            const char16_t unicode = table->pair[byte << 8 | trail];
            if (unicode == 0 && strict)
                return false;
            out.push_back(unicode != 0 ? unicode : u'?');
            // An unassigned pair is consumed whole if its second byte is 0x40 or more. On 936,
            // 0x81 0x20 gives "?" and then a space, so the space is not lost. Assigned pairs
            // always advance by 2, even with a trail byte below 0x40.
            i += unicode != 0 || trail >= 0x40 ? 2 : 1;  // a trail byte that cannot be one is read again
            continue;
        }
        // Reached by an undefined byte and by a lead byte that ends the input.
        if (strict)
            return false;
        out.push_back(u'?');
        ++i;
    }
    return true;
}

// The reverse of DecodeTable, one UTF-16 unit at a time, so a surrogate pair gives two default
// characters. False means only that the page has no table; usedDefault is set, never cleared.
bool EncodeTable(UINT codePage, std::u16string_view text, const char* defaultChar, std::string& out,
                 bool& usedDefault)
{
    const TablePage* table = TableOf(codePage);
    if (table == nullptr)
        return false;
    for (char16_t c : text) {
        // U+0000 is handled apart because a 0 in fromUnicode means unmappable and would bring in
        // the default character.
        const WORD code = c == 0 ? 0 : table->fromUnicode[c];
        if (c == 0) {
            out.push_back('\0');
        } else if (code > 0xFF) {
            out.push_back(static_cast<char>(code >> 8));
            out.push_back(static_cast<char>(code & 0xFF));
        } else if (code != 0) {
            out.push_back(static_cast<char>(code));
        } else {
            usedDefault = true;
            if (defaultChar == nullptr)
                out.push_back('?');
            else if (table->lead[static_cast<unsigned char>(defaultChar[0])] && defaultChar[1] != 0)
                out.append(defaultChar, 2);
            else
                out.push_back(defaultChar[0]);
        }
    }
    return true;
}

}  // namespace

// The id is both pasted into the function names and passed on as the page number. Encode ignores
// its bool, which carries WC_ERR_INVALID_CHARS: WideCharToMultiByte rejects that flag for these
// pages beforehand.
#define HOST_TABLE_PAGE(id)                                                                                     \
    bool Decode##id(std::string_view bytes, bool strict, std::u16string& out)                                  \
    {                                                                                                           \
        return DecodeTable(id, bytes, strict, out);                                                             \
    }                                                                                                           \
    bool Encode##id(std::u16string_view text, bool, const char* defaultChar, std::string& out, bool& usedDefault) \
    {                                                                                                           \
        return EncodeTable(id, text, defaultChar, out, usedDefault);                                            \
    }
// A page added here also needs its row in kCodePages, or FindCodePage will not reach it. 437, 932
// and 1252 are absent because they have functions of their own.
HOST_TABLE_PAGE(874)
HOST_TABLE_PAGE(936)
HOST_TABLE_PAGE(949)
HOST_TABLE_PAGE(950)
HOST_TABLE_PAGE(1250)
HOST_TABLE_PAGE(1251)
HOST_TABLE_PAGE(1253)
HOST_TABLE_PAGE(1254)
HOST_TABLE_PAGE(1255)
HOST_TABLE_PAGE(1256)
HOST_TABLE_PAGE(1257)
HOST_TABLE_PAGE(1258)
HOST_TABLE_PAGE(1361)
#undef HOST_TABLE_PAGE

bool DecodeSymbol(std::string_view bytes, bool, std::u16string& out)
{
    for (char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        // Control bytes stay as they are: 0x1F gives U+001F, while 0x20 gives U+F020 and 0x41
        // gives U+F041.
        out.push_back(static_cast<char16_t>(value < 0x20 ? value : 0xF000 + value));
    }
    return true;
}

// Accepts the U+F000 range and plain values up to 0xFF alike, so U+0041 and U+F041 both give 0x41.
// Bytes survive decoding and encoding, but U+0041 comes back as U+F041.
bool EncodeSymbol(std::u16string_view text, bool, const char* defaultChar, std::string& out, bool& usedDefault)
{
    for (char16_t c : text) {
        if (c <= 0xFF || (c >= 0xF000 && c <= 0xF0FF)) {
            out.push_back(static_cast<char>(c & 0xFF));
        } else {
            usedDefault = true;
            out.push_back(defaultChar != nullptr ? defaultChar[0] : '?');
        }
    }
    return true;
}

}  // namespace host::internal
