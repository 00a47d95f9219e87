#include "app.h"

#include "console.h"
#include "failures.h"
#include "optimized_target.h"
#include "options.h"
#include "reports.h"
#include "signals.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <cstdio>
#include <cstdlib>

namespace {

const int EXIT_USAGE = 2;

void print_error(const char* message) {
    std::fprintf(stderr, "%s: %s\n", APP_PROGRAM_NAME, message);
}

void apply_settings(tb_context_t* context, const AppArgs* args) {
    tb_set_execution_time(context, args->execution_time);
    tb_set_core_count_limit(context, args->core_count);
    tb_set_execution_mode(context, args->execution_mode);
    tb_set_comment(context, args->comment);
}

// Installs the progress line, shows the parameters, runs the benchmark and shows the summary;
// false when the benchmark stopped early.
bool run_on_console(tb_context_t* context, const AppArgs* args, tb_result_t* result) {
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

} // namespace

int app_main(int argc, char** argv) {
    app_handle_signals();
    AppArgs args;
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
    if (!app_force_optimized_target(context, std::getenv(APP_OPTIMIZED_TARGET_VARIABLE))) {
        tb_cleanup(context);
        return EXIT_FAILURE;
    }
    if (!app_reports_can_be_written(args.report_name)) {
        tb_cleanup(context);
        return EXIT_FAILURE;
    }
    apply_settings(context, &args);
    app_warn_before_benchmark(context);
    tb_result_t result;
    const bool finished = run_on_console(context, &args, &result);
    const bool written = finished && app_write_reports(result, context, args.report_name);
    tb_cleanup(context);
    const bool shown = app_console_was_written();
    return written && shown ? 0 : EXIT_FAILURE;
}
