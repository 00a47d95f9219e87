// Run planning: the plan tables of each execution mode, the plan of runs they give, and the
// most engine threads one run may use.
#include "plan.h"

namespace tamrel {

namespace {

// An engine thread's records are well under 1 MB; the rest covers its stack's touched pages and
// headroom, so a run that passes this bound cannot exhaust physical memory.
const long long THREAD_MEMORY_BUDGET = 2LL * 1024 * 1024;
// Beyond this many threads the per-run arrays and the scheduler gain nothing for a benchmark.
const int THREAD_COUNT_CEILING = 4096;

} // namespace

int plan_max_thread_count_for(long long physical_bytes) {
    if (physical_bytes <= 0) {
        return THREAD_COUNT_CEILING;
    }
    const long long count = physical_bytes / THREAD_MEMORY_BUDGET;
    if (count < 1) {
        return 1;
    }
    return count < THREAD_COUNT_CEILING ? static_cast<int>(count) : THREAD_COUNT_CEILING;
}

} // namespace tamrel

using namespace tamrel;

int tb_get_max_thread_count(const tb_context_t* context) {
    return context == nullptr ? 0 : context->machine.max_thread_count;
}

namespace tamrel {

namespace {

const int MAX_PLAN_RUNS = 4;
const double WORKSTATION_TIME_FACTOR = 8.0;

// The runs of one build, in order; a plan of both builds repeats them with the Optimized build.
struct ModePlan {
    int run_count;
    int run_types[MAX_PLAN_RUNS];
    bool both_builds;
};

const ModePlan MANUAL_PLAN = {1, {TB_RUN_MANUAL}, false};

// Indexed by the thread count class: at most 1, from 2 to 4, above 4.
const ModePlan FULL_PLANS[3] = {
    {1, {TB_RUN_SINGLE_CORE}, true},
    {2, {TB_RUN_SINGLE_CORE, TB_RUN_MULTI_CORE}, true},
    {3, {TB_RUN_SINGLE_CORE, TB_RUN_QUAD_CORE, TB_RUN_MULTI_CORE}, true},
};
const ModePlan WORKSTATION_PLANS[3] = {
    {2, {TB_RUN_SINGLE_CORE, TB_RUN_WORKSTATION}, true},
    {3, {TB_RUN_SINGLE_CORE, TB_RUN_MULTI_CORE, TB_RUN_WORKSTATION}, true},
    {4, {TB_RUN_SINGLE_CORE, TB_RUN_QUAD_CORE, TB_RUN_MULTI_CORE, TB_RUN_WORKSTATION}, true},
};

// Threads of a run type: 0 stands for the thread count setting.
const int RUN_TYPE_THREADS[TB_RUN_TYPE_COUNT] = {0, 1, 0, 4, 0};
const double RUN_TYPE_TIME_FACTORS[TB_RUN_TYPE_COUNT] = {1.0, 1.0, 1.0, 1.0,
                                                         WORKSTATION_TIME_FACTOR};

int thread_count_class(int setting) {
    if (setting <= 1) {
        return 0;
    }
    return setting <= 4 ? 1 : 2;
}

const ModePlan& select_plan(int execution_mode, int setting) {
    if (execution_mode == TB_MODE_MANUAL) {
        return MANUAL_PLAN;
    }
    const ModePlan* plans = execution_mode == TB_MODE_WORKSTATION ? WORKSTATION_PLANS : FULL_PLANS;
    return plans[thread_count_class(setting)];
}

RunTask planned_task(const tb_benchmark_settings_t& settings, int run_type, int build) {
    const int fixed_threads = RUN_TYPE_THREADS[run_type];
    RunTask task;
    task.run_type = run_type;
    task.optimization = build;
    task.thread_count = fixed_threads != 0 ? fixed_threads : settings.thread_count;
    task.execution_time = settings.execution_time * RUN_TYPE_TIME_FACTORS[run_type];
    return task;
}

int append_build_runs(const tb_benchmark_settings_t& settings, const ModePlan& plan, int build,
                      RunTask* tasks) {
    for (int i = 0; i < plan.run_count; ++i) {
        tasks[i] = planned_task(settings, plan.run_types[i], build);
    }
    return plan.run_count;
}

// Whether a run of the plan takes its thread count from the setting.
bool uses_thread_count_setting(const ModePlan& plan) {
    for (int i = 0; i < plan.run_count; ++i) {
        if (RUN_TYPE_THREADS[plan.run_types[i]] == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

bool plan_settings_make_a_plan(const tb_benchmark_settings_t& settings) {
    const ModePlan& plan = select_plan(settings.execution_mode, settings.thread_count);
    return settings.thread_count >= 1 || !uses_thread_count_setting(plan);
}

int plan_tasks(const tb_benchmark_settings_t& settings, int manual_build, RunTask* tasks) {
    const ModePlan& plan = select_plan(settings.execution_mode, settings.thread_count);
    if (!plan.both_builds && manual_build != TB_BOTH_BUILDS) {
        return append_build_runs(settings, plan, manual_build, tasks);
    }
    const int count = append_build_runs(settings, plan, TB_NON_OPTIMIZED, tasks);
    return count + append_build_runs(settings, plan, TB_OPTIMIZED, tasks + count);
}

namespace {

// A sweep's runs: each count in order, in each build of the setting (Non optimized first).
int plan_sweep_tasks(const ContextSettings& settings, RunTask* tasks) {
    int count = 0;
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        if (settings.optimization != TB_BOTH_BUILDS && settings.optimization != build) {
            continue;
        }
        for (int i = 0; i < settings.sweep_count; ++i) {
            tasks[count++] = {TB_RUN_MANUAL, build, settings.sweep_counts[i],
                              settings.benchmark.execution_time};
        }
    }
    return count;
}

} // namespace

Plan plan_make(const ContextSettings& settings, const ContextMachine& machine) {
    Plan plan = {};
    const bool sweep = settings.sweep_count > 0;
    // A run without threads would report zeros as if they were measured; a sweep is a series of
    // Manual runs only.
    if (sweep ? settings.benchmark.execution_mode != TB_MODE_MANUAL
              : !plan_settings_make_a_plan(settings.benchmark)) {
        plan.status = TB_STATUS_REFUSED;
        return plan;
    }
    plan.count = sweep ? plan_sweep_tasks(settings, plan.tasks)
                       : plan_tasks(settings.benchmark, settings.optimization, plan.tasks);
    for (int i = 0; i < plan.count; ++i) {
        if (plan.tasks[i].thread_count > machine.max_thread_count) {
            plan.status = TB_STATUS_TOO_MANY_THREADS;
            plan.refused_thread_count = plan.tasks[i].thread_count;
            return plan;
        }
    }
    plan.status = TB_STATUS_OK;
    return plan;
}

} // namespace tamrel
