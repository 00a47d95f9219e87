#include "console.h"

#include "options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

const char APP_PROGRAM_NAME[] = "tamrel_benchmark";

bool app_console_was_written() {
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return true;
    }
    const int error = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", APP_PROGRAM_NAME,
                 std::strerror(error));
    return false;
}

void app_end_progress_line() {
    std::printf("\n");
    std::fflush(stdout);
}

namespace {

const char SCORE_FORMAT[] = "%-14s - %-6.*f";

void print_score(const char* name, double score) {
    std::printf(SCORE_FORMAT, name, tb_score_precision(score), score);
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

namespace {

// The thread count and the time per kernel as the library holds them, so that the front end works
// out neither the automatic count nor the default time itself.
void print_specified_parameters(const AppArgs& args, const tb_context_t* context) {
    tb_system_info_t info = {nullptr, nullptr, nullptr, 0};
    tb_get_system_info(context, &info);
    tb_benchmark_settings_t settings = {args.execution_mode, 0, 0.0};
    tb_get_settings(context, &settings);
    const bool automatic = args.core_count == 0;
    std::printf("Running parameters:\n");
    std::printf("Report file: .................. %s\n", args.report_name);
    std::printf("CPU: .......................... %s\n", info.cpu_name);
    std::printf("Logical cores: ................ %i%s\n", settings.thread_count,
                automatic ? " (auto)" : "");
    std::printf("Execution time per kernel: .... %.1f second(s)\n", settings.execution_time);
    std::printf("Execution mode: ............... %s\n",
                TB_EXECUTION_MODE_NAMES[args.execution_mode]);
}

} // namespace

void app_print_run_parameters(AppArgs args, const tb_context_t* context) {
    print_specified_parameters(args, context);
    // The settings beyond the specified ones, only when given, so that a benchmark without them
    // shows the block as always.
    if (args.build != APP_BUILD_NOT_GIVEN) {
        std::printf("Build: ........................ %s\n", app_build_name(args.build));
    }
    if (args.repetitions > 0) {
        std::printf("Repetitions: .................. %i\n", args.repetitions);
    }
    int counts[TB_SWEEP_CAPACITY];
    int count = 0;
    if (tb_get_sweep(context, counts, TB_SWEEP_CAPACITY, &count) == TB_STATUS_OK && count > 0) {
        std::printf("Thread counts: ................");
        for (int i = 0; i < count; ++i) {
            std::printf("%s%i", i == 0 ? " " : ", ", counts[i]);
        }
        std::printf("\n");
    }
}

const char* app_build_name(int build) {
    return build == TB_BOTH_BUILDS ? "Non optimized and Optimized" : TB_OPTIMIZATION_NAMES[build];
}

void app_warn_before_benchmark(const tb_context_t* context) {
    tb_warning_texts_t warnings;
    if (tb_get_warning_texts(context, &warnings) != TB_STATUS_OK) {
        return;
    }
    for (int i = 0; i < warnings.count && i < TB_WARNING_CAPACITY; ++i) {
        std::fprintf(stderr, "%s: %.*s\n", APP_PROGRAM_NAME, TB_WARNING_TEXT_SIZE,
                     warnings.texts[i]);
    }
}

std::vector<std::string> app_run_warnings(const tb_context_t* context) {
    tb_warning_texts_t warnings;
    std::vector<std::string> texts;
    if (tb_get_run_warning_texts(context, &warnings) == TB_STATUS_OK) {
        for (int i = 0; i < warnings.count && i < TB_WARNING_CAPACITY; ++i) {
            texts.emplace_back(warnings.texts[i], strnlen(warnings.texts[i], TB_WARNING_TEXT_SIZE));
        }
    }
    return texts;
}

void app_print_warnings(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        std::fprintf(stderr, "%s: %s\n", APP_PROGRAM_NAME, text.c_str());
    }
}

namespace {

// One line for every present run of the block, named with the prefix before the run type's name.
void print_block_runs(const tb_optimization_result_t& block, const char* prefix) {
    for (int run_type = 0; run_type < TB_RUN_TYPE_COUNT; ++run_type) {
        const tb_run_result_t& run = block.runs[run_type];
        if (run.valid == 0) {
            continue;
        }
        const std::string name = std::string(prefix) + TB_RUN_TYPE_NAMES[run_type];
        print_score(name.c_str(), run.score);
        if (run_type != TB_RUN_SINGLE_CORE) {
            std::printf(" (MP ratio x%.1f)", run.ratio);
        }
        std::printf("\n");
    }
}

} // namespace

void app_print_run_results(tb_result_t result) {
    const tb_optimization_result_t& block = result.optimizations[TB_NON_OPTIMIZED];
    print_score("OVERALL RESULT", block.score);
    std::printf("\n\n");
    print_block_runs(block, "");
    // A Manual run of the Optimized build (-b) is the figure that benchmark measured, so it is
    // shown too; a Full or Workstation benchmark's summary stays that of the Non optimized build.
    const tb_optimization_result_t& optimized = result.optimizations[TB_OPTIMIZED];
    if (optimized.runs[TB_RUN_MANUAL].valid != 0) {
        print_block_runs(optimized, "Optimized ");
    }
}

int app_repetition_callback(void* data, int percent, const char* message) {
    const AppRepetition* repetition = static_cast<const AppRepetition*>(data);
    const int count = repetition->count > 0 ? repetition->count : 1;
    const int overall = ((repetition->number - 1) * 100 + percent) / count;
    char line[512];
    std::snprintf(line, sizeof line, "Repetition %i/%i | %s", repetition->number, count, message);
    return app_callback(nullptr, overall, line);
}

void app_print_sweep_results(const tb_sweep_record_t& sweep) {
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        const int count = std::min(sweep.point_counts[build], int{TB_SWEEP_CAPACITY});
        if (count < 1) {
            continue;
        }
        // Over the one-thread run; a sweep without one takes its first count as ideal.
        const tb_sweep_point_t& first = sweep.points[build][0];
        const double reference = first.result.score / std::max(first.thread_count, 1);
        for (int i = 0; i < count; ++i) {
            const tb_sweep_point_t& point = sweep.points[build][i];
            const std::string name = std::string(build == TB_OPTIMIZED ? "Optimized " : "") +
                                     std::to_string(point.thread_count) +
                                     (point.thread_count == 1 ? " thread" : " threads");
            print_score(name.c_str(), point.result.score);
            std::printf(" (speed-up x%.2f)\n", point.result.score / reference);
        }
    }
}
