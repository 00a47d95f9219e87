// tamrel_compare: compares JSON records of the benchmark, one or more on each side, or ranks a
// fleet of them. Exit status 0 when it compared, 1 when a file is missing or holds no record it
// can read (or the output cannot be written), 2 for a bad command line, and 3 when the fleet
// view flagged an outlier or, with --fail-if-slower, the comparison marked a speed slower.
#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "compare.h"
#include "fleet.h"
#include "fleet_html.h"
#include "reader.h"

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
constexpr double DEFAULT_PERCENT = 5.0;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_OUTLIERS = 3;
constexpr int EXIT_SLOWER = 3;

constexpr char USAGE_TEXT[] =
    "Usage: tamrel_compare [-p <percent>] [--csv|--markdown] [--fail-if-slower] OLD.json NEW.json\n"
    "       tamrel_compare [-p <percent>] [--csv|--markdown] [--fail-if-slower]\n"
    "                      OLD.json... -- NEW.json...\n"
    "       tamrel_compare --fleet [--csv] [--html <page>] [--failed <note>] RECORD.json...\n"
    "Compares JSON records of the Brellwin Tamrel Benchmark: the scores, MP ratios and\n"
    "kernel speeds of every run type both sides hold, old, new and new/old; with several\n"
    "records on a side their medians, and with 4 or more on each side a rank test of each.\n"
    "\t -p <percent>  ..... mark figures that moved by more than this  [default 5]\n"
    "\t --fleet       ..... one ranked row per record, outliers flagged\n"
    "\t --csv         ..... the comparison's or the fleet's table as CSV\n"
    "\t --markdown    ..... the comparison's table as Markdown\n"
    "\t --fail-if-slower .. exit status 3 when a score or kernel is marked slower\n"
    "\t --html <page> ..... with --fleet: also write the table and a chart as a page\n"
    "\t --failed <note> ... with --fleet: a benchmark that made no record, 'NAME: reason'\n"
    "\t -h, --help    ..... show this text\n"
    "\t --version     ..... show the version\n"
    "Exit status: 0 done, 1 a record refused or no output, 2 a bad command line,\n"
    "3 the fleet has outliers, or --fail-if-slower and something is slower.\n";

struct Options {
    std::vector<std::string> old_paths;
    std::vector<std::string> new_paths;
    bool separated;
    bool fleet;
    bool csv;
    bool markdown;
    bool fail_if_slower;
    const char* html;
    // Notes of benchmarks that made no record, "NAME: reason".
    std::vector<std::string> failures;
    double percent;
};

// The name and version, and the compiler that built the program; it runs no engine, so it
// names no engine copies, but the record formats it reads.
void print_version() {
    std::printf("%s (Brellwin Tamrel Benchmark) %s\n", PROGRAM_NAME, TB_COMPARE_VERSION);
    std::printf("Compiler: %s\n", TB_COMPARE_COMPILER);
    std::printf("Reads JSON records of format 1 to %i\n", TB_JSON_FORMAT_VERSION);
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n%s", PROGRAM_NAME, message.c_str(), USAGE_TEXT);
    return EXIT_USAGE;
}

bool read_percent(const char* text, double* percent) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(value) || value < 0.0) {
        return false;
    }
    *percent = value;
    return true;
}

// The files and their sides, once the options are read: without "--" exactly two, the old and
// the new one; with it, one or more on each side; for the fleet one or more.
int check_files(const Options& options) {
    if (options.fleet) {
        if (options.separated) {
            return usage_error("'--' separates the sides of a comparison, not a fleet");
        }
        if (options.old_paths.empty() && options.failures.empty()) {
            return usage_error("the fleet view needs one or more records");
        }
        if (options.markdown || options.fail_if_slower) {
            return usage_error(std::string("option '") +
                               (options.markdown ? "--markdown" : "--fail-if-slower") +
                               "' belongs to a comparison, not the fleet view");
        }
        return 0;
    }
    if (options.html != nullptr || !options.failures.empty()) {
        const char* option = options.html != nullptr ? "--html" : "--failed";
        return usage_error(std::string("option '") + option +
                           "' belongs to the fleet view (--fleet)");
    }
    if (options.csv && options.markdown) {
        return usage_error("the table is either CSV (--csv) or Markdown (--markdown)");
    }
    if (options.separated) {
        if (options.old_paths.empty() || options.new_paths.empty()) {
            return usage_error("each side of '--' needs one or more records");
        }
        return 0;
    }
    if (options.old_paths.size() > 2) {
        return usage_error("unexpected argument '" + options.old_paths[2] +
                           "' (several records on a side are given as OLD... -- NEW...)");
    }
    if (options.old_paths.size() < 2) {
        return usage_error("two records are needed, the old and the new one");
    }
    return 0;
}

// A value option at index: false after the usage error when it has no value.
bool option_value(int argc, char** argv, int* index, const char** value, int* status) {
    if (*index + 1 >= argc) {
        *status = usage_error(std::string("option '") + argv[*index] + "' needs a value");
        return false;
    }
    *index += 1;
    *value = argv[*index];
    return true;
}

// Reads the argument at index, and the value of an option that has one; 0, or the exit status
// after a usage error.
int parse_argument(int argc, char** argv, int* index, Options* options) {
    const std::string argument = argv[*index];
    const char* value = nullptr;
    int status = 0;
    if (argument == "-p") {
        if (!option_value(argc, argv, index, &value, &status)) {
            return status;
        }
        return read_percent(value, &options->percent)
                   ? 0
                   : usage_error(std::string("invalid percentage '") + value +
                                 "' (a finite number, not negative)");
    }
    if (argument == "--html") {
        return option_value(argc, argv, index, &options->html, &status) ? 0 : status;
    }
    if (argument == "--failed") {
        if (!option_value(argc, argv, index, &value, &status)) {
            return status;
        }
        const char* colon = std::strstr(value, ": ");
        if (colon == nullptr || colon == value) {
            return usage_error(std::string("invalid note '") + value + "' (NAME: reason)");
        }
        options->failures.emplace_back(value);
        return 0;
    }
    for (const auto& [name, flag] : {std::pair<const char*, bool*>{"--fleet", &options->fleet},
                                     {"--csv", &options->csv},
                                     {"--markdown", &options->markdown},
                                     {"--fail-if-slower", &options->fail_if_slower}}) {
        if (argument == name) {
            *flag = true;
            return 0;
        }
    }
    if (argument == "--") {
        if (options->separated) {
            return usage_error("'--' may separate the sides only once");
        }
        options->separated = true;
        return 0;
    }
    if (argument.size() > 1 && argument[0] == '-') {
        return usage_error("unknown option '" + argument + "'");
    }
    (options->separated ? options->new_paths : options->old_paths).push_back(argument);
    return 0;
}

// 0 when the options are complete; else the exit status, after the usage text or an error.
int parse_options(int argc, char** argv, Options* options) {
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "-h" || argument == "--help") {
            std::printf("%s", USAGE_TEXT);
            std::exit(0);
        }
        if (argument == "--version") {
            print_version();
            std::exit(0);
        }
        const int status = parse_argument(argc, argv, &index, options);
        if (status != 0) {
            return status;
        }
    }
    return check_files(*options);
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

size_t refused_count(const std::vector<FleetEntry>& entries) {
    size_t refused = 0;
    for (const FleetEntry& entry : entries) {
        refused += entry.read ? 0 : 1;
    }
    return refused;
}

CompareSide side_of(const std::vector<FleetEntry>& entries) {
    CompareSide side;
    for (const FleetEntry& entry : entries) {
        side.paths.push_back(entry.path);
        side.records.push_back(entry.record);
    }
    return side;
}

int output_failed() {
    std::fprintf(stderr, "%s: cannot write the comparison: %s\n", PROGRAM_NAME,
                 std::strerror(errno != 0 ? errno : EIO));
    return EXIT_FAILURE;
}

int run_comparison(const Options& options) {
    const std::vector<FleetEntry> old_entries = read_records(options.old_paths);
    const std::vector<FleetEntry> new_entries = read_records(options.new_paths);
    const size_t refused = refused_count(old_entries) + refused_count(new_entries);
    const size_t given = old_entries.size() + new_entries.size();
    if (refused > 0) {
        if (given > 2) {
            std::fprintf(stderr, "%s: %zu records given, %zu read, %zu refused: nothing compared\n",
                         PROGRAM_NAME, given, given - refused, refused);
        }
        return EXIT_FAILURE;
    }
    if (given == 2) {
        std::fprintf(stderr,
                     "%s: one record on each side cannot tell noise from change; give 4 or more "
                     "on each side (OLD... -- NEW...) for a rank test\n",
                     PROGRAM_NAME);
    }
    const CompareSide old_side = side_of(old_entries);
    const CompareSide new_side = side_of(new_entries);
    const CompareFormat format = options.csv        ? COMPARE_CSV
                                 : options.markdown ? COMPARE_MARKDOWN
                                                    : COMPARE_TEXT;
    CompareOutcome outcome = {false, {}};
    errno = 0;
    if (compare_print(stdout, {&old_side, &new_side, options.percent, format}, &outcome) < 0 ||
        std::fflush(stdout) != 0) {
        return output_failed();
    }
    // The text form has its warnings in its head; a table alone leaves them to standard error.
    if (format != COMPARE_TEXT) {
        for (const std::string& warning : outcome.warnings) {
            std::fprintf(stderr, "%s: %s\n", PROGRAM_NAME, warning.c_str());
        }
    }
    return options.fail_if_slower && outcome.slower ? EXIT_SLOWER : 0;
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
    return EXIT_USAGE;
}

// A record given twice would count twice and move the median, and a page written over a record
// would destroy it: both are refused before any file is read. 0, or the exit status.
int check_fleet_files(const Options& options) {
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
    if (options.html == nullptr) {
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
    return EXIT_FAILURE;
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

int run_fleet(const Options& options) {
    const int refused = check_fleet_files(options);
    if (refused != 0) {
        return refused;
    }
    if (options.html != nullptr) {
        const int status = tb_check_report_path(options.html);
        if (status != TB_STATUS_OK) {
            return page_failed(options.html, status);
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
    errno = 0;
    const int written =
        options.csv ? fleet_print_csv(stdout, table) : fleet_print_text(stdout, table);
    if (written < 0 || std::fflush(stdout) != 0) {
        return output_failed();
    }
    if (options.html != nullptr) {
        remove_unfinished_page_on_signals();
        const int status = fleet_write_html(options.html, table);
        if (status != TB_STATUS_OK) {
            return page_failed(options.html, status);
        }
    }
    if (!table.refused.empty()) {
        std::fprintf(stderr, "%s: %s\n", PROGRAM_NAME, fleet_count_line(table).c_str());
        return EXIT_FAILURE;
    }
    return table.outliers > 0 ? EXIT_OUTLIERS : 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options = {{}, {}, false, false, false, false, false, nullptr, {}, DEFAULT_PERCENT};
    const int status = parse_options(argc, argv, &options);
    if (status != 0) {
        return status;
    }
    if (options.fleet) {
        return run_fleet(options);
    }
    if (!options.separated) {
        options.new_paths.push_back(options.old_paths[1]);
        options.old_paths.pop_back();
    }
    return run_comparison(options);
}
