// The job-information plug-in stand-in's contract as the tests see it: the texts it
// hands out, its switches and its call log.
#pragma once
#include <windows.h>

namespace job_info_standin {

// The job-information command: attribute lines, then "@PJL COMMENT" lines up to
// "CommandLength" bytes when that is longer.
constexpr const char* kCommandText =
    "@PJL SET JOBATTR=\"ComputerName=PC01\"\r\n"
    "@PJL SET JOBATTR=\"UserName=alice\"\r\n"
    "@PJL SET JOBATTR=\"JOBACCOUNTID=1234 \"\r\n";
constexpr const char* kAccessText = "@PJL SET JOBATTR=\"ACCESS=granted\"\r\n";
// GetPrintingApplication's two 60-byte fields ("AppFields": 3 both, 2 only the second,
// 1 only the first, 0 none).
// The first name holds every character a job-parameter value escapes.
constexpr const char* kFirstApplication = "Pad 2=a;b\\c\tz";
constexpr const char* kSecondApplication = "Second Editor";

// CallsProc: the log, one line per call since the last reset.
// SetProc: "AppResult", "AppFields", "QueryResult", "FillResult" (the procedures' results),
// "CommandLength" (bytes of the job-information command), "AccessLength" (0: no
// access-control command).
using CallsProc = const char* (*)();
using SetProc = void (*)(const char* name, int value);
using ResetProc = void (*)();

}  // namespace job_info_standin
