#include "options.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <vector>

const char* const APP_HELP_TEXT =
    "Brellwin Tamrel Benchmark\n"
    "Usage:\n"
    "\t -o <file>    ..... .txt and .html reports file name      [default "
    "tamrel_benchmark_report]\n"
    "\t -c <comment> ..... comment added to the report\n"
    "\t -j <cores>   ..... number of cores (0 - auto detection)  [default 1]\n"
    "\t -t <seconds> ..... execution time in seconds per kernel  [default 0.5]\n"
    "\t -w           ..... enable workstation mode               [default off]\n"
    "\t -r <count>   ..... repetitions, median reports (--repetitions)\n"
    "\t -b <build>   ..... nonoptimized|optimized|both (--build) [default nonoptimized]\n"
    "\t -q           ..... no progress line (--quiet)            [default off]\n"
    "\t -h           ..... this text (--help)\n"
    "\t --version    ..... version, compiler and engine copies\n"
    "\t --placement scheduler|topology ..... where the threads run: left to the scheduler, or on\n"
    "\t                distinct cores by the machine's topology  [default topology]\n"
    "\t --sweep      ..... one Manual run per thread count the topology suggests;\n"
    "\t                -j 1,2,4 (a list) runs these counts\n"
    "\t Long names of -o -c -j -t -w: --output --comment --threads --time --workstation\n"
    "\t A value may be joined (-j4, --threads=4); -qw is -q -w; -- ends the options\n";

namespace {

const char DEFAULT_REPORT_NAME[] = "tamrel_benchmark_report";

// The options that have no letter, numbered beyond every character.
enum { OPTION_PLACEMENT = 256, OPTION_VERSION, OPTION_SWEEP };

// '+' stops at the first argument that is no option, as a plain word always did; ':' makes a
// missing value its own result, so that the program says what is wrong in its own words.
const char SHORT_OPTIONS[] = "+:o:c:j:t:wr:b:qh";

const option LONG_OPTIONS[] = {
    {"output", required_argument, nullptr, 'o'},
    {"comment", required_argument, nullptr, 'c'},
    {"threads", required_argument, nullptr, 'j'},
    {"time", required_argument, nullptr, 't'},
    {"workstation", no_argument, nullptr, 'w'},
    {"repetitions", required_argument, nullptr, 'r'},
    {"build", required_argument, nullptr, 'b'},
    {"quiet", no_argument, nullptr, 'q'},
    {"placement", required_argument, nullptr, OPTION_PLACEMENT},
    {"version", no_argument, nullptr, OPTION_VERSION},
    {"sweep", no_argument, nullptr, OPTION_SWEEP},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

void set_defaults(AppArgs* args) {
    args->core_count = 0;
    args->execution_time = APP_TIME_NOT_GIVEN;
    args->execution_mode = TB_MODE_FULL;
    args->comment = nullptr;
    args->report_name = DEFAULT_REPORT_NAME;
    args->repetitions = 0;
    args->build = APP_BUILD_NOT_GIVEN;
    args->quiet = 0;
    args->show_version = 0;
    args->placement = TB_PLACEMENT_TOPOLOGY;
    args->sweep_count = 0;
    args->suggested_sweep = 0;
}

// The builds -b names, in the order TB_NON_OPTIMIZED, TB_OPTIMIZED, TB_BOTH_BUILDS.
const char* const BUILD_WORDS[] = {"nonoptimized", "optimized", "both"};

int read_build(const char* text) {
    for (int build = 0; build < static_cast<int>(sizeof BUILD_WORDS / sizeof BUILD_WORDS[0]);
         ++build) {
        if (std::strcmp(text, BUILD_WORDS[build]) == 0) {
            return build;
        }
    }
    return APP_BUILD_NOT_GIVEN;
}

// A whole count from 1 to APP_MAX_REPETITIONS, nothing after its digits; false for anything else.
bool read_repetitions(const char* text, int* count) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || value < 1 ||
        value > APP_MAX_REPETITIONS) {
        return false;
    }
    *count = static_cast<int>(value);
    return true;
}

// Records why parsing stopped, when the caller asked for a reason. The format is checked like
// printf's at every call.
__attribute__((format(printf, 3, 4))) int refuse(char* message, std::size_t size,
                                                 const char* format, ...) {
    if (message != nullptr && size > 0) {
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(message, size, format, arguments);
        va_end(arguments);
    }
    return APP_PARSE_ERROR;
}

// Base-10 count; text after the number is ignored ("12cores" is 12). False for a text with no
// number at all ("abc": a typo that would otherwise run an automatic count as if asked for) or
// one that does not fit an int; a negative count is read and left to the caller to refuse.
bool read_core_count(const char* text, int* count) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || value > INT_MAX || value < INT_MIN) {
        return false;
    }
    *count = static_cast<int>(value);
    return true;
}

// Seconds per kernel; text after the number is ignored ("0.5s" is 0.5). False for a text with no
// number at all ("abc" would run a benchmark of no time and report its score as a result) and
// for a time no benchmark can use.
bool read_execution_time(const char* text, double* seconds) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || !std::isfinite(value) || value < 0.0) {
        return false;
    }
    *seconds = value;
    return true;
}

// Where a reason is written, when the caller wants one.
struct Message {
    char* text;
    std::size_t size;
};

// One count of a list: whole digits, at least 1, ending at the comma or the end of the text.
bool read_listed_count(const char* text, const char** end, int* count) {
    char* stop = nullptr;
    errno = 0;
    const long value = std::strtol(text, &stop, 10);
    if (*text < '0' || *text > '9' || (*stop != ',' && *stop != '\0') || errno == ERANGE ||
        value < 1 || value > INT_MAX) {
        return false;
    }
    *end = stop;
    *count = static_cast<int>(value);
    return true;
}

// A list of counts, as -j takes one when its value holds a comma: the counts of a sweep, put in
// ascending order without repeats. A list needs the comma, so "12cores" stays one count.
int apply_count_list(AppArgs* args, const char* value, Message message) {
    std::vector<int> counts;
    for (const char* at = value;; ++at) {
        int count = 0;
        if (!read_listed_count(at, &at, &count)) {
            return refuse(message.text, message.size,
                          "invalid list of thread counts '%s' (whole numbers from 1, separated "
                          "by commas)",
                          value);
        }
        counts.push_back(count);
        if (*at == '\0') {
            break;
        }
    }
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    if (counts.size() > TB_SWEEP_CAPACITY) {
        return refuse(message.text, message.size,
                      "too many thread counts in '%s' (at most %i different ones)", value,
                      int{TB_SWEEP_CAPACITY});
    }
    std::copy(counts.begin(), counts.end(), args->sweep_counts);
    args->sweep_count = static_cast<int>(counts.size());
    args->core_count = counts.back();
    return 0;
}

int apply_core_count(AppArgs* args, const char* value, Message message) {
    if (std::strchr(value, ',') != nullptr) {
        return apply_count_list(args, value, message);
    }
    // A later single count replaces an earlier list.
    args->sweep_count = 0;
    int count = 0;
    if (!read_core_count(value, &count)) {
        return refuse(message.text, message.size, "invalid number of cores '%s'", value);
    }
    if (count < 0) {
        return refuse(message.text, message.size,
                      "invalid number of cores '%s' (not negative; 0 for automatic detection)",
                      value);
    }
    args->core_count = count;
    return 0;
}

int apply_execution_time(AppArgs* args, const char* value, Message message) {
    args->execution_mode = TB_MODE_MANUAL;
    double seconds = 0.0;
    if (!read_execution_time(value, &seconds)) {
        return refuse(message.text, message.size,
                      "invalid execution time '%s' (seconds per kernel: a finite number, not "
                      "negative)",
                      value);
    }
    if (seconds > TB_MAX_EXECUTION_TIME) {
        return refuse(message.text, message.size,
                      "the time per kernel must be at most %.0f seconds: '%s'",
                      TB_MAX_EXECUTION_TIME, value);
    }
    args->execution_time = seconds;
    return 0;
}

int apply_repetitions(AppArgs* args, const char* value, Message message) {
    if (!read_repetitions(value, &args->repetitions)) {
        return refuse(message.text, message.size,
                      "invalid number of repetitions '%s' (a whole number from 1 to %i)", value,
                      APP_MAX_REPETITIONS);
    }
    return 0;
}

int apply_build(AppArgs* args, const char* value, Message message) {
    args->build = read_build(value);
    if (args->build == APP_BUILD_NOT_GIVEN) {
        return refuse(message.text, message.size,
                      "invalid build '%s' (nonoptimized, optimized or both)", value);
    }
    return 0;
}

// The value of --placement: "scheduler" or "topology".
int apply_placement(AppArgs* args, const char* value, Message message) {
    if (std::strcmp(value, "scheduler") == 0) {
        args->placement = TB_PLACEMENT_SCHEDULER;
    } else if (std::strcmp(value, "topology") == 0) {
        args->placement = TB_PLACEMENT_TOPOLOGY;
    } else {
        return refuse(message.text, message.size, "invalid placement '%s' (scheduler or topology)",
                      value);
    }
    return 0;
}

// Stores one option that getopt_long found, with its value when it takes one; -1 with the
// reason when the value is refused.
int apply_option(AppArgs* args, int option, const char* value, Message message) {
    switch (option) {
        case 'o':
            args->report_name = value;
            return 0;
        case 'c':
            args->comment = value;
            return 0;
        case 'j':
            return apply_core_count(args, value, message);
        case 't':
            return apply_execution_time(args, value, message);
        case 'w':
            args->execution_mode = TB_MODE_WORKSTATION;
            return 0;
        case 'r':
            return apply_repetitions(args, value, message);
        case 'b':
            return apply_build(args, value, message);
        case 'q':
            args->quiet = 1;
            return 0;
        case OPTION_SWEEP:
            args->suggested_sweep = 1;
            return 0;
        default:
            return apply_placement(args, value, message);
    }
}

// The long options whose names begin with the given word's name (before any '='): one for an
// abbreviation, several for an ambiguous one, none for an unknown one.
int long_options_beginning(const char* word) {
    const char* name = word + 2;
    const std::size_t length = std::strcspn(name, "=");
    int found = 0;
    for (const option& entry : LONG_OPTIONS) {
        if (entry.name != nullptr && std::strncmp(entry.name, name, length) == 0) {
            found += 1;
        }
    }
    return found;
}

// Explains the '?' of getopt_long for the argument `word`: a long option that is unknown or
// ambiguous, one given a value it does not take, or an unknown letter (named alone, and with its
// argument when other letters share it).
int refuse_unknown(const char* word, Message message) {
    if (std::strncmp(word, "--", 2) == 0) {
        if (optopt != 0) {
            return refuse(message.text, message.size, "option '%.*s' takes no value: '%s'",
                          static_cast<int>(std::strcspn(word, "=")), word, word);
        }
        if (long_options_beginning(word) > 1) {
            return refuse(message.text, message.size, "ambiguous option '%s'", word);
        }
        return refuse(message.text, message.size, "unknown option '%s'", word);
    }
    if (std::strlen(word) > 2) {
        return refuse(message.text, message.size, "unknown option '-%c' in '%s'", optopt, word);
    }
    return refuse(message.text, message.size, "unknown option '%s'", word);
}

// Explains the ':' of getopt_long: the option as it was written, alone or among other letters.
int refuse_missing_value(const char* word, Message message) {
    if (std::strncmp(word, "--", 2) == 0) {
        return refuse(message.text, message.size, "option '%s' needs a value", word);
    }
    return refuse(message.text, message.size, "option '-%c' needs a value", optopt);
}

// A build chosen for a benchmark that plans both builds of every run anyway would be ignored
// without a word, so it is refused once every argument is read.
int check_build_choice(const AppArgs* args, Message message) {
    if (args->build != APP_BUILD_NOT_GIVEN && args->execution_mode != TB_MODE_MANUAL) {
        return refuse(message.text, message.size, "%s",
                      "option '-b' chooses the build of a Manual benchmark (-t); a Full or "
                      "Workstation benchmark runs both builds");
    }
    return 0;
}

// A sweep is a series of Manual runs: a Workstation benchmark (-w) cannot be one, and --sweep
// chooses the counts that a list would give. Without -t it runs at the default time per kernel.
int check_sweep(AppArgs* args, Message message) {
    if (args->sweep_count == 0 && args->suggested_sweep == 0) {
        return 0;
    }
    if (args->sweep_count > 0 && args->suggested_sweep != 0) {
        return refuse(message.text, message.size, "%s",
                      "option '--sweep' chooses the thread counts itself: give it or a list of "
                      "counts to '-j', not both");
    }
    if (args->execution_mode == TB_MODE_WORKSTATION) {
        return refuse(message.text, message.size, "%s",
                      "a sweep (-j with a list, --sweep) is a series of Manual runs: it cannot be "
                      "a Workstation benchmark (-w)");
    }
    args->execution_mode = TB_MODE_MANUAL;
    return 0;
}

} // namespace

int app_parse_args_explained(AppArgs* args, int argc, char** argv, char* message,
                             std::size_t message_size) {
    const Message reason = {message, message_size};
    if (args == nullptr) {
        return refuse(message, message_size, "%s", "no settings record");
    }
    set_defaults(args);
    // 0 starts getopt_long afresh, forgetting any earlier reading.
    optind = 0;
    opterr = 0;
    for (;;) {
        // The argument getopt_long reads next: it moves on only after an argument's last letter.
        const int word = optind == 0 ? 1 : optind;
        const int option = getopt_long(argc, argv, SHORT_OPTIONS, LONG_OPTIONS, nullptr);
        if (option == -1) {
            break;
        }
        // A help request or the version ends the reading wherever it stands.
        if (option == 'h') {
            return APP_PARSE_HELP;
        }
        if (option == OPTION_VERSION) {
            args->show_version = 1;
            return APP_PARSE_OK;
        }
        if (option == '?') {
            return refuse_unknown(argv[word], reason);
        }
        if (option == ':') {
            // A comment without text, the last argument, leaves the report without a comment.
            if (optopt == 'c') {
                continue;
            }
            return refuse_missing_value(argv[word], reason);
        }
        if (apply_option(args, option, optarg, reason) != 0) {
            return APP_PARSE_ERROR;
        }
    }
    // The program takes no operands: a plain word, or anything after "--", is a mistake.
    if (optind < argc) {
        return refuse(message, message_size, "unexpected argument '%s'", argv[optind]);
    }
    if (check_sweep(args, reason) != 0) {
        return APP_PARSE_ERROR;
    }
    return check_build_choice(args, reason);
}

int app_parse_args(AppArgs* args, int argc, char** argv) {
    return app_parse_args_explained(args, argc, argv, nullptr, 0);
}
