/* The benchmark record: what a benchmark ran, as the run itself notes it, and the record a
 * complete benchmark with given settings makes. */
#ifndef TAMREL_LIB_SRC_RECORD_H
#define TAMREL_LIB_SRC_RECORD_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <stddef.h>
#include <time.h>

namespace tamrel {

struct ContextSettings;
struct ContextMachine;
// A planned run (plan.h).
struct RunTask;

/* An empty record of a benchmark that starts from these settings: a copy of them. */
void record_start(tb_benchmark_record_t* record, const tb_benchmark_settings_t& settings,
                  int manual_build);
/* Notes that the task's run filled its slot. */
void record_run(tb_benchmark_record_t* record, const RunTask& task);
/* Notes the copies the scoring makes into the empty slots of each build. */
void record_copies(tb_benchmark_record_t* record);
/* The record a complete benchmark with these settings makes. */
void record_of_settings(tb_benchmark_record_t* record, const tb_benchmark_settings_t& settings,
                        int manual_build);

/* The record a benchmark of these settings starts with on this machine: a copy of the settings,
 * the machine, the processors (read below the processors' sysfs folder), the builds and the
 * warnings; no run yet, and no placement (the run's outcome publishes it). */
void record_begin(tb_benchmark_record_t* record, const ContextSettings& settings,
                  const ContextMachine& machine, const char* cpu_sysfs_folder);
/* A moment as ISO 8601 local time with the offset from UTC: "2026-12-19T01:15:42+01:00". */
void record_iso_time(const struct tm& local, char* text, size_t size);
/* Notes the start of the benchmark, in local time (null when the clock cannot say). */
void record_start_time(tb_benchmark_record_t* record, const struct tm* local);
/* Notes the end of the benchmark (null as above) and its wall time in seconds. */
void record_end_time(tb_benchmark_record_t* record, const struct tm* local, double wall_time);

} // namespace tamrel

#endif
