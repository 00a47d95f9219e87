// tamrel_compare: compares JSON records of the benchmark, one or more on each side, or ranks a
// fleet of them. The exit statuses are compare.h's.
#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "command_line.h"
#include "compare.h"
#include "fleet.h"
#include "fleet_html.h"
#include "interleave.h"
#include "reader.h"
#include "verdict.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr char PROGRAM_NAME[] = "tamrel_compare";

// The name and version, and the compiler that built the program; it runs no engine, so it
// names no engine copies, but the record formats it reads.
void print_version() {
    std::printf("%s (Brellwin Tamrel Benchmark) %s\n", PROGRAM_NAME, TB_COMPARE_VERSION);
    std::printf("Compiler: %s\n", TB_COMPARE_COMPILER);
    std::printf("Reads JSON records of format 1 to %i\n", TB_JSON_FORMAT_VERSION);
}

// Standard output once written: 0, or 1 with the message when it could not be (a full disk, a
// closed pipe).
int output_written(const char* what) {
    errno = 0;
    if (std::ferror(stdout) == 0 && std::fflush(stdout) == 0) {
        return 0;
    }
    std::fprintf(stderr, "%s: cannot write %s: %s\n", PROGRAM_NAME, what,
                 std::strerror(errno != 0 ? errno : EIO));
    return COMPARE_EXIT_FAILURE;
}

// Reads every file, naming each one refused with its reason on standard error.
std::vector<FleetEntry> read_records(const std::vector<std::string>& paths) {
    std::vector<FleetEntry> entries(paths.size());
    for (size_t index = 0; index < paths.size(); ++index) {
        FleetEntry& entry = entries[index];
        entry.path = paths[index];
        entry.read = record_read(entry.path.c_str(), &entry.record, &entry.reason);
        if (!entry.read) {
            std::fprintf(stderr, "%s: '%s': %s\n", PROGRAM_NAME, entry.path.c_str(),
                         entry.reason.c_str());
        }
    }
    return entries;
}

// A benchmark that made no record, from its note "NAME: reason"; its texts cleaned like a
// record's, since they come from the node's standard error.
FleetEntry failed_entry(const std::string& note) {
    const size_t colon = note.find(": ");
    FleetEntry entry = {};
    entry.path = record_clean_text(note.substr(0, colon));
    entry.reason = record_clean_text(note.substr(colon + 2));
    entry.failed = true;
    return entry;
}

// A file by its device and inode, so that two names of one file are told as one; a file that
// cannot be looked at is known by its name only.
struct FileIdentity {
    bool known;
    dev_t device;
    ino_t inode;
};

FileIdentity identity_of(const std::string& path) {
    struct stat entry {};
    if (stat(path.c_str(), &entry) != 0) {
        return {false, 0, 0};
    }
    return {true, entry.st_dev, entry.st_ino};
}

bool same_file(const std::string& first, const FileIdentity& first_identity,
               const std::string& second, const FileIdentity& second_identity) {
    if (first_identity.known || second_identity.known) {
        return first_identity.known && second_identity.known &&
               first_identity.device == second_identity.device &&
               first_identity.inode == second_identity.inode;
    }
    return first == second;
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int refuse_arguments(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM_NAME, message.c_str());
    return COMPARE_EXIT_USAGE;
}

// A record given twice would count twice and move the median, and a page written over a record
// would destroy it: both are refused before any file is read. 0, or the exit status.
int check_fleet_files(const CommandLine& options) {
    const std::vector<std::string>& paths = options.old_paths;
    std::vector<FileIdentity> identities;
    identities.reserve(paths.size());
    for (const std::string& path : paths) {
        identities.push_back(identity_of(path));
    }
    for (size_t second = 0; second < paths.size(); ++second) {
        for (size_t first = 0; first < second; ++first) {
            if (!same_file(paths[first], identities[first], paths[second], identities[second])) {
                continue;
            }
            return refuse_arguments(
                (paths[first] == paths[second]
                     ? "'" + paths[first] + "' is given twice"
                     : "'" + paths[first] + "' and '" + paths[second] + "' are the same file") +
                ": each record counts once in a fleet");
        }
    }
    if (!options.html_given) {
        return 0;
    }
    const std::string page_path = options.html;
    const FileIdentity page = identity_of(page_path);
    for (size_t index = 0; index < paths.size(); ++index) {
        if (same_file(page_path, page, paths[index], identities[index])) {
            return refuse_arguments("the page '" + page_path + "' is the record '" + paths[index] +
                                    "': name the page after --html");
        }
    }
    // A forgotten page name (--html results/*.json) makes the first record the page.
    Record record;
    std::string reason;
    if (ends_with(page_path, ".json") ||
        (page.known && record_read(page_path.c_str(), &record, &reason))) {
        return refuse_arguments("the page '" + page_path +
                                "' would replace a benchmark record: name the page after --html");
    }
    return 0;
}

// Why the page cannot be written at path, after the library refused it with errno error: what
// the entry there is when it is no regular file, else errno's text.
std::string page_refusal(const char* path, int error) {
    struct stat entry {};
    if (lstat(path, &entry) == 0 && !S_ISREG(entry.st_mode)) {
        return std::string("it is ") + record_file_kind(entry.st_mode) + ", not a regular file";
    }
    return std::strerror(error);
}

int page_failed(const char* path, int status) {
    const int error = errno;
    const std::string reason = status == TB_STATUS_FILE_ERROR || status == TB_STATUS_OUT_OF_MEMORY
                                   ? page_refusal(path, error)
                                   : tb_status_text(status);
    std::fprintf(stderr, "%s: cannot write the page '%s': %s\n", PROGRAM_NAME, path,
                 reason.c_str());
    return COMPARE_EXIT_FAILURE;
}

// A signal that ends the program while the page is written removes its unfinished file first;
// then the signal ends the program as it would have (the handler is reset and not deferred).
void remove_unfinished_page_and_end(int signal_number) {
    tb_remove_unfinished_reports();
    raise(signal_number);
}

void remove_unfinished_page_on_signals() {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = remove_unfinished_page_and_end;
        sigemptyset(&action.sa_mask);
        action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
        sigaction(signal_number, &action, nullptr);
    }
}

int run_fleet(const CommandLine& options) {
    const int refused = check_fleet_files(options);
    if (refused != 0) {
        return refused;
    }
    const char* html = options.html_given ? options.html.c_str() : nullptr;
    if (html != nullptr) {
        const int status = tb_check_report_path(html);
        if (status != TB_STATUS_OK) {
            return page_failed(html, status);
        }
    }
    std::vector<FleetEntry> entries = read_records(options.old_paths);
    for (const std::string& note : options.failures) {
        entries.push_back(failed_entry(note));
        std::fprintf(stderr, "%s: '%s': failed: %s\n", PROGRAM_NAME, entries.back().path.c_str(),
                     entries.back().reason.c_str());
    }
    const FleetTable table = fleet_table(entries);
    for (const FleetProblem& problem : table.refused) {
        if (problem.entry->read) {
            std::fprintf(stderr, "%s: '%s': failed: %s\n", PROGRAM_NAME,
                         problem.entry->path.c_str(), problem.reason.c_str());
        }
    }
    if (options.output.format == COMPARE_CSV) {
        fleet_print_csv(stdout, table);
    } else {
        fleet_print_text(stdout, table);
    }
    if (output_written("the fleet") != 0) {
        return COMPARE_EXIT_FAILURE;
    }
    if (html != nullptr) {
        remove_unfinished_page_on_signals();
        const int status = fleet_write_html(html, table);
        if (status != TB_STATUS_OK) {
            return page_failed(html, status);
        }
    }
    if (!table.refused.empty()) {
        std::fprintf(stderr, "%s: %s\n", PROGRAM_NAME, fleet_count_line(table).c_str());
        return COMPARE_EXIT_FAILURE;
    }
    return table.outliers > 0 ? COMPARE_EXIT_SLOWER : COMPARE_EXIT_DONE;
}

// The series, then the comparison of its records as `tamrel_compare old-*.json -- new-*.json`.
// A series too short for the rank test to reach alpha gives no verdict whatever it measures:
// refused before the first run, with the status the comparison would end with.
int run_interleaved(const CommandLine& command) {
    const size_t needed = verdict_needed_per_side(command.output.alpha);
    if (command.output.fail_if_slower && static_cast<size_t>(command.interleave.count) < needed) {
        std::fprintf(stderr,
                     "%s: --fail-if-slower: %d records on each side are too few for the rank "
                     "test to reach alpha %s; give --interleave %zu or more\n",
                     PROGRAM_NAME, command.interleave.count,
                     comparison_general_text(command.output.alpha).c_str(), needed);
        return COMPARE_EXIT_NO_VERDICT;
    }
    std::vector<std::string> old_paths;
    std::vector<std::string> new_paths;
    const int status = interleave_run(command.interleave, &old_paths, &new_paths);
    return status != 0 ? status : compare_run(old_paths, new_paths, command.output);
}

} // namespace

int main(int argc, char** argv) {
    CommandLine command;
    const int status = command_line_parse(argc, argv, &command);
    if (status != 0) {
        return status;
    }
    switch (command.action) {
        case COMMAND_HELP:
            std::fputs(COMMAND_LINE_USAGE, stdout);
            return output_written("the usage text");
        case COMMAND_VERSION:
            print_version();
            return output_written("the version");
        case COMMAND_FLEET:
            return run_fleet(command);
        case COMMAND_INTERLEAVE:
            return run_interleaved(command);
        case COMMAND_COMPARE:
            break;
    }
    return compare_run(command.old_paths, command.new_paths, command.output);
}
