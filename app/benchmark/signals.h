/* How the program meets signals: a console or file it cannot write is an error it reports, not
 * its end, and a signal that ends it while a report is written first removes the report's
 * temporary file. */
#ifndef TAMREL_APP_BENCHMARK_SIGNALS_H
#define TAMREL_APP_BENCHMARK_SIGNALS_H

#include <csignal>

/* Ignores SIGPIPE, so a closed pipe at standard output (| head) fails the writes there with EPIPE
 * and the benchmark still finishes and writes its reports; ignores SIGXFSZ, so a write past the
 * file size limit fails with EFBIG and takes the report's error path. SIGINT, SIGTERM and SIGHUP
 * keep their default action, after removing the temporary files of the reports being written;
 * one the program was started with ignored (nohup, a background job) stays ignored. Called once,
 * before anything is written. */
void app_handle_signals();

#endif
