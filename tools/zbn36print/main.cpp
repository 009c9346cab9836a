// zbn36print JOBFILE -o OUT.prn [--root DIR]: prints a job file through the installed
// driver into a printer data stream. The driver's files are found relative to this
// program in the build tree, else at the paths the build was configured with.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "host/testing.h"
#include "tools/zbn36print/capabilities.h"
#include "tools/zbn36print/job_devmode.h"
#include "tools/zbn36print/job_file.h"
#include "tools/zbn36print/job_patterns.h"
#include "tools/zbn36print/job_print.h"
#include "tools/zbn36print/job_tokens.h"
#include "tools/zbn36print/names.h"
#include "tools/zbn36print/print_tickets.h"
#include "tools/zbn36print/program_files.h"
#include "tools/zbn36print/temporary_root.h"

namespace {

namespace fs = std::filesystem;

// Reads the command line and runs one mode: printing a job, listing its fonts, or describing the
// printer. For a job, the file is parsed and its BMP files and tickets are loaded before a Windows
// root is chosen, so a bad job stops before the driver is installed. PrintInRoot then installs the
// driver and prints or lists the fonts. Failures travel as JobMessage to Report and give status 1;
// bad arguments give 2.
constexpr const char* kUsage =
    "usage: zbn36print JOBFILE -o OUT.prn [--root DIR]\n"
    "       zbn36print --list\n"
    "       zbn36print --fonts JOBFILE\n"
    "       zbn36print --capabilities\n"
    "       zbn36print --capabilities-xml\n"
    "Prints the job file through the ZBN36 driver into OUT.prn. The driver is installed\n"
    "into a fresh temporary Windows root removed when the run ends, also by SIGINT or\n"
    "SIGTERM, or into DIR, which is kept.\n"
    "--list names the settings and escapes a job file may use on this printer.\n"
    "--fonts lists the fonts a printer DC of the job's settings enumerates: the printer's\n"
    "resident (device) fonts and the TrueType fonts, each family once per script.\n"
    "--capabilities shows what the installed printer answers to DeviceCapabilitiesW.\n"
    "--capabilities-xml writes the printer's PrintCapabilities document, as the print-schema\n"
    "service gets it from the driver.\n";

std::string ProgramDir()
{
    // The link names the running executable, so the folder does not depend on how the program was
    // called. If it cannot be read, the working folder stands in.
    std::error_code failed;
    fs::path self = fs::read_symlink("/proc/self/exe", failed);
    return failed ? std::string(".") : self.parent_path().string();
}

// The build-tree path next to this program when it exists, else the configured one.
std::string Locate(const char* relative, const char* configured)
{
    // With an error code given, a failed lookup counts as "not there" instead of throwing, and the
    // configured path is used.
    std::error_code ignored;
    fs::path nearby = fs::path(ProgramDir()) / relative;
    return fs::exists(nearby, ignored) ? fs::weakly_canonical(nearby, ignored).string() : std::string(configured);
}

DriverFiles FindDriverFiles()
{
    // Filled by position, and the fields are all strings: a swapped pair would still compile, so
    // the order must follow DriverFiles.
    return {Locate(ZBN36PRINT_TO_PACKAGE_SOURCE, ZBN36_PACKAGE_SOURCE_DIR),
            Locate(ZBN36PRINT_TO_PACKAGE_BUILD, ZBN36_PACKAGE_BUILD_DIR),
            Locate(ZBN36PRINT_TO_RENDER_LIBRARY, ZBN36_RENDER_LIBRARY),
            Locate(ZBN36PRINT_TO_UI_LIBRARY, ZBN36_UI_LIBRARY),
            Locate(ZBN36PRINT_TO_PLUGINS, ZBN36_PLUGIN_DIR)};
}

// Control characters of a file name or message are shown escaped: none reaches the terminal.
void Report(const std::string& file, const JobMessage& message, const char* kind)
{
    std::cerr << ShownText(file);
    if (message.line > 0)
        std::cerr << ':' << message.line;
    std::cerr << ": " << kind << ": " << ShownText(message.text) << '\n';
}

// Only what a job file can set on this printer: the printer's own definitions decide.
int ListNames()
{
    JobMessage error;
    // Its destructor frees the DEVMODE and closes the printer on both returns.
    PrinterSession session;
    // The order matters: the printer can be opened only once the install has added it. Both calls
    // report through the same error.
    if (!InstallToolPrinter(FindDriverFiles(), &error) || !OpenToolPrinter(&session, &error)) {
        Report("zbn36print", error, "error");
        return 1;
    }
    std::printf("settings (setting NAME = VALUE):\n");
    for (size_t i = 0; i < kSettingNamesCount; ++i)
        if (JobMaySet(&session.holder, kSettingNames[i].value))
            std::printf("  %-28s %-8u %s\n", kSettingNames[i].name, static_cast<unsigned>(kSettingNames[i].value),
                        kSettingNames[i].note);
    std::printf("public DEVMODE fields (setting dmXxx = VALUE):\n");
    for (size_t i = 0; i < kPublicFieldsCount; ++i)
        if (JobMaySet(&session.holder, kPublicFields[i].id))
            std::printf("  %-28s %u\n", kPublicFields[i].name, static_cast<unsigned>(kPublicFields[i].id));
    std::printf("escapes (escape NAME ...):\n");
    // Unlike the settings above, the escapes are listed without asking the printer; support is
    // queried when a job sends one.
    for (size_t i = 0; i < kEscapeNamesCount; ++i)
        std::printf("  %-28s 0x%X\n", kEscapeNames[i].name, static_cast<unsigned>(kEscapeNames[i].value));
    // The result is used without a null test, so a name added here must be one FindEscapeName
    // knows.
    for (const char* name : {"SETCOPYCOUNT", "PASSTHROUGH"})
        std::printf("  %-28s %u\n", name, static_cast<unsigned>(FindEscapeName(name)->value));
    return 0;
}

int ListCapabilities()
{
    JobMessage error;
    // The install has to come first: the description below is of the installed printer, though no
    // argument passes it on.
    if (!InstallToolPrinter(FindDriverFiles(), &error)) {
        Report("zbn36print", error, "error");
        return 1;
    }
    std::fputs(DescribeCapabilities().c_str(), stdout);
    return 0;
}

int WritePrintCapabilities()
{
    JobMessage error;
    std::string xml;
    if (!InstallToolPrinter(FindDriverFiles(), &error) || !DescribePrintCapabilities(&xml, &error)) {
        Report("zbn36print", error, "error");
        return 1;
    }
    // Written by length, so the output does not depend on a terminating NUL.
    std::fwrite(xml.data(), 1, xml.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
}

// An empty string means "not given", so -o "" counts as a missing output and --root "" as a
// temporary root.
struct Arguments {
    std::string jobFile;
    std::string output;
    std::string root;
    bool fonts = false;   // --fonts: list the DC's fonts instead of printing
};

// 0 on success, else the exit code (2, usage printed).
int ParseArguments(int argc, char** argv, Arguments* args)
{
    for (int i = 1; i < argc; ++i) {
        // An -o or --root at the end of the line has no value and falls through to the error
        // branch, as does a second job file. A repeated option replaces its earlier value.
        std::string arg = argv[i];
        if (arg == "--fonts") {
            args->fonts = true;
        } else if ((arg == "-o" || arg == "--root") && i + 1 < argc) {
            (arg == "-o" ? args->output : args->root) = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && args->jobFile.empty()) {
            args->jobFile = arg;
        } else {
            std::cerr << "zbn36print: unexpected argument " << Quoted(arg) << "\n" << kUsage;
            return 2;
        }
    }
    // Printing needs an output and --fonts takes none, so exactly one of the two must be present.
    if (args->jobFile.empty() || (args->output.empty() && !args->fonts) || (args->fonts && !args->output.empty())) {
        std::cerr << kUsage;
        return 2;
    }
    return 0;
}

std::string Utf8Of(const std::u16string& text)
{
    std::string out;
    // The first call only measures; the second writes into the string sized by it. The length is
    // passed, so no terminating NUL is counted, and an empty text gives 0 and skips the second
    // call.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    out.resize(size > 0 ? static_cast<size_t>(size) : 0);
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr,
                            nullptr);
    return out;
}

// --fonts: one line a family and script, the printer's own fonts first.
int ListFontsInRoot(const Arguments& args, const JobFile& job)
{
    std::vector<ToolFont> fonts;
    JobMessage error;
    if (!ListJobFonts(job, &fonts, &error)) {
        Report(args.jobFile, error, "error");
        return 1;
    }
    // The enumeration gives a family once per script, one after the other: one line each family.
    for (size_t i = 0; i < fonts.size();) {
        std::string scripts;
        // Runs on to the first entry with another face or kind: one face listed with the scripts
        // Western, Greek and Turkish prints as one line ending "Western, Greek, Turkish". The run
        // holds at least entry i, so the outer loop moves forward each time.
        size_t next = i;
        for (; next < fonts.size() && fonts[next].face == fonts[i].face && fonts[next].type == fonts[i].type; ++next)
            scripts += (next == i ? "" : ", ") + Utf8Of(fonts[next].script);
        std::printf("%-9s %-28s %s\n", fonts[i].type == DEVICE_FONTTYPE ? "device" : "truetype",
                    ShownText(Utf8Of(fonts[i].face)).c_str(), ShownText(scripts).c_str());
        i = next;
    }
    return 0;
}

// On the sandbox already set: install, print, replace OUT.prn.
int PrintInRoot(const Arguments& args, const JobFile& job)
{
    JobMessage error;
    if (!InstallToolPrinter(FindDriverFiles(), &error)) {
        Report(args.jobFile, error, "error");
        return 1;
    }
    // Branches off only after the install, because the fonts are enumerated on a DC of the
    // installed printer.
    if (args.fonts)
        return ListFontsInRoot(args, job);
    std::u16string fallbackDocument;
    // The stem of jobs/report.txt is "report"; it serves only when the job names no document.
    Utf8ToUtf16(fs::path(args.jobFile).stem().string(), &fallbackDocument, false);   // a name, even when not UTF-8
    PrintOutcome outcome;
    BOOL printed = PrintJobFile(job, fallbackDocument, &outcome, &error);
    // Shown before the result is looked at, so warnings gathered ahead of a failing page are not
    // lost.
    for (const JobMessage& warning : outcome.warnings)
        Report(args.jobFile, warning, "warning");
    if (!printed) {
        Report(args.jobFile, error, "error");
        return 1;
    }
    std::string reason;
    // Reached only after a complete print, so a failed one does not touch an earlier output file.
    if (!ReplaceFile(args.output, outcome.bytes, &reason)) {
        Report(args.output, {0, "cannot write the printer data: " + reason}, "error");
        return 1;
    }
    std::cout << ShownText(args.output) << ": " << outcome.pages << " pages, " << outcome.bytes.size() << " bytes\n";
    return 0;
}

int Run(const Arguments& args)
{
    std::string text;
    std::string reason;
    if (!ReadWholeFile(args.jobFile, &text, &reason)) {
        Report(args.jobFile, {0, "cannot read the job file: " + reason}, "error");
        return 1;
    }
    JobFile job;
    JobMessage error;
    // Parsing goes first, as it fills in the file names the two loaders follow. Those names are
    // looked up in the job file's folder, not the working folder. The first failure ends the chain
    // and leaves its line in error.
    if (!ParseJobFile(text, &job, &error) ||
        !LoadJobPatterns(&job, fs::path(args.jobFile).parent_path().string(), &error) ||
        !LoadJobTickets(&job, fs::path(args.jobFile).parent_path().string(), &error)) {
        Report(args.jobFile, error, "error");
        return 1;
    }
    if (args.root.empty())
        return RunInTemporaryRoot([&] { return PrintInRoot(args, job); });
    // A relative DIR is resolved against the working folder here, before the root is handed to the
    // host.
    host::SetSandboxRoot(fs::absolute(args.root).string());
    return PrintInRoot(args, job);
}

// Exceptions stop here: a message, status 1.
template <typename Work>
int Guarded(const std::string& file, Work work)
{
    // Filesystem calls made without an error code, such as fs::absolute in Run, throw on failure
    // and end up here.
    try {
        return work();
    } catch (const std::exception& failure) {
        Report(file, {0, failure.what()}, "error");
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // These modes are recognised only as the sole argument; with anything beside it, --list goes
    // to ParseArguments and is refused there.
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0)
        return Guarded("zbn36print", [] { return RunInTemporaryRoot(ListNames); });
    if (argc == 2 && std::strcmp(argv[1], "--capabilities") == 0)
        return Guarded("zbn36print", [] { return RunInTemporaryRoot(ListCapabilities); });
    if (argc == 2 && std::strcmp(argv[1], "--capabilities-xml") == 0)
        return Guarded("zbn36print", [] { return RunInTemporaryRoot(WritePrintCapabilities); });
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kUsage;
        return 0;
    }
    Arguments args;
    // ParseArguments has already printed the usage when it returns nonzero, so its code is passed
    // straight on.
    if (int usage = ParseArguments(argc, argv, &args))
        return usage;
    // The job file's name goes along so that an exception is reported under it, like the job's
    // other errors.
    return Guarded(args.jobFile, [&] { return Run(args); });
}
