// Build-time generator of the library's double-byte glyph sets (resource type 260):
// each character of a code page, from the system's iconv tables, as runs of
// consecutive Unicode values with the device code of each character.
// Usage: make_glyph_sets <output directory>; writes glyphset_<name>.bin and prints the counts.
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct GlyphSetRecipe {
    const char* name;       // file name part
    const char* codePage;   // iconv name
    bool katakana;          // single bytes 0xA1..0xDF are characters
    std::vector<uint32_t> excluded;   // codes the device's table leaves out
    std::map<uint32_t, uint32_t> preferred;   // Unicode -> code, where the code page has two
};

bool IsPrivateUse(uint32_t unicode)
{
    return unicode >= 0xE000 && unicode <= 0xF8FF;
}

// The one character a code decodes to; 0xFFFFFFFF when it decodes to none or several.
uint32_t Decode(iconv_t cd, uint32_t code)
{
    unsigned char in[2];
    size_t inLength = 0;
    if (code > 0xFF)
        in[inLength++] = static_cast<unsigned char>(code >> 8);
    in[inLength++] = static_cast<unsigned char>(code & 0xFF);
    uint32_t out[4];
    char* inPtr = reinterpret_cast<char*>(in);
    char* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof(out);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLength, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLength != 0)
        return 0xFFFFFFFF;
    return outLeft == sizeof(out) - 4 ? out[0] : 0xFFFFFFFF;
}

// Unicode -> device code; of two codes of one character the first (lower) one, unless preferred.
bool Collect(const GlyphSetRecipe& recipe, std::map<uint32_t, uint32_t>* chars)
{
    iconv_t cd = iconv_open("UCS-4LE", recipe.codePage);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::vector<uint32_t> codes;
    for (uint32_t c = 0x20; c < 0x7F; ++c)
        codes.push_back(c);
    if (recipe.katakana)
        for (uint32_t c = 0xA1; c <= 0xDF; ++c)
            codes.push_back(c);
    for (uint32_t lead = 0x81; lead <= 0xFE; ++lead)
        for (uint32_t trail = 0x40; trail <= 0xFE; ++trail)
            codes.push_back(lead * 256 + trail);
    for (uint32_t code : codes) {
        bool skip = false;
        for (uint32_t x : recipe.excluded)
            skip = skip || x == code;
        const uint32_t unicode = Decode(cd, code);
        if (skip || unicode == 0xFFFFFFFF || unicode > 0xFFFF || unicode < 0x20 || IsPrivateUse(unicode))
            continue;
        chars->emplace(unicode, code);
    }
    iconv_close(cd);
    for (const auto& [unicode, code] : recipe.preferred)
        if (chars->count(unicode) != 0)
            (*chars)[unicode] = code;
    return true;
}

void Put32(std::vector<uint8_t>* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// {cjThis; flAccel 0; cGlyphsSupported; cRuns; runs {u16 wcLow, u16 cGlyphs, u32 0}; u32 codes}
std::vector<uint8_t> Encode(const std::map<uint32_t, uint32_t>& chars, uint32_t* runCount)
{
    std::vector<std::pair<uint32_t, uint32_t>> runs;   // first, count
    for (const auto& entry : chars) {
        if (!runs.empty() && runs.back().first + runs.back().second == entry.first && runs.back().second < 0xFFFF)
            ++runs.back().second;
        else
            runs.push_back({entry.first, 1});
    }
    std::vector<uint8_t> out;
    const auto size = static_cast<uint32_t>(16 + 8 * runs.size() + 4 * chars.size());
    Put32(&out, size);
    Put32(&out, 0);
    Put32(&out, static_cast<uint32_t>(chars.size()));
    Put32(&out, static_cast<uint32_t>(runs.size()));
    for (const auto& [first, count] : runs)
        Put32(&out, first | (count << 16)), Put32(&out, 0);
    for (const auto& entry : chars)
        Put32(&out, entry.second);
    *runCount = static_cast<uint32_t>(runs.size());
    return out;
}

// Code page 932 encodes 373 characters twice; the device knows them by their codes in the IBM rows.
std::map<uint32_t, uint32_t> IbmRowCodes()
{
    std::map<uint32_t, uint32_t> preferred;
    iconv_t cd = iconv_open("UCS-4LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return preferred;
    for (uint32_t code = 0xFA40; code <= 0xFC4B; ++code) {
        const uint32_t unicode = Decode(cd, code);
        if (unicode != 0xFFFFFFFF && preferred.count(unicode) == 0)
            preferred[unicode] = code;
    }
    iconv_close(cd);
    return preferred;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_glyph_sets <output directory>\n");
        return 2;
    }
    const GlyphSetRecipe recipes[] = {
        {"sjis", "CP932", true, {}, IbmRowCodes()},
        {"big5", "CP950", false, {}, {{0x2550, 0xF9F9}}},
        {"gb", "CP936", false, {}, {}},
        // the device's Hangeul table predates the euro sign and the registered sign of KS X 1001
        {"ksc", "CP949", false, {0xA2E6, 0xA2E7}, {}},
    };
    for (const GlyphSetRecipe& recipe : recipes) {
        std::map<uint32_t, uint32_t> chars;
        if (!Collect(recipe, &chars)) {
            std::fprintf(stderr, "make_glyph_sets: no iconv table for %s\n", recipe.codePage);
            return 1;
        }
        uint32_t runs = 0;
        const std::vector<uint8_t> bytes = Encode(chars, &runs);
        const std::string path = std::string(argv[1]) + "/glyphset_" + recipe.name + ".bin";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            std::fprintf(stderr, "make_glyph_sets: cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(file);
        std::printf("%s: %u runs, %zu characters\n", recipe.name, runs, chars.size());
    }
    return 0;
}
