// The root is the parent's to remove: a child ended by a signal runs no exit handler.
#include "tools/zbn36print/temporary_root.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/testing.h"

namespace {

// Runs the work in a forked child while the parent waits, removes the root and passes on how the
// child ended. The stop signals stay blocked from before the fork until g_child is set and the
// handlers are in place, so one that comes in between is held and then forwarded. g_child is the
// state that handler and parent share; 0 means there is no child to forward to.
volatile sig_atomic_t g_child = 0;

void ForwardToChild(int signal)
{
    if (g_child > 0)
        kill(static_cast<pid_t>(g_child), signal);
}

bool IsStopSignal(int signal) { return signal == SIGINT || signal == SIGTERM; }

}  // namespace

int RunInTemporaryRoot(const std::function<int()>& work)
{
    sigset_t stopping;
    sigset_t previous;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    sigprocmask(SIG_BLOCK, &stopping, &previous);   // until the child is known to the handler

    const std::string root = host::MakeFreshSandbox();
    // Empties the stdio buffers, which the child would otherwise inherit and write a second time.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child <= 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        if (child < 0)
            return work();   // the host removes the root at exit
        std::exit(work());
    }
    g_child = child;
    struct sigaction forward = {};
    forward.sa_handler = ForwardToChild;
    sigemptyset(&forward.sa_mask);
    struct sigaction oldInterrupt = {};
    struct sigaction oldTerminate = {};
    sigaction(SIGINT, nullptr, &oldInterrupt);
    sigaction(SIGTERM, nullptr, &oldTerminate);
    if (oldInterrupt.sa_handler != SIG_IGN)   // a signal the caller ignores stays ignored, as in the child
        sigaction(SIGINT, &forward, nullptr);
    if (oldTerminate.sa_handler != SIG_IGN)
        sigaction(SIGTERM, &forward, nullptr);
    sigprocmask(SIG_SETMASK, &previous, nullptr);

    int status = 0;
    // The handlers are set without SA_RESTART, so a forwarded signal ends waitpid with EINTR and
    // the wait has to be taken up again.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    g_child = 0;
    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGTERM, &oldTerminate, nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);

    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // The signal is raised with its default action, and only after the root is gone, so the caller
    // sees a death by signal. Other signals become a number, such as 139 for SIGSEGV (11).
    if (IsStopSignal(signal)) {
        std::fflush(nullptr);
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        sigprocmask(SIG_UNBLOCK, &only, nullptr);
        raise(signal);
    }
    return 128 + signal;
}
