// zbn36print as a new user meets it: job files it cannot read, output it cannot write, bytes
// that would drive the terminal, --list on this printer, and a run stopped by a signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/host_fixture.h"
#include "tests/support/printer_dc_fixture.h"
#include "tests/tools/program_run.h"
#include "tools/zbn36print/job_devmode.h"
#include "tools/zbn36print/names.h"
#include "tools/zbn36print/program_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::set<std::string> EntriesOf(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class ProgramFaultsTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        dir_ = root_ + "/files";   // beside the sandbox's own folders
        fs::create_directories(dir_);
    }

    std::string dir_;
};

// Before, a directory or a read error gave an empty job: "1 pages", status 0.
TEST_F(ProgramFaultsTest, AJobFileThatCannotBeReadWholeIsAnError)
{
    const std::string out = root_ + "/unread.prn";
    const struct {
        std::string job;
        std::string shown;
        const char* reason;
    } rows[] = {
        {root_, root_, "Is a directory"},
        {"/proc/self/mem", "/proc/self/mem", "Input/output error"},   // opens, then every read fails
        {root_ + "/missing.job", root_ + "/missing.job", "No such file or directory"},
        {root_ + "/bell\a.job", root_ + "/bell\\x07.job", "No such file or directory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.job);
        ProgramRun run = RunProgram("'" + row.job + "' -o " + out);
        EXPECT_EQ(1, run.status);
        EXPECT_EQ(row.shown + ": error: cannot read the job file: " + row.reason + "\n", run.output);
        EXPECT_FALSE(fs::exists(out));
    }
}

// A bad line's bytes come back escaped: an ESC sequence in a job file clears no screen.
TEST_F(ProgramFaultsTest, ControlBytesOfABadLineAreShownEscaped)
{
    const std::string job = root_ + "/control.job";
    std::ofstream(job, std::ios::binary) << "pages 1\nfe\x1b[2Jed\xc2\x9b\x07 1\nsetting Copies = 1\n";
    ProgramRun run = RunProgram(job + " -o " + root_ + "/control.prn");
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(job + ":2: error: unknown command \"fe\\x1B[2Jed\\xC2\\x9B\\x07\" (document, pages, setting, option, escape, ticket, answer, page or a "
                    "drawing command)\n",
              run.output);
    EXPECT_EQ(std::string::npos, run.output.find('\x1b'));
}

// OUT.prn is replaced only by a whole stream: the tool writes beside it and renames.
TEST_F(ProgramFaultsTest, OutputIsReplacedWhole)
{
    const std::string job = dir_ + "/two.job";
    std::ofstream(job, std::ios::binary) << "pages 2\n";
    const std::string out = dir_ + "/two.prn";
    std::ofstream(out, std::ios::binary) << "old stream";
    ProgramRun run = RunProgram(job + " -o " + out);
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_NE("old stream", ReadFile(out));
    EXPECT_EQ((std::set<std::string>{"two.job", "two.prn"}), EntriesOf(dir_)) << "no temporary file left";

    const struct {
        std::string out;
        const char* message;
    } failures[] = {
        {dir_ + "/none/two.prn", ": error: cannot write the printer data: No such file or directory\n"},
        {dir_, ": error: cannot write the printer data: Is a directory\n"},
    };
    for (const auto& row : failures) {
        SCOPED_TRACE(row.out);
        run = RunProgram(job + " -o " + row.out);
        EXPECT_EQ(1, run.status);
        EXPECT_EQ(row.out + row.message, run.output);
    }
    EXPECT_EQ((std::set<std::string>{"two.job", "two.prn"}), EntriesOf(dir_));

    // A device is written in place, never replaced by a file.
    run = RunProgram(job + " -o /dev/null");
    EXPECT_EQ(0, run.status) << run.output;
    struct stat device = {};
    ASSERT_EQ(0, stat("/dev/null", &device));
    EXPECT_TRUE(S_ISCHR(device.st_mode));
}

// Before, a failed write left a truncated OUT.prn in place of the old one.
TEST_F(ProgramFaultsTest, AFailedWriteLeavesTheOldFile)
{
    const std::string out = dir_ + "/kept.prn";
    std::ofstream(out, std::ios::binary) << "old stream";
    struct rlimit saved = {};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    struct rlimit small = saved;
    small.rlim_cur = 1024;   // the write fails with EFBIG past 1 KiB
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    std::string reason;
    const bool written = ReplaceFile(out, std::vector<BYTE>(4096, 'x'), &reason);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ("File too large", reason);
    EXPECT_EQ("old stream", ReadFile(out));
    EXPECT_EQ((std::set<std::string>{"kept.prn"}), EntriesOf(dir_));

    ASSERT_TRUE(ReplaceFile(out, std::vector<BYTE>(4096, 'x'), &reason)) << reason;
    EXPECT_EQ(std::string(4096, 'x'), ReadFile(out));
    const mode_t mask = umask(0);
    umask(mask);
    struct stat file = {};
    ASSERT_EQ(0, stat(out.c_str(), &file));
    EXPECT_EQ(0666 & ~mask, file.st_mode & 0777) << "the mode a new file gets";
}

// --- --list: what this printer defines, as a job file may set it

class ProgramListTest : public DevmodeDriverTest {};

TEST_F(ProgramListTest, ListNamesOnlyWhatThePrinterDefines)
{
    ProgramRun run = RunProgram("--list");
    ASSERT_EQ(0, run.status) << run.output;
    std::istringstream lines(run.output);
    std::string section;
    std::set<std::string> fields;
    size_t settings = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] != ' ') {
            section = line;
            continue;
        }
        std::istringstream words(line);
        std::string name;
        DWORD id = 0;
        words >> name >> id;
        SCOPED_TRACE(line);
        if (section.rfind("settings", 0) == 0) {
            ++settings;
            EXPECT_TRUE(JobMaySet(&holder_, id));
        } else if (section.rfind("public DEVMODE fields", 0) == 0) {
            fields.insert(name);
            EXPECT_TRUE(JobMaySet(&holder_, id));
        }
    }
    EXPECT_GT(settings, 100u);
    for (size_t i = 0; i < kPublicFieldsCount; ++i) {
        SCOPED_TRACE(kPublicFields[i].name);
        EXPECT_EQ(JobMaySet(&holder_, kPublicFields[i].id), fields.count(kPublicFields[i].name) == 1);
    }
    EXPECT_EQ(1u, fields.count("dmPaperSize"));
    EXPECT_EQ(0u, fields.count("dmICMMethod")) << "this printer defines no ICM method";
}

// --- a run stopped by a signal

// The program with TMPDIR set, its stdout gone and its stderr into a pipe nobody reads yet,
// so it stops at its warnings with its temporary root made and the driver installed there.
struct Spawned {
    pid_t pid = -1;
    int stderrPipe = -1;
};

Spawned Spawn(const std::string& job, const std::string& out, const std::string& tmpdir, bool ownGroup)
{
    std::vector<std::string> environment = {"TMPDIR=" + tmpdir};
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, "TMPDIR=", 7) != 0)
            environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = ZBN36PRINT_PROGRAM;
    std::string jobArg = job;
    std::string outFlag = "-o";
    std::string outArg = out;
    char* argv[] = {program.data(), jobArg.data(), outFlag.data(), outArg.data(), nullptr};

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {};
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = fork();
    if (pid == 0) {
        if (ownGroup)
            setpgid(0, 0);
        dup2(null, 1);
        dup2(fds[1], 2);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    close(fds[1]);
    close(null);
    return {pid, fds[0]};
}

// Waits until the pipe holds `bytes` unread; false after two minutes (a sanitized build on a
// busy machine takes tens of seconds to start the job).
bool WaitForPipe(int fd, int bytes)
{
    for (int i = 0; i < 12000; ++i) {
        int pending = 0;
        if (ioctl(fd, FIONREAD, &pending) == 0 && pending >= bytes)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(ProgramFaultsTest, AStoppingSignalRemovesTheTemporaryRoot)
{
    const std::string job = root_ + "/warnings.job";
    {
        std::ofstream file(job, std::ios::binary);
        for (int i = 0; i < 3000; ++i)
            file << "escape 0x7FFF0000\n";   // a warning each, about 100 bytes
        file << "pages 1\n";
    }
    const struct {
        int signal;
        bool toGroup;   // as a terminal's Ctrl-C reaches every process of the job
    } rows[] = {{SIGTERM, false}, {SIGINT, false}, {SIGINT, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.signal) + (row.toGroup ? " to the group" : ""));
        const std::string tmpdir = root_ + "/tmp" + std::to_string(row.signal) + (row.toGroup ? "g" : "");
        fs::create_directories(tmpdir);
        Spawned run = Spawn(job, root_ + "/warnings.prn", tmpdir, row.toGroup);
        ASSERT_GT(run.pid, 0);
        ASSERT_TRUE(WaitForPipe(run.stderrPipe, 60000)) << "the program never got to its warnings";
        const std::set<std::string> during = EntriesOf(tmpdir);
        ASSERT_EQ(1u, during.size());
        EXPECT_EQ(0u, during.begin()->rfind("zbn36-", 0)) << *during.begin();
        EXPECT_TRUE(fs::exists(tmpdir + "/" + *during.begin() + "/C/Windows")) << "the root in use";
        ASSERT_EQ(0, kill(row.toGroup ? -run.pid : run.pid, row.signal));
        int status = 0;
        ASSERT_EQ(run.pid, waitpid(run.pid, &status, 0));
        close(run.stderrPipe);
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(row.signal, WTERMSIG(status)) << "the caller sees the run stopped by its signal";
        EXPECT_TRUE(EntriesOf(tmpdir).empty());
        EXPECT_FALSE(fs::exists(root_ + "/warnings.prn"));
    }
}

}  // namespace
