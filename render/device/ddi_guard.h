// The one boundary where faults of a DDI body stop: the guard catches every
// exception, reports it to the event log and answers with the entry's
// failure result. It cleans up nothing the body built before the fault.
#pragma once
#include <windows.h>

#include <cxxabi.h>
#include <type_traits>

#include "common/services/trace.h"

// The guarded entries in the order of their fault ids 101..120.
enum class DdiEntry : WORD {
    EnablePDEV, DisablePDEV, ResetPDEV, EnableSurface, DisableSurface, StartDoc, EndDoc, StartPage,
    SendPage, BitBlt, CopyBits, StretchBlt, StretchBltROP, TextOut, StrokePath, FillPath,
    StrokeAndFillPath, Paint, Escape, RealizeBrush,
    Count
};

struct DdiEntryInfo {
    const char* name;   // the DDI function, for the failure trace
    WORD category;      // the entry's DDI index + 1
    WORD faultId;
};
const DdiEntryInfo& DdiEntryInfoOf(DdiEntry entry);

// One error event for a caught fault; never fails visibly.
void ReportDriverFault(WORD category, const EXCEPTION_RECORD* record, WORD faultId);

void ReportGuardedFault(DdiEntry entry, const EXCEPTION_RECORD& record);

template <typename Body>
auto DdiGuard(DdiEntry entry, Body&& body) -> decltype(body())
{
    using Result = decltype(body());
    EXCEPTION_RECORD record{};
    try {
        return body();
    } catch (abi::__forced_unwind&) {
        throw;   // thread cancellation must go on unwinding
    } catch (const HostException& fault) {
        record = fault.record;
    } catch (...) {
        record.ExceptionCode = EXCEPTION_CPLUSPLUS;
    }
    ReportGuardedFault(entry, record);
    if constexpr (!std::is_void_v<Result>)
        return Result{};
}
