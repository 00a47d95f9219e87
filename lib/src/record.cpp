// The benchmark record: the settings a benchmark started from, per slot of the result record the
// run whose figures it holds, and the machine, builds and times it ran with. The run fills it as
// it goes, so the report writers read what ran instead of working it out again.
#include "record.h"

#include "context.h"
#include "engines.h"
#include "plan.h"
#include "platform/platform.h"
#include "score.h"
#include "warnings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tamrel {

void record_start(tb_benchmark_record_t* record, const tb_benchmark_settings_t& settings,
                  int manual_build) {
    std::memset(record, 0, sizeof *record);
    record->settings = settings;
    record->optimization = manual_build;
    for (auto& build : record->runs) {
        for (tb_run_record_t& run : build) {
            run.copy_of = -1;
        }
    }
}

void record_run(tb_benchmark_record_t* record, const RunTask& task) {
    record->runs[task.optimization][task.run_type] = {1, task.thread_count, task.execution_time,
                                                      -1};
}

void record_copies(tb_benchmark_record_t* record) {
    for (auto& build : record->runs) {
        int present[TB_RUN_TYPE_COUNT];
        for (int run_type = 0; run_type < TB_RUN_TYPE_COUNT; ++run_type) {
            present[run_type] = build[run_type].valid;
        }
        int sources[TB_RUN_TYPE_COUNT];
        score_substitutions(present, sources);
        for (int run_type = 0; run_type < TB_RUN_TYPE_COUNT; ++run_type) {
            const int source = sources[run_type];
            if (source >= 0 && build[source].valid != 0) {
                build[run_type] = build[source];
                build[run_type].copy_of = source;
            }
        }
    }
}

void record_of_settings(tb_benchmark_record_t* record, const tb_benchmark_settings_t& settings,
                        int manual_build) {
    record_start(record, settings, manual_build);
    RunTask tasks[PLAN_CAPACITY];
    const int count = plan_tasks(settings, manual_build, tasks);
    for (int i = 0; i < count; ++i) {
        record_run(record, tasks[i]);
    }
    record_copies(record);
}

namespace {

void record_core_counts(tb_core_counts_t* cores, int usable) {
    cores->online = get_online_core_count();
    cores->affinity = get_affinity_core_count();
    cores->quota = get_cpu_quota_core_count();
    cores->usable = usable;
    cores->source = cores_count_source(cores->affinity, cores->online, cores->quota);
}

} // namespace

void record_begin(tb_benchmark_record_t* record, const ContextSettings& settings,
                  const ContextMachine& machine, const char* cpu_sysfs_folder) {
    record_start(record, settings.benchmark, settings.optimization);
    // A sweep's thread count setting is its highest count: the threads it asked for at most.
    if (settings.sweep_count > 0) {
        record->settings.thread_count = settings.sweep_counts[settings.sweep_count - 1];
    }
    record->machine_known = 1;
    get_host_name(record->host_name, sizeof record->host_name);
    get_kernel_release(record->kernel_release, sizeof record->kernel_release);
    get_machine_architecture(record->architecture, sizeof record->architecture);
    record->memory_bytes = get_physical_memory();
    // The usable count is the one the context detected and the benchmark planned with.
    record_core_counts(&record->cores, machine.logical_cores);
    get_frequency_governor(cpu_sysfs_folder, record->frequency_governor,
                           sizeof record->frequency_governor);
    get_frequency_driver(cpu_sysfs_folder, record->frequency_driver,
                         sizeof record->frequency_driver);
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        engine_build_info(machine, build, &record->builds[build]);
    }
    warnings_make(settings, machine, cpu_sysfs_folder, &record->warnings);
}

void record_iso_time(const struct tm& local, char* text, size_t size) {
    const long offset_minutes = local.tm_gmtoff / 60;
    const long magnitude = std::labs(offset_minutes);
    // Room for any year the broken-down time can hold; a real date takes 25 characters.
    char formatted[80];
    std::snprintf(formatted, sizeof formatted, "%04i-%02i-%02iT%02i:%02i:%02i%c%02li:%02li",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, offset_minutes < 0 ? '-' : '+', magnitude / 60,
                  magnitude % 60);
    if (size == 0) {
        return;
    }
    const size_t length = std::min(std::strlen(formatted), size - 1);
    std::memcpy(text, formatted, length);
    text[length] = '\0';
}

void record_start_time(tb_benchmark_record_t* record, const struct tm* local) {
    record->start_time[0] = '\0';
    if (local != nullptr) {
        record_iso_time(*local, record->start_time, sizeof record->start_time);
    }
}

void record_end_time(tb_benchmark_record_t* record, const struct tm* local, double wall_time) {
    record->end_time[0] = '\0';
    if (local != nullptr) {
        record_iso_time(*local, record->end_time, sizeof record->end_time);
    }
    record->wall_time = wall_time;
}

namespace {

// The build whose block holds a Manual run (or both), for a record made from the settings alone.
int manual_build_of(const tb_result_t& result) {
    const bool optimized = result.optimizations[TB_OPTIMIZED].runs[TB_RUN_MANUAL].valid != 0;
    const bool unoptimized = result.optimizations[TB_NON_OPTIMIZED].runs[TB_RUN_MANUAL].valid != 0;
    if (optimized && unoptimized) {
        return TB_BOTH_BUILDS;
    }
    return optimized ? TB_OPTIMIZED : TB_NON_OPTIMIZED;
}

} // namespace

} // namespace tamrel

using namespace tamrel;

// The form of the JSON record for callers that hold only the settings: the benchmark record is
// made from the plan of those settings, here beside the planner, so the writer reads records only.
extern "C" int tb_result_print_json(tb_result_t result, const tb_benchmark_settings_t* settings,
                                    const char* path) {
    if (settings == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    tb_benchmark_record_t record;
    record_of_settings(&record, *settings, manual_build_of(result));
    return tb_benchmark_print_json(result, &record, path);
}
