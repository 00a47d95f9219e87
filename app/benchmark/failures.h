/* Why a benchmark did not run to its end, told on standard error. */
#ifndef TAMREL_APP_BENCHMARK_FAILURES_H
#define TAMREL_APP_BENCHMARK_FAILURES_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

/* Says on standard error why a benchmark with this status did not run to its end (a thread
 * count the machine cannot hold, a build that failed its verification, a thread that could not
 * be started or could not get its memory, or any other status by its library text); false,
 * saying nothing, for TB_STATUS_OK. */
bool app_explain_stopped_benchmark(const tb_context_t* context, int status);

#endif
