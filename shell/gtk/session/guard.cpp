#include "session/guard.hpp"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "lorvane/shell/restart_pacing.hpp"
#include "lorvane/shell/shell.hpp"
#include "session/process_folder.hpp"

extern char** environ;

namespace lorvane::shell::gtk {
namespace {

// The signals that ask the program to end: sent to the guard, they are passed on to the child,
// and the guard ends with it.
constexpr int ending_signals[] = {SIGTERM, SIGINT, SIGHUP};

constexpr std::chrono::milliseconds pause_slice{100};
// A child asked to end that is still there after this (stopped, or its loop stuck) is killed,
// so that asking the guard to end always ends the program.
constexpr unsigned child_grace_s = 5;

// What the guard tells the child through its environment.
constexpr const char* start_variable = "LORVANE_GUARDED_START";
constexpr const char* front_variable = "LORVANE_FRONT";
constexpr const char* first_start = "first";
constexpr const char* after_crash = "after-crash";

volatile sig_atomic_t running_child = 0;
volatile sig_atomic_t ended_by = 0;

void pass_on(int number) {
    ended_by = number;
    if (running_child > 0) {
        kill(running_child, number);
        // A stopped child acts on the request only once it runs again.
        kill(running_child, SIGCONT);
        alarm(child_grace_s);
    }
}

void kill_child(int) {
    if (running_child > 0) kill(running_child, SIGKILL);
}

void set_handler(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
}

bool asked_to_end(int number) {
    return std::find(std::begin(ending_signals), std::end(ending_signals), number) != std::end(ending_signals);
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

// Ends this process as the child ended.
[[noreturn]] void end_like(int status) {
    if (WIFEXITED(status)) std::_Exit(WEXITSTATUS(status));
    end_by_signal(WTERMSIG(status));
}

// What the child is started with, made before the fork: after it, only calls that are safe in
// a signal handler may be made (a toggle's bus connection may have left a thread behind).
struct ChildLaunch {
    std::vector<std::string> strings;
    std::vector<char*> argv;
    std::vector<char*> envp;
};

ChildLaunch launch_for(const GuardedProgram& program, ChildStart start) {
    ChildLaunch launch;
    launch.strings = program.arguments;
    const std::size_t argument_count = launch.strings.size();
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        if (variable.starts_with(std::string(start_variable) + "=") ||
            variable.starts_with(std::string(front_variable) + "="))
            continue;
        launch.strings.emplace_back(variable);
    }
    launch.strings.push_back(std::string(start_variable) + "=" +
                             (start == ChildStart::AfterCrash ? after_crash : first_start));
    launch.strings.push_back(std::string(front_variable) + "=" + program.front);
    for (std::size_t i = 0; i < launch.strings.size(); ++i)
        (i < argument_count ? launch.argv : launch.envp).push_back(launch.strings[i].data());
    launch.argv.push_back(nullptr);
    launch.envp.push_back(nullptr);
    return launch;
}

void write_error(const char* text) { (void)!write(STDERR_FILENO, text, std::strlen(text)); }

// In the child, between fork and exec.
[[noreturn]] void become_child(const std::string& path, const ChildLaunch& launch, pid_t parent, const sigset_t& mask) {
    for (const int number : ending_signals) set_handler(number, SIG_DFL);
    set_handler(SIGALRM, SIG_DFL);
    // The child goes with the guard, through its own handler, whatever ends the guard (SIGKILL
    // included).
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    if (getppid() != parent) std::raise(SIGTERM);
    execve(path.c_str(), launch.argv.data(), launch.envp.data());
    const int error = errno;
    write_error("cannot run the bar's program ");
    write_error(path.c_str());
    write_error(": ");
    write_error(strerrordesc_np(error));
    write_error("\n");
    _exit(exit_code_cannot_run);
}

// Starts the child with the ending signals held back until it is known, so that none arrives
// before it could be passed on. A request to end that came meanwhile is passed on now.
pid_t start_child(const GuardedProgram& program, ChildStart start) {
    const ChildLaunch launch = launch_for(program, start);
    sigset_t ending;
    sigemptyset(&ending);
    for (const int number : ending_signals) sigaddset(&ending, number);
    sigset_t before;
    sigprocmask(SIG_BLOCK, &ending, &before);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) become_child(program.path, launch, parent, before);
    if (child > 0) running_child = child;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (child > 0 && ended_by != 0) pass_on(ended_by);
    return child;
}

int wait_for(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    running_child = 0;
    alarm(0);
    return status;
}

std::string signal_name(int number) {
    const char* abbreviation = sigabbrev_np(number);
    return std::string(g_strsignal(number)) + ", SIG" + (abbreviation != nullptr ? abbreviation : "?");
}

std::string how_it_ended(int number) {
    // SIGKILL is how the kernel ends a process when memory runs out; the rest are crashes.
    return number == SIGKILL ? "was killed (" + signal_name(number) + ")" : "crashed (" + signal_name(number) + ")";
}

void say_restart(int number, std::chrono::milliseconds wait, int failed_in_a_row) {
    std::string when = wait.count() == 0 ? "at once" : "in " + std::to_string(wait.count()) + " ms";
    std::string count;
    if (failed_in_a_row > 1) {
        count = " (" + std::to_string(failed_in_a_row) + " failed starts in a row; Lorvane gives up after " +
                std::to_string(RestartPacing::failed_starts_allowed) + ")";
    }
    g_printerr("the bar's process %s; starting it again %s%s\n", how_it_ended(number).c_str(), when.c_str(),
               count.c_str());
}

[[noreturn]] void give_up(int number) {
    g_printerr(
        "the bar's process %s, and it ended within %lld s of each of its last %d starts: Lorvane gives up. "
        "The messages above may say why it cannot run.\n",
        how_it_ended(number).c_str(),
        static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(RestartPacing::calm).count()),
        RestartPacing::failed_starts_allowed);
    std::_Exit(exit_code_cannot_run);
}

// In slices, so that a request to end is not kept waiting for the whole pause.
void pause_for(std::chrono::milliseconds wait) {
    for (auto left = wait; left.count() > 0 && ended_by == 0; left -= pause_slice)
        std::this_thread::sleep_for(std::min(left, pause_slice));
}

}  // namespace

void guard(const GuardedProgram& program) {
    for (const int number : ending_signals) set_handler(number, pass_on);
    set_handler(SIGALRM, kill_child);
    RestartPacing pacing;
    ChildStart start = ChildStart::First;
    for (;;) {
        const pid_t child = start_child(program, start);
        if (child < 0) {
            g_printerr("cannot start the bar's process: %s\n", g_strerror(errno));
            std::_Exit(exit_code_cannot_run);
        }
        pacing.started(RestartPacing::Clock::now());
        // While the child starts on the other processor: what ended instances could not remove
        // themselves (the display went, a crash, SIGKILL).
        remove_leftovers_of_ended_instances(program.app_id);
        const int status = wait_for(child);
        // And what this child kept only while it ran, when it could not remove it itself.
        remove_leftovers_of_ended_instances(program.app_id);
        if (ended_by != 0) end_by_signal(ended_by);
        if (WIFEXITED(status) || asked_to_end(WTERMSIG(status))) end_like(status);

        const int number = WTERMSIG(status);
        const auto wait = pacing.ended(RestartPacing::Clock::now());
        if (!wait) give_up(number);
        say_restart(number, *wait, pacing.failed_in_a_row());
        pause_for(*wait);
        if (ended_by != 0) end_by_signal(ended_by);
        start = ChildStart::AfterCrash;
    }
}

GuardedStart guarded_start() {
    GuardedStart started;
    if (const char* start = g_getenv(start_variable); start != nullptr) {
        started.start = g_strcmp0(start, after_crash) == 0 ? ChildStart::AfterCrash : ChildStart::First;
        if (const char* front = g_getenv(front_variable); front != nullptr) started.front = front;
    }
    g_unsetenv(start_variable);
    g_unsetenv(front_variable);
    return started;
}

}  // namespace lorvane::shell::gtk
