// A stand-in of the job-information watermark plug-in: its four procedures, each call logged.
// The block it fills holds the members and, behind them, its text and face.
#include "tests/plugins/protection_standin.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ui/features/job_info_watermark.h"

// Plays the watermark plug-in by building a protection block in the caller's buffer and logging
// how it was asked. Both GetProtecInfo procedures end in Fill, which sizes the block with
// WholeBytes, reports that size and, given enough room, lays out the members followed by the two
// strings. The switches bend single steps of this path, such as the size reported, the result or
// where the text pointer leads. Log and switches are shared by all calls until
// ProtectionStandInReset.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Switches {
    int on = 1;
    int protect = 1;
    int result = 1;
    int blockBytes = 0;
    int textOutside = 0;
    int position = 3;
    int angle = 0;
    int density = 50;
    int size = 48;
};

std::string g_log;
Switches g_switches;
const char16_t g_ownText[] = u"OUTSIDE";

// Makes names printable in the char log: a null pointer gives an empty string, and each UTF-16
// unit from 0x80 up becomes one question mark.
std::string Narrow(const WCHAR* text)
{
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

std::u16string TextFor(const JOB_INFO_1W* job)
{
    std::u16string text = protection_standin::kText;
    if (job != nullptr && job->pUserName != nullptr)
        text += std::u16string(u" ") + job->pUserName;
    return text;
}

// Counts both terminators: PROTECTED and Arial take (9 + 1 + 5 + 1) * 2 = 32 bytes behind the
// structure, and a five-letter user name adds a space and five letters, 12 bytes more.
DWORD WholeBytes(const std::u16string& text)
{
    const size_t face = std::char_traits<char16_t>::length(protection_standin::kFace);
    return static_cast<DWORD>(sizeof(ProtectionInfo) + (text.size() + 1 + face + 1) * sizeof(WCHAR));
}

DWORD Fill(const std::u16string& text, BYTE* buffer, DWORD size, DWORD* needed)
{
    const DWORD whole = WholeBytes(text);
    // Set before the other checks, so a query and a refused fill learn the size as well.
    // BlockBytes changes only this reported number; the room check below keeps using the real
    // size.
    if (needed != nullptr)
        *needed = g_switches.blockBytes != 0 ? static_cast<DWORD>(g_switches.blockBytes) : whole;
    // A query succeeds even when the Result switch is 0; that switch makes only fills fail.
    if (buffer == nullptr)
        return 1;
    if (size < whole)
        return 0;
    if (g_switches.result == 0)
        return 0;
    auto* info = reinterpret_cast<ProtectionInfo*>(buffer);
    auto* texts = reinterpret_cast<WCHAR*>(buffer + sizeof(ProtectionInfo));
    std::memcpy(texts, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    WCHAR* face = texts + text.size() + 1;
    std::memcpy(face, protection_standin::kFace,
                (std::char_traits<char16_t>::length(protection_standin::kFace) + 1) * sizeof(WCHAR));
    // Both pointers normally lead into the caller's own buffer, so the block is valid only while
    // it stays at that address; a byte copy would still point at the old one.
    info->text = g_switches.textOutside != 0 ? g_ownText : texts;
    info->face = face;
    info->size = static_cast<SHORT>(g_switches.size);
    info->angle = static_cast<SHORT>(g_switches.angle);
    info->weight = 700;
    info->density = static_cast<SHORT>(g_switches.density);
    info->color = RGB(0, 0, 255);
    info->position = static_cast<SHORT>(g_switches.position);
    return 1;
}

}  // namespace

STANDIN_EXPORT void JobInfoWMK_SettingW(HWND page, const WCHAR* printerName)
{
    g_log += "SettingW " + Narrow(printerName) + (page != nullptr ? " page" : " no page") + "\n";
}

STANDIN_EXPORT DWORD JobInfoWMK_IsJobInfoWMK_ONW(const WCHAR* printerName)
{
    g_log += "IsJobInfoWMK_ONW " + Narrow(printerName) + "\n";
    return static_cast<DWORD>(g_switches.on);
}

STANDIN_EXPORT DWORD JobInfoWMK_GetProtecInfoW(HANDLE, DWORD jobId, DWORD mode, BYTE* buffer, DWORD size,
                                               DWORD* needed)
{
    char line[128];
    std::snprintf(line, sizeof(line), "GetProtecInfoW job %lu mode %lu %s\n", static_cast<unsigned long>(jobId),
                  static_cast<unsigned long>(mode), buffer != nullptr ? "fill" : "query");
    g_log += line;
    // Mode 1 without buffer and size pointer is a plain yes or no question. Every other call goes
    // to Fill with the fixed text, whatever its mode.
    if (mode == 1 && buffer == nullptr && needed == nullptr)
        return static_cast<DWORD>(g_switches.protect);
    return Fill(protection_standin::kText, buffer, size, needed);
}

STANDIN_EXPORT DWORD JobInfoWMK_GetProtecInfo2W(const JOB_INFO_1W* job, const WCHAR* printerName, DWORD, BYTE* buffer,
                                                DWORD size, DWORD* needed)
{
    g_log += "GetProtecInfo2W " + Narrow(printerName) + " " + Narrow(job != nullptr ? job->pUserName : nullptr) +
             (buffer != nullptr ? " fill\n" : " query\n");
    // Here the text depends on the job, so the query and the fill must pass the same user name for
    // the size to match.
    return Fill(TextFor(job), buffer, size, needed);
}

STANDIN_EXPORT const char* ProtectionStandInCalls()
{
    // Valid until the next logged call or reset changes the string.
    return g_log.c_str();
}

STANDIN_EXPORT void ProtectionStandInSet(const char* name, int value)
{
    const std::string key = name;
    int* fields[] = {&g_switches.on,       &g_switches.protect,  &g_switches.result,
                     &g_switches.blockBytes, &g_switches.textOutside, &g_switches.position,
                     &g_switches.angle,    &g_switches.density,  &g_switches.size};
    // Paired with fields by index, so a new switch has to be inserted at the same place in both
    // arrays.
    const char* names[] = {"On", "Protect", "Result", "BlockBytes", "TextOutside", "Position", "Angle", "Density", "Size"};
    for (size_t i = 0; i < std::size(names); ++i)
        if (key == names[i])
            *fields[i] = value;
}

STANDIN_EXPORT void ProtectionStandInReset()
{
    g_log.clear();
    g_switches = Switches{};
}
