/* The benchmark record: what a benchmark ran, as the run itself notes it, and the record a
 * complete benchmark with given settings makes. */
#ifndef TAMREL_BENCHMARK_RECORD_H
#define TAMREL_BENCHMARK_RECORD_H

#include "context.h"

/* An empty record of a benchmark that starts from these settings. */
void benchmark_record_start(tb_benchmark_record_t* record, const tb_benchmark_settings_t& settings,
                            int manual_build);
/* Notes that the task's run filled its slot. */
void benchmark_record_run(tb_benchmark_record_t* record, const tb_run_task_t& task);
/* Notes the copies the scoring makes into the empty slots of each build. */
void benchmark_record_copies(tb_benchmark_record_t* record);
/* The record a complete benchmark with these settings makes. */
void benchmark_record_of_settings(tb_benchmark_record_t* record,
                                  const tb_benchmark_settings_t& settings, int manual_build);

#endif
