/* Run planning: the queue of runs that the context's settings ask for, and the most engine
 * threads one run may use. */
#ifndef TAMREL_BENCHMARK_PLAN_H
#define TAMREL_BENCHMARK_PLAN_H

#include "context.h"

/* Appends the plan of the context's settings to its queue; returns the number of tasks. */
int benchmark_plan_runs(tb_context_t* context);

/* The engine threads one run may use with this much physical memory (0 when unknown). */
int benchmark_max_thread_count_for(long long physical_bytes);

#endif
