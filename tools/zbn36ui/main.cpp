// zbn36ui: opens the installed printer's printing preferences (or printer properties) as an
// application does, plays a script of user actions, writes each page it shows as a picture and,
// on OK, prints the chosen settings as job-file setting lines.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>
#include <string>

#include "common/database/setting_ids.h"
#include "common/stores/devopt_store.h"
#include "host/testing.h"
#include "tools/zbn36print/capabilities.h"
#include "tools/zbn36print/job_devmode.h"
#include "tools/zbn36print/job_file.h"
#include "tools/zbn36print/job_print.h"
#include "tools/zbn36print/names.h"
#include "tools/zbn36print/program_files.h"
#include "tools/zbn36print/temporary_root.h"
#include "tools/zbn36ui/ui_script.h"

namespace fs = std::filesystem;

namespace {

// Reads the command line and both input files first, then does the rest in a temporary root. Run
// parses the script, installs and opens the printer, applies the script's printer lines and then
// the settings to one DEVMODE, and has RunUiScript play the sheet and fill a UiRun. Results go to
// stdout and diagnostics to stderr, where Narrow puts a question mark for each UTF-16 unit outside
// ASCII. Run returns 2 for errors in the script or its settings, 1 for a step that could not be
// done and 3 for script failures after a confirmed sheet.
std::string Narrow(const std::u16string& text)
{
    std::string narrow;
    for (char16_t c : text)
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return narrow;
}

bool WriteWholeFile(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Nothing derives this text from the code, so a change to main's options or to the script's
// actions has to be made here too.
const char* kUsage =
    "usage: zbn36ui [--properties] [--pictures DIR] [--job-output FILE] [--settings JOB] [SCRIPT]\n"
    "Installs the driver package into a fresh temporary Windows root, opens the printing\n"
    "preferences (--properties: the printer properties) and plays SCRIPT's actions, one a line:\n"
    "  tab PAGE | select CONTROL ITEM | check CONTROL on|off | type CONTROL TEXT | click CONTROL\n"
    "  click-at CONTROL X Y | double-click-at CONTROL X Y\n"
    "  answer ok|cancel | picture CONTROL NAME | dialog ... end | ok | cancel | print | pictures\n"
    "--properties prints, after the sheet closed, the installed options the printer keeps as option lines.\n"
    "CONTROL is an id or a \"quoted\" text, PAGE a position from 1 or its title, ITEM a text or #index.\n"
    "Each page shown is written to DIR as preferences-N.png (properties-N.png). On OK the settings\n"
    "that differ from the ones the sheet opened with are printed as job-file setting lines.\n"
    "dialog ... end: the actions between act on the next dialog an action opens. print (after ok):\n"
    "prints a page with the chosen settings; the lines after it act on the first dialog the job\n"
    "opens. --job-output writes what that job sent to the printer.\n"
    "pictures draws the picture controls' looks and colour adjustments as DIR/picture-controls.png.\n"
    "capabilities: once the sheet has closed, prints the printer's DeviceCapabilities answers.\n"
    "Each message box the driver shows is told on stderr as: zbn36ui: message \"CAPTION\": TEXT\n"
    "--settings JOB: the preferences open over the default with the setting lines of a job file.\n"
    "After each action the user waits until the timers it started have stopped (at most 1000 ticks).\n";

// The installed options the printer keeps, as job-file option lines (the ones it holds).
std::string DeviceOptionLines(HANDLE printer, PRINTER_INFO_2W* info)
{
    std::string lines;
    DevOptStore store(printer, info);
    for (SettingId id : {SettingId::OptionTrays, SettingId::OptionDuplexUnit, SettingId::OptionStorage,
                         SettingId::OptionCardReader, SettingId::OptionSecurePrint, SettingId::InstalledOptionBit4}) {
        // Get receives the size by pointer, so value and size are set anew for each id. Only an
        // answer of 1 makes a line; other options are left out instead of being shown as 0.
        INT value = 0;
        DWORD size = sizeof(value);
        if (store.Get(static_cast<INT>(id), &value, &size) == 1)
            lines += "option " + SettingNameOf(static_cast<DWORD>(id)) + " = " + std::to_string(value) + "\n";
    }
    return lines;
}

// Asks the kernel for the running executable, so the answer depends neither on the working
// directory nor on how the program was called. If the link cannot be read, the working directory
// stands in.
std::string ProgramDir()
{
    std::error_code failed;
    fs::path self = fs::read_symlink("/proc/self/exe", failed);
    return failed ? std::string(".") : self.parent_path().string();
}

// A file found relative to the program wins over the path set at build time. For a program in
// /opt/x/bin, "../lib/y" is looked up as /opt/x/lib/y; the ".." is resolved only when the file
// exists.
std::string Locate(const char* relative, const char* configured)
{
    std::error_code ignored;
    fs::path nearby = fs::path(ProgramDir()) / relative;
    return fs::exists(nearby, ignored) ? fs::weakly_canonical(nearby, ignored).string() : std::string(configured);
}

int Run(bool properties, const std::string& pictures, const std::string& jobOutput, const std::string& scriptText,
        const std::string& settingsText)
{
    std::vector<UiAction> actions;
    std::string why;
    // The script is parsed before the printer is installed, so a mistake in it ends the run
    // without any set-up.
    if (!ParseUiScript(scriptText, &actions, &why)) {
        std::fprintf(stderr, "zbn36ui: %s\n", why.c_str());
        return 2;
    }
    JobMessage error;
    const DriverFiles files{Locate(ZBN36UI_TO_PACKAGE_SOURCE, ZBN36_PACKAGE_SOURCE_DIR),
                            Locate(ZBN36UI_TO_PACKAGE_BUILD, ZBN36_PACKAGE_BUILD_DIR),
                            Locate(ZBN36UI_TO_RENDER_LIBRARY, ZBN36_RENDER_LIBRARY),
                            Locate(ZBN36UI_TO_UI_LIBRARY, ZBN36_UI_LIBRARY),
                            Locate(ZBN36UI_TO_PLUGINS, ZBN36_PLUGIN_DIR)};
    PrinterSession session;
    // The printer is opened only if the installation succeeded, and both steps report through the
    // same error.
    if (!InstallToolPrinter(files, &error) || !OpenToolPrinter(&session, &error)) {
        std::fprintf(stderr, "zbn36ui: %s\n", error.text.c_str());
        return 1;
    }
    // The script's printer lines (installed options, plug-ins) before the sheet opens.
    JobFile setup;
    // The steps run in this order and stop at the first that fails. They change the session's
    // DEVMODE, so the settings of --settings come on top of them.
    if (!ParseJobFile(PrinterSetupOf(actions), &setup, &error) || !InstallJobPlugins(setup, session, &error) ||
        !ApplyJobSettings(setup, &session.holder, &error)) {
        std::fprintf(stderr, "zbn36ui: printer line %d: %s\n", error.line, error.text.c_str());
        return 2;
    }
    UiRun run;
    // An empty settings file counts as no settings, and run.start is then not filled here. Unlike
    // for the script's printer lines, InstallJobPlugins is not called for this job.
    if (!settingsText.empty()) {
        JobFile job;
        if (!ParseJobFile(settingsText, &job, &error) || !ApplyJobSettings(job, &session.holder, &error)) {
            std::fprintf(stderr, "zbn36ui: settings line %d: %s\n", error.line, error.text.c_str());
            return 2;
        }
        const DEVMODEW* start = session.holder.devmode;
        const auto* bytes = reinterpret_cast<const BYTE*>(start);
        // Takes the public part and the private data behind it, so a dmSize of 220 and a
        // dmDriverExtra of 1000 give 1220 bytes. It is a copy, so later changes to the holder do
        // not reach it.
        run.start.assign(bytes, bytes + start->dmSize + start->dmDriverExtra);
    }
    run.properties = properties;
    run.pictureDir = pictures;
    if (!pictures.empty())
        fs::create_directories(pictures);
    // The printer properties as the printer's administrator opens them (not locked).
    HANDLE sheetPrinter = session.printer;
    PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // If the administrator handle is refused, the sheet opens with the session's own handle. The
    // comparison after the script then keeps that one from being closed here, as the session still
    // needs it for the lines printed below.
    if (properties && !OpenPrinterW(const_cast<LPWSTR>(kToolPrinterName), &sheetPrinter, &administer))
        sheetPrinter = session.printer;
    const bool played = RunUiScript(sheetPrinter, kToolPrinterName, actions, &run);
    if (sheetPrinter != session.printer)
        ClosePrinter(sheetPrinter);
    if (!played) {
        std::fprintf(stderr, "zbn36ui: the sheet could not be opened\n");
        return 1;
    }
    // Failures, message boxes and picture names are told before the result is looked at, so they
    // also appear for a cancelled sheet.
    for (const std::string& failure : run.failures)
        std::fprintf(stderr, "zbn36ui: %s\n", failure.c_str());
    // The message boxes the user saw (and answered with their first button).
    for (const host::MessageBoxRecord& box : host::MessageBoxes())
        std::fprintf(stderr, "zbn36ui: message \"%s\": %s\n", Narrow(box.caption).c_str(), Narrow(box.text).c_str());
    for (const std::string& picture : run.pictures)
        std::fprintf(stderr, "zbn36ui: wrote %s\n", picture.c_str());
    const bool capabilities = std::any_of(actions.begin(), actions.end(), [](const UiAction& action) {
        return action.kind == UiActionKind::Capabilities;
    });
    const bool confirmed = run.result == IDOK;
    if (!confirmed)
        std::printf("# cancelled\n");
    // These lines are read from the printer and not from the sheet's result, so they are printed
    // after a cancel too.
    if (properties)
        std::printf("# the installed options\n%s", DeviceOptionLines(session.printer, session.info).c_str());
    if (!confirmed) {
        if (capabilities)
            std::printf("# capabilities\n%s", DescribeCapabilities().c_str());
        return 0;
    }
    if (!properties) {
        // Compares the DEVMODE the sheet left with the one it was given, so unchanged settings
        // make no line. Both pointers lead into run's own buffers.
        std::printf("# the settings chosen\n%s",
                    ChangedSettingLines(session.printer, session.info, reinterpret_cast<DEVMODEW*>(run.devmode.data()),
                                        reinterpret_cast<DEVMODEW*>(run.input.data()))
                        .c_str());
    }
    if (capabilities)
        std::printf("# capabilities\n%s", DescribeCapabilities().c_str());
    // Without a print action nothing is written for --job-output, not even an empty file.
    if (run.printed) {
        std::printf("# printed: %s, %zu bytes\n", run.jobEnded ? "the job ended" : "the job did not end",
                    run.job.size());
        if (!jobOutput.empty() && !WriteWholeFile(jobOutput, run.job)) {
            std::fprintf(stderr, "zbn36ui: %s cannot be written\n", jobOutput.c_str());
            return 1;
        }
    }
    // Script failures did not stop the run, so they show only now in the exit code.
    return run.failures.empty() ? 0 : 3;
}

}  // namespace

// An option with a value is matched only while another argument follows, so a trailing
// "--pictures" ends in the usage branch with 2, as does a second script name. The value is taken
// whatever it looks like: "--pictures --help" names a folder.
int main(int argc, char** argv)
{
    bool properties = false;
    std::string pictures;
    std::string jobOutput;
    std::string scriptPath;
    std::string settingsPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--properties") {
            properties = true;
        } else if (arg == "--settings" && i + 1 < argc) {
            settingsPath = argv[++i];
        } else if (arg == "--pictures" && i + 1 < argc) {
            // Made absolute while the working directory is still the caller's, because Run uses
            // the path only later, in the child. The script and settings paths do not need this,
            // as they are read below.
            pictures = fs::absolute(argv[++i]).string();
        } else if (arg == "--job-output" && i + 1 < argc) {
            jobOutput = fs::absolute(argv[++i]).string();
        } else if (arg == "--help" || arg == "-h" || (!arg.empty() && arg[0] == '-') || !scriptPath.empty()) {
            std::fputs(kUsage, arg == "--help" || arg == "-h" ? stdout : stderr);
            return arg == "--help" || arg == "-h" ? 0 : 2;
        } else {
            scriptPath = arg;
        }
    }
    std::string scriptText;
    std::string reason;
    // Both inputs are read before the temporary root is made, so an unreadable file ends the run
    // without one. With no script given, the text stays empty and is parsed as an empty script.
    if (!scriptPath.empty() && !ReadWholeFile(scriptPath, &scriptText, &reason)) {
        std::fprintf(stderr, "zbn36ui: %s\n", reason.c_str());
        return 2;
    }
    std::string settingsText;
    if (!settingsPath.empty() && !ReadWholeFile(settingsPath, &settingsText, &reason)) {
        std::fprintf(stderr, "zbn36ui: %s\n", reason.c_str());
        return 2;
    }
    // Capturing by reference works because the call returns only after the work has ended. In a
    // forked child the variables are its own copies, so only the exit status comes back from Run.
    return RunInTemporaryRoot([&] { return Run(properties, pictures, jobOutput, scriptText, settingsText); });
}
