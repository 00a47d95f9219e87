// The benchmark record: the settings a benchmark started from and, per slot of the result
// record, the run whose figures it holds. The run fills it as it goes, so the report writers
// read what ran instead of working it out again.
#include "record.h"

#include "plan.h"
#include "score.h"

#include <cstring>

void benchmark_record_start(tb_benchmark_record_t* record, const tb_benchmark_settings_t& settings,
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

void benchmark_record_run(tb_benchmark_record_t* record, const tb_run_task_t& task) {
    record->runs[task.optimization][task.run_type] = {1, task.thread_count, task.execution_time,
                                                      -1};
}

void benchmark_record_copies(tb_benchmark_record_t* record) {
    for (auto& build : record->runs) {
        int present[TB_RUN_TYPE_COUNT];
        for (int run_type = 0; run_type < TB_RUN_TYPE_COUNT; ++run_type) {
            present[run_type] = build[run_type].valid;
        }
        int sources[TB_RUN_TYPE_COUNT];
        benchmark_substitutions(present, sources);
        for (int run_type = 0; run_type < TB_RUN_TYPE_COUNT; ++run_type) {
            const int source = sources[run_type];
            if (source >= 0 && build[source].valid != 0) {
                build[run_type] = build[source];
                build[run_type].copy_of = source;
            }
        }
    }
}

void benchmark_record_of_settings(tb_benchmark_record_t* record,
                                  const tb_benchmark_settings_t& settings, int manual_build) {
    benchmark_record_start(record, settings, manual_build);
    tb_run_task_t tasks[TB_TASK_CAPACITY];
    const int count = benchmark_plan_tasks(settings, manual_build, tasks);
    for (int i = 0; i < count; ++i) {
        benchmark_record_run(record, tasks[i]);
    }
    benchmark_record_copies(record);
}
