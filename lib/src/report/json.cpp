// The JSON record: the results of a benchmark with the settings it ran with, in a form other
// programs can read back. Numbers keep their full precision; a NaN or an infinity, which JSON
// cannot hold, becomes null. The record is made whole in memory, so a failure there leaves no
// file behind, and is then written through the same report file helper as the other reports.
#include "json.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "context.h"
#include "plan.h"
#include "report_file.h"
#include "tables.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Keeps the keys in the order they are added, so the record reads in the order of its schema.
using Json = nlohmann::ordered_json;

Json number(double value) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

bool read_digits(const std::string& text, size_t at, size_t count, int* value) {
    *value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') {
            return false;
        }
        *value = *value * 10 + (text[i] - '0');
    }
    return true;
}

Json system_object(const tb_result_t& result) {
    const std::string date = report_field_text(result.date).text;
    const std::string iso = json_iso_date(date.c_str());
    Json system;
    system["version"] = report_text(result.system.version);
    system["date"] = iso.empty() ? Json(nullptr) : Json(iso);
    system["date_text"] = date;
    system["compiler"] = report_text(result.system.compiler);
    system["logical_cores"] = result.core_count;
    system["detected_cores"] = result.system.logical_cores;
    system["cpu_name"] = report_text(result.system.cpu_name);
    system["comment"] = report_field_text(result.comment).text;
    return system;
}

int recorded_mode(int execution_mode) {
    return execution_mode == TB_MODE_MANUAL || execution_mode == TB_MODE_WORKSTATION
               ? execution_mode
               : TB_MODE_FULL;
}

Json settings_object(const tb_benchmark_settings_t& settings) {
    Json object;
    object["mode"] = TB_EXECUTION_MODE_NAMES[recorded_mode(settings.execution_mode)];
    object["time_per_kernel"] = number(settings.execution_time);
    object["threads"] = settings.thread_count;
    return object;
}

// The runs a benchmark with these settings planned, from the planner itself: a scratch context
// holds just the settings it reads. A Manual run is planned in the build of the block asked for.
void plan_runs(const tb_benchmark_settings_t& settings, int manual_build, tb_context_t* planned) {
    *planned = tb_context_t{};
    planned->execution_mode = settings.execution_mode;
    planned->core_count = settings.thread_count;
    planned->execution_time = settings.execution_time;
    planned->optimization = manual_build;
    planned->next_task = planned->tasks;
    benchmark_plan_runs(planned);
}

const tb_run_task_t* planned_task(const tb_context_t& planned, int build, int kind) {
    for (int i = 0; i < planned.task_count; ++i) {
        const tb_run_task_t& task = planned.tasks[i];
        if (task.optimization == build && task.run_type == kind) {
            return &task;
        }
    }
    return nullptr;
}

// Whether two runs hold the same kernel speeds; a copy repeats NaNs too.
bool same_speeds(const tb_run_result_t& a, const tb_run_result_t& b) {
    for (int kernel = 0; kernel < TB_KERNEL_COUNT; ++kernel) {
        const double x = a.kernels[kernel];
        const double y = b.kernels[kernel];
        if (x != y && !(std::isnan(x) && std::isnan(y))) {
            return false;
        }
    }
    return true;
}

// A slot that was not run itself holds a copy of a run of its build; that run is the one whose
// kernels it repeats.
int copied_kind(const tb_context_t& planned, const tb_optimization_result_t& block, int build,
                int kind) {
    for (int source = 0; source < TB_RUN_TYPE_COUNT; ++source) {
        if (source != kind && block.runs[source].valid != 0 &&
            planned_task(planned, build, source) != nullptr &&
            same_speeds(block.runs[source], block.runs[kind])) {
            return source;
        }
    }
    return -1;
}

Json kernels_array(const tb_run_result_t& run) {
    Json kernels = Json::array();
    for (int kernel = 0; kernel < TB_KERNEL_COUNT; ++kernel) {
        Json entry;
        entry["number"] = kernel + 1;
        entry["name"] = TB_KERNEL_NAMES[kernel];
        entry["speed"] = number(run.kernels[kernel]);
        kernels.push_back(std::move(entry));
    }
    return kernels;
}

Json run_object(const tb_context_t& planned, const tb_optimization_result_t& block, int build,
                int kind) {
    const tb_run_result_t& run = block.runs[kind];
    const tb_run_task_t* task = planned_task(planned, build, kind);
    int source = -1;
    if (task == nullptr) {
        source = copied_kind(planned, block, build, kind);
        task = source >= 0 ? planned_task(planned, build, source) : nullptr;
    }
    Json object;
    object["name"] = TB_RUN_TYPE_NAMES[kind];
    object["threads"] = task != nullptr ? Json(task->thread_count) : Json(nullptr);
    object["time_per_kernel"] = task != nullptr ? number(task->execution_time) : Json(nullptr);
    object["copy_of"] = source >= 0 ? Json(TB_RUN_TYPE_NAMES[source]) : Json(nullptr);
    object["score"] = number(run.score);
    object["mp_ratio"] = number(run.ratio);
    for (const ReportStatistic& statistic : REPORT_STATISTICS) {
        // The keys are the report's labels ("Maximum") in lower case.
        std::string key = statistic.label;
        key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
        object[key] = number(run.*statistic.value);
    }
    object["kernels"] = kernels_array(run);
    return object;
}

Json build_object(const tb_result_t& result, const tb_benchmark_settings_t& settings, int build) {
    const tb_optimization_result_t& block = result.optimizations[build];
    tb_context_t planned;
    plan_runs(settings, build, &planned);
    int kinds[TB_RUN_TYPE_COUNT];
    const int count = report_present_runs(block, kinds);
    Json runs = Json::array();
    for (int column = 0; column < count; ++column) {
        runs.push_back(run_object(planned, block, build, kinds[column]));
    }
    Json object;
    object["name"] = TB_OPTIMIZATION_NAMES[build];
    object["score"] = number(block.score);
    object["optimized_ratio"] = number(block.ratio);
    object["runs"] = std::move(runs);
    return object;
}

Json record_object(const tb_result_t& result, const tb_benchmark_settings_t& settings) {
    Json record;
    record["format"] = static_cast<int>(TB_JSON_FORMAT_VERSION);
    record["system"] = system_object(result);
    record["settings"] = settings_object(settings);
    Json builds = Json::array();
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        builds.push_back(build_object(result, settings, build));
    }
    record["builds"] = std::move(builds);
    return record;
}

} // namespace

std::string json_iso_date(const char* date) {
    // "HH:MM DD/MM/YYYY", as the library stamps a benchmark.
    const std::string text = date != nullptr ? date : "";
    int hour = 0;
    int minute = 0;
    int day = 0;
    int month = 0;
    int year = 0;
    const bool shaped = text.size() == 16 && text[2] == ':' && text[5] == ' ' && text[8] == '/' &&
                        text[11] == '/' && read_digits(text, 0, 2, &hour) &&
                        read_digits(text, 3, 2, &minute) && read_digits(text, 6, 2, &day) &&
                        read_digits(text, 9, 2, &month) && read_digits(text, 12, 4, &year);
    if (!shaped || hour > 23 || minute > 59 || day < 1 || day > 31 || month < 1 || month > 12) {
        return "";
    }
    char iso[32];
    std::snprintf(iso, sizeof iso, "%04i-%02i-%02iT%02i:%02i", year, month, day, hour, minute);
    return iso;
}

bool json_record_text(const tb_result_t& result, const tb_benchmark_settings_t& settings,
                      std::string* text) {
    try {
        // Invalid UTF-8 in a comment or processor name becomes U+FFFD instead of an exception.
        *text = record_object(result, settings).dump(2, ' ', false, Json::error_handler_t::replace);
        text->push_back('\n');
        return true;
    } catch (...) {
        // With invalid bytes replaced, only a failed allocation can end up here.
        return false;
    }
}

extern "C" int tb_result_print_json(tb_result_t result, const tb_benchmark_settings_t* settings,
                                    const char* path) {
    if (settings == nullptr || path == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    std::string text;
    if (!json_record_text(result, *settings, &text)) {
        errno = ENOMEM;
        return TB_STATUS_OUT_OF_MEMORY;
    }
    ReportFile out;
    if (!report_open(&out, path, "w")) {
        return report_failure_status(errno);
    }
    report_printf(&out, "%s", text.c_str());
    return report_close(&out);
}
