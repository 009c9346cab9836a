/*
 * Cleans text for PJL in one forward pass, replacing units one for one, so lengths never grow and
 * a text can be cleaned over itself.
 */
#include "common/services/pjl_safe_text.h"

size_t CleanPjlText(char* out, size_t outSize, const char* text, size_t length)
{
    if (out == nullptr || outSize == 0)
        return 0;
    size_t n = 0;
    if (text != nullptr) {
        // n + 1 keeps room for the NUL: outSize 4 takes at most 3 bytes.
        while (n < length && n + 1 < outSize && text[n] != '\0') {
            out[n] = PjlSafeByte(text[n]);
            ++n;
        }
    }
    out[n] = '\0';
    return n;
}

size_t CleanPjlTextW(WCHAR* text, size_t chars)
{
    size_t n = 0;
    while (text != nullptr && n < chars && text[n] != 0) {
        text[n] = PjlSafeChar(text[n]);
        ++n;
    }
    return n;
}
