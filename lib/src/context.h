/* The benchmark context in its four parts (the settings, the machine, the test hooks and the
 * outcome of the last benchmark) and its creation. Planning, the run's outcome, scoring and the
 * progress relay have headers of their own (plan.h, outcome.h, score.h, progress.h). */
#ifndef TAMREL_LIB_SRC_CONTEXT_H
#define TAMREL_LIB_SRC_CONTEXT_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include "platform/thread.h"

#include <stddef.h>

namespace tamrel {

/* The values a build's verification pass must give (verify.h). */
struct ExpectedValues;
/* One compiled copy of the engine (engines.h). */
struct EngineBuild;
/* The machine's processor topology (platform/topology.h). */
struct Topology;
/* What the last benchmark made, as the context keeps it (outcome.h). */
struct OutcomeStore;

/* What the user set: the benchmark's settings (the mode, the thread count setting, the seconds per
 * kernel), the build of a Manual run, the comment and the progress callback. */
struct ContextSettings {
    tb_benchmark_settings_t benchmark;
    int optimization;
    char* comment;
    void* callback_data;
    tb_progress_callback_t progress_callback;
    /* How the engine threads are placed (tb_placement_t; TB_PLACEMENT_TOPOLOGY by default; the
     * speed tools may also set PLACEMENT_MASK_ORDER). The one rule the run places by and records.
     */
    int placement;
    /* The most seconds each engine thread keeps its processor busy before it measures (the
     * warm-up is this or the run's time per kernel, whichever is shorter; 0: none). */
    double engine_warm_up_seconds;
    /* The thread counts of a sweep (tb_set_sweep), ascending; sweep_count 0 for no sweep. */
    int sweep_counts[TB_SWEEP_CAPACITY];
    int sweep_count;
};

/* What the library found: the processor's name and count, the engine threads one run may use, the
 * copies of the optimised engine (ENGINE_OPTIMIZED_COPIES by default), the processor's x86-64
 * level (0 for none) and the copy that runs as the Optimized build: the best that the processor
 * runs, unless tb_set_optimized_target chose another. */
struct ContextMachine {
    char* cpu_name;
    int logical_cores;
    int max_thread_count;
    const EngineBuild* optimized_engines;
    int optimized_engine_count;
    int x86_64_level;
    const EngineBuild* optimized_engine;
    /* The processor topology, to be read at its first use in a context of tb_init (through
     * context_topology; unknown, and no warning, in a context that context_create made alone). */
    Topology* topology;
};

/* The seams for tests. The library's allocator and thread start (calloc and thread_init); what
 * the engine's threads and verification passes allocate their records with (calloc) and release
 * them with (null: free); the expected values of each build's verification pass
 * (VERIFY_EXPECTED_VALUES for both); the folder of the processors' sysfs entries
 * ("/sys/devices/system/cpu"). */
struct ContextHooks {
    void* (*allocate_zeroed)(size_t count, size_t size);
    ThreadHandle* (*start_thread)(ThreadEntry entry, void* argument, const int* cpus,
                                  int cpu_count);
    void* (*engine_allocate_zeroed)(size_t count, size_t size);
    void (*engine_release)(void* memory, size_t size);
    const ExpectedValues* expected_values[TB_OPTIMIZATION_COUNT];
    const char* cpu_sysfs_folder;
};

} // namespace tamrel

/* The library's handle: the settings, the machine and the hooks, which each stage of a run reads
 * as values, and the outcome of the last benchmark, which the run builds as a value of its own
 * and stores here once, at its end. */
struct tb_context_t {
    tamrel::ContextSettings settings;
    tamrel::ContextMachine machine;
    tamrel::ContextHooks hooks;
    tamrel::OutcomeStore* last;
};

namespace tamrel {

/* tb_init with the platform's answers given: takes ownership of cpu_name (a heap text or null). */
tb_context_t* context_create(char* cpu_name, int logical_cores);
/* Gives the context the copies of the optimised engine and the processor's x86-64 level, and
 * chooses the copy that runs as the Optimized build. */
void context_set_optimized_engines(tb_context_t* context, const EngineBuild* engines, int count,
                                   int x86_64_level);

/* The machine's processor topology, read now if the context is still to read it. */
const Topology& context_topology(const ContextMachine& machine);

/* Whether a time per kernel is one tb_set_execution_time accepts: finite, not negative and at
 * most TB_MAX_EXECUTION_TIME. */
bool context_execution_time_is_valid(double seconds);

} // namespace tamrel

#endif
