// ShellExecuteW: recorded, not run. A relative file is looked for in the directory given
// (the search path is not walked), so a test sees which file a caller meant.
#include <windows.h>

#include <shellapi.h>

#include <mutex>
#include <string>
#include <vector>

#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/testing.h"

namespace {

// Keeps a log of ShellExecuteW calls and an optional scripted answer, both under one mutex. Each
// call is logged first and then answered with the scripted value or, when that is 0, by whether
// the file exists. Tests read the log as a copy, and the registered reset empties it and drops the
// script.
struct ShellState {
    std::mutex lock;
    std::vector<host::ShellExecuteRecord> records;   // guarded by lock
    INT_PTR scripted = 0;
};

ShellState& State()
{
    // Allocated once and never deleted, so the state stays usable while other static objects are
    // being destroyed at exit.
    static ShellState* state = new ShellState;
    return *state;
}

void ResetShellExecute()
{
    ShellState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.records.clear();
    state.scripted = 0;
}

[[maybe_unused]] const bool g_resetRegistered = host::internal::RegisterReset(&ResetShellExecute);

std::u16string Text(LPCWSTR text)
{
    // A null argument becomes an empty string, so a record cannot tell the two apart.
    return text != nullptr ? std::u16string(text) : std::u16string();
}

bool IsAbsolute(const std::u16string& path)
{
    // Accepts a drive with a separator, or a leading double backslash; "C:a.txt" and "\a.txt"
    // count as relative.
    return (path.size() >= 3 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/')) ||
           (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\');
}

// The file as the shell would find it: absolute, or in the directory given.
bool FileThere(const std::u16string& file, const std::u16string& directory)
{
    std::u16string path = file;
    if (!IsAbsolute(file)) {
        // With no directory a relative name counts as missing; the process's current directory is
        // not tried.
        if (directory.empty())
            return false;
        // "C:\Temp" and "C:\Temp\" both give "C:\Temp\a.txt" for "a.txt".
        path = directory + (directory.back() == u'\\' ? u"" : u"\\") + file;
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

namespace host {

__attribute__((visibility("default"))) std::vector<ShellExecuteRecord> ShellExecuteRecords()
{
    ShellState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.records;
}

__attribute__((visibility("default"))) void ScriptShellExecuteResult(INT_PTR result)
{
    ShellState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Stays in force for later calls until it is set again or reset; it is not used up by one
    // call.
    state.scripted = result;
}

}  // namespace host

WINHOSTAPI HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                          LPCWSTR lpDirectory, INT nShowCmd)
{
    HOST_FAULT_SITE("ShellExecuteW");
    const std::u16string file = Text(lpFile);
    const std::u16string directory = Text(lpDirectory);
    INT_PTR result = 0;
    {
        // The lock covers only the log and the script, so it is not held during the file lookup
        // below.
        ShellState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        state.records.push_back({hwnd, Text(lpOperation), file, Text(lpParameters), directory, nShowCmd});
        result = state.scripted;
    }
    // By the Windows convention values above 32 mean success, so 42 reports a launch and
    // SE_ERR_FNF a failure; neither is a real handle.
    if (result == 0)
        result = FileThere(file, directory) ? 42 : SE_ERR_FNF;
    return reinterpret_cast<HINSTANCE>(result);
}
