// RaiseException: the structured exception becomes a C++ HostException that
// carries the record a filter would have seen; the DDI guard catches it.
#include <windows.h>

#include <algorithm>

#include "host/base/fault_site.h"

// Throws HostException {code, flags (only EXCEPTION_NONCONTINUABLE is kept),
// address = the caller's return address, at most 15 parameters}; never returns.
WINHOSTAPI void WINAPI RaiseException(DWORD dwExceptionCode, DWORD dwExceptionFlags, DWORD nNumberOfArguments,
                                      const ULONG_PTR* lpArguments)
{
    HOST_FAULT_SITE("RaiseException");
    HostException raised{};
    EXCEPTION_RECORD& record = raised.record;
    record.ExceptionCode = dwExceptionCode;
    record.ExceptionFlags = dwExceptionFlags & EXCEPTION_NONCONTINUABLE;
    record.ExceptionRecord = nullptr;
    record.ExceptionAddress = __builtin_return_address(0);
    if (lpArguments != nullptr) {
        record.NumberParameters = std::min<DWORD>(nNumberOfArguments, EXCEPTION_MAXIMUM_PARAMETERS);
        std::copy(lpArguments, lpArguments + record.NumberParameters, record.ExceptionInformation);
    }
    throw raised;
}
