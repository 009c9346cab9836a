// Outside text on PJL lines, cleaned by the shared cleaner (common/services/pjl_safe_text.h).
#include "render/output/pjl_text.h"

#include "common/services/memory.h"
#include "common/services/pjl_safe_text.h"
#include "render/output/commands.h"

namespace {

// Sanitised values are written in pieces of this size; the header's longest (a
// device name in the ANSI code page) fits in one.
constexpr size_t kCleanPieceBytes = 1024;

}  // namespace

BOOL WritePjlValue(PDEV* pdev, const char* prefix, const char* value, size_t length, const char* suffix)
{
    WritePjlLine(pdev, prefix, nullptr, nullptr);
    char clean[kCleanPieceBytes + 1];
    for (size_t done = 0;;) {
        const size_t n = CleanPjlText(clean, sizeof(clean), value != nullptr ? value + done : nullptr, length - done);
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
        put(PjlSafeByte(value[i]));
    for (const char* p = suffix; p != nullptr && *p != '\0'; ++p)
        put(*p);
    text[used] = '\0';
    return used;
}
