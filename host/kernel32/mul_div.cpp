// MulDiv: the scaling the UI uses for points to pixels.
#include <windows.h>

#include <cstdlib>
#include <limits>

// Multiplies in 64 bits, so the product of two ints cannot overflow, and returns -1 for a zero
// divisor or a result outside int.
WINHOSTAPI int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    if (nDenominator == 0) {
        return -1;
    }
    const long long product = static_cast<long long>(nNumber) * nNumerator;
    // Half the divisor added before the truncating division rounds halves away from zero: 5 * 1 /
    // 2 gives (5 + 1) / 2 = 3.
    const long long magnitude = (std::llabs(product) + std::llabs(static_cast<long long>(nDenominator)) / 2) /
                                std::llabs(static_cast<long long>(nDenominator));
    const bool negative = (product < 0) != (nDenominator < 0);
    const long long result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min()) {
        return -1;
    }
    return static_cast<int>(result);
}
