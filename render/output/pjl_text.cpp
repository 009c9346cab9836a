// The one sanitiser of outside text on PJL lines. Bytes 0x80 and above pass
// unchanged: the printer reads the value in the job's code page.
#include "render/output/pjl_text.h"

#include "common/services/memory.h"
#include "render/output/commands.h"

namespace {

// Sanitised values are written in pieces of this size; the header's longest (a
// device name in the ANSI code page) fits in one.
constexpr size_t kCleanPieceBytes = 1024;

char PjlSafe(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    return (byte < 0x20 || c == '"') ? ' ' : c;
}

// Copies up to textLength bytes of text (stopping at its NUL) cut to outSize - 1,
// sanitised and terminated. Bytes copied.
size_t CopyClean(char* out, size_t outSize, const char* text, size_t textLength)
{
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

}  // namespace

BOOL WritePjlValue(PDEV* pdev, const char* prefix, const char* value, size_t length, const char* suffix)
{
    WritePjlLine(pdev, prefix, nullptr, nullptr);
    char clean[kCleanPieceBytes + 1];
    for (size_t done = 0;;) {
        const size_t n = CopyClean(clean, sizeof(clean), value != nullptr ? value + done : nullptr, length - done);
        WritePjlLine(pdev, nullptr, nullptr, clean);
        WipeSecret(clean, n);
        done += n;
        if (n < kCleanPieceBytes)
            break;
    }
    return WritePjlLine(pdev, nullptr, suffix, nullptr);
}

size_t AppendPjlValue(char* text, size_t size, size_t used, const char* prefix, const char* value, size_t length,
                      const char* suffix)
{
    if (text == nullptr || size == 0)
        return 0;
    if (used > size - 1)
        used = size - 1;
    auto put = [&](char c) {
        if (used + 1 < size)
            text[used++] = c;
    };
    for (const char* p = prefix; p != nullptr && *p != '\0'; ++p)
        put(*p);
    for (size_t i = 0; value != nullptr && i < length && value[i] != '\0'; ++i)
        put(PjlSafe(value[i]));
    for (const char* p = suffix; p != nullptr && *p != '\0'; ++p)
        put(*p);
    text[used] = '\0';
    return used;
}
