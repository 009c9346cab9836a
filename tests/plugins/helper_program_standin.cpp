// The helper program stand-in (ZXPRE.EXE) of the job-information watermark: a sandbox program
// that reads its parameter file, leaves a copy "<file>.seen", resumes its job and removes the
// file. HELPER_STANDIN_SILENT builds the one that takes nothing and returns only once released.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>

#include "tests/plugins/protection_standin.h"
#include "ui/features/job_info_watermark.h"

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<bool> g_released{false};
std::atomic<int> g_running{0};

#ifndef HELPER_STANDIN_SILENT
// The command line's second word: the parameter file (quoted).
std::u16string ParameterFileOf(const WCHAR* commandLine)
{
    std::u16string line = commandLine;
    const size_t end = line.size();
    size_t close = line.rfind(u'"');
    if (close == std::u16string::npos || close == 0)
        return {};
    const size_t open = line.rfind(u'"', close - 1);
    if (open == std::u16string::npos || close >= end)
        return {};
    return line.substr(open + 1, close - open - 1);
}
#endif

}  // namespace

STANDIN_EXPORT void HelperStandInRelease()
{
    g_released = true;
}

STANDIN_EXPORT int HelperStandInRunning()
{
    return g_running;
}

STANDIN_EXPORT int HostProgramMain(const WCHAR* commandLine)
{
#ifdef HELPER_STANDIN_SILENT
    (void)commandLine;
    ++g_running;
    for (int i = 0; i < 10000 && !g_released; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_released = false;
    --g_running;
    return 1;
#else
    const std::u16string file = ParameterFileOf(commandLine);
    HANDLE in = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return 2;
    BYTE bytes[kZxpreParameterBytes] = {};
    DWORD read = 0;
    ReadFile(in, bytes, sizeof(bytes), &read, nullptr);
    CloseHandle(in);
    HANDLE seen = CreateFileW((file + u".seen").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (seen != INVALID_HANDLE_VALUE) {
        WriteFile(seen, bytes, read, &written, nullptr);
        CloseHandle(seen);
    }
    DeleteFileW(file.c_str());
    if (read != kZxpreParameterBytes)
        return 3;
    WCHAR printerName[33] = {};
    std::memcpy(printerName, bytes, 64);
    DWORD jobId = 0;
    std::memcpy(&jobId, bytes + kZxpreJobIdOffset, sizeof(jobId));
    HANDLE printer = nullptr;
    if (!OpenPrinterW(printerName, &printer, nullptr))
        return 4;
    const BOOL resumed = SetJobW(printer, jobId, 0, nullptr, JOB_CONTROL_RESUME);
    ClosePrinter(printer);
    return resumed ? 0 : 5;
#endif
}
