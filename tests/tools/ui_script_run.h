// Running the built zbn36ui on a script as a user would, shared by the UI tool's tests.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/tools/program_run.h"

// Writes a script into a file of its own (one per call, so parallel tests never share one).
inline std::string WriteUiScript(const std::string& text)
{
    static int count = 0;
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("zbn36ui-" + std::to_string(::getpid()) + "-" + std::to_string(++count) + ".txt");
    std::ofstream(path) << text;
    return path.string();
}

// zbn36ui's stdout for `arguments` (stderr dropped) and its exit status.
inline std::string UiStdout(const std::string& arguments, int* status)
{
    const ProgramRun run = RunShell(std::string(ZBN36UI_PROGRAM) + " " + arguments + " 2>/dev/null");
    *status = run.status;
    return run.output;
}

// The setting lines OK returns for a script (its file removed after); "# cancelled\n" when cancelled.
inline std::string ChosenSettings(const std::string& script, int* status, const std::string& options = {})
{
    const std::string path = WriteUiScript(script);
    std::string output = UiStdout(options + (options.empty() ? "" : " ") + path, status);
    std::filesystem::remove(path);
    return output;
}
