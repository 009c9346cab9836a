// The event log as the driver reports to it (advapi32). Entries are kept in
// memory for tests, and appended as text lines to $ZBN36_EVENTLOG when it is set.
#pragma once
#include "windef.h"
#include "winerror.h"

typedef PVOID PSID;

#define EVENTLOG_SUCCESS 0x0000
#define EVENTLOG_ERROR_TYPE 0x0001
#define EVENTLOG_WARNING_TYPE 0x0002
#define EVENTLOG_INFORMATION_TYPE 0x0004
#define EVENTLOG_AUDIT_SUCCESS 0x0008
#define EVENTLOG_AUDIT_FAILURE 0x0010

// Gives a handle for reporting under lpSourceName (the server name is ignored:
// every log is local). NULL with ERROR_INVALID_PARAMETER for a NULL or empty
// source, with ERROR_ACCESS_DENIED while the host refuses sources.
WINHOSTAPI HANDLE WINAPI RegisterEventSourceW(LPCWSTR lpUNCServerName, LPCWSTR lpSourceName);

// Records {source, type, category, event id, strings}; the raw data is checked,
// not kept. Wrong handle: FALSE with ERROR_INVALID_HANDLE; strings or data
// announced but absent: FALSE with ERROR_INVALID_PARAMETER.
WINHOSTAPI BOOL WINAPI ReportEventW(HANDLE hEventLog, WORD wType, WORD wCategory, DWORD dwEventID, PSID lpUserSid,
                                    WORD wNumStrings, DWORD dwDataSize, LPCWSTR* lpStrings, LPVOID lpRawData);

// Closes a source handle; a wrong or closed handle gives FALSE with ERROR_INVALID_HANDLE.
WINHOSTAPI BOOL WINAPI DeregisterEventSource(HANDLE hEventLog);
