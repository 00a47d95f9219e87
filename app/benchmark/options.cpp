#include "options.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* G_HELP_TEXT =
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
    "\t --version    ..... version, compiler and engine copies\n"
    "\t --placement scheduler|topology ..... where the threads run: left to the scheduler, or on\n"
    "\t                distinct cores by the machine's topology  [default topology]\n";

namespace {

const char DEFAULT_REPORT_NAME[] = "tamrel_benchmark_report";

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
}

bool is_help_request(const char* argument) {
    return std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0;
}

// The long names of the options that have one, as their letters.
struct LongOption {
    const char* name;
    char letter;
};

const LongOption LONG_OPTIONS[] = {
    {"--repetitions", 'r'},
    {"--build", 'b'},
    {"--quiet", 'q'},
    // Long only: -P is no option.
    {"--placement", 'P'},
};

// The option letter of an argument: its second character for "-x", the letter of a long name,
// or 0 for anything else (an unknown word, a lone "-", letters after the option's).
char option_letter(const char* argument) {
    for (const LongOption& option : LONG_OPTIONS) {
        if (std::strcmp(argument, option.name) == 0) {
            return option.letter;
        }
    }
    const char letter = argument[1];
    if (letter == '\0' || std::strchr("otcwjrbq", letter) == nullptr || argument[2] != '\0') {
        return 0;
    }
    return letter;
}

bool takes_value(char option) {
    return std::strchr("otcjrbP", option) != nullptr;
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

// The value of --placement: "scheduler" or "topology".
int apply_placement(AppArgs* args, const char* value, char* message, std::size_t message_size) {
    if (std::strcmp(value, "scheduler") == 0) {
        args->placement = TB_PLACEMENT_SCHEDULER;
    } else if (std::strcmp(value, "topology") == 0) {
        args->placement = TB_PLACEMENT_TOPOLOGY;
    } else {
        return refuse(message, message_size, "invalid placement '%s' (scheduler or topology)",
                      value);
    }
    return 0;
}

// Stores the value of option -o, -c, -j or -t; -1 with the reason when the value is refused.
int apply_option_value(AppArgs* args, char option, const char* value, char* message,
                       std::size_t message_size) {
    switch (option) {
        case 'o':
            args->report_name = value;
            break;
        case 'c':
            args->comment = value;
            break;
        case 'j': {
            int count = 0;
            if (!read_core_count(value, &count)) {
                return refuse(message, message_size, "invalid number of cores '%s'", value);
            }
            if (count < 0) {
                return refuse(message, message_size,
                              "invalid number of cores '%s' (not negative; 0 for automatic "
                              "detection)",
                              value);
            }
            args->core_count = count;
            break;
        }
        case 't': {
            args->execution_mode = TB_MODE_MANUAL;
            double seconds = 0.0;
            if (!read_execution_time(value, &seconds)) {
                return refuse(message, message_size,
                              "invalid execution time '%s' (seconds per kernel: a finite "
                              "number, not negative)",
                              value);
            }
            if (seconds > TB_MAX_EXECUTION_TIME) {
                return refuse(message, message_size,
                              "the time per kernel must be at most %.0f seconds: '%s'",
                              TB_MAX_EXECUTION_TIME, value);
            }
            args->execution_time = seconds;
            break;
        }
        case 'r':
            if (!read_repetitions(value, &args->repetitions)) {
                return refuse(message, message_size,
                              "invalid number of repetitions '%s' (a whole number from 1 to %i)",
                              value, APP_MAX_REPETITIONS);
            }
            break;
        case 'b':
            args->build = read_build(value);
            if (args->build == APP_BUILD_NOT_GIVEN) {
                return refuse(message, message_size,
                              "invalid build '%s' (nonoptimized, optimized or both)", value);
            }
            break;
        case 'P':
            return apply_placement(args, value, message, message_size);
    }
    return 0;
}

// A build chosen for a benchmark that plans both builds of every run anyway would be ignored
// without a word, so it is refused once every argument is read.
int check_build_choice(const AppArgs* args, char* message, std::size_t message_size) {
    if (args->build != APP_BUILD_NOT_GIVEN && args->execution_mode != TB_MODE_MANUAL) {
        return refuse(message, message_size, "%s",
                      "option '-b' chooses the build of a Manual benchmark (-t); a Full or "
                      "Workstation benchmark runs both builds");
    }
    return 0;
}

// Stores an option without a value: -w or -q.
void apply_flag(AppArgs* args, char option) {
    if (option == 'w') {
        args->execution_mode = TB_MODE_WORKSTATION;
    } else {
        args->quiet = 1;
    }
}

} // namespace

int app_parse_args_explained(AppArgs* args, int argc, char** argv, char* message,
                             std::size_t message_size) {
    if (args == nullptr) {
        return refuse(message, message_size, "%s", "no settings record");
    }
    set_defaults(args);
    for (int index = 1; index < argc;) {
        const char* argument = argv[index];
        if (argument[0] != '-') {
            return refuse(message, message_size, "unexpected argument '%s'", argument);
        }
        // A help request ends the reading; the caller prints the usage text.
        if (is_help_request(argument)) {
            return APP_PARSE_HELP;
        }
        // Like a help request, the version ends the reading wherever it stands.
        if (std::strcmp(argument, "--version") == 0) {
            args->show_version = 1;
            return 0;
        }
        const char option = option_letter(argument);
        if (option == 0) {
            return refuse(message, message_size, "unknown option '%s'", argument);
        }
        if (!takes_value(option)) {
            apply_flag(args, option);
            index += 1;
            continue;
        }
        if (index + 1 >= argc) {
            // A comment without text leaves the report without a comment.
            if (option == 'c') {
                return check_build_choice(args, message, message_size);
            }
            return refuse(message, message_size, "option '%s' needs a value", argument);
        }
        if (apply_option_value(args, option, argv[index + 1], message, message_size) != 0) {
            return -1;
        }
        index += 2;
    }
    return check_build_choice(args, message, message_size);
}

int app_parse_args(AppArgs* args, int argc, char** argv) {
    return app_parse_args_explained(args, argc, argv, nullptr, 0);
}

void app_take_library_defaults(AppArgs* args, const tb_context_t* context) {
    tb_benchmark_settings_t settings = {TB_MODE_FULL, 0, 0.0};
    if (args->execution_time < 0.0 && tb_get_settings(context, &settings) == TB_STATUS_OK) {
        args->execution_time = settings.execution_time;
    }
}

int app_thread_count_setting(const AppArgs& args, const tb_system_info_t& info) {
    return args.core_count == 0 ? info.logical_cores : args.core_count;
}
