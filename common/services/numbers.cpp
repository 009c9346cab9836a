// Integer to text and the free-number rule for numbered records.
#include "common/services/codecs.h"

namespace {

// Digits are produced lowest first into a scratch array, then reversed into output, which needs
// room for sign, digits and NUL: 12 characters for an INT, 21 for a LONGLONG.
template <typename Unsigned>
int UnsignedToText(Unsigned magnitude, bool negative, LPWSTR output)
{
    WCHAR digits[24];
    int count = 0;
    // The test comes last so that 0 still yields the digit "0".
    do {
        digits[count++] = static_cast<WCHAR>(u'0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);
    int length = 0;
    if (negative)
        output[length++] = u'-';
    while (count > 0)
        output[length++] = digits[--count];
    output[length] = 0;
    return length;
}

}  // namespace

int IntToText(INT value, LPWSTR output)
{
    // Negating as unsigned also covers the lowest INT: -2147483648 gives 2147483648, where
    // negating the signed value would overflow.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return UnsignedToText(magnitude, value < 0, output);
}

int Int64ToText(LONGLONG value, LPWSTR output)
{
    uint64_t magnitude = value < 0 ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return UnsignedToText(magnitude, value < 0, output);
}

// used must be in ascending order. The number after the highest one in range is preferred, then
// min, then the first gap; -1 means a bad or full range.
INT FirstFreeNumber(INT min, INT max, const INT* used, int count)
{
    if (min > max || min < 0 || max < 0)
        return -1;
    if (used == nullptr)
        return min;
    int first = 0;
    while (first < count && used[first] < min)
        ++first;
    int last = count - 1;
    while (last >= first && used[last] > max)
        --last;
    if (first > last)
        return min;
    if (used[last] < max)
        return used[last] + 1;
    if (used[first] > min)
        return min;
    // With min 1, max 5 and used 1, 2, 5, the step from 2 to 5 returns 3.
    for (int i = first + 1; i <= last; ++i)
        if (used[i] >= used[i - 1] + 2)
            return used[i - 1] + 1;
    return -1;
}
