/* Run planning: the plan of runs that the settings ask for on this machine, made as a value, and
 * the most engine threads one run may use. */
#ifndef TAMREL_LIB_SRC_PLAN_H
#define TAMREL_LIB_SRC_PLAN_H

#include "context.h"

namespace tamrel {

/* The most runs a plan holds: a sweep of both builds (a mode's largest plan holds 8). */
enum { PLAN_CAPACITY = 2 * TB_SWEEP_CAPACITY };

/* One planned run: the slot of the result record it fills, its build, its engine threads and
 * their seconds per kernel. */
struct RunTask {
    int run_type;
    int optimization;
    int thread_count;
    double execution_time;
};

/* The runs of a benchmark, in the order they run, or why it has none: status is TB_STATUS_OK;
 * TB_STATUS_REFUSED (count 0) when the settings leave a run without a thread; or
 * TB_STATUS_TOO_MANY_THREADS when a run needs more threads than the machine may run, with that
 * run's count in refused_thread_count. */
struct Plan {
    int status;
    int refused_thread_count;
    int count;
    RunTask tasks[PLAN_CAPACITY];
};

/* The plan of the settings (a Manual run in their build, or one Manual run per count of a sweep
 * in each of their builds) on this machine. A sweep in another mode is refused. */
Plan plan_make(const ContextSettings& settings, const ContextMachine& machine);

/* Whether the settings plan runs that all have threads to run: a setting below 1 leaves a Manual,
 * Multi core or Workstation run without any (a Full plan then runs only Single core). */
bool plan_settings_make_a_plan(const tb_benchmark_settings_t& settings);

/* Writes the runs of these settings (a Manual run in manual_build) to tasks, which has room for
 * PLAN_CAPACITY; returns their number. */
int plan_tasks(const tb_benchmark_settings_t& settings, int manual_build, RunTask* tasks);

/* The engine threads one run may use with this much physical memory (0 when unknown). */
int plan_max_thread_count_for(long long physical_bytes);

} // namespace tamrel

#endif
