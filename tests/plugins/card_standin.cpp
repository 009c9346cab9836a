// A stand-in of the ID-card plug-in: GetCardData over a fixed card, each call recorded.
#include "tests/plugins/card_standin.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

// Answers the card query with a fixed text and logs each call before deciding the result, so
// refused calls are seen too. Build macros, not run-time switches, choose the outcome.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string g_log;

}  // namespace

STANDIN_EXPORT INT WINAPI GetCardData(const char* driverName, const char* iniPath, char* out, INT* length)
{
    char line[1200];
    std::snprintf(line, sizeof(line), "GetCardData driver=%s ini=%s room=%d", driverName, iniPath, *length);
    g_log += line;
    g_log += '\n';
#ifdef CARD_STANDIN_NO_CARD
    (void)out;
    return 0;
#else
    const INT size = static_cast<INT>(std::strlen(card_standin::kCardData));
    if (size > *length)
        return 0;
    // Copied without a terminator: the text has 16 characters, so a room of 16 is enough and 15
    // returns 0.
    std::memcpy(out, card_standin::kCardData, static_cast<size_t>(size));
#ifdef CARD_STANDIN_OVERREPORT
    *length = 200;
#else
    *length = size;
#endif
    return 1;
#endif
}

STANDIN_EXPORT const char* CardStandInCalls()
{
    return g_log.c_str();
}

STANDIN_EXPORT void CardStandInReset()
{
    g_log.clear();
}
