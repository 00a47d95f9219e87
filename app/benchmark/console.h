/* The console: the progress line, the running parameters, the warnings before a benchmark and
 * the summary after it. Every message on standard error begins with the program's name. */
#ifndef TAMREL_APP_BENCHMARK_CONSOLE_H
#define TAMREL_APP_BENCHMARK_CONSOLE_H

#include "options.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <string>
#include <vector>

extern const char APP_PROGRAM_NAME[];

/* Whether everything printed to standard output reached it (a full disk or a closed pipe there
 * is no success); says so on standard error when not. */
bool app_console_was_written();
/* Ends the progress line, so a message does not land in its middle. */
void app_end_progress_line();

/* The console's progress callback: blanks the previous progress line and draws the new one in
 * its place, without a newline. The data pointer is not used; returns 0. */
int app_callback(void* data, int percent, const char* message);
/* The running parameters block, from the settings (not the context) and the context's system
 * information. */
void app_print_run_parameters(AppArgs args, const tb_context_t* context);
/* Says on standard error, one line each, what the library warns of for a benchmark with the
 * context's settings (tb_get_warning_texts): threads that share processors, a processor
 * frequency governor other than performance, a library built with sanitizers or without
 * optimisation. Nothing when none applies. */
void app_warn_before_benchmark(const tb_context_t* context);
/* What the library warns of after the context's last benchmark (tb_get_run_warning_texts):
 * threads that did not run where they were placed. */
std::vector<std::string> app_run_warnings(const tb_context_t* context);
/* Says the texts on standard error, one line each after the program's name. */
void app_print_warnings(const std::vector<std::string>& texts);
/* The summary of the Non optimized build: the overall result, then every present run; after
 * them, for a Manual benchmark of the Optimized build (-b), that run as "Optimized Manual". */
void app_print_run_results(tb_result_t result);
/* After the summary of a sweep: a line per count of each build that ran, with its score and its
 * speed-up over the one-thread run ("4 threads      - 812    (speed-up x3.91)"). */
void app_print_sweep_results(const tb_sweep_record_t& sweep);

/* Which repetition runs, for the progress line of repetitions. */
typedef struct AppRepetition {
    int number;
    int count;
} AppRepetition;

/* The progress callback of repetitions: the data pointer is an AppRepetition; draws the line
 * as app_callback does, with the whole series' percentage and "Repetition i/N | " before the
 * message. */
int app_repetition_callback(void* data, int percent, const char* message);
/* The name of a build that -b chooses, for the parameters block. */
const char* app_build_name(int build);

#endif
