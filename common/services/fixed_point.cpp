// Fixed-point decimal text. Parsing runs in unsigned arithmetic so that the
// 32-bit wrap of oversized text is defined.
#include "common/services/codecs.h"

#include <algorithm>

namespace {

bool IsDigit(WCHAR c)
{
    return c >= u'0' && c <= u'9';
}

}  // namespace

int ParseFixedPoint(INT* value, int decimals, LPCWSTR text)
{
    if (text == nullptr)
        text = u"";
    const WCHAR* p = text;
    bool negative = *p == u'-';
    if (negative)
        ++p;
    uint32_t accumulated = 0;
    for (; IsDigit(*p); ++p)
        accumulated = accumulated * 10u + static_cast<uint32_t>(*p - u'0');
    int taken = 0;
    if (*p == u'.') {
        for (++p; IsDigit(*p); ++p) {
            if (taken < decimals) {
                accumulated = accumulated * 10u + static_cast<uint32_t>(*p - u'0');
                ++taken;
            }
        }
    }
    if (*p != 0)
        return 1;
    for (; taken < decimals; ++taken)
        accumulated *= 10u;
    *value = static_cast<INT>(negative ? 0u - accumulated : accumulated);
    return 0;
}

void FormatFixedPoint(LPWSTR output, INT value, int decimals)
{
    decimals = std::clamp(decimals, 0, 9);
    // The magnitude as digits, lowest first; at least decimals + 1 of them so
    // that a zero integral part still shows its "0".
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    WCHAR digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<WCHAR>(u'0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);
    while (count < decimals + 1)
        digits[count++] = u'0';

    WCHAR* out = output;
    if (value < 0)
        *out++ = u'-';
    for (int i = count - 1; i >= 0; --i) {
        *out++ = digits[i];
        if (i == decimals && decimals > 0)
            *out++ = u'.';
    }
    *out = 0;
}
