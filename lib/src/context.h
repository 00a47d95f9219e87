/* The benchmark context: its record, its creation and its start timestamp. Planning, scoring
 * and the progress relay have headers of their own (plan.h, score.h, progress.h). */
#ifndef TAMREL_LIB_SRC_CONTEXT_H
#define TAMREL_LIB_SRC_CONTEXT_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include "platform/thread.h"

#include <stddef.h>
#include <time.h>

enum { TB_TASK_CAPACITY = 10 };

namespace tamrel {
/* The values a build's verification pass must give (verify.h). */
struct ExpectedValues;
/* One compiled copy of the engine (engines.h). */
struct EngineBuild;
} // namespace tamrel

/* One queued run; the run being executed is the one next_task points to. */
typedef struct tb_run_task_t {
    int run_type;
    int optimization;
    int thread_count;
    double execution_time;
} tb_run_task_t;

struct tb_context_t {
    int core_count;
    double execution_time;
    int optimization;
    int execution_mode;
    char* date;
    char* cpu_name;
    int logical_cores;
    char* comment;
    void* callback_data;
    tb_progress_callback_t progress_callback;
    tb_run_task_t* next_task;
    tb_run_task_t tasks[TB_TASK_CAPACITY];
    int task_count;
    /* Internal: not part of the documented record. */
    /* What the last benchmark ran; the settings above stay as the caller set them. */
    tb_benchmark_record_t record;
    /* The monotonic clock at the start of the last benchmark, for its wall time. */
    double start_clock;
    tb_run_failure_t run_failure;
    tb_verification_failure_t verification_failure;
    int max_thread_count;
    /* Seams for tests; calloc and thread_init by default. */
    void* (*allocate_zeroed)(size_t count, size_t size);
    tamrel::ThreadHandle* (*start_thread)(tamrel::ThreadEntry entry, void* argument, int cpu);
    /* More seams for tests: what the engine's threads and verification passes allocate their
     * records with (calloc by default), the expected values of each build's verification pass
     * (VERIFY_EXPECTED_VALUES for both by default) and the folder of the processors' sysfs
     * entries ("/sys/devices/system/cpu" by default). */
    void* (*engine_allocate_zeroed)(size_t count, size_t size);
    /* What releases them, paired with engine_allocate_zeroed (null: free). */
    void (*engine_release)(void* memory, size_t size);
    const tamrel::ExpectedValues* expected_values[TB_OPTIMIZATION_COUNT];
    const char* cpu_sysfs_folder;
    /* The copies of the optimised engine (ENGINE_OPTIMIZED_COPIES by default), the
     * processor's x86-64 level (0 for none) and the copy that runs as the Optimized build: the
     * best that the processor runs, unless tb_set_optimized_target chose another. */
    const tamrel::EngineBuild* optimized_engines;
    int optimized_engine_count;
    int x86_64_level;
    const tamrel::EngineBuild* optimized_engine;
    /* Non-zero (the default): the engine threads of a run of several are bound one per CPU,
     * get_affinity_cpu of their start order; zero leaves every thread to the scheduler. */
    int pin_engine_threads;
    /* Most seconds each engine thread keeps its processor busy before it measures: the warm-up
     * is this or the run's time per kernel, whichever is shorter (0: none). */
    double engine_warm_up_seconds;
};

namespace tamrel {

/* tb_init with the platform's answers given: takes ownership of cpu_name (a heap text or null). */
tb_context_t* context_create(char* cpu_name, int logical_cores);
/* Gives the context the copies of the optimised engine and the processor's x86-64 level, and
 * chooses the copy that runs as the Optimized build. */
void context_set_optimized_engines(tb_context_t* context, const EngineBuild* engines, int count,
                                   int x86_64_level);

/* Whether a time per kernel is one tb_set_execution_time accepts: finite, not negative and at
 * most TB_MAX_EXECUTION_TIME. */
bool context_execution_time_is_valid(double seconds);

/* Replaces the context's date with the current local time. */
int context_fill_timestamp(tb_context_t* context);
/* Replaces the context's date with the given broken-down time. */
int context_fill_timestamp_from(tb_context_t* context, const struct tm* moment);

} // namespace tamrel

#endif
