// The JSON record: the results of a benchmark with the settings and runs it ran with (its
// benchmark record), in a form other programs can read back. Numbers keep their full precision; a
// NaN or an infinity, which JSON cannot hold, becomes null. The record is made whole in memory, so
// a failure there leaves no file behind, and is then written through the same report file helper as
// the other reports.
#include "json.h"

#include "brellwin/tamrel_benchmark/record_schema.h"
#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "report_file.h"
#include "tables.h"
#include "writers.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace tamrel {

namespace {

// Keeps the keys in the order they are added, so the record reads in the order of its schema.
using Json = nlohmann::ordered_json;

// The name of a key of the record (record_schema.h).
const char* key(int id) {
    return TB_RECORD_KEYS[id].name;
}

// The keys of the report's statistics, in the order of REPORT_STATISTICS.
const int STATISTIC_KEYS[REPORT_STATISTIC_COUNT] = {
    TB_KEY_RUN_MAXIMUM,  TB_KEY_RUN_AVERAGE, TB_KEY_RUN_GEOMETRIC,
    TB_KEY_RUN_HARMONIC, TB_KEY_RUN_MINIMUM,
};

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

// A fixed-size text of the benchmark record, bounded by its array; null when empty or unknown.
template <std::size_t Size> Json known_text(const char (&field)[Size], bool known = true) {
    const std::string text = tables_field_text(field).text;
    return known && !text.empty() ? Json(text) : Json(nullptr);
}

Json count_or_null(int count, bool known) {
    return known && count >= 1 ? Json(count) : Json(nullptr);
}

const char* const CORE_COUNT_SOURCES[] = {"online", "affinity", "quota"};

Json usable_cores_object(const tb_core_counts_t& cores, bool known) {
    const bool named = known && cores.source >= 0 && cores.source <= TB_CORES_FROM_QUOTA;
    Json object;
    object[key(TB_KEY_CORES_COUNT)] = count_or_null(cores.usable, known);
    object[key(TB_KEY_CORES_SOURCE)] =
        named ? Json(CORE_COUNT_SOURCES[cores.source]) : Json(nullptr);
    object[key(TB_KEY_CORES_ONLINE)] = count_or_null(cores.online, known);
    object[key(TB_KEY_CORES_AFFINITY)] = count_or_null(cores.affinity, known);
    object[key(TB_KEY_CORES_QUOTA)] = count_or_null(cores.quota, known);
    return object;
}

Json warnings_array(const tb_warning_texts_t& warnings, bool known) {
    if (!known) {
        return Json(nullptr);
    }
    Json texts = Json::array();
    for (int i = 0; i < warnings.count && i < TB_WARNING_CAPACITY; ++i) {
        texts.push_back(tables_field_text(warnings.texts[i]).text);
    }
    return texts;
}

// What format 2 adds to the system head: the machine, the process's processors and the times.
void add_machine(Json* system, const tb_benchmark_record_t& record) {
    const bool known = record.machine_known != 0;
    Json& object = *system;
    object[key(TB_KEY_SYSTEM_HOST_NAME)] = known_text(record.host_name, known);
    object[key(TB_KEY_SYSTEM_KERNEL_RELEASE)] = known_text(record.kernel_release, known);
    object[key(TB_KEY_SYSTEM_ARCHITECTURE)] = known_text(record.architecture, known);
    object[key(TB_KEY_SYSTEM_MEMORY_BYTES)] =
        known && record.memory_bytes > 0 ? Json(record.memory_bytes) : Json(nullptr);
    object[key(TB_KEY_SYSTEM_USABLE_CORES)] = usable_cores_object(record.cores, known);
    object[key(TB_KEY_SYSTEM_FREQUENCY_GOVERNOR)] = known_text(record.frequency_governor, known);
    object[key(TB_KEY_SYSTEM_FREQUENCY_DRIVER)] = known_text(record.frequency_driver, known);
    object[key(TB_KEY_SYSTEM_WARNINGS)] = warnings_array(record.warnings, known);
    object[key(TB_KEY_SYSTEM_START_TIME)] = known_text(record.start_time, known);
    object[key(TB_KEY_SYSTEM_END_TIME)] = known_text(record.end_time, known);
    const bool timed = known && record.start_time[0] != '\0';
    object[key(TB_KEY_SYSTEM_WALL_TIME)] = timed ? number(record.wall_time) : Json(nullptr);
}

// A hand-made public record may hold null lists with counts: they read as empty.
Json cpu_array(const tb_cpu_list_t& list) {
    Json array = Json::array();
    for (int i = 0; list.cpus != nullptr && i < list.count; ++i) {
        array.push_back(list.cpus[i]);
    }
    return array;
}

Json caches_array(const tb_placement_record_t& placement) {
    Json caches = Json::array();
    for (int i = 0; placement.caches != nullptr && i < placement.cache_count; ++i) {
        const tb_cache_record_t& cache = placement.caches[i];
        Json entry;
        entry[key(TB_KEY_CACHE_LEVEL)] = cache.level;
        entry[key(TB_KEY_CACHE_TYPE)] = cache.type != nullptr ? cache.type : "";
        // Negative: unknown (tb_cache_record_t).
        entry[key(TB_KEY_CACHE_SIZE_BYTES)] =
            cache.size_bytes >= 0 ? Json(cache.size_bytes) : Json(nullptr);
        entry[key(TB_KEY_CACHE_COUNT)] = cache.count;
        caches.push_back(std::move(entry));
    }
    return caches;
}

Json kinds_array(const tb_placement_record_t& placement) {
    Json kinds = Json::array();
    for (int i = 0; placement.core_kinds != nullptr && i < placement.core_kind_count; ++i) {
        const tb_core_kind_record_t& kind = placement.core_kinds[i];
        Json entry;
        entry[key(TB_KEY_KIND_CPUS)] = cpu_array(kind.cpus);
        entry[key(TB_KEY_KIND_EFFICIENCY)] = kind.efficiency;
        entry[key(TB_KEY_KIND_NAME)] = kind.name != nullptr ? Json(kind.name) : Json(nullptr);
        kinds.push_back(std::move(entry));
    }
    return kinds;
}

// What format 3 adds to the system head: the machine's processors as hwloc sees them; null
// without a topology.
Json topology_object(const tb_benchmark_record_t& record) {
    const tb_placement_record_t* placement = record.placement;
    if (placement == nullptr || placement->topology_known == 0) {
        return Json(nullptr);
    }
    Json object;
    object[key(TB_KEY_TOPOLOGY_PACKAGES)] = placement->packages;
    object[key(TB_KEY_TOPOLOGY_NUMA_NODES)] = placement->numa_nodes;
    object[key(TB_KEY_TOPOLOGY_CORES)] = placement->cores;
    object[key(TB_KEY_TOPOLOGY_LOGICAL_CPUS)] = placement->logical_cpus;
    object[key(TB_KEY_TOPOLOGY_CACHES)] = caches_array(*placement);
    object[key(TB_KEY_TOPOLOGY_CORE_KINDS)] = kinds_array(*placement);
    return object;
}

Json system_object(const tb_result_t& result, const tb_benchmark_record_t& record) {
    const std::string date = tables_field_text(result.date).text;
    const std::string iso = json_iso_date(date.c_str());
    Json system;
    system[key(TB_KEY_SYSTEM_VERSION)] = tables_text(result.system.version);
    system[key(TB_KEY_SYSTEM_DATE)] = iso.empty() ? Json(nullptr) : Json(iso);
    system[key(TB_KEY_SYSTEM_DATE_TEXT)] = date;
    system[key(TB_KEY_SYSTEM_COMPILER)] = tables_text(result.system.compiler);
    system[key(TB_KEY_SYSTEM_LOGICAL_CORES)] = result.core_count;
    system[key(TB_KEY_SYSTEM_DETECTED_CORES)] = result.system.logical_cores;
    system[key(TB_KEY_SYSTEM_CPU_NAME)] = tables_text(result.system.cpu_name);
    system[key(TB_KEY_SYSTEM_COMMENT)] = tables_field_text(result.comment).text;
    add_machine(&system, record);
    system[key(TB_KEY_SYSTEM_TOPOLOGY)] = topology_object(record);
    return system;
}

int recorded_mode(int execution_mode) {
    return execution_mode == TB_MODE_MANUAL || execution_mode == TB_MODE_WORKSTATION
               ? execution_mode
               : TB_MODE_FULL;
}

// The rule the threads were placed by; null for a record that knows no placement.
Json placement_rule(const tb_benchmark_record_t& record) {
    if (record.placement == nullptr) {
        return Json(nullptr);
    }
    switch (record.placement->rule) {
        case TB_PLACEMENT_TOPOLOGY:
            return "topology";
        case TB_PLACEMENT_SCHEDULER:
            return "scheduler";
        default:
            return "mask order";
    }
}

// A record of a sweep lists one run per count; any other lists one per slot.
bool json_is_sweep(const tb_benchmark_record_t& record) {
    return record.sweep != nullptr && record.sweep->count > 0;
}

Json settings_object(const tb_benchmark_record_t& record) {
    const tb_benchmark_settings_t& settings = record.settings;
    Json object;
    object[key(TB_KEY_SETTINGS_MODE)] =
        TB_EXECUTION_MODE_NAMES[recorded_mode(settings.execution_mode)];
    object[key(TB_KEY_SETTINGS_TIME_PER_KERNEL)] = number(settings.execution_time);
    object[key(TB_KEY_SETTINGS_THREADS)] = settings.thread_count;
    object[key(TB_KEY_SETTINGS_PLACEMENT)] = placement_rule(record);
    if (json_is_sweep(record)) {
        Json counts = Json::array();
        for (int i = 0; i < record.sweep->count && i < TB_SWEEP_CAPACITY; ++i) {
            counts.push_back(record.sweep->thread_counts[i]);
        }
        object[key(TB_KEY_SETTINGS_SWEEP)] = std::move(counts);
    }
    return object;
}

// Where each thread ran, in start order.
Json places_array(const tb_thread_place_t* places, int count) {
    Json threads = Json::array();
    for (int i = 0; i < count; ++i) {
        const tb_thread_place_t& place = places[i];
        Json entry;
        entry[key(TB_KEY_PLACE_CPUS)] = cpu_array(place.cpus);
        entry[key(TB_KEY_PLACE_CORE_KIND)] =
            place.core_kind >= 0 ? Json(place.core_kind) : Json(nullptr);
        threads.push_back(std::move(entry));
    }
    return threads;
}

// Where the threads of the run whose figures the slot holds ran, in start order; null when the
// record does not know.
Json placement_array(const tb_benchmark_record_t& record, int build, int kind) {
    const tb_placement_record_t* placement = record.placement;
    const tb_run_record_t& ran = record.runs[build][kind];
    const int source = ran.copy_of >= 0 && ran.copy_of < TB_RUN_TYPE_COUNT ? ran.copy_of : kind;
    if (placement == nullptr || ran.valid == 0 || placement->places[build][source] == nullptr ||
        placement->place_counts[build][source] != ran.thread_count) {
        return Json(nullptr);
    }
    return places_array(placement->places[build][source], placement->place_counts[build][source]);
}

Json kernels_array(const tb_run_result_t& run) {
    Json kernels = Json::array();
    for (int kernel = 0; kernel < TB_KERNEL_COUNT; ++kernel) {
        Json entry;
        entry[key(TB_KEY_KERNEL_NUMBER)] = kernel + 1;
        entry[key(TB_KEY_KERNEL_NAME)] = TB_KERNEL_NAMES[kernel];
        entry[key(TB_KEY_KERNEL_SPEED)] = number(run.kernels[kernel]);
        kernels.push_back(std::move(entry));
    }
    return kernels;
}

Json run_object(const tb_run_result_t& run, const tb_run_record_t& ran, int kind) {
    const bool known = ran.valid != 0;
    const bool copied = known && ran.copy_of >= 0 && ran.copy_of < TB_RUN_TYPE_COUNT;
    Json object;
    object[key(TB_KEY_RUN_NAME)] = TB_RUN_TYPE_NAMES[kind];
    object[key(TB_KEY_RUN_THREADS)] = known ? Json(ran.thread_count) : Json(nullptr);
    object[key(TB_KEY_RUN_TIME_PER_KERNEL)] = known ? number(ran.execution_time) : Json(nullptr);
    object[key(TB_KEY_RUN_COPY_OF)] = copied ? Json(TB_RUN_TYPE_NAMES[ran.copy_of]) : Json(nullptr);
    object[key(TB_KEY_RUN_SCORE)] = number(run.score);
    object[key(TB_KEY_RUN_MP_RATIO)] = number(run.ratio);
    for (int statistic = 0; statistic < REPORT_STATISTIC_COUNT; ++statistic) {
        object[key(STATISTIC_KEYS[statistic])] = number(run.*REPORT_STATISTICS[statistic].value);
    }
    object[key(TB_KEY_RUN_KERNELS)] = kernels_array(run);
    return object;
}

// Null for a build the benchmark did not verify (it did not use it), or a record without them.
Json verification_object(const tb_build_verification_t& verification, bool known) {
    if (!known || verification.passed == 0) {
        return Json(nullptr);
    }
    Json object;
    object[key(TB_KEY_VERIFICATION_PASSED)] = true;
    object[key(TB_KEY_VERIFICATION_DIFFERENCE)] = number(verification.largest_relative_difference);
    return object;
}

// The runs of a sweep's build: one Manual run per count that ran, ascending.
Json sweep_runs_array(const tb_sweep_record_t& sweep, int build) {
    Json runs = Json::array();
    for (int i = 0; i < sweep.point_counts[build] && i < TB_SWEEP_CAPACITY; ++i) {
        const tb_sweep_point_t& point = sweep.points[build][i];
        const tb_run_record_t ran = {1, point.thread_count, point.execution_time, -1};
        Json run = run_object(point.result, ran, TB_RUN_MANUAL);
        run[key(TB_KEY_RUN_PLACEMENT)] = point.place_count == point.thread_count
                                             ? places_array(point.places, point.place_count)
                                             : Json(nullptr);
        runs.push_back(std::move(run));
    }
    return runs;
}

Json slot_runs_array(const tb_result_t& result, const tb_benchmark_record_t& record, int build) {
    const tb_optimization_result_t& block = result.optimizations[build];
    int kinds[TB_RUN_TYPE_COUNT];
    const int count = tables_present_runs(block, kinds);
    Json runs = Json::array();
    for (int column = 0; column < count; ++column) {
        const int kind = kinds[column];
        Json run = run_object(block.runs[kind], record.runs[build][kind], kind);
        run[key(TB_KEY_RUN_PLACEMENT)] = placement_array(record, build, kind);
        runs.push_back(std::move(run));
    }
    return runs;
}

Json build_object(const tb_result_t& result, const tb_benchmark_record_t& record, int build) {
    const tb_optimization_result_t& block = result.optimizations[build];
    Json runs = json_is_sweep(record) ? sweep_runs_array(*record.sweep, build)
                                      : slot_runs_array(result, record, build);
    const bool known = record.machine_known != 0;
    const tb_build_info_t& info = record.builds[build];
    Json object;
    object[key(TB_KEY_BUILD_NAME)] = TB_OPTIMIZATION_NAMES[build];
    object[key(TB_KEY_BUILD_SCORE)] = number(block.score);
    object[key(TB_KEY_BUILD_OPTIMIZED_RATIO)] = number(block.ratio);
    object[key(TB_KEY_BUILD_COMPILE_FLAGS)] = known_text(info.flags, known);
    // A build without a target (the unoptimised one) has an empty target: null as well.
    object[key(TB_KEY_BUILD_TARGET)] = known_text(info.target, known);
    object[key(TB_KEY_BUILD_ARCHITECTURE)] = known_text(info.architecture, known);
    object[key(TB_KEY_BUILD_VERIFICATION)] = verification_object(record.verification[build], known);
    object[key(TB_KEY_BUILD_RUNS)] = std::move(runs);
    return object;
}

Json record_object(const tb_result_t& result, const tb_benchmark_record_t& record) {
    Json object;
    object[key(TB_KEY_FORMAT)] = static_cast<int>(TB_JSON_FORMAT_VERSION);
    object[key(TB_KEY_SYSTEM)] = system_object(result, record);
    object[key(TB_KEY_SETTINGS)] = settings_object(record);
    Json builds = Json::array();
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        builds.push_back(build_object(result, record, build));
    }
    object[key(TB_KEY_BUILDS)] = std::move(builds);
    return object;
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

bool json_record_text(const tb_result_t& result, const tb_benchmark_record_t& record,
                      std::string* text) {
    try {
        // Invalid UTF-8 in a comment or processor name becomes U+FFFD instead of an exception.
        *text = record_object(result, record).dump(2, ' ', false, Json::error_handler_t::replace);
        text->push_back('\n');
        return true;
    } catch (...) {
        // With invalid bytes replaced, only a failed allocation can end up here.
        return false;
    }
}

int json_write(const tb_result_t& result, const tb_benchmark_record_t& record, const char* path) {
    std::string text;
    if (!json_record_text(result, record, &text)) {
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

} // namespace tamrel
