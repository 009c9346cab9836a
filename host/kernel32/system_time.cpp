// SYSTEMTIME to FILETIME: the proleptic Gregorian calendar from 1601 to 30827.
#include <windows.h>

#include "host/base/fault_site.h"

#include <chrono>
#include <ctime>

namespace {

// Converts calendar fields to a count of 100-nanosecond ticks since 1601-01-01, and reads the host
// clock as UTC calendar fields. The conversion checks every field it uses, then builds up days,
// seconds and ticks in 64-bit integers. The month length serves both the day check and the day
// count, so the two agree on leap years. Local time is UTC copied unchanged, and an explicit time
// zone is refused.
bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, since it indexes the table directly.
int DaysInMonth(int year, int month)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1601-01-01 to the first of the month.
long long DaysBefore(int year, int month)
{
    // 1601 opens a 400-year Gregorian cycle, so plain divisions count the leap days of the
    // finished years. For 1970, 369 years give 134685 + 92 - 3 + 0 = 134774 days.
    const long long years = year - 1601;
    long long days = years * 365 + years / 4 - years / 100 + years / 400;
    // Adds the finished months of this year, so a leap day counts from March on.
    for (int m = 1; m < month; ++m)
        days += DaysInMonth(year, m);
    return days;
}

}  // namespace

// wDayOfWeek is not read, as on Windows.
WINHOSTAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime)
{
    HOST_FAULT_SITE("SystemTimeToFileTime");
    if (lpSystemTime == nullptr || lpFileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const SYSTEMTIME& t = *lpSystemTime;
    // The month is tested before DaysInMonth runs, and the short-circuit keeps a bad month from
    // indexing outside its table. A second of 60 is refused.
    if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > DaysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 ||
        t.wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The day is 1-based, so 1601-01-01 gives 0 days.
    const long long days = DaysBefore(t.wYear, t.wMonth) + t.wDay - 1;
    const long long seconds = ((days * 24 + t.wHour) * 60 + t.wMinute) * 60 + t.wSecond;
    // 10,000,000 ticks make a second and 10,000 a millisecond; even year 30827 stays below 2^63.
    const unsigned long long ticks = static_cast<unsigned long long>(seconds) * 10000000ULL +
                                     static_cast<unsigned long long>(t.wMilliseconds) * 10000ULL;
    lpFileTime->dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFULL);
    lpFileTime->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return TRUE;
}

WINHOSTAPI void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime)
{
    HOST_FAULT_SITE("GetSystemTime");
    if (lpSystemTime == nullptr)
        return;
    const auto now = std::chrono::system_clock::now();
    // Both the calendar fields and the milliseconds come from the one clock reading, so they
    // cannot straddle a second boundary.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    *lpSystemTime = SYSTEMTIME{static_cast<WORD>(utc.tm_year + 1900), static_cast<WORD>(utc.tm_mon + 1),
                               static_cast<WORD>(utc.tm_wday),        static_cast<WORD>(utc.tm_mday),
                               static_cast<WORD>(utc.tm_hour),        static_cast<WORD>(utc.tm_min),
                               static_cast<WORD>(utc.tm_sec),         static_cast<WORD>(millis)};
}

WINHOSTAPI BOOL WINAPI SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
                                                       const SYSTEMTIME* lpUniversalTime, LPSYSTEMTIME lpLocalTime)
{
    HOST_FAULT_SITE("SystemTimeToTzSpecificLocalTime");
    if (lpUniversalTime == nullptr || lpLocalTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only a null zone is served; any other fails with ERROR_NOT_SUPPORTED and leaves *lpLocalTime
    // untouched.
    if (lpTimeZoneInformation != nullptr) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    *lpLocalTime = *lpUniversalTime;
    return TRUE;
}
