/* The JSON record's keys, defined once for the library's writer and for the programs that read
 * records back: each key's name, the type of its value and the format that added it. */
#ifndef BRELLWIN_TAMREL_BENCHMARK_RECORD_SCHEMA_H
#define BRELLWIN_TAMREL_BENCHMARK_RECORD_SCHEMA_H

#include "brellwin/tamrel_benchmark/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The type of a key's value. A number may also be null, for a value that was not finite; a key
 * marked as nullable may be null for one that is unknown. */
/* What a key's nullable says: 0 never null, 1 may be null, or TB_KEY_WHERE_IT_APPLIES: written
 * only in a record that it applies to (a thread-count sweep), never null, and missing from any
 * other record of the same format. */
enum { TB_KEY_WHERE_IT_APPLIES = 2 };
typedef enum tb_record_value_t {
    TB_VALUE_TEXT = 0,
    TB_VALUE_NUMBER = 1,
    /* A whole number. */
    TB_VALUE_COUNT = 2,
    TB_VALUE_BOOLEAN = 3,
    TB_VALUE_OBJECT = 4,
    TB_VALUE_LIST = 5
} tb_record_value_t;

/* Every key of the record as X(id, parent, name, type, nullable, format), grouped by the object
 * that holds it (parent: the key of that object, or of the list whose elements it is;
 * TB_KEY_NONE for the record itself), in the order the writer writes them. format is the record
 * format that added the key: a reader of an older record finds it missing. A new key goes into
 * its object's group. */
#define TB_RECORD_KEY_LIST(X)                                                                      \
    /* The record. */                                                                              \
    X(TB_KEY_FORMAT, TB_KEY_NONE, "format", TB_VALUE_COUNT, 0, 1)                                  \
    X(TB_KEY_SYSTEM, TB_KEY_NONE, "system", TB_VALUE_OBJECT, 0, 1)                                 \
    X(TB_KEY_SETTINGS, TB_KEY_NONE, "settings", TB_VALUE_OBJECT, 0, 1)                             \
    X(TB_KEY_BUILDS, TB_KEY_NONE, "builds", TB_VALUE_LIST, 0, 1)                                   \
    /* system */                                                                                   \
    X(TB_KEY_SYSTEM_VERSION, TB_KEY_SYSTEM, "version", TB_VALUE_TEXT, 0, 1)                        \
    X(TB_KEY_SYSTEM_DATE, TB_KEY_SYSTEM, "date", TB_VALUE_TEXT, 1, 1)                              \
    X(TB_KEY_SYSTEM_DATE_TEXT, TB_KEY_SYSTEM, "date_text", TB_VALUE_TEXT, 0, 1)                    \
    X(TB_KEY_SYSTEM_COMPILER, TB_KEY_SYSTEM, "compiler", TB_VALUE_TEXT, 0, 1)                      \
    X(TB_KEY_SYSTEM_LOGICAL_CORES, TB_KEY_SYSTEM, "logical_cores", TB_VALUE_COUNT, 0, 1)           \
    X(TB_KEY_SYSTEM_DETECTED_CORES, TB_KEY_SYSTEM, "detected_cores", TB_VALUE_COUNT, 0, 1)         \
    X(TB_KEY_SYSTEM_CPU_NAME, TB_KEY_SYSTEM, "cpu_name", TB_VALUE_TEXT, 0, 1)                      \
    X(TB_KEY_SYSTEM_COMMENT, TB_KEY_SYSTEM, "comment", TB_VALUE_TEXT, 0, 1)                        \
    X(TB_KEY_SYSTEM_HOST_NAME, TB_KEY_SYSTEM, "host_name", TB_VALUE_TEXT, 1, 2)                    \
    X(TB_KEY_SYSTEM_KERNEL_RELEASE, TB_KEY_SYSTEM, "kernel_release", TB_VALUE_TEXT, 1, 2)          \
    X(TB_KEY_SYSTEM_ARCHITECTURE, TB_KEY_SYSTEM, "architecture", TB_VALUE_TEXT, 1, 2)              \
    X(TB_KEY_SYSTEM_MEMORY_BYTES, TB_KEY_SYSTEM, "memory_bytes", TB_VALUE_COUNT, 1, 2)             \
    X(TB_KEY_SYSTEM_USABLE_CORES, TB_KEY_SYSTEM, "usable_cores", TB_VALUE_OBJECT, 1, 2)            \
    X(TB_KEY_SYSTEM_FREQUENCY_GOVERNOR, TB_KEY_SYSTEM, "frequency_governor", TB_VALUE_TEXT, 1, 2)  \
    X(TB_KEY_SYSTEM_FREQUENCY_DRIVER, TB_KEY_SYSTEM, "frequency_driver", TB_VALUE_TEXT, 1, 2)      \
    X(TB_KEY_SYSTEM_WARNINGS, TB_KEY_SYSTEM, "warnings", TB_VALUE_LIST, 1, 2)                      \
    X(TB_KEY_SYSTEM_START_TIME, TB_KEY_SYSTEM, "start_time", TB_VALUE_TEXT, 1, 2)                  \
    X(TB_KEY_SYSTEM_END_TIME, TB_KEY_SYSTEM, "end_time", TB_VALUE_TEXT, 1, 2)                      \
    X(TB_KEY_SYSTEM_WALL_TIME, TB_KEY_SYSTEM, "wall_time", TB_VALUE_NUMBER, 1, 2)                  \
    X(TB_KEY_SYSTEM_TOPOLOGY, TB_KEY_SYSTEM, "topology", TB_VALUE_OBJECT, 1, 3)                    \
    /* system.usable_cores */                                                                      \
    X(TB_KEY_CORES_COUNT, TB_KEY_SYSTEM_USABLE_CORES, "count", TB_VALUE_COUNT, 1, 2)               \
    X(TB_KEY_CORES_SOURCE, TB_KEY_SYSTEM_USABLE_CORES, "source", TB_VALUE_TEXT, 1, 2)              \
    X(TB_KEY_CORES_ONLINE, TB_KEY_SYSTEM_USABLE_CORES, "online", TB_VALUE_COUNT, 1, 2)             \
    X(TB_KEY_CORES_AFFINITY, TB_KEY_SYSTEM_USABLE_CORES, "affinity", TB_VALUE_COUNT, 1, 2)         \
    X(TB_KEY_CORES_QUOTA, TB_KEY_SYSTEM_USABLE_CORES, "quota", TB_VALUE_COUNT, 1, 2)               \
    /* system.topology */                                                                          \
    X(TB_KEY_TOPOLOGY_PACKAGES, TB_KEY_SYSTEM_TOPOLOGY, "packages", TB_VALUE_COUNT, 0, 3)          \
    X(TB_KEY_TOPOLOGY_NUMA_NODES, TB_KEY_SYSTEM_TOPOLOGY, "numa_nodes", TB_VALUE_COUNT, 0, 3)      \
    X(TB_KEY_TOPOLOGY_CORES, TB_KEY_SYSTEM_TOPOLOGY, "cores", TB_VALUE_COUNT, 0, 3)                \
    X(TB_KEY_TOPOLOGY_LOGICAL_CPUS, TB_KEY_SYSTEM_TOPOLOGY, "logical_cpus", TB_VALUE_COUNT, 0, 3)  \
    X(TB_KEY_TOPOLOGY_CACHES, TB_KEY_SYSTEM_TOPOLOGY, "caches", TB_VALUE_LIST, 0, 3)               \
    X(TB_KEY_TOPOLOGY_CORE_KINDS, TB_KEY_SYSTEM_TOPOLOGY, "core_kinds", TB_VALUE_LIST, 0, 3)       \
    /* system.topology.caches[] */                                                                 \
    X(TB_KEY_CACHE_LEVEL, TB_KEY_TOPOLOGY_CACHES, "level", TB_VALUE_COUNT, 0, 3)                   \
    X(TB_KEY_CACHE_TYPE, TB_KEY_TOPOLOGY_CACHES, "type", TB_VALUE_TEXT, 0, 3)                      \
    X(TB_KEY_CACHE_SIZE_BYTES, TB_KEY_TOPOLOGY_CACHES, "size_bytes", TB_VALUE_COUNT, 1, 3)         \
    X(TB_KEY_CACHE_COUNT, TB_KEY_TOPOLOGY_CACHES, "count", TB_VALUE_COUNT, 0, 3)                   \
    /* system.topology.core_kinds[] */                                                             \
    X(TB_KEY_KIND_CPUS, TB_KEY_TOPOLOGY_CORE_KINDS, "cpus", TB_VALUE_LIST, 0, 3)                   \
    X(TB_KEY_KIND_EFFICIENCY, TB_KEY_TOPOLOGY_CORE_KINDS, "efficiency", TB_VALUE_COUNT, 0, 3)      \
    X(TB_KEY_KIND_NAME, TB_KEY_TOPOLOGY_CORE_KINDS, "name", TB_VALUE_TEXT, 1, 3)                   \
    /* settings */                                                                                 \
    X(TB_KEY_SETTINGS_MODE, TB_KEY_SETTINGS, "mode", TB_VALUE_TEXT, 0, 1)                          \
    X(TB_KEY_SETTINGS_TIME_PER_KERNEL, TB_KEY_SETTINGS, "time_per_kernel", TB_VALUE_NUMBER, 0, 1)  \
    X(TB_KEY_SETTINGS_THREADS, TB_KEY_SETTINGS, "threads", TB_VALUE_COUNT, 0, 1)                   \
    X(TB_KEY_SETTINGS_PLACEMENT, TB_KEY_SETTINGS, "placement", TB_VALUE_TEXT, 1, 3)                \
    /* The thread counts of a sweep, ascending: each one run of builds[].runs[], in this order. */ \
    X(TB_KEY_SETTINGS_SWEEP, TB_KEY_SETTINGS, "sweep", TB_VALUE_LIST, TB_KEY_WHERE_IT_APPLIES, 3)  \
    /* builds[] */                                                                                 \
    X(TB_KEY_BUILD_NAME, TB_KEY_BUILDS, "name", TB_VALUE_TEXT, 0, 1)                               \
    X(TB_KEY_BUILD_SCORE, TB_KEY_BUILDS, "score", TB_VALUE_NUMBER, 0, 1)                           \
    X(TB_KEY_BUILD_OPTIMIZED_RATIO, TB_KEY_BUILDS, "optimized_ratio", TB_VALUE_NUMBER, 0, 1)       \
    X(TB_KEY_BUILD_COMPILE_FLAGS, TB_KEY_BUILDS, "compile_flags", TB_VALUE_TEXT, 1, 2)             \
    X(TB_KEY_BUILD_TARGET, TB_KEY_BUILDS, "instruction_set_target", TB_VALUE_TEXT, 1, 2)           \
    X(TB_KEY_BUILD_ARCHITECTURE, TB_KEY_BUILDS, "architecture", TB_VALUE_TEXT, 1, 2)               \
    X(TB_KEY_BUILD_VERIFICATION, TB_KEY_BUILDS, "verification", TB_VALUE_OBJECT, 1, 2)             \
    X(TB_KEY_BUILD_RUNS, TB_KEY_BUILDS, "runs", TB_VALUE_LIST, 0, 1)                               \
    /* builds[].verification */                                                                    \
    X(TB_KEY_VERIFICATION_PASSED, TB_KEY_BUILD_VERIFICATION, "passed", TB_VALUE_BOOLEAN, 0, 2)     \
    X(TB_KEY_VERIFICATION_DIFFERENCE, TB_KEY_BUILD_VERIFICATION, "largest_relative_difference",    \
      TB_VALUE_NUMBER, 0, 2)                                                                       \
    /* builds[].runs[] */                                                                          \
    X(TB_KEY_RUN_NAME, TB_KEY_BUILD_RUNS, "name", TB_VALUE_TEXT, 0, 1)                             \
    X(TB_KEY_RUN_THREADS, TB_KEY_BUILD_RUNS, "threads", TB_VALUE_COUNT, 1, 1)                      \
    X(TB_KEY_RUN_TIME_PER_KERNEL, TB_KEY_BUILD_RUNS, "time_per_kernel", TB_VALUE_NUMBER, 1, 1)     \
    X(TB_KEY_RUN_COPY_OF, TB_KEY_BUILD_RUNS, "copy_of", TB_VALUE_TEXT, 1, 1)                       \
    X(TB_KEY_RUN_SCORE, TB_KEY_BUILD_RUNS, "score", TB_VALUE_NUMBER, 0, 1)                         \
    X(TB_KEY_RUN_MP_RATIO, TB_KEY_BUILD_RUNS, "mp_ratio", TB_VALUE_NUMBER, 0, 1)                   \
    X(TB_KEY_RUN_MAXIMUM, TB_KEY_BUILD_RUNS, "maximum", TB_VALUE_NUMBER, 0, 1)                     \
    X(TB_KEY_RUN_AVERAGE, TB_KEY_BUILD_RUNS, "average", TB_VALUE_NUMBER, 0, 1)                     \
    X(TB_KEY_RUN_GEOMETRIC, TB_KEY_BUILD_RUNS, "geometric", TB_VALUE_NUMBER, 0, 1)                 \
    X(TB_KEY_RUN_HARMONIC, TB_KEY_BUILD_RUNS, "harmonic", TB_VALUE_NUMBER, 0, 1)                   \
    X(TB_KEY_RUN_MINIMUM, TB_KEY_BUILD_RUNS, "minimum", TB_VALUE_NUMBER, 0, 1)                     \
    X(TB_KEY_RUN_KERNELS, TB_KEY_BUILD_RUNS, "kernels", TB_VALUE_LIST, 0, 1)                       \
    X(TB_KEY_RUN_PLACEMENT, TB_KEY_BUILD_RUNS, "placement", TB_VALUE_LIST, 1, 3)                   \
    /* builds[].runs[].kernels[] */                                                                \
    X(TB_KEY_KERNEL_NUMBER, TB_KEY_RUN_KERNELS, "number", TB_VALUE_COUNT, 0, 1)                    \
    X(TB_KEY_KERNEL_NAME, TB_KEY_RUN_KERNELS, "name", TB_VALUE_TEXT, 0, 1)                         \
    X(TB_KEY_KERNEL_SPEED, TB_KEY_RUN_KERNELS, "speed", TB_VALUE_NUMBER, 0, 1)                     \
    /* builds[].runs[].placement[] */                                                              \
    X(TB_KEY_PLACE_CPUS, TB_KEY_RUN_PLACEMENT, "cpus", TB_VALUE_LIST, 0, 3)                        \
    X(TB_KEY_PLACE_CORE_KIND, TB_KEY_RUN_PLACEMENT, "core_kind", TB_VALUE_COUNT, 1, 3)

/* The type of the elements of each list whose elements are no objects, as X(id, type); the
 * elements of a list that holds keys of its own are objects of those keys. A new list of plain
 * values gets a line here, so that the record's JSON Schema says what it holds. */
#define TB_RECORD_LIST_ITEM_LIST(X)                                                                \
    X(TB_KEY_SYSTEM_WARNINGS, TB_VALUE_TEXT)                                                       \
    X(TB_KEY_SETTINGS_SWEEP, TB_VALUE_COUNT)                                                       \
    X(TB_KEY_KIND_CPUS, TB_VALUE_COUNT)                                                            \
    X(TB_KEY_PLACE_CPUS, TB_VALUE_COUNT)

#define TB_RECORD_KEY_ENUMERATOR(id, parent, name, type, nullable, format) id,
enum { TB_KEY_NONE = -1, TB_RECORD_KEY_LIST(TB_RECORD_KEY_ENUMERATOR) TB_RECORD_KEY_COUNT };
#undef TB_RECORD_KEY_ENUMERATOR

/* One key of the record, as in TB_RECORD_KEY_LIST. */
typedef struct tb_record_key_t {
    const char* name;
    int parent;
    int type;
    int nullable;
    int format;
} tb_record_key_t;

/* The keys, indexed by TB_KEY_... */
TB_API extern const tb_record_key_t TB_RECORD_KEYS[TB_RECORD_KEY_COUNT];

#ifdef __cplusplus
}
#endif

#endif
