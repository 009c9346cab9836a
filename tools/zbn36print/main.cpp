// zbn36print JOBFILE -o OUT.prn [--root DIR]: prints a job file through the installed
// driver into a printer data stream. The driver's files are found relative to this
// program in the build tree, else at the paths the build was configured with.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "host/testing.h"
#include "tools/zbn36print/job_file.h"
#include "tools/zbn36print/job_print.h"
#include "tools/zbn36print/names.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: zbn36print JOBFILE -o OUT.prn [--root DIR]\n"
    "       zbn36print --list\n"
    "Prints the job file through the ZBN36 driver into OUT.prn. The driver is installed\n"
    "into a fresh temporary Windows root removed at exit, or into DIR, which is kept.\n"
    "--list names the settings and escapes a job file may use.\n";

std::string ProgramDir()
{
    std::error_code failed;
    fs::path self = fs::read_symlink("/proc/self/exe", failed);
    return failed ? std::string(".") : self.parent_path().string();
}

// The build-tree path next to this program when it exists, else the configured one.
std::string Locate(const char* relative, const char* configured)
{
    std::error_code ignored;
    fs::path nearby = fs::path(ProgramDir()) / relative;
    return fs::exists(nearby, ignored) ? fs::weakly_canonical(nearby, ignored).string() : std::string(configured);
}

DriverFiles FindDriverFiles()
{
    return {Locate(ZBN36PRINT_TO_PACKAGE_SOURCE, ZBN36_PACKAGE_SOURCE_DIR),
            Locate(ZBN36PRINT_TO_PACKAGE_BUILD, ZBN36_PACKAGE_BUILD_DIR),
            Locate(ZBN36PRINT_TO_RENDER_LIBRARY, ZBN36_RENDER_LIBRARY),
            Locate(ZBN36PRINT_TO_UI_LIBRARY, ZBN36_UI_LIBRARY)};
}

void Report(const std::string& file, const JobMessage& message, const char* kind)
{
    std::cerr << file;
    if (message.line > 0)
        std::cerr << ':' << message.line;
    std::cerr << ": " << kind << ": " << message.text << '\n';
}

void ListNames()
{
    std::printf("settings (setting NAME = VALUE):\n");
    for (size_t i = 0; i < kSettingNamesCount; ++i)
        std::printf("  %-28s %-8u %s\n", kSettingNames[i].name, static_cast<unsigned>(kSettingNames[i].value),
                    kSettingNames[i].note);
    std::printf("public DEVMODE fields (setting dmXxx = VALUE):\n");
    for (size_t i = 0; i < kPublicFieldsCount; ++i)
        std::printf("  %-28s %u\n", kPublicFields[i].name, static_cast<unsigned>(kPublicFields[i].id));
    std::printf("escapes (escape NAME ...):\n");
    for (size_t i = 0; i < kEscapeNamesCount; ++i)
        std::printf("  %-28s 0x%X\n", kEscapeNames[i].name, static_cast<unsigned>(kEscapeNames[i].value));
    for (const char* name : {"SETCOPYCOUNT", "PASSTHROUGH"})
        std::printf("  %-28s %u\n", name, static_cast<unsigned>(FindEscapeName(name)->value));
}

struct Arguments {
    std::string jobFile;
    std::string output;
    std::string root;
};

// 0 on success, else the exit code (2, usage printed).
int ParseArguments(int argc, char** argv, Arguments* args)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "-o" || arg == "--root") && i + 1 < argc) {
            (arg == "-o" ? args->output : args->root) = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && args->jobFile.empty()) {
            args->jobFile = arg;
        } else {
            std::cerr << "zbn36print: unexpected argument \"" << arg << "\"\n" << kUsage;
            return 2;
        }
    }
    if (args->jobFile.empty() || args->output.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    return 0;
}

int Run(const Arguments& args)
{
    std::ifstream in(args.jobFile, std::ios::binary);
    if (!in) {
        std::cerr << args.jobFile << ": error: cannot read the job file: " << std::strerror(errno) << '\n';
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    JobFile job;
    JobMessage error;
    if (!ParseJobFile(text.str(), &job, &error)) {
        Report(args.jobFile, error, "error");
        return 1;
    }

    if (args.root.empty())
        host::MakeFreshSandbox();
    else
        host::SetSandboxRoot(fs::absolute(args.root).string());
    if (!InstallToolPrinter(FindDriverFiles(), &error)) {
        Report(args.jobFile, error, "error");
        return 1;
    }
    std::u16string fallbackDocument;
    Utf8ToUtf16(fs::path(args.jobFile).stem().string(), &fallbackDocument, false);   // a name, even when not UTF-8
    PrintOutcome outcome;
    BOOL printed = PrintJobFile(job, fallbackDocument, &outcome, &error);
    for (const JobMessage& warning : outcome.warnings)
        Report(args.jobFile, warning, "warning");
    if (!printed) {
        Report(args.jobFile, error, "error");
        return 1;
    }

    std::ofstream out(args.output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(outcome.bytes.data()), static_cast<std::streamsize>(outcome.bytes.size()));
    out.close();
    if (!out) {
        std::cerr << args.output << ": error: cannot write the printer data: " << std::strerror(errno) << '\n';
        return 1;
    }
    std::cout << args.output << ": " << outcome.pages << " pages, " << outcome.bytes.size() << " bytes\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        ListNames();
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kUsage;
        return 0;
    }
    Arguments args;
    if (int usage = ParseArguments(argc, argv, &args))
        return usage;
    try {
        return Run(args);
    } catch (const std::exception& failure) {
        std::cerr << args.jobFile << ": error: " << failure.what() << '\n';
        return 1;
    }
}
