/* The command-line front end of tamrel_benchmark: the program's whole course. */
#ifndef TAMREL_APP_BENCHMARK_APP_H
#define TAMREL_APP_BENCHMARK_APP_H

/* Parses, runs the benchmark on the console, writes the reports. 0 on success; 2 for a bad
 * command line; 1 when the forced copy of the optimised engine (TB_OPTIMIZED_TARGET) is refused,
 * the benchmark could not run, a report could not be written or standard
 * output could not be written (each explained on standard error). */
int app_main(int argc, char** argv);

#endif
