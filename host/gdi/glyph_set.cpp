// EngComputeGlyphSet: a code page's single bytes as one FD_GLYPHSET block whose
// runs and HGLYPH arrays live in the same engine block (the engine keeps it until EngFreeMem).
#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/gdi/engine_memory.h"
#include "host/testing.h"

#include <winddi_glyphs.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

constexpr ULONG kGlyphSetTag = 0x74655347;  // "GSet" in memory

std::atomic<bool> g_failGlyphSets{false};

void ResetGlyphSets()
{
    g_failGlyphSets = false;
}
// The variable exists for its initialiser, which registers the reset during static initialisation.
const bool g_resetRegistered = host::internal::RegisterReset(&ResetGlyphSets);

struct Mapping {
    WCHAR unicode;
    BYTE code;
};

// Each byte that converts on its own; a byte that fails to convert (a DBCS lead
// byte) is left out, and of bytes sharing one Unicode value the lowest is kept.
std::vector<Mapping> MapBytes(UINT codePage, int first, int count)
{
    std::vector<Mapping> mappings;
    for (int code = first; code < first + count; ++code) {
        const CHAR byte = static_cast<CHAR>(code);
        WCHAR unicode = 0;
        // One byte is offered at a time, and MB_ERR_INVALID_CHARS makes a byte with no character
        // of its own return 0 instead of a default character.
        if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &byte, 1, &unicode, 1) == 1) {
            mappings.push_back({unicode, static_cast<BYTE>(code)});
        }
    }
    // The sort has to be stable: bytes were added in ascending order, so among equal Unicode
    // values the lowest byte stays first, and that is the one std::unique keeps.
    std::stable_sort(mappings.begin(), mappings.end(),
                     [](const Mapping& a, const Mapping& b) { return a.unicode < b.unicode; });
    mappings.erase(std::unique(mappings.begin(), mappings.end(),
                               [](const Mapping& a, const Mapping& b) { return a.unicode == b.unicode; }),
                   mappings.end());
    return mappings;
}

// A run is a stretch of consecutive Unicode values: U+0041, U+0042, U+0061 make two. The fill loop
// in EngComputeGlyphSet must break runs by the same test, because this count sizes its run array.
ULONG CountRuns(const std::vector<Mapping>& mappings)
{
    ULONG runs = 0;
    for (size_t i = 0; i < mappings.size(); ++i) {
        if (i == 0 || mappings[i].unicode != mappings[i - 1].unicode + 1) {
            ++runs;
        }
    }
    return runs;
}

}  // namespace

namespace host {
__attribute__((visibility("default"))) void FailGlyphSets(bool fail)
{
    g_failGlyphSets = fail;
}
}  // namespace host

WINHOSTAPI FD_GLYPHSET* APIENTRY EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars)
{
    HOST_FAULT_SITE("EngComputeGlyphSet");
    // The length is compared with what is left of the 256 bytes, which avoids an overflowing sum:
    // from 0xF0, 16 characters pass and 17 are refused.
    if (nCodePage < 0 || nFirstChar < 0 || cChars <= 0 || nFirstChar > 0xFF || cChars > 0x100 - nFirstChar) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (g_failGlyphSets || host::internal::FailureDue("EngComputeGlyphSet")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const UINT codePage = nCodePage == 0 ? GetACP() : static_cast<UINT>(nCodePage);
    const std::vector<Mapping> mappings = MapBytes(codePage, nFirstChar, cChars);
    if (mappings.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const ULONG runCount = CountRuns(mappings);
    // The block is header, runs, then glyph handles. offsetof is used because the structure
    // already declares one WCRUN, which sizeof would count twice. Three mappings in two runs put
    // the handles after the second run, and total adds three HGLYPHs.
    const size_t runsEnd = offsetof(FD_GLYPHSET, awcrun) + runCount * sizeof(WCRUN);
    const size_t total = runsEnd + mappings.size() * sizeof(HGLYPH);
    auto* block = static_cast<BYTE*>(host::internal::AllocEngineBlock(total, kGlyphSetTag));
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* set = reinterpret_cast<FD_GLYPHSET*>(block);
    auto* runs = reinterpret_cast<WCRUN*>(block + offsetof(FD_GLYPHSET, awcrun));
    auto* glyphs = reinterpret_cast<HGLYPH*>(block + runsEnd);
    set->cjThis = static_cast<ULONG>(total);
    set->flAccel = GS_8BIT_HANDLES;
    set->cGlyphsSupported = static_cast<ULONG>(mappings.size());
    set->cRuns = runCount;
    WCRUN* run = nullptr;
    for (size_t i = 0; i < mappings.size(); ++i) {
        // The null test comes first, so the first pass does not read mappings[-1].
        if (run == nullptr || mappings[i].unicode != mappings[i - 1].unicode + 1) {
            run = run == nullptr ? runs : run + 1;
            run->wcLow = mappings[i].unicode;
            run->cGlyphs = 0;
            // phg points into this same block, so the block cannot be moved or copied byte for
            // byte without resetting these pointers.
            run->phg = &glyphs[i];
        }
        ++run->cGlyphs;
        // The glyph handle is the byte in the code page, which is why GS_8BIT_HANDLES holds.
        glyphs[i] = mappings[i].code;
    }
    return set;
}
