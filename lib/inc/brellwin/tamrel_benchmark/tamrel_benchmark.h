/* The benchmark library's interface: a context with its settings, the benchmark run and the
 * report writers. Every operation returns an int status (TB_STATUS_...) and prints nothing. */
#ifndef BRELLWIN_TAMREL_BENCHMARK_TAMREL_BENCHMARK_H
#define BRELLWIN_TAMREL_BENCHMARK_TAMREL_BENCHMARK_H

#include "brellwin/tamrel_benchmark/constants.h"
#include "brellwin/tamrel_benchmark/export.h"
#include "brellwin/tamrel_benchmark/types.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every status of the library, as X(name, value, text): the value is what an operation returns,
 * the text a short lower-case sentence for messages (tb_status_text). Values never change, since
 * callers keep them, so a new status goes at the end. The enumeration, TB_STATUS_COUNT and the
 * texts are all made from this list. */
#define TB_STATUS_LIST(X)                                                                          \
    X(TB_STATUS_OK, 0, "success")                                                                  \
    /* A required pointer (the context or where an answer goes) was null: nothing changed. */      \
    X(TB_STATUS_NULL_POINTER, 1, "a required pointer was null")                                    \
    /* An argument was refused (a setting then keeps its value), a count exceeds what was          \
     * detected, or the settings make no plan that can run. */                                     \
    X(TB_STATUS_REFUSED, 2, "an argument was refused or exceeds what was detected")                \
    /* A report file could not be opened, written or closed; errno tells why. */                   \
    X(TB_STATUS_FILE_ERROR, 3, "a report file could not be opened, written or closed")             \
    /* An engine thread, its argument block or the run's arrays could not be had: the benchmark    \
     * stopped after joining the threads it had started; tb_get_run_failure tells which. */        \
    X(TB_STATUS_THREAD_START_FAILED, 4,                                                            \
      "an engine thread, its argument block or the run's arrays could not be had")                 \
    /* A planned run needs more engine threads than tb_get_max_thread_count allows: nothing was    \
     * run. */                                                                                     \
    X(TB_STATUS_TOO_MANY_THREADS, 5,                                                               \
      "a planned run needs more engine threads than this machine can run")                         \
    /* An engine build computed a checksum or a count of operations other than the one it must     \
     * give, so its speed would mean nothing: nothing was run; tb_get_verification_failure tells   \
     * which build, where and what. */                                                             \
    X(TB_STATUS_VERIFICATION_FAILED, 6,                                                            \
      "an engine build computed a wrong result in its verification")                               \
    /* An engine thread or a verification pass could not get the memory of its records: the        \
     * benchmark stopped (after joining the run's threads); tb_get_run_failure tells which. */     \
    X(TB_STATUS_ENGINE_OUT_OF_MEMORY, 7,                                                           \
      "an engine thread or a verification pass could not get its memory")                          \
    /* The library could not get the memory an operation needed (a copy of a text, a report        \
     * being made): nothing changed; errno is ENOMEM. */                                           \
    X(TB_STATUS_OUT_OF_MEMORY, 8, "the library could not get the memory it needed")

#define TB_STATUS_ENUMERATOR(name, value, text) name = (value),
enum { TB_STATUS_LIST(TB_STATUS_ENUMERATOR) };
#undef TB_STATUS_ENUMERATOR

/* One past the last status: one for each entry of the list, whose values run from 0 without a
 * gap. Each entry adds a term to a sum, which parentheses would break. */
#define TB_STATUS_ONE_MORE(name, value, text) +1 /* NOLINT(bugprone-macro-parentheses) */
enum { TB_STATUS_COUNT = 0 TB_STATUS_LIST(TB_STATUS_ONE_MORE) };
#undef TB_STATUS_ONE_MORE

/* The text of a status in TB_STATUS_LIST, for messages; "unknown status" for a value that is no
 * TB_STATUS_... The text is static. */
TB_API const char* tb_status_text(int status);

/* The library's handle; callers hold only a pointer to it. */
typedef struct tb_context_t tb_context_t;

/* Receives the data pointer given with it, a percentage from 0 to 100 and a message that is
 * valid only during the call. Called on an engine thread while runs execute. */
typedef int (*tb_progress_callback_t)(void* data, int percent, const char* message);

/* A new context with the defaults, the processor name and the logical processor count; null
 * when memory cannot be had. */
TB_API tb_context_t* tb_init(void);
/* TB_STATUS_NULL_POINTER for null; else releases the context and its texts: TB_STATUS_OK. */
TB_API int tb_cleanup(tb_context_t* context);

/* Every setter answers a null context with TB_STATUS_NULL_POINTER and changes nothing then;
 * a refused value (TB_STATUS_REFUSED unless said otherwise) leaves the setting as it was. */

/* The thread count setting; 0 means automatic (the detected count). TB_STATUS_REFUSED for a
 * negative count (nothing stored); TB_STATUS_REFUSED also when the count exceeds the detected
 * one, but then it is stored all the same. */
TB_API int tb_set_core_count_limit(tb_context_t* context, int count);
/* Stores both; either may be null. */
TB_API int tb_set_progress_callback(tb_context_t* context, void* data,
                                    tb_progress_callback_t callback);
/* The longest time per kernel that tb_set_execution_time accepts, in seconds: one hour, so a
 * Manual benchmark of 72 such measurements already takes three days. */
#define TB_MAX_EXECUTION_TIME 3600.0
/* Seconds per kernel: refused unless finite, not negative and at most TB_MAX_EXECUTION_TIME. */
TB_API int tb_set_execution_time(tb_context_t* context, double seconds);
/* A tb_execution_mode_t; any other value is stored and plans like Full. */
TB_API int tb_set_execution_mode(tb_context_t* context, int mode);
/* For tb_set_optimization: a Manual benchmark of two runs, the Non optimized build's and then
 * the Optimized build's, each with the same threads and time per kernel. */
enum { TB_BOTH_BUILDS = 2 };
/* Selects the build of a Manual run (TB_NON_OPTIMIZED, TB_OPTIMIZED) or both builds
 * (TB_BOTH_BUILDS); refused for any other value. */
TB_API int tb_set_optimization(tb_context_t* context, int optimization);
/* The context keeps a copy of the text. TB_STATUS_REFUSED for a null text and
 * TB_STATUS_OUT_OF_MEMORY when the copy cannot be had; the comment is unchanged then. */
TB_API int tb_set_comment(tb_context_t* context, const char* comment);
/* How the engine threads of a run are placed on the processors. */
typedef enum tb_placement_t {
    /* By the machine's topology (the default): a run's threads on distinct cores, the fastest
     * kind of core first, each thread of a run of several bound to its core or CPU; a lone thread
     * may run on any CPU of the fastest kind. Without a topology, each thread of a run of several
     * is bound to one CPU in the order of the process's mask. */
    TB_PLACEMENT_TOPOLOGY = 0,
    /* Every thread left to the operating system's scheduler. */
    TB_PLACEMENT_SCHEDULER = 1
} tb_placement_t;
/* A tb_placement_t; refused for any other value. */
TB_API int tb_set_placement(tb_context_t* context, int placement);

/* TB_STATUS_NULL_POINTER when a pointer is null (nothing written); else TB_STATUS_OK. */
TB_API int tb_get_system_info(const tb_context_t* context, tb_system_info_t* info);

/* What one engine build was compiled as and runs as. */
typedef struct tb_build_info_t {
    /* The instruction-set target spelt as -march spells it ("x86-64-v2", "x86-64-v3",
     * "znver3", "armv8-a"); for a dispatched build the copy chosen (or forced) on this machine;
     * for a "native" build the target that native resolved to at configure time; "" when the
     * build has no target (the unoptimised build). */
    char target[32];
    /* The processor architecture the library was built for ("x86_64", "aarch64"). */
    char architecture[16];
    /* The engine build's compile flags as CMake passed them, blank-separated. */
    char flags[512];
} tb_build_info_t;

/* TB_STATUS_NULL_POINTER for a null pointer, TB_STATUS_REFUSED for a build that is no
 * TB_NON_OPTIMIZED/TB_OPTIMIZED, else TB_STATUS_OK with info filled. */
TB_API int tb_get_build_info(const tb_context_t* context, int build, tb_build_info_t* info);

/* One copy of the optimised engine that the library holds. A library built for several
 * instruction-set targets holds one copy per target and runs, as the Optimized build, the best
 * copy that this processor and its operating system can run; a library built for one target
 * holds one copy and runs it on any processor. */
typedef struct tb_engine_copy_t {
    /* The target as -march spells it (as tb_build_info_t.target). */
    char target[32];
    /* Non-zero when this processor and its operating system can run the copy. */
    int runnable;
} tb_engine_copy_t;

/* The number of copies of the optimised engine; 0 for a null context. */
TB_API int tb_get_optimized_copy_count(const tb_context_t* context);
/* TB_STATUS_NULL_POINTER for a null pointer, TB_STATUS_REFUSED for an index outside 0 to
 * tb_get_optimized_copy_count - 1, else 0 with copy filled; the copies come in the order they
 * were built in, the lowest target first. */
TB_API int tb_get_optimized_copy(const tb_context_t* context, int index, tb_engine_copy_t* copy);
/* Makes the copy of that target the Optimized build, for a like-for-like comparison with another
 * machine. TB_STATUS_NULL_POINTER for a null pointer; TB_STATUS_REFUSED, with the choice left as
 * it was, when no copy has that target or this processor cannot run it; else 0. */
TB_API int tb_set_optimized_target(tb_context_t* context, const char* target);

/* Why the last tb_run_benchmark stopped early. After TB_STATUS_THREAD_START_FAILED:
 * thread_number (from 1) of the thread that could not be had in a run of thread_count threads,
 * and error, an errno value. After TB_STATUS_ENGINE_OUT_OF_MEMORY: the same for the first thread,
 * in start order, that could not get its memory (error ENOMEM); thread_number and thread_count 0
 * when it was a verification pass (tb_get_verification_failure names its build). After
 * TB_STATUS_TOO_MANY_THREADS: thread_number 0, thread_count the refused count, error 0. All zero
 * after a complete benchmark. */
typedef struct tb_run_failure_t {
    int thread_number;
    int thread_count;
    int error;
} tb_run_failure_t;

/* Which value of a verification pass differs from the expected one. */
enum { TB_VERIFIED_CHECKSUM = 0, TB_VERIFIED_OPERATIONS = 1 };

/* After TB_STATUS_VERIFICATION_FAILED: the build (TB_NON_OPTIMIZED or TB_OPTIMIZED), the
 * section (0 long, 1 medium, 2 short loops), the kernel (1 to 24) and the value (a
 * TB_VERIFIED_...) of the first difference, in section and kernel order, with the value the
 * build must compute and the one it computed (operations are whole numbers). After
 * TB_STATUS_ENGINE_OUT_OF_MEMORY from a verification pass: its build, with kernel 0 and the rest
 * zero. All zero otherwise. */
typedef struct tb_verification_failure_t {
    int optimization;
    int section;
    int kernel;
    int value;
    double expected;
    double computed;
} tb_verification_failure_t;

/* Runs a benchmark with the context's settings into result, which it clears and fills.
 * It plans the runs, verifies every engine build the plan uses against the expected checksums
 * and counted operations, runs them one after another, scores them and sends 100 and "Done!" to
 * the progress callback. The settings stay as set; what ran is kept for tb_get_benchmark_record.
 * Statuses:
 * - TB_STATUS_OK: the benchmark ran to its end.
 * - TB_STATUS_NULL_POINTER: a pointer is null; nothing written.
 * - TB_STATUS_REFUSED: the settings make no plan that can run (a Manual or Workstation run needs
 *   a thread count setting of at least 1); nothing run.
 * - TB_STATUS_TOO_MANY_THREADS, TB_STATUS_VERIFICATION_FAILED: nothing run (see the failure
 *   records above).
 * - TB_STATUS_THREAD_START_FAILED, TB_STATUS_ENGINE_OUT_OF_MEMORY: the benchmark stopped early. */
TB_API int tb_run_benchmark(tb_context_t* context, tb_result_t* result);
/* TB_STATUS_NULL_POINTER when a pointer is null; else TB_STATUS_OK with the failure of the last
 * benchmark copied out. */
TB_API int tb_get_run_failure(const tb_context_t* context, tb_run_failure_t* failure);
/* TB_STATUS_NULL_POINTER when a pointer is null; else TB_STATUS_OK with the verification
 * failure of the last benchmark copied out. */
TB_API int tb_get_verification_failure(const tb_context_t* context,
                                       tb_verification_failure_t* failure);
/* The most engine threads one run may use on this machine; 0 for a null context. */
TB_API int tb_get_max_thread_count(const tb_context_t* context);

/* What can make a benchmark's figures mislead on this machine with this library. */
typedef struct tb_measurement_warnings_t {
    /* The first processor frequency governor other than "performance" (for example
     * "powersave"): the processors then change their clock with the load. Empty when every
     * governor that can be read is "performance", or none can be read. */
    char frequency_governor[32];
    /* Non-zero when the library was built with sanitizers, which also instrument the kernels. */
    int sanitized;
    /* Non-zero when the library's code outside the engine was built without optimisation (the
     * engine's own flags are fixed). */
    int unoptimized;
} tb_measurement_warnings_t;

/* TB_STATUS_NULL_POINTER when a pointer is null; else TB_STATUS_OK with the warnings filled. */
TB_API int tb_get_measurement_warnings(const tb_context_t* context,
                                       tb_measurement_warnings_t* warnings);

/* Room for the warnings of a benchmark and for each one's text. */
enum { TB_WARNING_CAPACITY = 5, TB_WARNING_TEXT_SIZE = 256 };

/* The warnings a benchmark with the context's settings gets: one lower-case sentence each, for a
 * program to print after its name ("prog: text"). In this order: threads that share processors
 * (a thread count setting above the usable processors, within tb_get_max_thread_count), a
 * frequency governor other than "performance", a library built with sanitizers, a library built
 * without optimisation, a processor topology that cannot be read (so the threads are placed in
 * the order of the process's mask). */
typedef struct tb_warning_texts_t {
    int count;
    char texts[TB_WARNING_CAPACITY][TB_WARNING_TEXT_SIZE];
} tb_warning_texts_t;

/* TB_STATUS_NULL_POINTER when a pointer is null; else TB_STATUS_OK with the texts filled. */
TB_API int tb_get_warning_texts(const tb_context_t* context, tb_warning_texts_t* warnings);

/* The warnings of the last benchmark's runs, in the same form: one for each engine thread that
 * did not run where it was placed (the system refused its binding, or it found itself on other
 * CPUs than planned), which its benchmark record shows where it ran; past TB_WARNING_CAPACITY,
 * the last one says how many threads more. None before the first benchmark. */
TB_API int tb_get_run_warning_texts(const tb_context_t* context, tb_warning_texts_t* warnings);

/* Writes the text report (CR LF line ends) to path, through a new file next to it that replaces
 * the previous report only once it is whole and synced. The record's date and comment are read
 * no further than their arrays. Statuses:
 * - TB_STATUS_OK: written.
 * - TB_STATUS_NULL_POINTER: a null path.
 * - TB_STATUS_FILE_ERROR, errno telling why, the previous report left as it was: the file cannot
 *   be created, written, synced or renamed; path names something other than a regular file,
 *   which is never followed or replaced (EISDIR for a folder, EEXIST for a link, FIFO, device or
 *   socket); an empty path (ENOENT).
 * - TB_STATUS_OUT_OF_MEMORY (errno ENOMEM): the new file's name cannot be had. */
TB_API int tb_result_print_text(tb_result_t result, const char* path);
/* Writes the HTML report (LF line ends) to path; statuses as tb_result_print_text. */
TB_API int tb_result_print_html(tb_result_t result, const char* path);

/* Removes the temporary file of every report that this process is writing (up to 8 at once),
 * so that a program ending on a signal leaves no cut report behind; each of those reports then
 * fails and the previous report of its name stays as it was. Async-signal-safe: it reads
 * lock-free flags and calls unlink, and keeps errno. The library installs no signal handler: a
 * program that wants this calls it from its own handler for the signals that end it (such as
 * SIGINT, SIGTERM and SIGHUP) and then ends as the signal asks. Names are taken relative to the
 * current folder at the call. Returns TB_STATUS_OK. */
TB_API int tb_remove_unfinished_reports(void);

/* Version of the JSON record that tb_result_print_json writes; a reader refuses a newer one. */
enum { TB_JSON_FORMAT_VERSION = 3 };

/* The settings a benchmark was started with. The result record does not hold them, so the JSON
 * record takes them from the caller. */
typedef struct tb_benchmark_settings_t {
    /* tb_execution_mode_t; any value but Manual and Workstation plans, and is recorded, as Full. */
    int execution_mode;
    /* The thread count setting: the count asked for, or the detected one when automatic. */
    int thread_count;
    /* Seconds per kernel. */
    double execution_time;
} tb_benchmark_settings_t;

/* The context's settings as they stand, the defaults where nothing was set: so that a caller
 * shows the library's own time per kernel and detected thread count instead of keeping copies.
 * TB_STATUS_NULL_POINTER when a pointer is null (nothing written). */
TB_API int tb_get_settings(const tb_context_t* context, tb_benchmark_settings_t* settings);

/* What filled one slot of the result record. */
typedef struct tb_run_record_t {
    /* Non-zero when a run filled the slot: its own run, or the run the scoring copied into it. */
    int valid;
    /* Engine threads and seconds per kernel of the run whose figures the slot holds. */
    int thread_count;
    double execution_time;
    /* For a slot the scoring filled with another run's figures (Quad core on 2 to 4 threads,
     * Multi and Quad core on one thread), that run's type (tb_run_type_t); -1 otherwise. */
    int copy_of;
} tb_run_record_t;

/* What limits the usable processor count. */
typedef enum tb_core_count_source_t {
    /* The processors online. */
    TB_CORES_FROM_ONLINE = 0,
    /* The process's affinity mask (as taskset sets it), with fewer CPUs than are online. */
    TB_CORES_FROM_AFFINITY = 1,
    /* A cgroup CPU quota that allows fewer whole CPUs than the others. */
    TB_CORES_FROM_QUOTA = 2
} tb_core_count_source_t;

/* The processors a benchmark could use, and the facts the count came from. */
typedef struct tb_core_counts_t {
    /* The usable count (the reports' detected count); below 1 when unknown. */
    int usable;
    /* tb_core_count_source_t: which of the three below gave it. */
    int source;
    /* Processors online and CPUs in the affinity mask; below 1 when unknown. */
    int online;
    int affinity;
    /* Whole CPUs the cgroup CPU quota allows; 0 when there is none. */
    int quota;
} tb_core_counts_t;

/* The verification pass of one engine build in a benchmark. */
typedef struct tb_build_verification_t {
    /* Non-zero when the build's pass gave the expected values; 0 when the benchmark did not use
     * the build, or stopped before its pass. */
    int passed;
    /* The largest difference of a checksum from its expected value, relative to the larger of
     * the two: 0 for the unoptimised build, which must agree bit for bit; for the optimised build
     * what its fused multiply-adds changed, within the tolerance. */
    double largest_relative_difference;
} tb_build_verification_t;

/* Logical CPU numbers, ascending. */
typedef struct tb_cpu_list_t {
    const int* cpus;
    int count;
} tb_cpu_list_t;

/* The caches of one level, type and size that as many logical CPUs share. */
typedef struct tb_cache_record_t {
    int level;
    /* "unified", "data" or "instruction". */
    const char* type;
    /* In bytes, at most 2^53 (the largest whole number a JSON number holds exactly); -1 when
     * unknown: hwloc gave a larger size, which no cache has. */
    long long size_bytes;
    /* Logical CPUs that share each of them, and how many of them the machine has. */
    int count;
    int instances;
} tb_cache_record_t;

/* One kind of core: its logical CPUs, hwloc's efficiency rank (0 the slowest; -1 when hwloc
 * cannot rank the kinds) and hwloc's CoreType ("IntelCore"), null when the system names none. */
typedef struct tb_core_kind_record_t {
    tb_cpu_list_t cpus;
    int efficiency;
    const char* name;
} tb_core_kind_record_t;

/* Where one engine thread ran: the logical CPUs it was allowed to run on, and the index of their
 * kind of core in core_kinds (-1 when they are of several kinds, or there is no topology). */
typedef struct tb_thread_place_t {
    tb_cpu_list_t cpus;
    int core_kind;
} tb_thread_place_t;

/* The placement a record names when no topology could be used: each thread of a run of several
 * bound to one CPU in the order of the process's mask. */
enum { TB_PLACED_IN_MASK_ORDER = 2 };

/* The machine's processor topology as hwloc sees it, and where each run's threads ran. */
typedef struct tb_placement_record_t {
    /* TB_PLACEMENT_TOPOLOGY, TB_PLACEMENT_SCHEDULER, or TB_PLACED_IN_MASK_ORDER when the
     * topology could not be used. */
    int rule;
    /* Non-zero when hwloc gave a topology; the counts, caches and kinds are of the whole
     * machine then, and zero or empty otherwise. */
    int topology_known;
    int packages;
    int numa_nodes;
    int cores;
    int logical_cpus;
    const tb_cache_record_t* caches;
    int cache_count;
    /* Slowest first. */
    const tb_core_kind_record_t* core_kinds;
    int core_kind_count;
    /* Indexed like tb_result_t: the places of the threads of the run that filled the slot (not of
     * a copy the scoring made), in start order; place_counts of them. */
    const tb_thread_place_t* places[TB_OPTIMIZATION_COUNT][TB_RUN_TYPE_COUNT];
    int place_counts[TB_OPTIMIZATION_COUNT][TB_RUN_TYPE_COUNT];
} tb_placement_record_t;

/* A thread-count sweep: a Manual benchmark of one run per thread count, in ascending order. */
enum { TB_SWEEP_CAPACITY = 32 };

/* One point of a sweep: the run of thread_count threads, as a slot of the result record holds
 * it (valid once it ran). */
typedef struct tb_sweep_point_t {
    int thread_count;
    double execution_time;
    tb_run_result_t result;
    /* The repetitions the figures are the medians of (tb_sweep_median), with the least and the
     * greatest score among them; 1 and the score itself for a single benchmark. */
    int repetitions;
    double score_minimum;
    double score_maximum;
    /* Where its threads ran, in start order (place_count of them, 0 when unknown); borrowed from
     * the context, valid until its next benchmark or tb_cleanup. */
    const tb_thread_place_t* places;
    int place_count;
    /* The cores its threads ran on, by the topology (0 when unknown, as for threads left to the
     * scheduler): fewer than thread_count when threads share cores. */
    int core_count;
} tb_sweep_point_t;

/* The runs of a sweep: its counts, and per build (TB_NON_OPTIMIZED, TB_OPTIMIZED) the points
 * that ran, ascending (point_counts[build] of them; 0 for a build the sweep did not run). A plain
 * value: a caller may copy it, and the places stay borrowed. */
typedef struct tb_sweep_record_t {
    int count;
    int thread_counts[TB_SWEEP_CAPACITY];
    int point_counts[TB_OPTIMIZATION_COUNT];
    tb_sweep_point_t points[TB_OPTIMIZATION_COUNT][TB_SWEEP_CAPACITY];
} tb_sweep_record_t;

/* What a benchmark ran, recorded by the run itself: the settings it was started with (a run
 * never changes them), what filled each slot of the result record, and the machine, the builds
 * and the times it ran with. */
typedef struct tb_benchmark_record_t {
    /* The mode as set (any value but Manual and Workstation planned as Full), the thread count
     * setting (the detected count when automatic) and the seconds per kernel. */
    tb_benchmark_settings_t settings;
    /* The build of a Manual run (tb_optimization_t), or TB_BOTH_BUILDS. */
    int optimization;
    /* Indexed like tb_result_t: runs[build][run type]. */
    tb_run_record_t runs[TB_OPTIMIZATION_COUNT][TB_RUN_TYPE_COUNT];
    /* Non-zero when a benchmark filled the fields below; zero for a record made from the settings
     * alone, whose machine, builds and times are unknown. */
    int machine_known;
    /* The host's name; the operating system kernel's release and the machine's architecture, as
     * uname gives them; the physical memory in bytes (0 when unknown). Empty texts when unknown. */
    char host_name[256];
    char kernel_release[128];
    char architecture[32];
    long long memory_bytes;
    tb_core_counts_t cores;
    /* The processors' frequency governor (the first one other than "performance", else
     * "performance") and the frequency driver; empty where the system shows none. */
    char frequency_governor[32];
    char frequency_driver[64];
    /* Per build (TB_NON_OPTIMIZED, TB_OPTIMIZED): what tb_get_build_info gives, and its
     * verification in this benchmark. */
    tb_build_info_t builds[TB_OPTIMIZATION_COUNT];
    tb_build_verification_t verification[TB_OPTIMIZATION_COUNT];
    /* What tb_get_warning_texts gave when the benchmark started. */
    tb_warning_texts_t warnings;
    /* Start and end, in ISO 8601 local time with the offset from UTC ("2026-12-19T01:15:42+01:00"),
     * empty when the clock could not be read; the wall time between them in seconds. */
    char start_time[32];
    char end_time[32];
    double wall_time;
    /* The topology and the threads' places, which the context keeps unchanged until tb_cleanup:
     * a later benchmark never changes what a record, or a copy of it, points to. Null in a record
     * made from the settings alone. */
    const tb_placement_record_t* placement;
    /* The runs of a sweep (tb_set_sweep): owned by the context like the placement, or by the
     * caller that fills it (tb_sweep_median); null when the benchmark was no sweep. The result
     * record's Manual slots hold the first count's runs. */
    const tb_sweep_record_t* sweep;
} tb_benchmark_record_t;

/* TB_STATUS_NULL_POINTER when a pointer is null; else TB_STATUS_OK with the record of the last
 * benchmark copied out: what it ran up to where it stopped, if it stopped early; no slot filled
 * before the first benchmark. */
TB_API int tb_get_benchmark_record(const tb_context_t* context, tb_benchmark_record_t* record);

/* Writes the JSON record of the results and of what the benchmark ran, as tb_get_benchmark_record
 * gives it (format TB_JSON_FORMAT_VERSION, LF line ends), to path. The record is made whole in
 * memory before the file is opened. TB_STATUS_NULL_POINTER when a pointer is null;
 * TB_STATUS_OUT_OF_MEMORY when memory for the record cannot be had (errno ENOMEM, no file
 * touched); otherwise statuses as tb_result_print_text. */
TB_API int tb_benchmark_print_json(tb_result_t result, const tb_benchmark_record_t* record,
                                   const char* path);
/* Writes the HTML report as tb_result_print_html does and, after all of its content, a section
 * naming the engine builds that the benchmark ran with, as the record gives them: each build's
 * instruction-set target, architecture and compile flags. A record that knows no machine
 * (machine_known 0) adds nothing. TB_STATUS_NULL_POINTER when a pointer is null; otherwise
 * statuses as tb_result_print_text. */
TB_API int tb_benchmark_print_html(tb_result_t result, const tb_benchmark_record_t* record,
                                   const char* path);
/* Repetitions of one benchmark (the same settings on the same context, count at least 1): into
 * median, the first repetition's record with every figure (each score, ratio, statistic and
 * kernel speed) replaced by its median over the repetitions; a figure that is NaN in some
 * repetitions is the median of the others. TB_STATUS_NULL_POINTER for a null pointer,
 * TB_STATUS_REFUSED for a count below 1 (nothing written), else TB_STATUS_OK. */
TB_API int tb_result_median(const tb_result_t* results, int count, tb_result_t* median);
/* The HTML report of repetitions: the page tb_benchmark_print_html writes for their median
 * (tb_result_median) and, after all of its content, a "Repetitions" section with the median,
 * minimum, maximum and coefficient of variation of every score and the kernels whose speeds
 * vary most. The record (any repetition's) tells which slots are copies of another run; they are
 * not listed twice. TB_STATUS_NULL_POINTER when a pointer is null, TB_STATUS_REFUSED for a count
 * below 1; otherwise statuses as tb_result_print_text. */
TB_API int tb_repetitions_print_html(const tb_result_t* repetitions, int count,
                                     const tb_benchmark_record_t* record, const char* path);
/* tb_benchmark_print_json for a caller that holds only the settings: each slot is taken to hold
 * what a complete benchmark with these settings puts there (its planned run, or the copy the
 * scoring makes), a Manual run in the build whose Manual slot is filled. Same statuses. */
TB_API int tb_result_print_json(tb_result_t result, const tb_benchmark_settings_t* settings,
                                const char* path);

/* The reports of a benchmark, in the order a program writes them under one base name: the HTML
 * page (".html"), the text report (".txt") and the JSON record (".json"). */
enum { TB_REPORT_COUNT = 3 };
/* The suffix of report number `report` (0 to TB_REPORT_COUNT - 1); null for another number. */
TB_API const char* tb_report_suffix(int report);
/* Writes report number `report` of the result and its benchmark record to path, as
 * tb_benchmark_print_html, tb_result_print_text and tb_benchmark_print_json do.
 * TB_STATUS_NULL_POINTER when a pointer is null; TB_STATUS_REFUSED for a number outside 0 to
 * TB_REPORT_COUNT - 1; otherwise the statuses of that writer. */
TB_API int tb_benchmark_print_report(int report, tb_result_t result,
                                     const tb_benchmark_record_t* record, const char* path);

/* Decimals for printing a score, statistic or kernel speed with "%.*f": 0 above 100, 1 above
 * 10, 2 above 1, else 3 (so also for zero, negative values and NaN). */
TB_API int tb_score_precision(double value);

/* Whether a report can be written at path, decided as the report writers decide it before they
 * write: the entry there is missing or a regular file, and a new file can be created next to it
 * (one is created and removed again). Looks at the entry and never opens it, so a FIFO there
 * cannot make it wait. TB_STATUS_OK when a report can be written; TB_STATUS_NULL_POINTER for a
 * null path; TB_STATUS_OUT_OF_MEMORY (errno ENOMEM) when the new file's name cannot be had; else
 * TB_STATUS_FILE_ERROR with errno telling why (EISDIR for a folder, EEXIST for a link, FIFO,
 * device or socket, ENOENT for an empty path or a missing folder). */
TB_API int tb_check_report_path(const char* path);

/* Writes size bytes of data to path as the report writers write a report, for a program that
 * makes a report of its own (a page, a table): the same refusal of a path that names something
 * other than a regular file, the same new file next to it (its mode as fopen gives one under the
 * umask), synced and then renamed over path, and listed for tb_remove_unfinished_reports until
 * then. Statuses as tb_result_print_text; TB_STATUS_NULL_POINTER also for null data with a size
 * above 0. */
TB_API int tb_write_report_file(const char* path, const void* data, size_t size);

/* Copies text into out (size bytes; ended by a zero byte whenever size is above 0) with & < > "
 * and ' replaced by their character references, as the HTML report writes its texts, so any
 * text shows as typed in a page. *length (when length is not null) is the length of the whole
 * escaped text, without the zero byte: out holds it cut when that is size or more.
 * TB_STATUS_NULL_POINTER for a null text, or a null out with a size above 0; else TB_STATUS_OK. */
TB_API int tb_html_escape(const char* text, char* out, size_t size, size_t* length);

/* Makes the benchmark a sweep: with the Manual execution mode, one run per count, in the given
 * order, in the build or builds of tb_set_optimization, each at the time per kernel, its threads
 * placed as for any run; the thread count setting is not used. counts: 1 to TB_SWEEP_CAPACITY
 * counts, each at least 1, ascending without repeats; a count of 0 (counts may then be null) ends
 * the sweep. TB_STATUS_REFUSED for anything else, the sweep as it was. tb_run_benchmark refuses
 * (TB_STATUS_REFUSED) a sweep in another execution mode. */
TB_API int tb_set_sweep(tb_context_t* context, const int* counts, int count);
/* The counts the sweep is set to, into counts (room for capacity); *count their number (0 when
 * the benchmark is no sweep). TB_STATUS_NULL_POINTER for a null context or count, or a null
 * counts with a capacity above 0; TB_STATUS_REFUSED when they do not fit (nothing written). */
TB_API int tb_get_sweep(const tb_context_t* context, int* counts, int capacity, int* count);
/* The counts where adding threads changes what they run on, as the machine's topology and the
 * CPUs usable now suggest them: 1, then doubling up to the usable CPUs; the usable cores of the
 * fastest kind; the usable cores; the usable CPUs; ascending without repeats. Statuses as
 * tb_get_sweep; the caller hands them to tb_set_sweep. */
TB_API int tb_get_suggested_sweep(const tb_context_t* context, int* counts, int capacity,
                                  int* count);
/* The runs of the last benchmark's sweep, as its benchmark record points to them.
 * TB_STATUS_NULL_POINTER when a pointer is null; TB_STATUS_REFUSED when it was no sweep. */
TB_API int tb_get_sweep_record(const tb_context_t* context, tb_sweep_record_t* sweep);
/* Repetitions of one sweep (count at least 1, the same counts): into median, the last
 * repetition's record (its places) with every figure of every point replaced by its median over
 * the repetitions, as tb_result_median takes them, and each point's repetitions, least and
 * greatest score. TB_STATUS_NULL_POINTER for a null pointer, TB_STATUS_REFUSED for a count below
 * 1 or repetitions of different counts (nothing written). */
TB_API int tb_sweep_median(const tb_sweep_record_t* repetitions, int count,
                           tb_sweep_record_t* median);

#ifdef __cplusplus
}
#endif

#endif
