/* The command line: its settings, the usage text and the parser. */
#ifndef TAMREL_APP_BENCHMARK_OPTIONS_H
#define TAMREL_APP_BENCHMARK_OPTIONS_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <cstddef>

/* Settings read from the command line. The texts point into the argument vector or to static
 * defaults; nothing is copied. */
struct AppArgs {
    int core_count;
    /* -t: seconds per kernel; APP_TIME_NOT_GIVEN without -t, which leaves the library's own
     * default (tb_get_settings reads it). */
    double execution_time;
    int execution_mode;
    const char* comment;
    const char* report_name;
    /* Beyond the specified settings, each with a default that changes nothing. */
    /* -r: the number of times the plan runs, 0 when not given (one run, reports as always). */
    int repetitions;
    /* -b: the build of a Manual benchmark, TB_NON_OPTIMIZED, TB_OPTIMIZED or TB_BOTH_BUILDS;
     * APP_BUILD_NOT_GIVEN leaves the context's default. */
    int build;
    /* -q: no progress line. */
    int quiet;
    /* --version: print the version block and run nothing. */
    int show_version;
    /* tb_placement_t: --placement; TB_PLACEMENT_TOPOLOGY by default. */
    int placement;
    /* -j with a list of counts (-j 1,2,4): a sweep of those counts, ascending without repeats;
     * sweep_count 0 for none. core_count is then the highest of them. */
    int sweep_counts[TB_SWEEP_CAPACITY];
    int sweep_count;
    /* --sweep: a sweep of the counts the machine's topology suggests (the library's). */
    int suggested_sweep;
};

enum { APP_BUILD_NOT_GIVEN = -1 };
/* The time per kernel when -t is not given: no time the library accepts. */
const double APP_TIME_NOT_GIVEN = -1.0;
/* The most repetitions -r accepts: each one is a whole benchmark and a record of its own. */
enum { APP_MAX_REPETITIONS = 1000 };

extern const char* const APP_HELP_TEXT;

/* What the parser found: every argument used, an argument it cannot use, or a help request. */
enum { APP_PARSE_OK = 0, APP_PARSE_ERROR = -1, APP_PARSE_HELP = 1 };

/* Reads the options with getopt_long: short ones alone, bundled (-qw) or with their value
 * joined (-j4), long ones with their value after '=' or as the next argument, and "--" ending
 * them. APP_PARSE_OK when every argument was used; APP_PARSE_ERROR when args is null or an
 * argument cannot be used, with the settings read before it and the defaults for the rest in
 * place; APP_PARSE_HELP for a help request (-h, --help), which ends the reading: the caller
 * prints the usage text. Prints nothing and never ends the program. */
int app_parse_args(AppArgs* args, int argc, char** argv);
/* app_parse_args that also explains an APP_PARSE_ERROR: one line naming the argument it could
 * not use. */
int app_parse_args_explained(AppArgs* args, int argc, char** argv, char* message,
                             std::size_t message_size);

#endif
