// The Windows wide printf: in a wide format %s is a WCHAR string and %S a char
// string, "l" is 32-bit, "I" pointer-sized, and a '0' flag pads strings too,
// as the Microsoft CRT does. Floating point goes through the C library.
#include "host/kernel32/wide_printf.h"

#include <cstdio>
#include <string>
#include <type_traits>

namespace host::internal {
namespace {

// Interprets a wide format string and writes the result character by character into a counted
// buffer. The main loop copies plain text and hands each '%' to a parser that fills a fresh
// Directive, taking '*' values from the argument list; a dispatcher then fetches the argument by
// size and letter and passes it to a text, character, integer or float formatter. All of them
// advance one shared va_list, so arguments must be read in format order and with the right width.
// The first rejected conversion stops the run.
enum class Size { Default, Char, Short, Long32, Long64, Wide };

// Holds one parsed conversion; the defaults describe a bare "%d", so each conversion must start
// from a fresh one.
struct Directive {
    bool left = false;
    bool zero = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    size_t width = 0;
    int precision = -1;  // -1: none given
    Size size = Size::Default;
    WCHAR conversion = 0;
};

// Called once before and once after the text, and at most one of the two calls writes. With width
// 5, length 3 and no '-', the first writes 2 characters and the second none.
void Pad(CountedWideOutput& out, const Directive& directive, size_t length, bool before)
{
    if (directive.width <= length || directive.left == before)
        return;
    // The Microsoft CRT zero-pads any right-aligned conversion, strings included.
    out.Repeat(before && directive.zero ? u'0' : u' ', directive.width - length);
}

// The length is measured first, because right alignment needs it before any text is written. The
// precision is tested before text[length], so "%.3s" reads at most 3 characters and works on text
// without a NUL. It also cuts the text that stands in for a null pointer.
template <typename CharT>
void FormatText(CountedWideOutput& out, const Directive& directive, const CharT* text, const CharT* nullText)
{
    if (text == nullptr)
        text = nullText;
    size_t length = 0;
    while ((directive.precision < 0 || length < static_cast<size_t>(directive.precision)) && text[length] != 0)
        ++length;
    Pad(out, directive, length, true);
    // Going through the unsigned type keeps a char of 0xE9 as 0x00E9; sign extension would make it
    // 0xFFE9.
    for (size_t i = 0; i < length; ++i)
        out.Put(static_cast<WCHAR>(static_cast<std::make_unsigned_t<CharT>>(text[i])));
    Pad(out, directive, length, false);
}

void FormatChar(CountedWideOutput& out, const Directive& directive, WCHAR c)
{
    Pad(out, directive, 1, true);
    out.Put(c);
    Pad(out, directive, 1, false);
}

// Takes sign and magnitude apart, so one routine serves signed and unsigned values. It works out
// digits, zeros and prefix first, since padding needs the total length.
void FormatInteger(CountedWideOutput& out, const Directive& directive, ULONGLONG magnitude, bool negative)
{
    WCHAR conversion = directive.conversion;
    unsigned base = conversion == u'o' ? 8 : (conversion == u'x' || conversion == u'X' || conversion == u'p') ? 16 : 10;
    const char* digitSet = conversion == u'x' ? "0123456789abcdef" : "0123456789ABCDEF";
    // A 64-bit value needs at most 22 digits, in octal.
    WCHAR digits[24];
    size_t count = 0;
    bool valueIsZero = magnitude == 0;
    // Zero with an explicit precision of 0 prints no digits; otherwise the do loop yields at least
    // one, so 0 prints "0".
    if (!(valueIsZero && directive.precision == 0))
        do {
            digits[count++] = static_cast<WCHAR>(digitSet[magnitude % base]);
            magnitude /= base;
        } while (magnitude != 0);

    // Precision is a minimum digit count: "%.5d" of 42 adds 3 zeros and gives "00042".
    size_t zeros = directive.precision > 0 && static_cast<size_t>(directive.precision) > count ? directive.precision - count : 0;
    // '#' makes octal start with a 0, added only when none is there: 8 gives "010", and 0 stays
    // "0".
    if (directive.alternate && conversion == u'o' && zeros == 0 && (count == 0 || digits[count - 1] != u'0'))
        zeros = 1;
    std::u16string prefix;
    bool isSigned = conversion == u'd' || conversion == u'i';
    if (isSigned && negative)
        prefix = u"-";
    else if (isSigned && directive.plus)
        prefix = u"+";
    else if (isSigned && directive.space)
        prefix = u" ";
    else if (directive.alternate && !valueIsZero && (conversion == u'x' || conversion == u'X'))
        prefix = conversion == u'x' ? u"0x" : u"0X";

    size_t length = prefix.size() + zeros + count;
    // Zeros go between the sign or prefix and the digits; a precision turns them off.
    if (directive.zero && !directive.left && directive.precision < 0 && directive.width > length) {
        zeros += directive.width - length;
        length = directive.width;
    }
    // Zero padding is already counted in zeros, so what Pad still adds must be spaces: "%08.3d" of
    // 42 gives five spaces and "042".
    Directive spaces = directive;
    spaces.zero = false;
    Pad(out, spaces, length, true);
    for (WCHAR c : prefix)
        out.Put(c);
    out.Repeat(u'0', zeros);
    // Digits were stored lowest first, so they are written from the end.
    while (count > 0)
        out.Put(digits[--count]);
    Pad(out, spaces, length, false);
}

// Rebuilds the directive as a narrow format and lets snprintf do width, flags and rounding, so Pad
// is not used. "%+8.2f" of 3.14159 gives three spaces and "+3.14".
void FormatFloat(CountedWideOutput& out, const Directive& directive, double value)
{
    std::string format = "%";
    format += directive.left ? "-" : "";
    format += directive.plus ? "+" : "";
    format += directive.space ? " " : "";
    format += directive.alternate ? "#" : "";
    format += directive.zero ? "0" : "";
    format += directive.width > 0 ? std::to_string(directive.width) : "";
    format += directive.precision >= 0 ? "." + std::to_string(directive.precision) : "";
    format += static_cast<char>(directive.conversion);
    // The first call only measures; the second needs one more byte for its NUL.
    int length = std::snprintf(nullptr, 0, format.c_str(), value);
    if (length <= 0)
        return;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), value);
    for (int i = 0; i < length; ++i)
        out.Put(static_cast<WCHAR>(static_cast<unsigned char>(text[i])));
}

// Parses flags, width, precision and size after a '%'; `p` ends on the conversion.
const WCHAR* ParseSpec(const WCHAR* p, va_list& args, Directive& directive)
{
    // Flags may come in any order and repeat. A leading 0 is consumed here, so "%08d" is the zero
    // flag and width 8.
    for (;; ++p) {
        if (*p == u'-') directive.left = true;
        else if (*p == u'0') directive.zero = true;
        else if (*p == u'+') directive.plus = true;
        else if (*p == u' ') directive.space = true;
        else if (*p == u'#') directive.alternate = true;
        else break;
    }
    if (*p == u'*') {
        int width = va_arg(args, int);
        // A negative '*' width means left alignment with its absolute value. Subtracting from 0u
        // also handles INT_MIN, whose negation would overflow an int.
        directive.left = directive.left || width < 0;
        directive.width = width < 0 ? 0u - static_cast<unsigned>(width) : static_cast<unsigned>(width);
        ++p;
    } else {
        // Digits past the cap are consumed but ignored, so the value stays below 1,000,000,000.
        for (; *p >= u'0' && *p <= u'9'; ++p)
            directive.width = directive.width < 100000000 ? directive.width * 10 + (*p - u'0') : directive.width;
    }
    if (*p == u'.') {
        ++p;
        // A '.' without digits means precision 0, which differs from no precision at all.
        directive.precision = 0;
        if (*p == u'*') {
            int precision = va_arg(args, int);
            // A negative '*' precision counts as none given.
            directive.precision = precision < 0 ? -1 : precision;
            ++p;
        } else {
            for (; *p >= u'0' && *p <= u'9'; ++p)
                directive.precision = directive.precision < 100000000 ? directive.precision * 10 + (*p - u'0') : directive.precision;
        }
    }
    struct SizePrefix {
        const char16_t* text;
        size_t length;
        Size size;
    };
    // Longest first; "I" alone is pointer-sized, "l" is 32-bit on Windows.
    static constexpr SizePrefix kSizePrefixes[] = {
        {u"I64", 3, Size::Long64}, {u"I32", 3, Size::Long32}, {u"hh", 2, Size::Char}, {u"ll", 2, Size::Long64},
        {u"h", 1, Size::Short},    {u"l", 1, Size::Long32},   {u"w", 1, Size::Wide},  {u"I", 1, Size::Long64},
        {u"z", 1, Size::Long64},   {u"t", 1, Size::Long64},   {u"j", 1, Size::Long64}, {u"L", 1, Size::Long64},
    };
    // The first match wins, so the order of the table matters: with "I" ahead of "I64", the "64"
    // would be left over and '6' taken as the conversion.
    for (const SizePrefix& prefix : kSizePrefixes) {
        size_t matched = 0;
        while (matched < prefix.length && p[matched] == prefix.text[matched])  // stops at p's NUL
            ++matched;
        if (matched == prefix.length) {
            directive.size = prefix.size;
            p += prefix.length;
            break;
        }
    }
    // This may be the format's NUL; p then stays on it and FormatWide rejects the conversion.
    directive.conversion = *p;
    return p;
}

// Variadic calls promote char and short to int, so those are read as int and then narrowed: "%hhd"
// of 200 prints -56. Reading a type of the wrong width would misplace the arguments after it.
LONGLONG SignedArgument(va_list& args, Size size)
{
    switch (size) {
    case Size::Char: return static_cast<signed char>(va_arg(args, int));
    case Size::Short: return static_cast<SHORT>(va_arg(args, int));
    case Size::Long64: return va_arg(args, LONGLONG);
    default: return va_arg(args, int);
    }
}

// Narrows to unsigned types, so no sign bits spread into the 64-bit result: "%hu" of 65537 prints
// 1.
ULONGLONG UnsignedArgument(va_list& args, Size size)
{
    switch (size) {
    case Size::Char: return static_cast<unsigned char>(va_arg(args, unsigned));
    case Size::Short: return static_cast<USHORT>(va_arg(args, unsigned));
    case Size::Long64: return va_arg(args, ULONGLONG);
    default: return va_arg(args, unsigned);
    }
}

// One conversion; false for one the Windows CRT rejects or the host does not serve (%n).
bool FormatOne(CountedWideOutput& out, Directive& directive, va_list& args)
{
    // A narrow one is asked for by 'h' on %s/%c or by %S/%C without 'l'/'w'.
    bool upper = directive.conversion == u'S' || directive.conversion == u'C';
    bool narrow = directive.size == Size::Short || (upper && directive.size != Size::Long32 && directive.size != Size::Wide);
    switch (directive.conversion) {
    case u'd':
    case u'i': {
        LONGLONG value = SignedArgument(args, directive.size);
        // Negating in unsigned arithmetic gives the lowest LONGLONG its magnitude 2^63, which a
        // signed negation cannot hold.
        ULONGLONG magnitude = value < 0 ? 0 - static_cast<ULONGLONG>(value) : static_cast<ULONGLONG>(value);
        FormatInteger(out, directive, magnitude, value < 0);
        return true;
    }
    case u'u':
    case u'x':
    case u'X':
    case u'o':
        FormatInteger(out, directive, UnsignedArgument(args, directive.size), false);
        return true;
    case u'p': {
        // Only '-' and the width carry over. Precision 16 forces full-width digits, so 0x1234
        // prints as 0000000000001234 without a prefix.
        Directive pointer{};
        pointer.left = directive.left;
        pointer.width = directive.width;
        pointer.precision = 16;
        pointer.conversion = u'p';
        FormatInteger(out, pointer, reinterpret_cast<ULONG_PTR>(va_arg(args, void*)), false);
        return true;
    }
    case u's':
    case u'S':
        if (narrow)
            FormatText(out, directive, va_arg(args, const char*), "(null)");
        else
            FormatText(out, directive, va_arg(args, const WCHAR*), u"(null)");
        return true;
    case u'c':
    case u'C': {
        int c = va_arg(args, int);
        FormatChar(out, directive, narrow ? static_cast<WCHAR>(static_cast<unsigned char>(c)) : static_cast<WCHAR>(c));
        return true;
    }
    case u'e': case u'E': case u'f': case u'F': case u'g': case u'G': case u'a': case u'A':
        // A float argument arrives as a double, and the size prefix is ignored, since long double
        // is the same as double on Windows.
        FormatFloat(out, directive, va_arg(args, double));
        return true;
    default:
        return false;
    }
}

}  // namespace

bool FormatWide(CountedWideOutput& out, LPCWSTR format, va_list argList)
{
    va_list args;  // a copy: the engine hands it to helpers by reference
    va_copy(args, argList);
    bool valid = true;
    // valid is tested before *p: after a '%' at the end of the format, ++p has stepped past the
    // NUL, and that character must not be read.
    for (const WCHAR* p = format; valid && *p != 0; ++p) {
        if (*p != u'%') {
            out.Put(*p);
            continue;
        }
        // Only two adjacent signs print a '%'; "%5%" goes through the parser and is rejected.
        if (p[1] == u'%') {
            out.Put(u'%');
            ++p;
            continue;
        }
        Directive directive;
        // p is left on the conversion letter, and the loop's ++p steps over it.
        p = ParseSpec(p + 1, args, directive);
        valid = *p != 0 && FormatOne(out, directive, args);
    }
    va_end(args);
    return valid;
}

}  // namespace host::internal
