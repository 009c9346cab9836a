// A stand-in of the job-information plug-in: the three procedures the driver calls, each
// call recorded with the records it was handed. JOB_INFO_STANDIN_OVERREPORT builds the
// variant that reports more bytes written than it was given room for.
#include "tests/plugins/job_info_standin.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "ui/features/job_info_commands.h"

// Answers the driver's job-information calls with fixed texts and keeps a text log of them. Tests
// steer the answers through JobInfoStandInSet, which writes into g_switches; the plug-in
// procedures read those switches at call time, and the two command procedures copy their texts out
// through Hand. Each of the three appends a line to g_log, which JobInfoStandInCalls exposes. Both
// objects live as long as the loaded module, so JobInfoStandInReset has to run between tests that
// must not see each other's calls or switches.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The initial values are also what a reset restores. Results are kept as int and cast to DWORD on
// return, so a switch of -1 reaches the driver as 0xFFFFFFFF.
struct Switches {
    int appResult = 0;
    int appFields = 3;
    int queryResult = 1;
    int fillResult = 0;
    int commandLength = 0;
    int accessLength = -1;   // -1: the whole access text
};

std::string g_log;
Switches g_switches;

// Declared apart from the definition because GCC takes the format attribute only on a declaration;
// with it the compiler checks the arguments against the format.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    // A longer line is cut at 1023 characters; the newline is added afterwards, so even a cut
    // entry ends its line.
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    g_log += line;
    g_log += '\n';
}

// Only whole filler lines are added, so the text can end beyond commandLength. The fixed text has
// 112 bytes; a switch of 120 adds one 23-byte line and gives 135.
std::string CommandText()
{
    std::string text = job_info_standin::kCommandText;
    for (int n = 0; static_cast<int>(text.size()) < g_switches.commandLength; ++n)
        text += "@PJL COMMENT filler " + std::to_string(n) + "\r\n";
    return text;
}

std::string AccessText()
{
    std::string text = job_info_standin::kAccessText;
    // Shortens the 35-byte text or pads it with spaces to the exact length; 0 leaves it empty.
    if (g_switches.accessLength >= 0)
        text.resize(static_cast<size_t>(g_switches.accessLength), ' ');
    return text;
}

const char* TextOr(const char* text, const char* none)
{
    return text != nullptr ? text : none;
}

// Query: the length wanted, result queryResult. Fill: as much as the room takes.
DWORD Hand(const std::string& text, BYTE* buffer, DWORD* length, bool* filled)
{
    *filled = false;
    if (buffer == nullptr) {
        *length = static_cast<DWORD>(text.size());
        return static_cast<DWORD>(g_switches.queryResult);
    }
    const DWORD room = *length;
    // The copy is cut to the room and gets no terminator: 112 bytes of text into a room of 100
    // hand over 100, and the result is still fillResult.
    const DWORD written = room < text.size() ? room : static_cast<DWORD>(text.size());
    std::memcpy(buffer, text.data(), written);
    *length = written;
#ifdef JOB_INFO_STANDIN_OVERREPORT
    *length = room + 64;   // claims more than the room it was given
#endif
    *filled = true;
    return static_cast<DWORD>(g_switches.fillResult);
}

}  // namespace

STANDIN_EXPORT DWORD GetPrintingApplication(DWORD zero, char* buffer, DWORD* size)
{
    Log("GetPrintingApplication zero=%u size=%u", zero, size != nullptr ? *size : 0u);
    // Two fields of 60 bytes need 120. The call is logged before this check, so refused calls show
    // up too.
    if (buffer == nullptr || size == nullptr || *size < 120)
        return 1;
    // AppFields is a bit mask. A field whose bit is clear is left as the caller passed it, and so
    // is the last byte of a written field, since strncpy fills 59 bytes at most.
    if ((g_switches.appFields & 1) != 0)
        std::strncpy(buffer, job_info_standin::kFirstApplication, 59);
    if ((g_switches.appFields & 2) != 0)
        std::strncpy(buffer + 60, job_info_standin::kSecondApplication, 59);
    return static_cast<DWORD>(g_switches.appResult);
}

STANDIN_EXPORT DWORD GetJobInfoCmd(DWORD kind, void* params, BYTE* buffer, DWORD* length)
{
    // The shared members are read through the kind 0 layout whatever the kind is, so params must
    // not be null and the other records must begin with the same members.
    const auto* common = static_cast<const JobInfoCmdParams0*>(params);
    const char* application = kind == 2 ? static_cast<const JobInfoCmdParams2*>(params)->applicationName : nullptr;
    // Taken before Hand overwrites *length, so that the log can show the room offered next to the
    // length returned.
    const DWORD room = length != nullptr ? *length : 0;
    bool filled = false;
    const DWORD result = length != nullptr ? Hand(CommandText(), buffer, length, &filled) : 1;
    Log("GetJobInfoCmd kind=%u %s printer=%s ini=%s job=%d mode=%u app=%s room=%u -> %u length=%u", kind,
        buffer != nullptr ? "fill" : "query", TextOr(common->printerName, "(null)"),
        TextOr(common->capabilityIni, "(null)"), static_cast<int>(common->jobId), common->outputMode,
        TextOr(application, "(none)"), room, result, length != nullptr ? *length : 0u);
    return result;
}

STANDIN_EXPORT DWORD GetJobInfoAccessCtrlCmd(DWORD kind, AccessControlParams* params, BYTE* buffer1, DWORD* length1,
                                             BYTE* buffer2, DWORD* length2)
{
    const DWORD room1 = length1 != nullptr ? *length1 : 0;
    const DWORD room2 = length2 != nullptr ? *length2 : 0;
    DWORD result = 1;
    if (length1 != nullptr && length2 != nullptr) {
        bool filled1 = false;
        bool filled2 = false;
        // Only a call without both buffers is a query. With just one buffer missing, Hand reports
        // that text's length and still fills the other.
        if (buffer1 == nullptr && buffer2 == nullptr) {
            *length1 = static_cast<DWORD>(CommandText().size());
            *length2 = static_cast<DWORD>(AccessText().size());
            result = static_cast<DWORD>(g_switches.queryResult);
        } else {
            Hand(CommandText(), buffer1, length1, &filled1);
            // The access text decides the result of a fill; what Hand returns for the command text
            // is dropped.
            result = Hand(AccessText(), buffer2, length2, &filled2);
        }
    }
    Log("GetJobInfoAccessCtrlCmd kind=%u %s printer=%s ini=%s job=%d mode=%u app=%s flag=%u text1=%s text2=%s "
        "rooms=%u,%u -> %u lengths=%u,%u",
        kind, buffer1 != nullptr ? "fill" : "query", TextOr(params->printerName, "(null)"),
        TextOr(params->capabilityIni, "(null)"), static_cast<int>(params->jobId), params->outputMode,
        TextOr(params->applicationName, "(null)"), params->authenticationFlag,
        TextOr(reinterpret_cast<const char*>(params->userText1), "(null)"),
        TextOr(reinterpret_cast<const char*>(params->userText2), "(null)"), room1, room2, result,
        length1 != nullptr ? *length1 : 0u, length2 != nullptr ? *length2 : 0u);
    return result;
}

STANDIN_EXPORT const char* JobInfoStandInCalls()
{
    // The pointer goes stale with the next logged call or reset, so callers copy the text if they
    // need it longer.
    return g_log.c_str();
}

STANDIN_EXPORT void JobInfoStandInSet(const char* name, int value)
{
    struct Entry {
        const char* name;
        int* field;
    } const entries[] = {{"AppResult", &g_switches.appResult},         {"AppFields", &g_switches.appFields},
                         {"QueryResult", &g_switches.queryResult},     {"FillResult", &g_switches.fillResult},
                         {"CommandLength", &g_switches.commandLength}, {"AccessLength", &g_switches.accessLength}};
    // A name that matches no entry changes nothing and is not reported.
    for (const Entry& entry : entries) {
        if (std::strcmp(entry.name, name) == 0)
            *entry.field = value;
    }
}

STANDIN_EXPORT void JobInfoStandInReset()
{
    g_log.clear();
    g_switches = Switches{};
}
