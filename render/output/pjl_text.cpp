// The one sanitiser of outside text on PJL lines. Bytes 0x80 and above pass
// unchanged: the printer reads the value in the job's code page.
#include "render/output/pjl_text.h"

#include "render/output/commands.h"

namespace {

char PjlSafe(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    return (byte < 0x20 || c == '"') ? ' ' : c;
}

}  // namespace

void SanitizePjlValue(char* text, size_t length)
{
    if (text == nullptr) return;
    for (size_t i = 0; i < length; ++i) text[i] = PjlSafe(text[i]);
}

size_t CopyPjlValue(char* out, size_t outSize, const char* text, size_t textLength)
{
    if (out == nullptr || outSize == 0) return 0;
    size_t n = 0;
    if (text != nullptr) {
        while (n < textLength && n + 1 < outSize && text[n] != '\0') {
            out[n] = PjlSafe(text[n]);
            ++n;
        }
    }
    out[n] = '\0';
    return n;
}

BOOL WritePjlValue(PDEV* pdev, const char* prefix, const char* value, size_t maxLength,
                   const char* suffix)
{
    char clean[kPjlValueMaxBytes + 1];
    const size_t limit = maxLength < kPjlValueMaxBytes ? maxLength : kPjlValueMaxBytes;
    CopyPjlValue(clean, limit + 1, value, limit);
    return WritePjlLine(pdev, prefix, suffix, clean);
}

void WipeSecret(void* data, size_t length)
{
    volatile BYTE* bytes = static_cast<volatile BYTE*>(data);
    for (size_t i = 0; bytes != nullptr && i < length; ++i) bytes[i] = 0;
}
