// Test access to the internals of both engine builds. The test targets compile core.cpp twice
// more with TB_CORE_TEST_NAMESPACE set to core_o0 (unoptimised flags) and core_o3 (optimised
// flags), which puts the internals into these named namespaces instead of an anonymous one; a
// test copy also reads the clock of a thread that has called set_clock_override from the given
// function.
// The shipped library exposes only the entries of each build: its thread entry and its
// verification entry.
#ifndef TAMREL_TESTS_CORE_TESTING_H
#define TAMREL_TESTS_CORE_TESTING_H

#include "core.h"
#include "records.h"

#include <cstdlib>

#define TB_CORE_DECLARE_INTERNALS                                                                  \
    void fill_random_indices(Workspace* work, LoopState* loop);                                    \
    void fill_workspace(Workspace* work, LoopState* loop, long which);                             \
    void report_progress(tb_core_progress_callback_handler_t* callback, int current_kernel,        \
                         int current_run);                                                         \
    long prepare_kernel(Workspace* work, LoopState* loop, long which,                              \
                        tb_core_progress_callback_handler_t* callback);                            \
    long end_repetition(Workspace* work, LoopState* loop, long which);                             \
    void run_kernels(Workspace* work, LoopState* loop,                                             \
                     tb_core_progress_callback_handler_t* callback);                               \
    long grown_call_count(long calls, long factor);                                                \
    double per_call_overhead(double round_seconds, long calls);                                    \
    double net_kernel_seconds(double measured, double charged);                                    \
    long batch_count(double estimate, long repetitions);                                           \
    void run_kernel(Workspace* work, LoopState* loop, long which);                                 \
    void measure_overhead(Workspace* work, LoopState* loop, RunSettings* run);                     \
    void warm_up(Workspace* work, LoopState* loop, double seconds);                                \
    void run_engine(tb_core_args_t* benchmark_args, Workspace* work, LoopState* loop,              \
                    RunSettings* run);                                                             \
    void set_clock_override(double (*clock)());

namespace core_o0 {
TB_CORE_DECLARE_INTERNALS
}
namespace core_o3 {
TB_CORE_DECLARE_INTERNALS
}

#undef TB_CORE_DECLARE_INTERNALS

// The thread and verification entries of the two test copies.
extern "C" void* tb_core_test_entry_o0(void* benchmark_args_as_void);
extern "C" void* tb_core_test_entry_o3(void* benchmark_args_as_void);
extern "C" void tb_core_test_verify_o0(tb_core_verification_t* verification);
extern "C" void tb_core_test_verify_o3(tb_core_verification_t* verification);

// The internals of one build, so a test can run the same case on both.
struct EngineInternals {
    const char* name;
    void (*fill_random_indices)(Workspace* work, LoopState* loop);
    void (*fill_workspace)(Workspace* work, LoopState* loop, long which);
    long (*prepare_kernel)(Workspace* work, LoopState* loop, long which,
                           tb_core_progress_callback_handler_t* callback);
    long (*end_repetition)(Workspace* work, LoopState* loop, long which);
    void (*run_kernels)(Workspace* work, LoopState* loop,
                        tb_core_progress_callback_handler_t* callback);
    void (*run_kernel)(Workspace* work, LoopState* loop, long which);
    void (*measure_overhead)(Workspace* work, LoopState* loop, RunSettings* run);
    void (*run_engine)(tb_core_args_t* benchmark_args, Workspace* work, LoopState* loop,
                       RunSettings* run);
};

#define TB_ENGINE_BUILD(space, label)                                                              \
    {                                                                                              \
        label, space::fill_random_indices, space::fill_workspace, space::prepare_kernel,           \
            space::end_repetition, space::run_kernels, space::run_kernel, space::measure_overhead, \
            space::run_engine                                                                      \
    }

inline const EngineInternals& unoptimized_build() {
    static const EngineInternals build = TB_ENGINE_BUILD(core_o0, "unoptimised");
    return build;
}

inline const EngineInternals& optimized_build() {
    static const EngineInternals build = TB_ENGINE_BUILD(core_o3, "optimised");
    return build;
}

#undef TB_ENGINE_BUILD

// The three records of one engine thread, zero-filled on the heap as the driver makes them.
struct EngineRecords {
    Workspace* work = static_cast<Workspace*>(calloc(1, sizeof(Workspace)));
    LoopState* loop = static_cast<LoopState*>(calloc(1, sizeof(LoopState)));
    RunSettings* run = static_cast<RunSettings*>(calloc(1, sizeof(RunSettings)));

    EngineRecords() = default;
    EngineRecords(const EngineRecords&) = delete;
    EngineRecords& operator=(const EngineRecords&) = delete;
    ~EngineRecords() {
        free(run);
        free(loop);
        free(work);
    }
};

#endif
