#include "interleave.h"

#include "compare.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char PROGRAM_NAME[] = "tamrel_compare";

// The benchmark's short options that take a value; the value may follow in the same argument.
constexpr char SHORT_WITH_VALUE[] = "otcjrb";
// Its long options that take the next argument as their value unless written NAME=VALUE; any
// prefix of one names it, as for the benchmark's parser.
const char* const LONG_WITH_VALUE[] = {"--output", "--repetitions", "--comment",  "--threads",
                                       "--time",   "--build",       "--placement"};

// The record and the reports the benchmark writes beside it under a base name (-o).
const char* const REPORT_SUFFIXES[] = {".json", ".txt", ".html"};

bool read_count(const char* text, int* count) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || value < 1 ||
        value > INTERLEAVE_MAX_COUNT) {
        return false;
    }
    *count = static_cast<int>(value);
    return true;
}

// A long option's name is any prefix that the benchmark's parser would take for it.
bool abbreviates(const std::string& name, const char* option) {
    return name.size() > 2 && std::strncmp(option, name.c_str(), name.size()) == 0;
}

// What an argument of the command line refuses, or empty: "-o" or "-r" in any of their forms.
// Sets takes_next when the argument's value is the next argument.
std::string refused_option(const std::string& argument, bool* takes_next) {
    *takes_next = false;
    if (argument.size() > 2 && argument[0] == '-' && argument[1] == '-') {
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        for (const char* option : {"--output", "--repetitions"}) {
            if (abbreviates(name, option)) {
                return option;
            }
        }
        for (const char* option : LONG_WITH_VALUE) {
            *takes_next = *takes_next || (equals == std::string::npos && abbreviates(name, option));
        }
        return "";
    }
    if (argument.size() < 2 || argument[0] != '-') {
        return "";
    }
    // A cluster of short options ends at the first one that takes a value.
    for (size_t letter = 1; letter < argument.size(); ++letter) {
        const char option = argument[letter];
        if (option == 'o' || option == 'r') {
            return std::string("-") + option;
        }
        if (std::strchr(SHORT_WITH_VALUE, option) != nullptr) {
            *takes_next = letter + 1 == argument.size();
            break;
        }
    }
    return "";
}

// The reason a command line is refused, or empty.
std::string command_refusal(const std::vector<std::string>& command, const char* side) {
    if (command.empty() || command[0].empty()) {
        return std::string("the ") + side + " command line names no program";
    }
    for (size_t index = 1; index < command.size(); ++index) {
        if (command[index] == "--") {
            break;
        }
        bool takes_next = false;
        const std::string option = refused_option(command[index], &takes_next);
        if (option == "--output" || option == "-o") {
            return "the " + std::string(side) + " command line has '" + command[index] +
                   "': the runner names each run's record itself (old-K.json, new-K.json)";
        }
        if (!option.empty()) {
            return "the " + std::string(side) + " command line has '" + command[index] +
                   "': the runner repeats the runs itself (--interleave N)";
        }
        index += takes_next ? 1 : 0;
    }
    return "";
}

std::string base_name(bool old_side, int number) {
    return std::string(old_side ? "old-" : "new-") + std::to_string(number);
}

// ---- Signals: passed on to the running program, then ending this one the same way ----

const int FORWARDED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_child_group = 0;
volatile sig_atomic_t g_signal = 0;

void forward_signal(int signal_number) {
    g_signal = signal_number;
    const pid_t group = g_child_group;
    if (group > 0) {
        kill(-group, signal_number);
    }
}

// Signals ignored when the program started (nohup, a background job) stay ignored.
void forward_signals() {
    for (const int signal_number : FORWARDED_SIGNALS) {
        struct sigaction current {};
        if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = forward_signal;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
    }
}

// Ends the program by the signal that came, with its default action, as the shell expects.
[[noreturn]] void end_by_signal(int signal_number) {
    std::fprintf(stderr, "%s: stopped by signal %d (%s); the records made so far are kept\n",
                 PROGRAM_NAME, signal_number, strsignal(signal_number));
    std::signal(signal_number, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal_number);
    std::_Exit(128 + signal_number);
}

// ---- One run ----

// A write to the pipe fails only when the parent is gone, and then nobody would read it.
void send_error(int error_pipe, int error) {
    const ssize_t written = write(error_pipe, &error, sizeof error);
    (void)written;
}

// In the child: its own process group, so that a signal passed on reaches a wrapper script and
// the benchmark it started; the quiet streams; then the program. A failed exec sends its errno
// through the pipe.
[[noreturn]] void exec_child(const std::vector<char*>& arguments, int error_pipe) {
    setpgid(0, 0);
    for (const int signal_number : FORWARDED_SIGNALS) {
        struct sigaction current {};
        if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            std::signal(signal_number, SIG_DFL);
        }
    }
    const int quiet = open("/dev/null", O_RDWR);
    if (quiet < 0 || dup2(quiet, STDIN_FILENO) < 0 || dup2(quiet, STDOUT_FILENO) < 0) {
        send_error(error_pipe, errno);
        _exit(127);
    }
    execvp(arguments[0], arguments.data());
    send_error(error_pipe, errno);
    _exit(127);
}

struct RunEnd {
    // The errno of a program that could not be started, else 0.
    int start_error;
    int status;
    // The run's process group, 0 when none was started.
    pid_t group;
};

RunEnd wait_for(pid_t child, int error_pipe) {
    RunEnd end = {0, 0, child};
    ssize_t got = 0;
    do {
        got = read(error_pipe, &end.start_error, sizeof end.start_error);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof end.start_error)) {
        end.start_error = 0;
    }
    close(error_pipe);
    while (waitpid(child, &end.status, 0) < 0 && errno == EINTR) {
    }
    g_child_group = 0;
    return end;
}

RunEnd run_command(const std::vector<std::string>& command, const std::string& base) {
    std::vector<std::string> words = {command[0], "-q", "-o", base};
    words.insert(words.end(), command.begin() + 1, command.end());
    std::vector<char*> arguments;
    arguments.reserve(words.size() + 1);
    for (std::string& word : words) {
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);
    int error_pipe[2];
    if (pipe2(error_pipe, O_CLOEXEC) != 0) {
        return {errno, 0, 0};
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(error_pipe[0]);
        close(error_pipe[1]);
        return {error, 0, 0};
    }
    if (child == 0) {
        close(error_pipe[0]);
        exec_child(arguments, error_pipe[1]);
    }
    close(error_pipe[1]);
    // Both sides set the group, so that it exists whichever runs first.
    setpgid(child, child);
    g_child_group = child;
    if (g_signal != 0) {
        kill(-child, g_signal);
    }
    return wait_for(child, error_pipe[0]);
}

bool exists(const std::string& path) {
    struct stat entry {};
    return lstat(path.c_str(), &entry) == 0;
}

// The name of a file the series would write that is there already, or empty.
std::string existing_file(int count) {
    for (const bool old_side : {true, false}) {
        for (int number = 1; number <= count; ++number) {
            for (const char* suffix : REPORT_SUFFIXES) {
                std::string path = base_name(old_side, number) + suffix;
                if (exists(path)) {
                    return path;
                }
            }
        }
    }
    return "";
}

// Why a run gave no record, after the program's own message; empty when it did.
std::string run_failure(const std::vector<std::string>& command, const RunEnd& end,
                        const std::string& record) {
    const std::string program = "'" + command[0] + "'";
    if (end.start_error != 0) {
        return "cannot run " + program + ": " + std::strerror(end.start_error);
    }
    if (WIFSIGNALED(end.status)) {
        return program + " was ended by signal " + std::to_string(WTERMSIG(end.status)) + " (" +
               strsignal(WTERMSIG(end.status)) + ")";
    }
    if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0) {
        return program + " exited with status " + std::to_string(WEXITSTATUS(end.status));
    }
    if (!exists(record)) {
        return program + " exited with status 0 but wrote no record '" + record + "'";
    }
    return "";
}

} // namespace

bool interleave_parse(const char* count_text, int argc, char** argv, int first,
                      InterleaveSetup* setup, std::string* reason) {
    if (!read_count(count_text, &setup->count)) {
        *reason = std::string("invalid number of runs '") + count_text +
                  "' (a whole number from 1 to " + std::to_string(INTERLEAVE_MAX_COUNT) + ")";
        return false;
    }
    bool separated = false;
    for (int at = first; at < argc; ++at) {
        if (!separated && std::strcmp(argv[at], "--") == 0) {
            separated = true;
            continue;
        }
        (separated ? setup->new_command : setup->old_command).emplace_back(argv[at]);
    }
    if (!separated) {
        *reason = "'--interleave N' needs OLD_PROGRAM [ARG...] -- NEW_PROGRAM [ARG...]";
        return false;
    }
    *reason = command_refusal(setup->old_command, "old");
    if (reason->empty()) {
        *reason = command_refusal(setup->new_command, "new");
    }
    return reason->empty();
}

int interleave_run(const InterleaveSetup& setup, std::vector<std::string>* old_paths,
                   std::vector<std::string>* new_paths) {
    const std::string existing = existing_file(setup.count);
    if (!existing.empty()) {
        std::fprintf(stderr,
                     "%s: '%s' exists: the series writes old-1.json to new-%d.json here and "
                     "replaces nothing; move the files away or run in another folder\n",
                     PROGRAM_NAME, existing.c_str(), setup.count);
        return COMPARE_EXIT_USAGE;
    }
    forward_signals();
    const int runs = 2 * setup.count;
    for (int run = 0; run < runs; ++run) {
        // Pairs alternate A B, then B A, so that each side gets as many early runs as late ones.
        const bool old_side = (run % 2 == 0) == ((run / 2) % 2 == 0);
        std::vector<std::string>* paths = old_side ? old_paths : new_paths;
        const std::string base = base_name(old_side, static_cast<int>(paths->size()) + 1);
        const std::string record = base + ".json";
        if (!setup.quiet) {
            std::fprintf(stderr, "%s: run %d of %d: %s\n", PROGRAM_NAME, run + 1, runs,
                         record.c_str());
        }
        const std::vector<std::string>& command = old_side ? setup.old_command : setup.new_command;
        const RunEnd end = run_command(command, base);
        if (g_signal != 0) {
            // Once more for a process of the group that its parent started just as the signal
            // came, which may have missed it.
            if (end.group > 0) {
                kill(-end.group, g_signal);
            }
            end_by_signal(g_signal);
        }
        const std::string failure = run_failure(command, end, record);
        if (!failure.empty()) {
            std::fprintf(stderr,
                         "%s: run %d of %d (%s): %s; the series stops, the %zu records made "
                         "so far are kept\n",
                         PROGRAM_NAME, run + 1, runs, record.c_str(), failure.c_str(),
                         old_paths->size() + new_paths->size());
            return COMPARE_EXIT_FAILURE;
        }
        paths->push_back(record);
    }
    return 0;
}
