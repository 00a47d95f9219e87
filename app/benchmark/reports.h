/* The reports of a benchmark: their paths under the base name, checked before the benchmark,
 * and their writing after it. */
#ifndef TAMREL_APP_BENCHMARK_REPORTS_H
#define TAMREL_APP_BENCHMARK_REPORTS_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

/* Whether every report can be written under base_name, checked before the benchmark so that a
 * report location that cannot be written costs no run: the base name's last part is not empty
 * (as in "" or "folder/"), the entry at each path is missing or a regular file, and a new file
 * can be created next to it. Says why not on standard error. */
bool app_reports_can_be_written(const char* base_name);
/* Writes every report of the context's last benchmark (the JSON record with what it ran, as the
 * library recorded it), the later ones also when an earlier one fails; false when any failed,
 * each failure said on standard error. */
bool app_write_reports(const tb_result_t& result, const tb_context_t* context,
                       const char* base_name);

#endif
