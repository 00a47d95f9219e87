#include "reader.h"

#include "brellwin/tamrel_benchmark/record_schema.h"
#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Json = nlohmann::json;

// A record is a few tens of kilobytes; a file far beyond that (or an endless one, such as a
// device) is not one, and reading stops there.
constexpr size_t MAX_RECORD_BYTES = 16U << 20;

// A record nests five levels deep. The parser holds a frame for every open level, so a file of
// nothing but brackets would cost a gigabyte; deeper nesting is refused before parsing.
constexpr int MAX_NESTING_DEPTH = 32;

// The largest logical CPU number a record may name: far beyond any machine, and small enough
// that nothing computed from it overflows.
constexpr long long MAX_CPU_NUMBER = 1LL << 20;

// Collects the first reason a record is refused, and what the record's topology says of the
// places read after it: the number of its kinds of core (-1 without a topology).
struct Check {
    std::string* reason;
    bool ok;
    int core_kind_count;
};

bool refuse(Check* check, const std::string& reason) {
    if (check->ok) {
        *check->reason = reason;
        check->ok = false;
    }
    return false;
}

bool refuse_shape(Check* check, const std::string& where, const char* expected) {
    return refuse(check, "not a benchmark record: '" + where + "' is not " + expected);
}

const tb_record_key_t& schema(int key) {
    return TB_RECORD_KEYS[key];
}

// The member of an object, or null when the object has none of that key.
const Json* member(const Json& object, int key) {
    const auto found = object.find(schema(key).name);
    return found != object.end() ? &*found : nullptr;
}

std::string path_of(const std::string& where, const char* name) {
    return where.empty() ? name : where + "." + name;
}

std::string key_path(const std::string& where, int key) {
    return path_of(where, schema(key).name);
}

std::string path_of(const std::string& where, size_t index) {
    return where + "[" + std::to_string(index) + "]";
}

// A text; for a key that may be null, null (or, in a record that lacks the key, nothing) reads
// as empty, for unknown.
bool read_text(Check* check, const Json& object, const std::string& where, int key,
               std::string* value) {
    const Json* found = member(object, key);
    const bool nullable = schema(key).nullable != 0;
    if (nullable && (found == nullptr || found->is_null())) {
        value->clear();
        return true;
    }
    if (found == nullptr || !found->is_string()) {
        return refuse_shape(check, key_path(where, key), nullable ? "a text or null" : "a text");
    }
    *value = record_clean_text(found->get<std::string>());
    return true;
}

// A number, or null for one that was not finite.
bool read_number(Check* check, const Json& object, const std::string& where, int key,
                 double* value) {
    const Json* found = member(object, key);
    if (found != nullptr && found->is_null()) {
        *value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (found == nullptr || !found->is_number()) {
        return refuse_shape(check, key_path(where, key), "a number");
    }
    *value = found->get<double>();
    return true;
}

// A whole number that fits an int, or null (read as -1) for a key that may be null.
bool read_count(Check* check, const Json& object, const std::string& where, int key, int* value) {
    const Json* found = member(object, key);
    if (schema(key).nullable != 0 && found != nullptr && found->is_null()) {
        *value = -1;
        return true;
    }
    // Compared as a double, which holds every int and does not wrap like a cast of a large
    // unsigned number would.
    if (found == nullptr || !found->is_number_integer() ||
        found->get<double>() > std::numeric_limits<int>::max() ||
        found->get<double>() < std::numeric_limits<int>::min()) {
        return refuse_shape(check, key_path(where, key), "a whole number");
    }
    *value = found->get<int>();
    return true;
}

const Json* read_object(Check* check, const Json& object, const std::string& where, int key) {
    const Json* found = member(object, key);
    if (found == nullptr || !found->is_object()) {
        refuse_shape(check, key_path(where, key), "an object");
        return nullptr;
    }
    return found;
}

const Json* read_array(Check* check, const Json& object, const std::string& where, int key,
                       size_t size, const char* expected) {
    const Json* found = member(object, key);
    if (found == nullptr || !found->is_array() || (size > 0 && found->size() != size)) {
        refuse_shape(check, key_path(where, key), expected);
        return nullptr;
    }
    return found;
}

bool read_format(Check* check, const Json& root, int* format_version) {
    const Json* format = root.is_object() ? member(root, TB_KEY_FORMAT) : nullptr;
    if (format == nullptr || !format->is_number_integer()) {
        return refuse(check, "not a benchmark record (no format version)");
    }
    const int known = TB_JSON_FORMAT_VERSION;
    const double version = format->get<double>();
    if (version > known) {
        return refuse(check, "format version " + format->dump() +
                                 " is newer than this program reads (" + std::to_string(known) +
                                 ")");
    }
    if (version < 1) {
        return refuse(check, "unknown format version " + format->dump());
    }
    *format_version = format->get<int>();
    return true;
}

// The facts format 2 added to the head: the host, the architecture, the usable processors.
bool read_format_2_head(Check* check, const Json& system, Record* record) {
    const std::string in_system = key_path("", TB_KEY_SYSTEM);
    if (!read_text(check, system, in_system, TB_KEY_SYSTEM_HOST_NAME, &record->host) ||
        !read_text(check, system, in_system, TB_KEY_SYSTEM_START_TIME, &record->start_time) ||
        !read_text(check, system, in_system, TB_KEY_SYSTEM_ARCHITECTURE, &record->architecture)) {
        return false;
    }
    const Json* usable = member(system, TB_KEY_SYSTEM_USABLE_CORES);
    if (usable == nullptr || usable->is_null()) {
        return true;
    }
    const std::string where = key_path(in_system, TB_KEY_SYSTEM_USABLE_CORES);
    if (!usable->is_object()) {
        return refuse_shape(check, where, "an object or null");
    }
    return read_count(check, *usable, where, TB_KEY_CORES_COUNT, &record->usable_cores);
}

// A whole number from low to high. Compared as a double first, which holds the bounds and does
// not wrap like a cast of a large unsigned number would.
bool whole_in(const Json& value, long long low, long long high, long long* number) {
    if (!value.is_number_integer() || value.get<double>() < static_cast<double>(low) ||
        value.get<double>() > static_cast<double>(high)) {
        return false;
    }
    *number = value.get<long long>();
    return *number >= low && *number <= high;
}

// A whole number from low to high that fits an int, or null (read as -1) for a key that may be
// null; missing or out of range otherwise.
bool read_count_in(Check* check, const Json& object, const std::string& where, int key, int low,
                   int high, int* value) {
    const Json* found = member(object, key);
    if (schema(key).nullable != 0 && found != nullptr && found->is_null()) {
        *value = -1;
        return true;
    }
    long long number = 0;
    if (found == nullptr || !whole_in(*found, low, high, &number)) {
        return refuse_shape(check, key_path(where, key),
                            ("a whole number from " + std::to_string(low) + " to " +
                             std::to_string(high) + (schema(key).nullable != 0 ? ", or null" : ""))
                                .c_str());
    }
    *value = static_cast<int>(number);
    return true;
}

// Logical CPU numbers, ascending, as ranges: "0-3,8". A list that may be empty is one of a
// thread whose CPUs could not be read back.
bool read_cpu_ranges(Check* check, const Json& object, const std::string& where, int key,
                     std::string* text) {
    const Json* cpus = read_array(check, object, where, key, 0, "a list of CPU numbers");
    if (cpus == nullptr) {
        return false;
    }
    text->clear();
    long long first = -1;
    long long last = -1;
    const auto close_range = [&]() {
        if (first >= 0) {
            *text += (text->empty() ? "" : ",") + std::to_string(first) +
                     (last > first ? "-" + std::to_string(last) : "");
        }
    };
    for (const Json& cpu : *cpus) {
        long long number = 0;
        if (!whole_in(cpu, 0, MAX_CPU_NUMBER, &number) || number <= last) {
            return refuse_shape(check, key_path(where, key),
                                "a list of CPU numbers, ascending, from 0 to 1048576");
        }
        if (first >= 0 && number == last + 1) {
            last = number;
            continue;
        }
        close_range();
        first = last = number;
    }
    close_range();
    return true;
}

// The kinds of core in one line: "IntelAtom: CPUs 4-11, IntelCore: CPUs 0-3".
bool read_core_kinds(Check* check, const Json& topology, const std::string& where, Record* record) {
    const Json* kinds =
        read_array(check, topology, where, TB_KEY_TOPOLOGY_CORE_KINDS, 0, "a list of core kinds");
    if (kinds == nullptr) {
        return false;
    }
    record->core_kinds.clear();
    for (std::size_t i = 0; i < kinds->size(); ++i) {
        const Json& kind = (*kinds)[i];
        const std::string at = path_of(key_path(where, TB_KEY_TOPOLOGY_CORE_KINDS), i);
        std::string name;
        std::string cpus;
        if (!kind.is_object()) {
            return refuse_shape(check, at, "an object");
        }
        int efficiency = 0;
        if (!read_text(check, kind, at, TB_KEY_KIND_NAME, &name) ||
            !read_count_in(check, kind, at, TB_KEY_KIND_EFFICIENCY, -1, INT_MAX, &efficiency) ||
            !read_cpu_ranges(check, kind, at, TB_KEY_KIND_CPUS, &cpus)) {
            return false;
        }
        record->core_kinds += (i == 0 ? "" : ", ") +
                              (name.empty() ? "kind " + std::to_string(i) : name) + ": CPUs " +
                              cpus;
    }
    return true;
}

// The caches: each of a level, a type the library names, a size (null when unknown) and a count.
bool read_caches(Check* check, const Json& topology, const std::string& where) {
    const Json* caches =
        read_array(check, topology, where, TB_KEY_TOPOLOGY_CACHES, 0, "a list of caches");
    if (caches == nullptr) {
        return false;
    }
    for (std::size_t i = 0; i < caches->size(); ++i) {
        const Json& cache = (*caches)[i];
        const std::string at = path_of(key_path(where, TB_KEY_TOPOLOGY_CACHES), i);
        if (!cache.is_object()) {
            return refuse_shape(check, at, "an object");
        }
        int level = 0;
        int count = 0;
        std::string type;
        const Json* size = member(cache, TB_KEY_CACHE_SIZE_BYTES);
        long long bytes = 0;
        if (!read_count_in(check, cache, at, TB_KEY_CACHE_LEVEL, 1, 16, &level) ||
            !read_count_in(check, cache, at, TB_KEY_CACHE_COUNT, 0, INT_MAX, &count) ||
            !read_text(check, cache, at, TB_KEY_CACHE_TYPE, &type)) {
            return false;
        }
        if (type != "unified" && type != "data" && type != "instruction") {
            return refuse_shape(check, key_path(at, TB_KEY_CACHE_TYPE),
                                "\"unified\", \"data\" or \"instruction\"");
        }
        // At most 2^53, the largest whole number a JSON number holds exactly.
        if (size == nullptr || (!size->is_null() && !whole_in(*size, 0, 1LL << 53, &bytes))) {
            return refuse_shape(check, key_path(at, TB_KEY_CACHE_SIZE_BYTES),
                                "a whole number from 0 to 2^53, or null");
        }
    }
    return true;
}

std::string counted(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The facts format 3 added: the processor topology and the placement rule.
bool read_format_3_head(Check* check, const Json& system, const Json& settings, Record* record) {
    const std::string in_settings = key_path("", TB_KEY_SETTINGS);
    if (!read_text(check, settings, in_settings, TB_KEY_SETTINGS_PLACEMENT, &record->placement)) {
        return false;
    }
    const Json* topology = member(system, TB_KEY_SYSTEM_TOPOLOGY);
    if (topology == nullptr || topology->is_null()) {
        return true;
    }
    const std::string where = key_path(key_path("", TB_KEY_SYSTEM), TB_KEY_SYSTEM_TOPOLOGY);
    if (!topology->is_object()) {
        return refuse_shape(check, where, "an object or null");
    }
    int packages = 0;
    int nodes = 0;
    int cores = 0;
    int cpus = 0;
    if (!read_count_in(check, *topology, where, TB_KEY_TOPOLOGY_PACKAGES, 0, INT_MAX, &packages) ||
        !read_count_in(check, *topology, where, TB_KEY_TOPOLOGY_NUMA_NODES, 0, INT_MAX, &nodes) ||
        !read_count_in(check, *topology, where, TB_KEY_TOPOLOGY_CORES, 0, INT_MAX, &cores) ||
        !read_count_in(check, *topology, where, TB_KEY_TOPOLOGY_LOGICAL_CPUS, 0, INT_MAX, &cpus) ||
        !read_caches(check, *topology, where)) {
        return false;
    }
    record->topology = counted(packages, "package", "packages") + ", " +
                       counted(cores, "core", "cores") + ", " +
                       counted(cpus, "logical CPU", "logical CPUs");
    if (!read_core_kinds(check, *topology, where, record)) {
        return false;
    }
    check->core_kind_count =
        static_cast<int>(member(*topology, TB_KEY_TOPOLOGY_CORE_KINDS)->size());
    return true;
}

// settings.sweep, in a sweep's record: its thread counts, each from 1, ascending.
bool read_sweep(Check* check, const Json& settings, Record* record) {
    const Json* found = member(settings, TB_KEY_SETTINGS_SWEEP);
    if (found == nullptr) {
        return true;
    }
    const std::string where = key_path(key_path("", TB_KEY_SETTINGS), TB_KEY_SETTINGS_SWEEP);
    if (!found->is_array() || found->empty()) {
        return refuse_shape(check, where, "a list of thread counts");
    }
    for (const Json& count : *found) {
        if (!count.is_number_integer() || count.get<double>() < 1 ||
            count.get<double>() > std::numeric_limits<int>::max() ||
            (!record->sweep.empty() && count.get<int>() <= record->sweep.back())) {
            return refuse_shape(check, where, "a list of ascending thread counts");
        }
        record->sweep.push_back(count.get<int>());
    }
    return true;
}

bool read_head(Check* check, const Json& root, Record* record) {
    const Json* system = read_object(check, root, "", TB_KEY_SYSTEM);
    const Json* settings =
        system != nullptr ? read_object(check, root, "", TB_KEY_SETTINGS) : nullptr;
    if (settings == nullptr) {
        return false;
    }
    if (record->format >= 2 && !read_format_2_head(check, *system, record)) {
        return false;
    }
    if (record->format >= 3 && !read_format_3_head(check, *system, *settings, record)) {
        return false;
    }
    const std::string in_system = key_path("", TB_KEY_SYSTEM);
    const std::string in_settings = key_path("", TB_KEY_SETTINGS);
    return read_sweep(check, *settings, record) &&
           read_text(check, *system, in_system, TB_KEY_SYSTEM_VERSION, &record->version) &&
           read_text(check, *system, in_system, TB_KEY_SYSTEM_DATE_TEXT, &record->date) &&
           read_text(check, *system, in_system, TB_KEY_SYSTEM_CPU_NAME, &record->cpu_name) &&
           read_text(check, *system, in_system, TB_KEY_SYSTEM_COMMENT, &record->comment) &&
           read_text(check, *system, in_system, TB_KEY_SYSTEM_COMPILER, &record->compiler) &&
           read_text(check, *settings, in_settings, TB_KEY_SETTINGS_MODE, &record->mode) &&
           read_count(check, *settings, in_settings, TB_KEY_SETTINGS_THREADS, &record->threads) &&
           read_number(check, *settings, in_settings, TB_KEY_SETTINGS_TIME_PER_KERNEL,
                       &record->time_per_kernel);
}

int run_kind(const std::string& name) {
    for (int kind = 0; kind < TB_RUN_TYPE_COUNT; ++kind) {
        if (name == TB_RUN_TYPE_NAMES[kind]) {
            return kind;
        }
    }
    return -1;
}

bool read_kernels(Check* check, const Json& run, const std::string& where, RecordRun* out) {
    const Json* kernels =
        read_array(check, run, where, TB_KEY_RUN_KERNELS, TB_KERNEL_COUNT, "a list of 24 kernels");
    if (kernels == nullptr) {
        return false;
    }
    const std::string list = key_path(where, TB_KEY_RUN_KERNELS);
    for (size_t index = 0; index < TB_KERNEL_COUNT; ++index) {
        const Json& kernel = (*kernels)[index];
        const std::string at = path_of(list, index);
        int number = 0;
        if (!kernel.is_object()) {
            return refuse_shape(check, at, "an object");
        }
        if (!read_count(check, kernel, at, TB_KEY_KERNEL_NUMBER, &number) ||
            !read_text(check, kernel, at, TB_KEY_KERNEL_NAME, &out->kernel_names[index]) ||
            !read_number(check, kernel, at, TB_KEY_KERNEL_SPEED, &out->kernels[index])) {
            return false;
        }
        if (number != static_cast<int>(index) + 1) {
            return refuse_shape(check, key_path(at, TB_KEY_KERNEL_NUMBER),
                                "the kernel's place in the list");
        }
    }
    return true;
}

// Where a run's threads ran (format 3): null when the record does not know, else one place per
// thread, each its CPUs and the index of their kind of core in the topology (null for none).
bool read_placement(Check* check, const Json& run, const std::string& where, int threads) {
    const Json* places = member(run, TB_KEY_RUN_PLACEMENT);
    const std::string list = key_path(where, TB_KEY_RUN_PLACEMENT);
    if (places != nullptr && places->is_null()) {
        return true;
    }
    if (places == nullptr || !places->is_array() ||
        (threads >= 0 && places->size() != static_cast<std::size_t>(threads))) {
        return refuse_shape(check, list, "a list of a place per thread, or null");
    }
    for (std::size_t i = 0; i < places->size(); ++i) {
        const Json& place = (*places)[i];
        const std::string at = path_of(list, i);
        std::string cpus;
        int kind = -1;
        if (!place.is_object()) {
            return refuse_shape(check, at, "an object");
        }
        if (!read_cpu_ranges(check, place, at, TB_KEY_PLACE_CPUS, &cpus)) {
            return false;
        }
        const Json* kind_found = member(place, TB_KEY_PLACE_CORE_KIND);
        const bool no_kind = kind_found != nullptr && kind_found->is_null();
        if (check->core_kind_count < 1 ? !no_kind
                                       : !read_count_in(check, place, at, TB_KEY_PLACE_CORE_KIND, 0,
                                                        check->core_kind_count - 1, &kind)) {
            return refuse_shape(check, key_path(at, TB_KEY_PLACE_CORE_KIND),
                                "null, or the index of a kind of core in system.topology");
        }
    }
    return true;
}

bool read_run(Check* check, const Json& run, const std::string& where, bool sweep,
              RecordBuild* build, int format) {
    std::string name;
    if (!run.is_object()) {
        return refuse_shape(check, where, "an object");
    }
    if (!read_text(check, run, where, TB_KEY_RUN_NAME, &name)) {
        return false;
    }
    const int kind = run_kind(name);
    if (kind < 0) {
        return refuse(check, "not a benchmark record: '" + key_path(where, TB_KEY_RUN_NAME) +
                                 "' names no run type ('" + name + "')");
    }
    RecordRun* out = &build->runs[kind];
    // A sweep's record holds one Manual run per count; the first stands for the Manual run.
    RecordRun point = {};
    if (sweep && kind == TB_RUN_MANUAL && out->present) {
        point.threads = -1;
        point.copy_of = -1;
        out = &point;
    } else if (out->present) {
        return refuse(check, "not a benchmark record: run type '" + name + "' appears twice");
    }
    out->present = true;
    std::string copied;
    if (!read_text(check, run, where, TB_KEY_RUN_COPY_OF, &copied)) {
        return false;
    }
    out->copy_of = copied.empty() ? -1 : run_kind(copied);
    if (!copied.empty() && out->copy_of < 0) {
        return refuse(check, "not a benchmark record: '" + key_path(where, TB_KEY_RUN_COPY_OF) +
                                 "' names no run type ('" + copied + "')");
    }
    const bool read =
        read_count(check, run, where, TB_KEY_RUN_THREADS, &out->threads) &&
        (format < 3 || read_placement(check, run, where, out->threads)) &&
        read_number(check, run, where, TB_KEY_RUN_TIME_PER_KERNEL, &out->time_per_kernel) &&
        read_number(check, run, where, TB_KEY_RUN_SCORE, &out->score) &&
        read_number(check, run, where, TB_KEY_RUN_MP_RATIO, &out->mp_ratio) &&
        read_kernels(check, run, where, out);
    if (read && sweep && kind == TB_RUN_MANUAL) {
        build->sweep_runs.push_back(*out);
    }
    return read;
}

bool read_build(Check* check, const Json& build, const std::string& where, int index, int format,
                bool sweep, RecordBuild* out) {
    std::string name;
    if (!build.is_object()) {
        return refuse_shape(check, where, "an object");
    }
    if (format >= 2 &&
        (!read_text(check, build, where, TB_KEY_BUILD_COMPILE_FLAGS, &out->compile_flags) ||
         !read_text(check, build, where, TB_KEY_BUILD_TARGET, &out->target))) {
        return false;
    }
    if (!read_text(check, build, where, TB_KEY_BUILD_NAME, &name) ||
        !read_number(check, build, where, TB_KEY_BUILD_SCORE, &out->score) ||
        !read_number(check, build, where, TB_KEY_BUILD_OPTIMIZED_RATIO, &out->optimized_ratio)) {
        return false;
    }
    if (name != TB_OPTIMIZATION_NAMES[index]) {
        return refuse_shape(check, key_path(where, TB_KEY_BUILD_NAME),
                            TB_OPTIMIZATION_NAMES[index]);
    }
    const Json* runs = read_array(check, build, where, TB_KEY_BUILD_RUNS, 0, "a list of runs");
    if (runs == nullptr) {
        return false;
    }
    const std::string list = key_path(where, TB_KEY_BUILD_RUNS);
    for (size_t run = 0; run < runs->size(); ++run) {
        if (!read_run(check, (*runs)[run], path_of(list, run), sweep, out, format)) {
            return false;
        }
    }
    return true;
}

bool read_builds(Check* check, const Json& root, Record* record) {
    const Json* builds =
        read_array(check, root, "", TB_KEY_BUILDS, TB_OPTIMIZATION_COUNT, "a list of 2 builds");
    if (builds == nullptr) {
        return false;
    }
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        const size_t index = static_cast<size_t>(build);
        if (!read_build(check, (*builds)[index], path_of(key_path("", TB_KEY_BUILDS), index), build,
                        record->format, !record->sweep.empty(), &record->builds[build])) {
            return false;
        }
    }
    if (record->format >= 2) {
        // Format 2 names every build's target; null is a build without one.
        const RecordBuild& optimized = record->builds[TB_OPTIMIZED];
        record->optimized_flags = optimized.compile_flags;
        record->optimized_target = optimized.target.empty() ? "none" : optimized.target;
    }
    return true;
}

void clear_record(Record* record) {
    *record = Record{};
    record->usable_cores = -1;
    for (RecordBuild& build : record->builds) {
        for (RecordRun& run : build.runs) {
            run.present = false;
            run.threads = -1;
            run.copy_of = -1;
        }
    }
}

// Opens path for reading without waiting for a writer (a FIFO) and keeps it open only when it
// is a regular file; -1 with the reason otherwise.
int open_regular_file(const char* path, std::string* reason) {
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        *reason = std::strerror(errno);
        return -1;
    }
    struct stat status = {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = errno;
        *reason = S_ISDIR(status.st_mode) ? std::strerror(EISDIR)
                  : status.st_mode == 0
                      ? std::strerror(error)
                      : std::string(record_file_kind(status.st_mode)) + ", not a regular file";
        close(descriptor);
        return -1;
    }
    return descriptor;
}

// Reads a whole regular file of at most MAX_RECORD_BYTES; false with errno's text, or a reason
// of its own for a file that is not a regular one or too large.
bool read_file(const char* path, std::string* text, std::string* reason) {
    const int descriptor = open_regular_file(path, reason);
    if (descriptor < 0) {
        return false;
    }
    char buffer[65536];
    ssize_t got = 0;
    while (text->size() <= MAX_RECORD_BYTES &&
           (got = read(descriptor, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *reason = std::strerror(errno);
            close(descriptor);
            return false;
        }
        text->append(buffer, static_cast<size_t>(got));
    }
    close(descriptor);
    if (text->size() > MAX_RECORD_BYTES) {
        *reason = "too large to be a benchmark record";
        return false;
    }
    return true;
}

// Whether brackets outside strings nest deeper than MAX_NESTING_DEPTH anywhere in the text. A
// text this misreads is no JSON, which the parser refuses anyway.
bool nests_too_deep(const std::string& text) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            in_string = escaped || c != '"';
            escaped = !escaped && c == '\\';
            continue;
        }
        in_string = c == '"';
        depth += c == '[' || c == '{' ? 1 : c == ']' || c == '}' ? -1 : 0;
        if (depth > MAX_NESTING_DEPTH) {
            return true;
        }
    }
    return false;
}

} // namespace

const char* record_file_kind(unsigned mode) {
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISLNK(mode)) {
        return "a symbolic link";
    }
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    return "not a plain file";
}

std::string record_clean_text(const std::string& text) {
    std::string clean;
    clean.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        const bool c1 = byte == 0xC2 && at + 1 < text.size() &&
                        static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[at + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            clean += ' ';
            at += c1 ? 1 : 0;
        } else {
            clean += text[at];
        }
    }
    return clean;
}

bool record_parse(const std::string& text, Record* record, std::string* reason) {
    clear_record(record);
    Check check = {reason, true, -1};
    if (nests_too_deep(text)) {
        return refuse(&check, "not a benchmark record: nested more than " +
                                  std::to_string(MAX_NESTING_DEPTH) + " levels deep");
    }
    try {
        const Json root = Json::parse(text);
        return read_format(&check, root, &record->format) && read_head(&check, root, record) &&
               read_builds(&check, root, record);
    } catch (const Json::parse_error& error) {
        // An error past the last byte: the text ended inside a value, a record cut short.
        if (!text.empty() && error.byte > text.size()) {
            return refuse(&check, "truncated: the JSON ends at byte " +
                                      std::to_string(text.size()) + " before it is complete");
        }
        return refuse(&check, "not JSON (error at byte " + std::to_string(error.byte) + ")");
    } catch (const Json::out_of_range&) {
        // A number too large for a double (1e999), which no benchmark writes.
        return refuse(&check, "a number in the record is out of range");
    } catch (const std::exception& error) {
        return refuse(&check, std::string("cannot be read: ") + error.what());
    }
}

bool record_read(const char* path, Record* record, std::string* reason) {
    std::string text;
    if (!read_file(path, &text, reason)) {
        clear_record(record);
        return false;
    }
    return record_parse(text, record, reason);
}
