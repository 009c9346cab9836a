// CreateProcessW over the sandbox's programs: a module with the export HostProgramMain runs on a
// thread of its own; its handles wait for its end and give its result as the exit code.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "host/base/fault_site.h"
#include "host/base/handle_table.h"
#include "host/kernel32/processes.h"

namespace {

// Runs a module's HostProgramMain on a detached thread in place of a child process. CreateProcessW
// enters one shared record in the handle table twice, as process and as thread handle; the
// program's thread stores the result there, and waits and exit-code queries read it through either
// handle. The table lock covers handle lookups and changes, the record's own lock its running flag
// and exit code, so a long wait does not hold up other handle calls.
constexpr ULONG_PTR kProgramTag = 0x72000000;  // 'r': keeps process handles apart from other families

using ProgramMain = int (*)(const WCHAR* commandLine);

// Owned jointly by the table slots, the program's thread and any call using it, so closing both
// handles neither stops the program nor frees the record under it.
struct Program {
    std::mutex lock;
    std::condition_variable ended;
    bool running = true;
    DWORD exitCode = STILL_ACTIVE;
};

using ProgramHandles = host::internal::HandleTable<HANDLE, std::shared_ptr<Program>, kProgramTag,
                                                   host::internal::SlotReuse::Freed>;

struct ProgramTable {
    std::mutex lock;
    ProgramHandles handles;  // guarded by lock
};

ProgramTable& Programs()
{
    static ProgramTable* table = new ProgramTable;  // handles may be closed from static destructors
    return *table;
}

// Returns a counted reference, not a pointer into the table, so a waiter keeps the record even if
// another thread closes the handle meanwhile. Null for an unknown handle.
std::shared_ptr<Program> ProgramOf(HANDLE handle)
{
    ProgramTable& table = Programs();
    std::lock_guard<std::mutex> guard(table.lock);
    std::shared_ptr<Program>* found = table.handles.Find(handle);
    return found != nullptr ? *found : nullptr;
}

// The image of the call: the application name, else the command line's first word.
std::u16string ImageOf(LPCWSTR application, LPCWSTR commandLine)
{
    if (application != nullptr)
        return application;
    std::u16string image;
    if (commandLine == nullptr)
        return image;
    const WCHAR* at = commandLine;
    while (*at == u' ')
        ++at;
    // A quoted path may hold blanks: "C:\a b.exe" x gives C:\a b.exe, while the same text unquoted
    // gives C:\a. A missing end quote takes the rest of the line.
    if (*at == u'"') {
        for (++at; *at != 0 && *at != u'"'; ++at)
            image += *at;
    } else {
        for (; *at != 0 && *at != u' '; ++at)
            image += *at;
    }
    return image;
}

}  // namespace

namespace host::internal {

bool CloseProgramHandle(HANDLE handle)
{
    // Declared outside the locked block, so a last reference is dropped after the table lock is
    // released.
    std::optional<std::shared_ptr<Program>> removed;
    ProgramTable& table = Programs();
    {
        std::lock_guard<std::mutex> guard(table.lock);
        removed = table.handles.Remove(handle);
    }
    return removed.has_value();
}

}  // namespace host::internal

WINHOSTAPI BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                                      LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW,
                                      LPPROCESS_INFORMATION lpProcessInformation)
{
    HOST_FAULT_SITE("CreateProcessW");
    const std::u16string image = ImageOf(lpApplicationName, lpCommandLine);
    if (image.empty() || lpProcessInformation == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Checked before loading, so a missing file and a file without the entry point give different
    // errors.
    if (GetFileAttributesW(image.c_str()) == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    HMODULE module = LoadLibraryW(image.c_str());
    auto main = module != nullptr ? reinterpret_cast<ProgramMain>(GetProcAddress(module, "HostProgramMain")) : nullptr;
    if (main == nullptr) {
        if (module != nullptr)
            FreeLibrary(module);
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return FALSE;
    }
    auto program = std::make_shared<Program>();
    HANDLE process = nullptr;
    HANDLE thread = nullptr;
    {
        ProgramTable& table = Programs();
        std::lock_guard<std::mutex> guard(table.lock);
        process = table.handles.Add(program);
        thread = process != nullptr ? table.handles.Add(program) : nullptr;
        // Both handles or none: if the second slot fails, the first is withdrawn. A null thread
        // then stands for either failure below.
        if (process != nullptr && thread == nullptr)
            table.handles.Remove(process);
    }
    if (thread == nullptr) {
        FreeLibrary(module);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // The thread gets its own copy, since the caller may reuse its buffer as soon as this call
    // returns.
    std::u16string commandLine = lpCommandLine != nullptr ? std::u16string(lpCommandLine) : image;
    std::thread([program, module, main, commandLine = std::move(commandLine)] {
        const int result = main(commandLine.c_str());
        // Drops the load reference before the end is announced, so a woken waiter finds it already
        // released.
        FreeLibrary(module);
        std::lock_guard<std::mutex> guard(program->lock);
        program->running = false;
        program->exitCode = static_cast<DWORD>(result);
        program->ended.notify_all();
    }).detach();
    // Invented ids, not the system's: a first call alone gets 0x1000 and 0x1004.
    static std::atomic<DWORD> nextId{0x1000};
    lpProcessInformation->hProcess = process;
    lpProcessInformation->hThread = thread;
    lpProcessInformation->dwProcessId = nextId.fetch_add(4);
    lpProcessInformation->dwThreadId = nextId.fetch_add(4);
    return TRUE;
}

WINHOSTAPI DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    HOST_FAULT_SITE("WaitForSingleObject");
    std::shared_ptr<Program> program = ProgramOf(hHandle);
    if (program == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    std::unique_lock<std::mutex> guard(program->lock);
    // The condition is tested before sleeping, so an ended program returns at once and a zero
    // timeout merely polls. Nothing sets running back to true, so later waits succeed too.
    if (dwMilliseconds == INFINITE)
        program->ended.wait(guard, [&] { return !program->running; });
    else
        program->ended.wait_for(guard, std::chrono::milliseconds(dwMilliseconds), [&] { return !program->running; });
    return program->running ? WAIT_TIMEOUT : WAIT_OBJECT_0;
}

// Does not wait: a running program reports STILL_ACTIVE. A result of -1 comes back as 0xFFFFFFFF.
WINHOSTAPI BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode)
{
    HOST_FAULT_SITE("GetExitCodeProcess");
    std::shared_ptr<Program> program = ProgramOf(hProcess);
    if (program == nullptr || lpExitCode == nullptr) {
        SetLastError(program == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(program->lock);
    *lpExitCode = program->exitCode;
    return TRUE;
}
