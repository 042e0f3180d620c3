#include "session/supervisor.hpp"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "lorvane/shell/reload_pacing.hpp"
#include "session/process_folder.hpp"

namespace lorvane::shell::gtk {
namespace {

// The signals that ask the program to end: sent to the parent, they are passed on to the
// child, and the parent ends with it.
constexpr int ending_signals[] = {SIGTERM, SIGINT, SIGHUP};

constexpr std::chrono::milliseconds pause_slice{100};

volatile sig_atomic_t running_child = 0;
volatile sig_atomic_t ended_by = 0;

void pass_on(int number) {
    ended_by = number;
    if (running_child > 0) kill(running_child, number);
}

// A crash of the child's own, as opposed to an end someone asked for.
bool is_crash(int number) {
    switch (number) {
    case SIGTRAP:
    case SIGABRT:
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGFPE:
    case SIGSYS:
        return true;
    default:
        return false;
    }
}

void set_ending_handlers(void (*handler)(int)) {
    for (const int number : ending_signals) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(number, &action, nullptr);
    }
}

[[noreturn]] void end_by_signal(int number) {
    std::signal(number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(number);
    std::_Exit(128 + number);
}

// Ends this process as the child ended. Nothing of the libraries was started here, so
// nothing of theirs is run on the way out either.
[[noreturn]] void end_like(int status) {
    if (WIFEXITED(status)) std::_Exit(WEXITSTATUS(status));
    end_by_signal(WTERMSIG(status));
}

// Set by the parent for the child it starts: the child is this program started afresh, so
// that it begins with the state every library expects of a new process (a forked copy of
// the parent would carry the web engine's allocator without the threads that return its free
// memory), and it is no one else's to see.
constexpr const char* child_marker = "LORVANE_SUPERVISED_CHILD";
constexpr const char* after_crash = "after-crash";

// This process's own arguments, to start the child with.
std::vector<std::string> own_arguments() {
    std::vector<std::string> arguments;
    gchar* contents = nullptr;
    gsize length = 0;
    if (g_file_get_contents("/proc/self/cmdline", &contents, &length, nullptr)) {
        for (gsize start = 0; start < length;) {
            const std::string argument(contents + start);
            start += argument.size() + 1;
            arguments.push_back(argument);
        }
        g_free(contents);
    }
    return arguments;
}

}  // namespace

ChildStart run_as_supervised_child(const std::string& app_id) {
    if (const char* marker = g_getenv(child_marker); marker != nullptr) {
        const ChildStart start = g_strcmp0(marker, after_crash) == 0 ? ChildStart::AfterCrash : ChildStart::First;
        g_unsetenv(child_marker);
        return start;
    }
    std::vector<std::string> arguments = own_arguments();
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    sigset_t ending;
    sigemptyset(&ending);
    for (const int number : ending_signals) sigaddset(&ending, number);
    const pid_t parent = getpid();
    ReloadPacing pacing;
    ChildStart start = ChildStart::First;
    for (;;) {
        // Held back while the child is made, so that none arrives before it can be passed on.
        sigset_t before;
        sigprocmask(SIG_BLOCK, &ending, &before);
        const pid_t child = fork();
        if (child == 0) {
            set_ending_handlers(SIG_DFL);
            // The child goes with its parent, through its own handler, whatever ends the
            // parent (SIGKILL included).
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            sigprocmask(SIG_SETMASK, &before, nullptr);
            if (getppid() != parent) std::raise(SIGTERM);
            if (argv.size() > 1) {
                g_setenv(child_marker, start == ChildStart::AfterCrash ? after_crash : "first", TRUE);
                execv("/proc/self/exe", argv.data());
                g_unsetenv(child_marker);
            }
            // Not started afresh: the bar runs in this copy, supervised all the same.
            return start;
        }
        if (child < 0) {
            // No child: the bar runs in this process, unsupervised.
            sigprocmask(SIG_SETMASK, &before, nullptr);
            g_printerr("cannot start the bar's process (%s): running it unsupervised\n", g_strerror(errno));
            return start;
        }
        running_child = child;
        set_ending_handlers(pass_on);
        sigprocmask(SIG_SETMASK, &before, nullptr);
        if (ended_by != 0) kill(child, ended_by);

        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        running_child = 0;
        // What the child keeps only while it runs, when it could not remove it itself.
        remove_leftovers_of_ended_instances(app_id);
        if (!WIFSIGNALED(status) || !is_crash(WTERMSIG(status)) || ended_by != 0) end_like(status);

        const auto wait = pacing.next_wait(ReloadPacing::Clock::now());
        g_printerr("the bar's process crashed (%s); starting it again in %lld ms\n", g_strsignal(WTERMSIG(status)),
                   static_cast<long long>(wait.count()));
        // In slices, so that a request to end is not kept waiting for the whole pause.
        for (auto left = wait; left.count() > 0 && ended_by == 0; left -= pause_slice)
            std::this_thread::sleep_for(std::min(left, pause_slice));
        if (ended_by != 0) end_by_signal(ended_by);
        start = ChildStart::AfterCrash;
    }
}

}  // namespace lorvane::shell::gtk
