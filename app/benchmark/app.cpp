#include "app.h"

#include "console.h"
#include "failures.h"
#include "optimized_target.h"
#include "options.h"
#include "reports.h"
#include "signals.h"
#include "version.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int EXIT_USAGE = 2;

void print_error(const char* message) {
    std::fprintf(stderr, "%s: %s\n", APP_PROGRAM_NAME, message);
}

// Says why a setter refused the command line's value; false then.
bool setting_applied(int status, const char* setting) {
    if (status == TB_STATUS_OK) {
        return true;
    }
    std::fprintf(stderr, "%s: cannot set the %s: %s\n", APP_PROGRAM_NAME, setting,
                 tb_status_text(status));
    return false;
}

// A list of counts (-j 1,2,4) or the counts the library suggests (--sweep) make the benchmark a
// sweep.
bool apply_sweep(tb_context_t* context, const AppArgs* args) {
    int suggested[TB_SWEEP_CAPACITY];
    int count = args->sweep_count;
    const int* counts = args->sweep_counts;
    if (args->suggested_sweep != 0) {
        if (!setting_applied(tb_get_suggested_sweep(context, suggested, TB_SWEEP_CAPACITY, &count),
                             "suggested thread counts")) {
            return false;
        }
        counts = suggested;
    }
    return count == 0 || setting_applied(tb_set_sweep(context, counts, count), "thread counts");
}

// Hands the command line's settings to the library, checking every setter's status. A thread
// count above the usable processors is stored all the same (TB_STATUS_REFUSED), and the warnings
// before the benchmark say that its threads share processors, so that alone stops nothing.
// Without -t the library keeps its own time per kernel.
bool apply_settings(tb_context_t* context, const AppArgs* args) {
    const int count_status = tb_set_core_count_limit(context, args->core_count);
    const int time_status = args->execution_time == APP_TIME_NOT_GIVEN
                                ? TB_STATUS_OK
                                : tb_set_execution_time(context, args->execution_time);
    bool applied =
        setting_applied(time_status, "time per kernel") &&
        setting_applied(count_status == TB_STATUS_REFUSED ? TB_STATUS_OK : count_status,
                        "thread count") &&
        setting_applied(tb_set_execution_mode(context, args->execution_mode), "execution mode");
    // Without -c the report keeps the library's empty comment.
    if (applied && args->comment != nullptr) {
        applied = setting_applied(tb_set_comment(context, args->comment), "comment");
    }
    if (applied && args->build != APP_BUILD_NOT_GIVEN) {
        applied = setting_applied(tb_set_optimization(context, args->build), "build");
    }
    return applied && setting_applied(tb_set_placement(context, args->placement), "placement") &&
           apply_sweep(context, args);
}

// The end of the progress line and one empty line; without a progress line (-q), the empty line.
void end_progress(const AppArgs* args) {
    std::printf(args->quiet != 0 ? "\n" : "\n\n");
}

// Installs the progress line, shows the parameters, runs the benchmark and shows the summary;
// false when the benchmark stopped early.
bool run_on_console(tb_context_t* context, const AppArgs* args, tb_result_t* result) {
    if (!setting_applied(
            tb_set_progress_callback(context, nullptr, args->quiet != 0 ? nullptr : app_callback),
            "progress callback")) {
        return false;
    }
    app_print_run_parameters(*args, context);
    const int status = tb_run_benchmark(context, result);
    if (app_explain_stopped_benchmark(context, status)) {
        return false;
    }
    end_progress(args);
    app_print_warnings(app_run_warnings(context));
    app_print_run_results(*result);
    tb_sweep_record_t sweep;
    if (tb_get_sweep_record(context, &sweep) == TB_STATUS_OK) {
        app_print_sweep_results(sweep);
    }
    return true;
}

// Runs the plan args->repetitions times, writing each repetition's JSON record as soon as it is
// measured, so a series cut short keeps the records it made; then shows the medians and writes
// their reports. False when a repetition stopped early or a report could not be written.
bool run_repetitions(tb_context_t* context, const AppArgs* args, AppWrittenReports* files) {
    const int count = args->repetitions;
    std::vector<tb_result_t> results(static_cast<size_t>(count));
    AppRepetition repetition = {0, count};
    if (!setting_applied(
            tb_set_progress_callback(context, &repetition,
                                     args->quiet != 0 ? nullptr : app_repetition_callback),
            "progress callback")) {
        return false;
    }
    app_print_run_parameters(*args, context);
    bool written = true;
    std::vector<std::string> warnings;
    // A sweep's runs of every repetition, for the medians and spread of each point.
    std::vector<tb_sweep_record_t> sweeps;
    for (int number = 1; number <= count; ++number) {
        repetition.number = number;
        tb_result_t& result = results[static_cast<size_t>(number - 1)];
        const int status = tb_run_benchmark(context, &result);
        if (app_explain_stopped_benchmark(context, status)) {
            return false;
        }
        const std::vector<std::string> more = app_run_warnings(context);
        warnings.insert(warnings.end(), more.begin(), more.end());
        written = app_write_repetition_record(result, context, args->report_name, number, files) &&
                  written;
        tb_sweep_record_t sweep;
        if (tb_get_sweep_record(context, &sweep) == TB_STATUS_OK) {
            sweeps.push_back(sweep);
        }
    }
    end_progress(args);
    app_print_warnings(warnings);
    tb_result_t median;
    tb_result_median(results.data(), count, &median);
    app_print_run_results(median);
    tb_sweep_record_t median_sweep;
    const bool sweep =
        !sweeps.empty() && tb_sweep_median(sweeps.data(), static_cast<int>(sweeps.size()),
                                           &median_sweep) == TB_STATUS_OK;
    if (sweep) {
        app_print_sweep_results(median_sweep);
    }
    std::printf("\nMedians of %i repetitions; their spread: %s.html, Repetitions.\n", count,
                args->report_name);
    return app_write_median_reports(results.data(), count, context, args->report_name,
                                    sweep ? &median_sweep : nullptr, files) &&
           written;
}

bool reports_can_be_written(const AppArgs& args) {
    return args.repetitions > 0
               ? app_repetition_reports_can_be_written(args.report_name, args.repetitions)
               : app_reports_can_be_written(args.report_name);
}

int show_version(tb_context_t* context) {
    app_print_version(context);
    tb_cleanup(context);
    return app_console_was_written() ? 0 : EXIT_FAILURE;
}

} // namespace

int app_main(int argc, char** argv) {
    app_handle_signals();
    AppArgs args;
    char message[512] = "";
    const int parsed = app_parse_args_explained(&args, argc, argv, message, sizeof message);
    if (parsed == APP_PARSE_HELP) {
        std::printf("%s", APP_HELP_TEXT);
        return app_console_was_written() ? 0 : EXIT_FAILURE;
    }
    if (parsed != APP_PARSE_OK) {
        // A typo must never start a benchmark: say what was wrong and how to call the program.
        print_error(message);
        std::fprintf(stderr, "%s", APP_HELP_TEXT);
        return EXIT_USAGE;
    }
    tb_context_t* context = tb_init();
    if (context == nullptr) {
        print_error("cannot create the benchmark context: out of memory");
        return EXIT_FAILURE;
    }
    if (args.show_version != 0) {
        return show_version(context);
    }
    if (!app_force_optimized_target(context, std::getenv(APP_OPTIMIZED_TARGET_VARIABLE))) {
        tb_cleanup(context);
        return EXIT_FAILURE;
    }
    if (!reports_can_be_written(args)) {
        tb_cleanup(context);
        return EXIT_FAILURE;
    }
    if (!apply_settings(context, &args)) {
        tb_cleanup(context);
        return EXIT_FAILURE;
    }
    app_warn_before_benchmark(context);
    bool written = false;
    AppWrittenReports files = {{}, 0, 0};
    if (args.repetitions > 0) {
        written = run_repetitions(context, &args, &files);
    } else {
        tb_result_t result;
        const bool finished = run_on_console(context, &args, &result);
        written = finished && app_write_reports(result, context, args.report_name, &files);
    }
    // Also after a failure: the files that were written are kept and worth naming.
    app_say_reports_written(files, args.report_name);
    tb_cleanup(context);
    const bool shown = app_console_was_written();
    return written && shown ? 0 : EXIT_FAILURE;
}
