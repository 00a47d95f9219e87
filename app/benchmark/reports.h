/* The reports of a benchmark: their paths under the base name, checked before the benchmark,
 * and their writing after it. */
#ifndef TAMREL_APP_BENCHMARK_REPORTS_H
#define TAMREL_APP_BENCHMARK_REPORTS_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <string>
#include <vector>

/* The files a benchmark wrote, for the line that names them: the reports in the order they were
 * written, and how many of the repetitions' records were written of how many. */
struct AppWrittenReports {
    std::vector<std::string> reports;
    int records_written;
    int records_planned;
};

/* Whether every report can be written under base_name, checked before the benchmark so that a
 * report location that cannot be written costs no run: the base name's last part is not empty
 * (as in "" or "folder/"), the entry at each path is missing or a regular file, and a new file
 * can be created next to it. Says why not on standard error. */
bool app_reports_can_be_written(const char* base_name);
/* Writes every report of the context's last benchmark (the JSON record with what it ran, as the
 * library recorded it), the later ones also when an earlier one fails; false when any failed,
 * each failure said on standard error. */
bool app_write_reports(const tb_result_t& result, const tb_context_t* context,
                       const char* base_name, AppWrittenReports* written);

/* The reports of repetitions under base_name: the median reports base_name.html and .txt and
 * one JSON record per repetition, base_name-1.json to base_name-N.json; checked as
 * app_reports_can_be_written checks, before the first repetition. */
bool app_repetition_reports_can_be_written(const char* base_name, int repetitions);
/* Writes the JSON record of the context's last benchmark, repetition number, as
 * base_name-number.json; false after saying why on standard error. */
bool app_write_repetition_record(const tb_result_t& result, const tb_context_t* context,
                                 const char* base_name, int number, AppWrittenReports* written);
/* Writes the HTML report (with its Repetitions section) and the text report of the medians of
 * the repetitions, with the medians of a sweep's points when sweep is not null; false when
 * either failed, each failure said on standard error. */
bool app_write_median_reports(const tb_result_t* results, int count, const tb_context_t* context,
                              const char* base_name, const tb_sweep_record_t* sweep,
                              AppWrittenReports* written);

/* Says on standard error, in one line, which files were written, each with its folder made
 * absolute: "PROGRAM: reports written: DIR/BASE.html, DIR/BASE.txt, DIR/BASE.json", the
 * repetitions' records counted after the reports ("and 5 records DIR/BASE-1.json to
 * DIR/BASE-5.json"). Nothing when no file was written. */
void app_say_reports_written(const AppWrittenReports& written, const char* base_name);

#endif
