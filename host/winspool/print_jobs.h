// What GDI asks the spooler's job list outside the Windows interface.
#pragma once
#include <winspool.h>

namespace host::internal {
// True while host::CancelPrintJobs(true) is in force (whatever the id), or when the job of
// that id in the current sandbox was cancelled or deleted through SetJobW.
bool PrintJobCancelled(DWORD jobId);
}  // namespace host::internal
