// The tool printer's capabilities as an application asks them: each list by a count query
// with no output, then the fill.
#include "tools/zbn36print/capabilities.h"

#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <vector>

#include "tools/zbn36print/job_print.h"

namespace {

// Asks the driver for its capabilities and turns the answers into one text, a labelled line for
// each topic. DescribeCapabilities joins the lines; small helpers fetch a list, convert
// fixed-width names to UTF-8 and format numbers. The queries for lists keep the driver's count, so
// -1 can be reported as not answered instead of as an empty list. The name widths must match the
// slots the driver fills, as they set both the buffer size and the step from one name to the next.
constexpr int kBinChars = 24;
constexpr int kPaperChars = 64;
constexpr int kPersonalityChars = 32;

// Passes no DEVMODE, so the answers describe the printer's default settings. A result of -1 means
// failure or a capability that is not supported.
int Ask(WORD index, void* output = nullptr)
{
    return DeviceCapabilitiesW(kToolPrinterName, nullptr, index, static_cast<LPWSTR>(output), nullptr);
}

// A list answer: the count, then that many items of `T` (each `per` of them).
template <typename T>
std::vector<T> AskList(WORD index, int per, int* count)
{
    *count = Ask(index);
    // A count of 0 or -1 gives an empty vector and skips the fill. Three paper names at 64
    // characters each take 192 elements.
    std::vector<T> items(*count > 0 ? static_cast<size_t>(*count) * per : 0);
    if (*count > 0)
        Ask(index, items.data());
    return items;
}

std::string Utf8(const WCHAR* text, int chars)
{
    int length = 0;
    // The bound is tested before the character, because a name that fills its slot has no
    // terminating null.
    while (length < chars && text[length] != 0)
        ++length;
    // One UTF-16 unit needs at most three UTF-8 bytes; a surrogate pair needs four for its two
    // units.
    std::string out(static_cast<size_t>(length) * 3, '\0');
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), static_cast<int>(out.size()), nullptr,
                                         nullptr);
    // Cuts the string to the bytes written; an empty name converts to 0 bytes and gives an empty
    // string.
    out.resize(size > 0 ? static_cast<size_t>(size) : 0);
    return out;
}

// Formats that use fewer than three values ignore the rest. Longer results are cut at 95
// characters.
std::string Format(const char* format, long a, long b = 0, long c = 0)
{
    char text[96];
    std::snprintf(text, sizeof(text), format, a, b, c);
    return text;
}

// Takes tenths of a millimetre: 2159 becomes 215.9. The remainder is printed as one digit, so the
// value must not be negative.
std::string Tenths(long tenths)
{
    return Format("%ld.%ld", tenths / 10, tenths % 10);
}

// Also serves as the plain number format: any answer other than -1 is printed as it is.
std::string Unanswered(int answer)
{
    return answer == -1 ? "not answered (-1)" : Format("%ld", answer);
}

std::string YesNo(int answer)
{
    return answer == -1 ? Unanswered(answer) : answer != 0 ? "yes" : "no";
}

std::string Line(const char* label, const std::string& text)
{
    char head[40];
    std::snprintf(head, sizeof(head), "%-13s ", label);
    return head + text + "\n";
}

std::string Papers()
{
    int count = 0;
    int names = 0;
    int sizes = 0;
    const std::vector<WORD> ids = AskList<WORD>(DC_PAPERS, 1, &count);
    const std::vector<WCHAR> texts = AskList<WCHAR>(DC_PAPERNAMES, kPaperChars, &names);
    const std::vector<POINT> points = AskList<POINT>(DC_PAPERSIZE, 1, &sizes);
    if (count < 0)
        return Unanswered(count);
    std::string text = Format("%ld:", count);
    for (int i = 0; i < count; ++i) {
        text += i == 0 ? " " : ", ";
        text += Format("%ld", ids[i]);
        // Names and sizes come from queries of their own, so each is checked against its own
        // count; a shorter list just leaves its part out.
        if (i < names)
            text += " \"" + Utf8(texts.data() + i * kPaperChars, kPaperChars) + "\"";
        if (i < sizes)
            text += " " + Tenths(points[i].x) + " x " + Tenths(points[i].y) + " mm";
    }
    return text;
}

std::string Bins()
{
    int count = 0;
    int names = 0;
    const std::vector<WORD> ids = AskList<WORD>(DC_BINS, 1, &count);
    const std::vector<WCHAR> texts = AskList<WCHAR>(DC_BINNAMES, kBinChars, &names);
    if (count < 0)
        return Unanswered(count);
    std::string text = Format("%ld:", count);
    for (int i = 0; i < count; ++i) {
        text += (i == 0 ? " " : ", ") + Format("%ld", ids[i]);
        if (i < names)
            text += " \"" + Utf8(texts.data() + i * kBinChars, kBinChars) + "\"";
    }
    return text;
}

std::string Resolutions()
{
    int count = 0;
    // Each resolution is two LONGs, horizontal then vertical, so item i sits at 2 * i and 2 * i +
    // 1.
    const std::vector<LONG> pairs = AskList<LONG>(DC_ENUMRESOLUTIONS, 2, &count);
    if (count < 0)
        return Unanswered(count);
    std::string text = Format("%ld:", count);
    for (int i = 0; i < count; ++i)
        text += (i == 0 ? " " : ", ") + Format("%ldx%ld", pairs[2 * i], pairs[2 * i + 1]);
    return text + (count > 0 ? " dpi" : "");
}

std::string Extents()
{
    const DWORD least = static_cast<DWORD>(Ask(DC_MINEXTENT));
    const DWORD most = static_cast<DWORD>(Ask(DC_MAXEXTENT));
    // Each extent packs the width into the low word and the length into the high word: 2100 and
    // 2970 print as 210.0 x 297.0.
    return "least " + Tenths(LOWORD(least)) + " x " + Tenths(HIWORD(least)) + " mm, most " + Tenths(LOWORD(most)) +
           " x " + Tenths(HIWORD(most)) + " mm";
}

std::string MediaReady()
{
    int count = 0;
    const std::vector<WCHAR> texts = AskList<WCHAR>(DC_MEDIAREADY, kPaperChars, &count);
    if (count < 0)
        return Unanswered(count);
    std::string text = Format("%ld:", count);
    // The opening quote is part of the separator; the step of kPaperChars leads to the next name's
    // slot.
    for (int i = 0; i < count; ++i)
        text += (i == 0 ? " \"" : ", \"") + Utf8(texts.data() + i * kPaperChars, kPaperChars) + "\"";
    return text;
}

std::string Personality()
{
    WCHAR text[kPersonalityChars] = {};
    const int count = Ask(DC_PERSONALITY);
    // The buffer holds a single name, so the fill is made only when exactly one is announced.
    if (count != 1)
        return Unanswered(count);
    Ask(DC_PERSONALITY, text);
    return "\"" + Utf8(text, kPersonalityChars) + "\"";
}

}  // namespace

std::string DescribeCapabilities()
{
    std::string out;
    out += Line("papers", Papers());
    out += Line("bins", Bins());
    out += Line("resolutions", Resolutions());
    out += Line("paper extent", Extents());
    out += Line("copies", Unanswered(Ask(DC_COPIES)));
    out += Line("duplex", YesNo(Ask(DC_DUPLEX)));
    out += Line("n-up", Unanswered(Ask(DC_NUP)));
    out += Line("collate", YesNo(Ask(DC_COLLATE)));
    out += Line("colour", YesNo(Ask(DC_COLORDEVICE)));
    out += Line("orientation", Unanswered(Ask(DC_ORIENTATION)) + " degrees");
    out += Line("media ready", MediaReady());
    out += Line("staple", YesNo(Ask(DC_STAPLE)));
    out += Line("print rate", Unanswered(Ask(DC_PRINTRATEPPM)) + " pages a minute");
    out += Line("personality", Personality());
    out += Line("truetype", Format("0x%lX", Ask(DC_TRUETYPE)));
    out += Line("devmode", Format("%ld + %ld bytes", Ask(DC_SIZE), Ask(DC_EXTRA)) +
                               Format(", version 0x%04lX, driver 0x%04lX", Ask(DC_VERSION), Ask(DC_DRIVER)));
    // The step through DWORD stops sign extension: where long has 64 bits, a mask with its top bit
    // set would otherwise print as sixteen digits.
    out += Line("fields", Format("0x%08lX", static_cast<long>(static_cast<DWORD>(Ask(DC_FIELDS)))));
    return out;
}
