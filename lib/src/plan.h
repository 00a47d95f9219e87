/* Run planning: the queue of runs that the context's settings ask for, and the most engine
 * threads one run may use. */
#ifndef TAMREL_LIB_SRC_PLAN_H
#define TAMREL_LIB_SRC_PLAN_H

#include "context.h"

namespace tamrel {

/* Whether the settings plan runs that all have threads to run: a setting below 1 leaves a Manual,
 * Multi core or Workstation run without any (a Full plan then runs only Single core). */
bool plan_settings_make_a_plan(const tb_context_t* context);

/* The settings a benchmark of this context starts from. */
tb_benchmark_settings_t plan_settings_of(const tb_context_t* context);

/* Writes the plan of these settings (a Manual run in manual_build) to tasks, which has room for
 * TB_TASK_CAPACITY; returns the number of tasks. */
int plan_tasks(const tb_benchmark_settings_t& settings, int manual_build, tb_run_task_t* tasks);

/* Appends the plan of the context's settings to its queue; returns the number of tasks. */
int plan_runs(tb_context_t* context);

/* The engine threads one run may use with this much physical memory (0 when unknown). */
int plan_max_thread_count_for(long long physical_bytes);

} // namespace tamrel

#endif
