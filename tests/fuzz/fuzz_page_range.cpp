// A definition's page-range text comes from the user and from the world-writable store:
// any text is parsed, and a valid one written in its normal form reads back as the same pages.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ui/features/overlays.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bytes as characters: the grammar's own ones are ASCII, others come as two bytes.
    std::vector<WCHAR> text;
    for (size_t i = 0; i < size; ++i) {
        WCHAR c = data[i];
        if (c >= 0x80 && i + 1 < size)
            c = static_cast<WCHAR>(c << 8 | data[++i]);
        text.push_back(c);
    }
    text.push_back(0);
    WORD pages[kPageBitmapWords];
    const INT result = ParsePageRangeText(text.data(), static_cast<UINT>(text.size()), pages);
    if (result != kPageRangeValid && result != kPageRangeInvalid && result != kPageRangeTooLarge)
        std::abort();
    if (text.size() > kPageRangeChars)
        return 0;
    WCHAR buffer[kPageRangeChars] = {};
    std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
    const INT formatted = FormatPageRangeText(buffer, kPageRangeChars);
    if (formatted != kPageRangeValid) {
        // Refused: the text is as it was.
        if (formatted != result && !(result == kPageRangeValid && formatted == kPageRangeTooLong))
            std::abort();
        if (std::memcmp(buffer, text.data(), text.size() * sizeof(WCHAR)) != 0)
            std::abort();
        return 0;
    }
    // The normal form holds the same pages but page 0, which no page number reaches.
    WORD again[kPageBitmapWords];
    if (ParsePageRangeText(buffer, kPageRangeChars, again) != kPageRangeValid)
        std::abort();
    pages[0] &= static_cast<WORD>(~1u);
    if (std::memcmp(pages, again, sizeof(pages)) != 0)
        std::abort();
    // Written out again, it does not change.
    WCHAR twice[kPageRangeChars];
    std::memcpy(twice, buffer, sizeof(buffer));
    if (FormatPageRangeText(twice, kPageRangeChars) != kPageRangeValid ||
        std::memcmp(twice, buffer, sizeof(buffer)) != 0)
        std::abort();
    return 0;
}
