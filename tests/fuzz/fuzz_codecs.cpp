// Setting-store text reaches the fixed-point and base64 decoders unchecked.
#include <cstdint>
#include <vector>

#include "common/services/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The extra zero unit ends the text for ParseFixedPoint, which gets no length; 5 bytes make
    // two units, the odd one dropped.
    std::vector<WCHAR> text(size / 2 + 1, 0);
    for (size_t i = 0; i + 1 < size; i += 2)
        text[i / 2] = static_cast<WCHAR>(data[i] | (data[i + 1] << 8));
    int length = static_cast<int>(size / 2);

    BYTE bytes[64];
    Base64Decode(bytes, sizeof(bytes), text.data(), length);

    INT value = 0;
    int decimals = size > 0 ? data[0] % 4 : 2;
    if (ParseFixedPoint(&value, decimals, text.data()) == 0) {
        WCHAR formatted[kFixedPointChars];
        FormatFixedPoint(formatted, value, decimals);
    }

    WCHAR encoded[128];
    // The stated capacity, 0 to 127, follows the input size: 90 source bytes need 120 base64
    // characters, so size 100 is too tight and size 127 has room.
    Base64Encode(encoded, static_cast<int>(size % 128), data, static_cast<int>(size < 90 ? size : 90));
    return 0;
}
