// Runs a program in a fresh temporary directory and collects what it did: standard output,
// standard error, exit status and the files it left behind; and finds programs on PATH.
#ifndef TAMREL_TESTS_RUN_PROGRAM_H
#define TAMREL_TESTS_RUN_PROGRAM_H

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct program_run_t {
    // The exit status, or 128 + the signal that ended the program.
    int exit_status = -1;
    bool timed_out = false;
    double seconds = 0.0;
    std::string out;
    std::string err;
    // The program's working directory, with no link in its path; removed once the run is over.
    std::string directory;
    // Names of the entries the program left in its working directory.
    std::vector<std::string> files;
    // Contents of the regular files among them.
    std::map<std::string, std::string> contents;
};

struct run_options_t {
    // Called with the working directory before the program starts.
    std::function<void(const std::string& directory)> prepare;
    // When not negative, the program runs as this user and group (the caller must be root).
    int user_id = -1;
    // When not empty, standard output goes to this file (such as /dev/full) instead of a pipe.
    std::string output_file;
    // When not negative, the largest file in bytes the program may write: a write beyond it
    // fails with EFBIG, as on a full disk.
    long long file_size_limit = -1;
    // NAME=value settings added to the program's environment.
    std::vector<std::string> environment;
    // Signals the program starts with ignored, as nohup or a shell's background job leaves them;
    // the others of run_program_detail::STARTING_SIGNALS start with their default action.
    std::vector<int> ignored_signals;
};

namespace run_program_detail {

inline double now_seconds() {
    timespec moment{};
    clock_gettime(CLOCK_MONOTONIC, &moment);
    return static_cast<double>(moment.tv_sec) + static_cast<double>(moment.tv_nsec) / 1e9;
}

// Lowers the file size limit; the program itself must see to it that a write beyond it fails
// with EFBIG instead of ending the program by SIGXFSZ.
inline bool limit_file_size(long long bytes) {
    const rlimit limit = {static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// The signals whose disposition a program inherits and the tests care about: each starts with
// its default action unless the options ignore it, whatever the test runner was started with.
const int STARTING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

inline bool set_starting_signals(const std::vector<int>& ignored) {
    for (const int signal_number : STARTING_SIGNALS) {
        if (signal(signal_number, SIG_DFL) == SIG_ERR) {
            return false;
        }
    }
    for (const int signal_number : ignored) {
        if (signal(signal_number, SIG_IGN) == SIG_ERR) {
            return false;
        }
    }
    return true;
}

[[noreturn]] inline void exec_child(const char* path, const std::vector<std::string>& arguments,
                                    const std::string& directory, int out_fd, int err_fd,
                                    const run_options_t& options) {
    const int user_id = options.user_id;
    if (user_id >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(user_id)) != 0 ||
                         setuid(static_cast<uid_t>(user_id)) != 0)) {
        _exit(125);
    }
    if (!options.output_file.empty()) {
        out_fd = open(options.output_file.c_str(), O_WRONLY | O_CLOEXEC);
    }
    if (out_fd < 0 || (options.file_size_limit >= 0 && !limit_file_size(options.file_size_limit)) ||
        !set_starting_signals(options.ignored_signals)) {
        _exit(126);
    }
    if (chdir(directory.c_str()) != 0 || dup2(out_fd, STDOUT_FILENO) < 0 ||
        dup2(err_fd, STDERR_FILENO) < 0) {
        _exit(126);
    }
    for (const std::string& setting : options.environment) {
        putenv(const_cast<char*>(setting.c_str()));
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(path, argv.data());
    _exit(127);
}

// Reads both pipes until the program closes them or the deadline passes; false on timeout.
inline bool drain(int out_fd, int err_fd, program_run_t* run, double deadline) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&run->out, &run->err};
    int open_count = 2;
    while (open_count > 0) {
        const double left = deadline - now_seconds();
        if (left <= 0.0) {
            return false;
        }
        const int ready = poll(fds, 2, static_cast<int>(left * 1000.0) + 1);
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        for (int i = 0; i < 2 && ready > 0; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    return true;
}

inline void collect_files(const std::string& directory, program_run_t* run) {
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        run->files.push_back(name);
        if (entry.is_regular_file() && !entry.is_symlink()) {
            std::ifstream file(entry.path(), std::ios::binary);
            std::ostringstream content;
            content << file.rdbuf();
            run->contents[name] = content.str();
        }
    }
}

} // namespace run_program_detail

// The path of an executable program in a folder of PATH; empty when there is none.
inline std::string find_on_path(const char* name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return "";
}

// Runs path with the arguments in a new temporary directory, which is removed afterwards. A
// program still running after timeout_seconds is killed.
inline program_run_t run_program(const char* path, const std::vector<std::string>& arguments,
                                 double timeout_seconds, const run_options_t& options = {}) {
    using namespace run_program_detail;
    program_run_t run;
    char directory_template[] = "/tmp/tb_cli_XXXXXX";
    const char* made = mkdtemp(directory_template);
    int out_pipe[2];
    int err_pipe[2];
    if (made == nullptr || pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
        run.err = "cannot prepare the program run";
        return run;
    }
    const std::string directory = made;
    char resolved[PATH_MAX];
    run.directory = realpath(made, resolved) != nullptr ? resolved : directory;
    if (options.user_id >= 0) {
        chmod(directory.c_str(), 0755);
    }
    if (options.prepare) {
        options.prepare(directory);
    }
    const double start = now_seconds();
    const pid_t child = fork();
    if (child < 0) {
        run.err = "cannot start the program";
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
            close(fd);
        }
        std::filesystem::remove_all(directory);
        return run;
    }
    if (child == 0) {
        exec_child(path, arguments, directory, out_pipe[1], err_pipe[1], options);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    run.timed_out = !drain(out_pipe[0], err_pipe[0], &run, start + timeout_seconds);
    if (run.timed_out) {
        kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    run.seconds = now_seconds() - start;
    close(out_pipe[0]);
    close(err_pipe[0]);
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    collect_files(directory, &run);
    std::filesystem::remove_all(directory);
    return run;
}

#endif
