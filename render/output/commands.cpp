// The command primitives on top of WriteSpool and the driver's own formatter.
// A language switch is taken back only by the mark the primitives keep of the switch
// they last wrote, never by looking at what the spool buffer happens to end with.
#include "render/output/commands.h"

#include <initializer_list>

#include "render/device/pdev.h"
#include "render/output/spool_writer.h"

namespace {

constexpr DWORD kSwitchBytes = 4;   // ESC % 0 A / ESC % 0 B

DWORD TextLength(const char* text)
{
    DWORD length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

void WriteText(PDEV* pdev, const char* text)
{
    DWORD accepted = 0;
    WriteSpool(pdev, reinterpret_cast<const BYTE*>(text), TextLength(text), &accepted);
}

bool SamePrefix(const char* a, const char* b)
{
    for (; *a != 0 || *b != 0; ++a, ++b) {
        if (*a != *b)
            return false;
    }
    return true;
}

// Bounded writer of the formatter: counts what it wrote, drops what does not fit.
struct TextSink {
    char* out;
    DWORD limit;   // characters that fit, without the NUL
    DWORD used;

    void Put(char c)
    {
        if (used < limit)
            out[used++] = c;
    }
    void PutText(const char* text)
    {
        for (; *text != 0; ++text)
            Put(*text);
    }
    // Digits of magnitude in base, at least minDigits of them.
    void PutNumber(unsigned int magnitude, unsigned int base, DWORD minDigits)
    {
        char digits[32];
        DWORD count = 0;
        do {
            digits[count++] = "0123456789ABCDEF"[magnitude % base];
            magnitude /= base;
        } while (magnitude != 0);
        while (count < minDigits && count < sizeof(digits))
            digits[count++] = '0';
        while (count > 0)
            Put(digits[--count]);
    }
    void PutSigned(int value, DWORD minDigits)
    {
        // Negated as unsigned so that INT_MIN keeps its magnitude.
        unsigned int magnitude = static_cast<unsigned int>(value);
        if (value < 0) {
            Put('-');
            magnitude = 0u - magnitude;
        }
        PutNumber(magnitude, 10, minDigits);
    }
    // 24.8 fixed point: the whole part, then up to three decimals without trailing zeros.
    void PutFixed(int value)
    {
        unsigned int magnitude = static_cast<unsigned int>(value);
        if (value < 0) {
            Put('-');
            magnitude = 0u - magnitude;
        }
        PutNumber(magnitude >> 8, 10, 1);
        const unsigned int fraction = magnitude & 0xFF;
        if (fraction == 0)
            return;
        Put('.');
        unsigned int thousandths = (((fraction * 100000u) >> 8) + 50u) / 100u;   // 4 .. 996
        for (unsigned int place = 100; place > 0 && thousandths != 0; place /= 10) {
            Put(static_cast<char>('0' + thousandths / place));
            thousandths %= place;
        }
    }
};

}  // namespace

BOOL SetHpgl2Mode(PDEV* pdev, BOOL hpgl2)
{
    OutputState& state = pdev->output;
    const DWORD target = hpgl2 ? kLanguageHpgl2 : kLanguagePcl;
    if (target == state.currentLanguage)
        return TRUE;
    const OutputBuffer& spool = pdev->spool;
    const bool takeBack = state.switchMark >= kSwitchBytes && state.switchMark == spool.fill &&
                          state.switchLanguage == state.currentLanguage && spool.base != nullptr;
    if (takeBack) {
        pdev->spool.cursor -= kSwitchBytes;
        pdev->spool.fill -= kSwitchBytes;
        state.switchMark = 0;
    } else {
        const DWORD fillBefore = spool.fill;
        WritePclEscape(pdev, "\x1b%", hpgl2 ? 'b' : 'a', "0", TRUE);
        if (hpgl2)
            state.lastEscapePrefix[0] = 0;
        // Only a switch that landed in the spool buffer can be taken back there.
        const bool marked = spool.fill == fillBefore + kSwitchBytes && !SecureStreamTakesWrites(pdev);
        state.switchMark = marked ? spool.fill : 0;
        state.switchLanguage = target;
    }
    state.currentLanguage = target;
    return TRUE;
}

BOOL WritePclEscape(PDEV* pdev, const char* prefix, char letter, const char* value, BOOL final)
{
    OutputState& state = pdev->output;
    if (prefix == nullptr)
        prefix = "";
    if (state.lastEscapeClosed != 0 || !SamePrefix(prefix, state.lastEscapePrefix)) {
        WriteText(pdev, prefix);
        // A prefix too long to remember is never joined.
        const DWORD length = TextLength(prefix);
        const DWORD kept = length < sizeof(state.lastEscapePrefix) ? length : 0;
        for (DWORD i = 0; i < kept; ++i)
            state.lastEscapePrefix[i] = prefix[i];
        state.lastEscapePrefix[kept] = 0;
    }
    if (value != nullptr)
        WriteText(pdev, value);
    if (letter != 0) {
        const char shown = final && letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 32) : letter;
        DWORD accepted = 0;
        WriteSpool(pdev, reinterpret_cast<const BYTE*>(&shown), 1, &accepted);
    }
    state.lastEscapeClosed = final ? 1 : 0;
    return TRUE;
}

BOOL WritePjlLine(PDEV* pdev, const char* prefix, const char* suffix, const char* value)
{
    for (const char* part : {prefix, value, suffix}) {
        if (part != nullptr)
            WriteText(pdev, part);
    }
    return TRUE;
}

BOOL WritePclData(PDEV* pdev, const BYTE* data, DWORD length)
{
    SetHpgl2Mode(pdev, FALSE);
    DWORD accepted = 0;
    WriteSpool(pdev, data, length, &accepted);
    return TRUE;
}

void Hpgl2Printf(PDEV* pdev, const char* format, ...)
{
    SetHpgl2Mode(pdev, TRUE);
    char line[kFormattedLineBytes];
    va_list args;
    va_start(args, format);
    const int length = FormatTextV(line, sizeof(line), format, args);
    va_end(args);
    DWORD accepted = 0;
    WriteSpool(pdev, reinterpret_cast<const BYTE*>(line), static_cast<DWORD>(length), &accepted);
}

int AppendEscape(OutputBuffer* buffer, const char* prefix, WORD value, char letter, BOOL final)
{
    if (buffer == nullptr || buffer->cursor == nullptr || letter < 'a' || letter > 'z')
        return -1;
    char digits[5];
    DWORD digitCount = 0;
    unsigned int rest = value;
    do {
        digits[digitCount++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    const DWORD prefixLength = prefix != nullptr ? TextLength(prefix) : 0;
    const DWORD total = prefixLength + digitCount + 1;
    if (buffer->fill > buffer->capacity || total > buffer->capacity - buffer->fill)
        return -1;
    BYTE* at = buffer->cursor;
    for (DWORD i = 0; i < prefixLength; ++i)
        *at++ = static_cast<BYTE>(prefix[i]);
    while (digitCount > 0)
        *at++ = static_cast<BYTE>(digits[--digitCount]);
    *at++ = static_cast<BYTE>(final ? letter - 32 : letter);
    buffer->cursor = at;
    buffer->fill += total;
    return static_cast<int>(total);
}

int FormatTextV(char* out, DWORD size, const char* format, va_list args)
{
    if (out == nullptr || size == 0)
        return 0;
    TextSink sink{out, size - 1, 0};
    DWORD width = 0;   // set by digits, kept for the rest of the call
    for (const char* at = format != nullptr ? format : ""; *at != 0; ++at) {
        if (*at != '%') {
            sink.Put(*at);
            continue;
        }
        ++at;
        while (*at >= '0' && *at <= '9')
            width = static_cast<DWORD>(*at++ - '0');   // each digit replaces the width
        switch (*at) {
        case 0: --at; break;   // a '%' at the end writes nothing
        case 'd': sink.PutSigned(va_arg(args, int), width); break;
        case 'l': sink.PutSigned(va_arg(args, int), 1); break;   // LONG is 32 bits
        case 'u': sink.PutNumber(va_arg(args, unsigned int), 10, 1); break;
        case 's': {
            const char* text = va_arg(args, const char*);
            if (text != nullptr)
                sink.PutText(text);
            break;
        }
        case 'c': sink.Put(static_cast<char>(va_arg(args, int) & 0xFF)); break;
        case 'x':
        case 'X': sink.PutNumber(va_arg(args, unsigned int), 16, 2); break;
        case 'b': sink.PutText(va_arg(args, int) != 0 ? "true" : "false"); break;
        case 'f': sink.PutFixed(va_arg(args, int)); break;
        default: sink.Put(*at); break;
        }
    }
    out[sink.used] = 0;
    return static_cast<int>(sink.used);
}

int FormatText(char* out, DWORD size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = FormatTextV(out, size, format, args);
    va_end(args);
    return length;
}

void FormatOneDecimal(char* out, int value)
{
    // Outside 0..99999 the text would not fit the caller's 8 characters.
    unsigned int rest = value < 0 ? 0u : value > 99999 ? 99999u : static_cast<unsigned int>(value);
    DWORD used = 0;
    for (unsigned int place = 10000; place > 0; place /= 10) {
        const unsigned int digit = rest / place;
        rest %= place;
        if (place == 1)
            out[used++] = '.';
        // Leading zeros are skipped down to the units of the whole part.
        if (digit != 0 || used != 0 || place <= 10)
            out[used++] = static_cast<char>('0' + digit);
    }
    out[used] = 0;
}

BOOL FormatTenths(int value, char* out)
{
    TextSink sink{out, 12, 0};   // "-214748364.8" at most
    unsigned int magnitude = static_cast<unsigned int>(value);
    if (value < 0) {
        sink.Put('-');
        magnitude = 0u - magnitude;
    }
    sink.PutNumber(magnitude / 10, 10, 1);
    sink.Put('.');
    sink.PutNumber(magnitude % 10, 10, 1);
    out[sink.used] = 0;
    return TRUE;
}
