/* The command-line front end. */
#ifndef TAMREL_BENCHMARK_APP_H
#define TAMREL_BENCHMARK_APP_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <cstddef>

/* Settings read from the command line. The texts point into the argument vector or to static
 * defaults; nothing is copied. */
typedef struct app_args_t {
    int core_count;
    double execution_time;
    int execution_mode;
    const char* comment;
    const char* report_name;
} app_args_t;

extern const char* G_HELP_TEXT;

/* 0 when every argument was used; -1 when args is null or an argument cannot be used, with the
 * settings read before it and the defaults for the rest in place. A help request prints the
 * usage text and ends the program with status 0. */
int app_parse_args(app_args_t* args, int argc, char** argv);
/* app_parse_args that also explains a -1: one line naming the argument it could not use. */
int app_parse_args_explained(app_args_t* args, int argc, char** argv, char* message,
                             std::size_t message_size);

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
/* Says on standard error why a benchmark with this status did not run to its end (a thread
 * count the machine cannot hold, a build that failed its verification, a thread that could not
 * be started or could not get its memory, or any other status by its library text); false,
 * saying nothing, for TB_STATUS_OK. */
bool app_explain_stopped_benchmark(const tb_context_t* context, int status);

/* Parses, runs the benchmark on the console, writes the reports. 0 on success; 2 for a bad
 * command line; 1 when the benchmark could not run, a report could not be written or standard
 * output could not be written (each explained on standard error). */
int app_main(int argc, char** argv);

#endif
