// Running the built zbn36print on a job file and reading its stream back, shared by the
// program tests. Readable keeps every byte, so comparing Readable texts is an exact compare.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

struct ProgramRun {
    int status;
    std::string output;   // stdout and stderr
};

// A shell command line (sh -c), its stdout and stderr together.
inline ProgramRun RunShell(const std::string& commandLine)
{
    std::string command = "(" + commandLine + ") 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ProgramRun run{-1, {}};
    if (pipe == nullptr)
        return run;
    char buffer[512];
    for (size_t got; (got = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        run.output.append(buffer, got);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline ProgramRun RunProgram(const std::string& arguments)
{
    return RunShell(std::string(ZBN36PRINT_PROGRAM) + " " + arguments);
}

// One command per line for a readable failure: a line starts at each ESC and after each
// LF or form feed; bytes outside printable ASCII (and the backslash) are written \xNN.
inline std::string Readable(const std::string& stream)
{
    std::string text;
    for (unsigned char c : stream) {
        if (c == 0x1B && !text.empty() && text.back() != '\n')
            text += '\n';
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            text += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02X", c);
            text += hex;
        }
        if (c == '\n' || c == 0x0C)
            text += '\n';
    }
    return text;
}

// The stream a Readable text was made of: the line breaks it added go, \xNN are the bytes.
inline std::string FromReadable(const std::string& text)
{
    std::string stream;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            continue;
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            stream += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
            continue;
        }
        stream += text[i];
    }
    return stream;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The test data folders of the source tree (beside the examples).
inline std::string ToolTestDir(const char* leaf)
{
    return (std::filesystem::path(ZBN36_EXAMPLES_DIR).parent_path() / "tests" / "tools" / leaf).string();
}

// The job files of a folder, sorted by name.
inline std::vector<std::string> JobFilesIn(const std::string& folder)
{
    std::vector<std::string> jobs;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".job")
            jobs.push_back(entry.path().string());
    }
    std::sort(jobs.begin(), jobs.end());
    return jobs;
}

// Prints one job file into `out` and returns the stream; empty with a test failure when
// the program fails.
inline std::string PrintJob(const std::string& job, const std::string& out)
{
    ProgramRun run = RunProgram(job + " -o " + out);
    if (run.status != 0) {
        ADD_FAILURE() << job << ": " << run.output;
        return {};
    }
    return ReadFile(out);
}

// The job header of a stream: from the start through the PCL job set-up, which ends with
// the duplex escape (ESC&l#S, joined to an open copy count as ESC&l3x0S). Empty without one.
inline std::string JobHeaderOf(const std::string& stream)
{
    static const std::string kEnter = "@PJL ENTER LANGUAGE=PCL\n";
    const size_t enter = stream.find(kEnter);
    if (enter == std::string::npos)
        return {};
    static const std::regex kDuplex("\x1b&l(\\d+x)?\\d+S");
    std::smatch match;
    const auto from = stream.begin() + static_cast<std::ptrdiff_t>(enter + kEnter.size());
    if (!std::regex_search(from, stream.end(), match, kDuplex))
        return {};
    return std::string(stream.begin(), match[0].second);
}
