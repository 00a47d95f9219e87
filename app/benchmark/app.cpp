#include "app.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

const char* G_HELP_TEXT =
    "Brellwin Tamrel Benchmark\n"
    "Usage:\n"
    "\t -o <file>    ..... .txt and .html reports file name      [default "
    "tamrel_benchmark_report]\n"
    "\t -c <comment> ..... comment added to the report\n"
    "\t -j <cores>   ..... number of cores (0 - auto detection)  [default 1]\n"
    "\t -t <seconds> ..... execution time in seconds per kernel  [default 0.5]\n"
    "\t -w           ..... enable workstation mode               [default off]\n";

namespace {

const char PROGRAM_NAME[] = "tamrel_benchmark";
const char DEFAULT_REPORT_NAME[] = "tamrel_benchmark_report";
const double DEFAULT_EXECUTION_TIME = 0.5;
// One hour per kernel: a Manual benchmark of 72 such measurements already takes three days.
const double MAX_EXECUTION_TIME = 3600.0;
const int EXIT_USAGE = 2;

enum { PARSE_ERROR = -1 };

void set_defaults(app_args_t* args) {
    args->core_count = 0;
    args->execution_time = DEFAULT_EXECUTION_TIME;
    args->execution_mode = TB_MODE_FULL;
    args->comment = nullptr;
    args->report_name = DEFAULT_REPORT_NAME;
}

// Whether everything printed to standard output reached it (a full disk or a closed pipe there
// is no success); says so on standard error when not.
bool console_was_written() {
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return true;
    }
    const int error = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", PROGRAM_NAME,
                 std::strerror(error));
    return false;
}

bool is_help_request(const char* argument) {
    return std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0;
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
    return PARSE_ERROR;
}

// Base-10 count; text that is no number reads as 0 (automatic). False when it does not fit an int;
// a negative count is read and left to the caller to refuse.
bool read_core_count(const char* text, int* count) {
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN) {
        return false;
    }
    *count = static_cast<int>(value);
    return true;
}

// Seconds per kernel; text that is no number reads as 0. False for a time no benchmark can use.
bool read_execution_time(const char* text, double* seconds) {
    const double value = std::strtod(text, nullptr);
    if (!std::isfinite(value) || value < 0.0) {
        return false;
    }
    *seconds = value;
    return true;
}

// Stores the value of option -o, -c, -j or -t; -1 with the reason when the value is refused.
int apply_option_value(app_args_t* args, char option, const char* value, char* message,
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
            if (seconds > MAX_EXECUTION_TIME) {
                return refuse(message, message_size,
                              "the time per kernel must be at most %.0f seconds: '%s'",
                              MAX_EXECUTION_TIME, value);
            }
            args->execution_time = seconds;
            break;
        }
    }
    return 0;
}

} // namespace

int app_parse_args_explained(app_args_t* args, int argc, char** argv, char* message,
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
        if (is_help_request(argument)) {
            std::printf("%s", G_HELP_TEXT);
            std::exit(console_was_written() ? 0 : EXIT_FAILURE);
        }
        const char option = argument[1];
        if (std::strchr("otcwj", option) == nullptr || option == '\0' || argument[2] != '\0') {
            return refuse(message, message_size, "unknown option '%s'", argument);
        }
        if (option == 'w') {
            args->execution_mode = TB_MODE_WORKSTATION;
            index += 1;
            continue;
        }
        if (index + 1 >= argc) {
            // A comment without text leaves the report without a comment.
            if (option == 'c') {
                return 0;
            }
            return refuse(message, message_size, "option '%s' needs a value", argument);
        }
        if (apply_option_value(args, option, argv[index + 1], message, message_size) != 0) {
            return -1;
        }
        index += 2;
    }
    return 0;
}

int app_parse_args(app_args_t* args, int argc, char** argv) {
    return app_parse_args_explained(args, argc, argv, nullptr, 0);
}

namespace {

void print_error(const char* message) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM_NAME, message);
}

void apply_settings(tb_context_t* context, const app_args_t* args) {
    tb_set_execution_time(context, args->execution_time);
    tb_set_core_count_limit(context, args->core_count);
    tb_set_execution_mode(context, args->execution_mode);
    tb_set_comment(context, args->comment);
}

const char SCORE_FORMAT[] = "%-14s - %-6.*f";

void print_score(const char* name, double score) {
    std::printf(SCORE_FORMAT, name, tb_score_precision(score), score);
}

// Ends the progress line, so a message does not land in its middle.
void end_progress_line() {
    std::printf("\n");
    std::fflush(stdout);
}

// Installs the progress line, shows the parameters, runs the benchmark and shows the summary;
// false when the benchmark stopped early.
bool run_on_console(tb_context_t* context, const app_args_t* args, tb_result_t* result) {
    tb_set_progress_callback(context, nullptr, app_callback);
    app_print_run_parameters(*args, context);
    const int status = tb_run_benchmark(context, result);
    if (app_explain_stopped_benchmark(context, status)) {
        return false;
    }
    std::printf("\n\n");
    app_print_run_results(*result);
    return true;
}

// The JSON record keeps the settings beside the results; the other reports show only the record.
int write_html(const tb_result_t& result, const tb_benchmark_settings_t& /*settings*/,
               const char* path) {
    return tb_result_print_html(result, path);
}

int write_text(const tb_result_t& result, const tb_benchmark_settings_t& /*settings*/,
               const char* path) {
    return tb_result_print_text(result, path);
}

int write_json(const tb_result_t& result, const tb_benchmark_settings_t& settings,
               const char* path) {
    return tb_result_print_json(result, &settings, path);
}

// The reports of a benchmark, written in this order under the base name with their suffixes.
struct report_kind_t {
    const char* suffix;
    int (*write)(const tb_result_t& result, const tb_benchmark_settings_t& settings,
                 const char* path);
};

const report_kind_t REPORT_KINDS[] = {
    {".html", write_html},
    {".txt", write_text},
    {".json", write_json},
};

std::string report_path(const char* base_name, const report_kind_t& kind) {
    return std::string(base_name) + kind.suffix;
}

void print_report_refusal(const std::string& path, const char* reason) {
    std::fprintf(stderr, "%s: cannot write the report '%s': %s\n", PROGRAM_NAME, path.c_str(),
                 reason);
}

void print_report_error(const std::string& path, int error) {
    print_report_refusal(path, std::strerror(error));
}

// A writer's file error carries its cause in errno; any other status is told by its text.
const char* report_failure_reason(int status) {
    return status == TB_STATUS_FILE_ERROR ? std::strerror(errno) : tb_status_text(status);
}

// Why an entry found at a report path must not be replaced by a report; null for a regular file.
const char* refusal_for_entry(mode_t mode) {
    if (S_ISREG(mode)) {
        return nullptr;
    }
    if (S_ISLNK(mode)) {
        return "it is a symbolic link, not a regular file";
    }
    if (S_ISDIR(mode)) {
        return "it is a folder, not a regular file";
    }
    if (S_ISFIFO(mode)) {
        return "it is a FIFO, not a regular file";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "it is a device, not a regular file";
    }
    return "it is not a regular file";
}

// Whether a report can be written at path, checked before the benchmark: the entry there is
// missing or a regular file, and a new file can be created next to it (tried and removed again).
// Says why not on standard error. Only looks at the entry and never opens it: opening a FIFO
// would wait for a reader forever.
bool report_location_is_usable(const std::string& path) {
    struct stat entry {};
    if (lstat(path.c_str(), &entry) == 0) {
        const char* refusal = refusal_for_entry(entry.st_mode);
        if (refusal != nullptr) {
            print_report_refusal(path, refusal);
            return false;
        }
    } else if (errno != ENOENT) {
        print_report_error(path, errno);
        return false;
    }
    // A report is written as a new file next to its final name: try to create one.
    std::string probe = path + ".XXXXXX";
    const int file = mkstemp(probe.data());
    if (file < 0) {
        print_report_error(path, errno);
        return false;
    }
    close(file);
    unlink(probe.c_str());
    return true;
}

// Checked before the benchmark, so a report location that cannot be written costs no run.
bool reports_can_be_written(const char* base_name) {
    for (const report_kind_t& kind : REPORT_KINDS) {
        if (!report_location_is_usable(report_path(base_name, kind))) {
            return false;
        }
    }
    return true;
}

// The thread count setting: the count given, or the detected one when automatic (0).
int thread_count_setting(const app_args_t& args, const tb_system_info_t& info) {
    return args.core_count == 0 ? info.logical_cores : args.core_count;
}

// The settings the JSON record keeps beside the results, as the command line gave them.
tb_benchmark_settings_t recorded_settings(const app_args_t& args, const tb_context_t* context) {
    tb_system_info_t info = {nullptr, nullptr, nullptr, 0};
    tb_get_system_info(context, &info);
    return {args.execution_mode, thread_count_setting(args, info), args.execution_time};
}

// Writes every report, the later ones also when an earlier one fails; false when any failed.
bool write_reports(const tb_result_t& result, const tb_benchmark_settings_t& settings,
                   const char* base_name) {
    bool written = true;
    for (const report_kind_t& kind : REPORT_KINDS) {
        const std::string path = report_path(base_name, kind);
        const int status = kind.write(result, settings, path.c_str());
        if (status != TB_STATUS_OK) {
            print_report_refusal(path, report_failure_reason(status));
            written = false;
        }
    }
    return written;
}

} // namespace

int app_callback(void* data, int percent, const char* message) {
    // Width of the previous line, carriage return included, so it can be blanked out.
    static int previous_length = 0;
    (void)data;
    std::printf("\r%*c", previous_length, ' ');
    previous_length = std::printf("\r[%3i%%] - %s", percent, message);
    std::fflush(stdout);
    return 0;
}

void app_print_run_parameters(app_args_t args, const tb_context_t* context) {
    tb_system_info_t info = {nullptr, nullptr, nullptr, 0};
    tb_get_system_info(context, &info);
    const bool automatic = args.core_count == 0;
    std::printf("Running parameters:\n");
    std::printf("Report file: .................. %s\n", args.report_name);
    std::printf("CPU: .......................... %s\n", info.cpu_name);
    std::printf("Logical cores: ................ %i%s\n", thread_count_setting(args, info),
                automatic ? " (auto)" : "");
    std::printf("Execution time per kernel: .... %.1f second(s)\n", args.execution_time);
    std::printf("Execution mode: ............... %s\n",
                TB_EXECUTION_MODE_NAMES[args.execution_mode]);
}

void app_warn_about_shared_processors(app_args_t args, const tb_context_t* context) {
    tb_system_info_t info = {nullptr, nullptr, nullptr, 0};
    tb_get_system_info(context, &info);
    const int usable = info.logical_cores;
    // A count the machine cannot hold is refused by the run itself, so it gets no warning.
    if (usable < 1 || args.core_count <= usable ||
        args.core_count > tb_get_max_thread_count(context)) {
        return;
    }
    std::fprintf(stderr,
                 "%s: %i threads on %i usable processor%s: the threads share processors and the "
                 "score overstates the machine\n",
                 PROGRAM_NAME, args.core_count, usable, usable == 1 ? "" : "s");
}

void app_print_measurement_warnings(tb_measurement_warnings_t warnings) {
    if (warnings.frequency_governor[0] != '\0') {
        std::fprintf(stderr,
                     "%s: the processor frequency governor is '%.*s', not 'performance': the "
                     "processors change their clock with the load, so the figures may vary from "
                     "run to run\n",
                     PROGRAM_NAME, static_cast<int>(sizeof warnings.frequency_governor),
                     warnings.frequency_governor);
    }
    if (warnings.sanitized != 0) {
        std::fprintf(stderr,
                     "%s: this program was built with sanitizers, which slow its kernels down: "
                     "the figures are not the machine's speed\n",
                     PROGRAM_NAME);
    }
    if (warnings.unoptimized != 0) {
        std::fprintf(stderr,
                     "%s: this program's library was built without optimisation: only a release "
                     "build gives figures to compare\n",
                     PROGRAM_NAME);
    }
}

void app_warn_about_measurement(const tb_context_t* context) {
    tb_measurement_warnings_t warnings;
    if (tb_get_measurement_warnings(context, &warnings) == TB_STATUS_OK) {
        app_print_measurement_warnings(warnings);
    }
}

void app_print_run_results(tb_result_t result) {
    const tb_optimization_result_t& block = result.optimizations[TB_NON_OPTIMIZED];
    print_score("OVERALL RESULT", block.score);
    std::printf("\n\n");
    for (int run_type = 0; run_type < TB_RUN_TYPE_COUNT; ++run_type) {
        const tb_run_result_t& run = block.runs[run_type];
        if (run.valid == 0) {
            continue;
        }
        print_score(TB_RUN_TYPE_NAMES[run_type], run.score);
        if (run_type != TB_RUN_SINGLE_CORE) {
            std::printf(" (MP ratio x%.1f)", run.ratio);
        }
        std::printf("\n");
    }
}

namespace {

const char* const SECTION_NAMES[] = {"long", "medium", "short"};
const int SECTION_COUNT = 3;

bool names_a_kernel(const tb_verification_failure_t& failure) {
    return failure.optimization >= 0 && failure.optimization < TB_OPTIMIZATION_COUNT &&
           failure.section >= 0 && failure.section < SECTION_COUNT && failure.kernel >= 1 &&
           failure.kernel <= TB_KERNEL_COUNT;
}

// The two checksums with the fewest significant digits, five at least, that tell them apart.
void format_apart(double computed, double expected, char* computed_text, char* expected_text,
                  std::size_t size) {
    for (int digits = 5; digits <= 17; ++digits) {
        std::snprintf(computed_text, size, "%.*e", digits - 1, computed);
        std::snprintf(expected_text, size, "%.*e", digits - 1, expected);
        if (std::strcmp(computed_text, expected_text) != 0) {
            return;
        }
    }
}

// One line naming the build, the kernel, the section and the two values; nothing is run after a
// failed verification, so no progress line needs ending.
void explain_failed_verification(const tb_verification_failure_t& failure) {
    const char* build = TB_OPTIMIZATION_NAMES[failure.optimization];
    const int kernel = failure.kernel;
    const char* kernel_name = TB_KERNEL_NAMES[kernel - 1];
    const char* section = SECTION_NAMES[failure.section];
    if (failure.value == TB_VERIFIED_OPERATIONS) {
        std::fprintf(stderr,
                     "%s: the %s build counts a wrong number of operations in kernel %i (%s), %s "
                     "loops: %.0f, expected %.0f; its speed would not be trustworthy\n",
                     PROGRAM_NAME, build, kernel, kernel_name, section, failure.computed,
                     failure.expected);
        return;
    }
    char computed[32];
    char expected[32];
    format_apart(failure.computed, failure.expected, computed, expected, sizeof computed);
    std::fprintf(stderr,
                 "%s: the %s build computes a wrong result in kernel %i (%s), %s loops: checksum "
                 "%s, expected %s; its speed would not be trustworthy\n",
                 PROGRAM_NAME, build, kernel, kernel_name, section, computed, expected);
}

// A thread of a run (numbered from 1), or with number 0 the verification pass before the runs.
void explain_missing_memory(const tb_run_failure_t& failure,
                            const tb_verification_failure_t& verification) {
    if (failure.thread_number >= 1) {
        end_progress_line();
        std::fprintf(stderr, "%s: engine thread %i of %i cannot get its memory: %s\n", PROGRAM_NAME,
                     failure.thread_number, failure.thread_count, std::strerror(failure.error));
        return;
    }
    const int build = verification.optimization == TB_OPTIMIZED ? TB_OPTIMIZED : TB_NON_OPTIMIZED;
    std::fprintf(stderr, "%s: the verification of the %s build cannot get its memory: %s\n",
                 PROGRAM_NAME, TB_OPTIMIZATION_NAMES[build], std::strerror(failure.error));
}

} // namespace

bool app_explain_stopped_benchmark(const tb_context_t* context, int status) {
    if (status == TB_STATUS_OK) {
        return false;
    }
    tb_run_failure_t failure = {0, 0, 0};
    tb_get_run_failure(context, &failure);
    tb_verification_failure_t verification = {0, 0, 0, 0, 0.0, 0.0};
    tb_get_verification_failure(context, &verification);
    if (status == TB_STATUS_TOO_MANY_THREADS) {
        std::fprintf(stderr,
                     "%s: cannot run %i threads: this machine can run at most %i engine "
                     "threads\n",
                     PROGRAM_NAME, failure.thread_count, tb_get_max_thread_count(context));
        return true;
    }
    if (status == TB_STATUS_VERIFICATION_FAILED && names_a_kernel(verification)) {
        explain_failed_verification(verification);
        return true;
    }
    if (status == TB_STATUS_ENGINE_OUT_OF_MEMORY) {
        explain_missing_memory(failure, verification);
        return true;
    }
    end_progress_line();
    if (status == TB_STATUS_THREAD_START_FAILED) {
        std::fprintf(stderr, "%s: cannot start thread %i of %i: %s\n", PROGRAM_NAME,
                     failure.thread_number, failure.thread_count, std::strerror(failure.error));
    } else {
        std::fprintf(stderr, "%s: the benchmark stopped: %s\n", PROGRAM_NAME,
                     tb_status_text(status));
    }
    return true;
}

int app_main(int argc, char** argv) {
    app_args_t args;
    char message[512] = "";
    if (app_parse_args_explained(&args, argc, argv, message, sizeof message) != 0) {
        // A typo must never start a benchmark: say what was wrong and how to call the program.
        print_error(message);
        std::fprintf(stderr, "%s", G_HELP_TEXT);
        return EXIT_USAGE;
    }
    tb_context_t* context = tb_init();
    if (context == nullptr) {
        print_error("cannot create the benchmark context: out of memory");
        return EXIT_FAILURE;
    }
    if (!reports_can_be_written(args.report_name)) {
        tb_cleanup(context);
        return EXIT_FAILURE;
    }
    apply_settings(context, &args);
    app_warn_about_shared_processors(args, context);
    app_warn_about_measurement(context);
    tb_result_t result;
    const bool finished = run_on_console(context, &args, &result);
    const bool written =
        finished && write_reports(result, recorded_settings(args, context), args.report_name);
    tb_cleanup(context);
    const bool shown = console_was_written();
    return written && shown ? 0 : EXIT_FAILURE;
}
