// A stand-in for the kernel engine: writes speeds chosen by the test instead of measuring, so
// planning, summing, scoring and progress can be checked in milliseconds. Its verification
// entries hand back the expected values.
#ifndef TAMREL_TESTS_STUB_ENGINE_H
#define TAMREL_TESTS_STUB_ENGINE_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

enum { STUB_RUN_LOG_CAPACITY = 16 };

// Written by the test before a benchmark, only read by the engine threads.
struct stub_engine_config_t {
    // Speed of kernel k per second of execution time, per build: a thread writes
    // speed x execution_time, so Workstation runs (8 x T) stand out.
    double first_thread_speeds[TB_OPTIMIZATION_COUNT][TB_KERNEL_COUNT];
    double other_thread_speeds[TB_OPTIMIZATION_COUNT][TB_KERNEL_COUNT];
    // The first thread calls its progress handler 72 times, in the engine's order.
    bool report_progress;
};

// What the first thread of each run saw; written only by that thread, read after the join.
struct stub_engine_run_t {
    int optimization;
    double execution_time;
};

// A verification pass: its build and how many runs had started before it.
struct stub_verification_t {
    int optimization;
    int runs_before;
};

extern stub_engine_config_t g_stub_engine;
extern stub_engine_run_t g_stub_runs[STUB_RUN_LOG_CAPACITY];
extern int g_stub_run_count;
extern stub_verification_t g_stub_verifications[STUB_RUN_LOG_CAPACITY];
extern int g_stub_verification_count;

// Zero speeds, no progress, empty logs.
void stub_engine_reset();
// The same speed for every kernel of a build.
void stub_engine_set_speeds(int optimization, double first_thread, double other_threads);

#endif
