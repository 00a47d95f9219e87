/* The console: the progress line, the running parameters, the warnings before a benchmark and
 * the summary after it. Every message on standard error begins with the program's name. */
#ifndef TAMREL_BENCHMARK_CONSOLE_H
#define TAMREL_BENCHMARK_CONSOLE_H

#include "options.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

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
void app_print_run_parameters(app_args_t args, const tb_context_t* context);
/* Warns on standard error when the settings ask for more threads than the processors the
 * process may use (the context's detected count): the run goes ahead as asked, but the
 * time-sliced threads' overlapping calibrations make the score overstate the machine. Silent
 * for the automatic count and for a count the run will refuse. */
void app_warn_about_shared_processors(app_args_t args, const tb_context_t* context);
/* Says on standard error, one line each, what can make the figures mislead: a processor
 * frequency governor other than performance, a library built with sanitizers or without
 * optimisation. Nothing when none applies. */
void app_print_measurement_warnings(tb_measurement_warnings_t warnings);
/* app_print_measurement_warnings with the context's warnings. */
void app_warn_about_measurement(const tb_context_t* context);
/* The summary of the Non optimized build: the overall result, then every present run. */
void app_print_run_results(tb_result_t result);

#endif
