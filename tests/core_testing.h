// Test access to the internals of both engine builds. The test targets compile core.cpp twice
// more with TB_CORE_TEST_NAMESPACE set to core_o0 (unoptimised flags) and core_o3 (optimised
// flags), which puts the internals into these named namespaces instead of an anonymous one.
// The shipped library exposes only the two thread entries.
#ifndef TAMREL_BENCHMARK_TESTS_CORE_TESTING_H
#define TAMREL_BENCHMARK_TESTS_CORE_TESTING_H

#include "core.h"
#include "records.h"

#include <cstdlib>

#define TB_CORE_DECLARE_INTERNALS                                                                  \
    void iqranf(Arrays* as1, Parameters* as2);                                                     \
    void init(Arrays* as1, Parameters* as2, long which);                                           \
    void set_progress(tb_core_progress_callback_handler_t* callback, int current_kernel,           \
                      int current_run);                                                            \
    long parameters(Arrays* as1, Parameters* as2, long which,                                      \
                    tb_core_progress_callback_handler_t* callback);                                \
    long endloop(Arrays* as1, Parameters* as2, RunParameters* as3, long which);                    \
    void kernels(Arrays* as1, Parameters* as2, RunParameters* as3,                                 \
                 tb_core_progress_callback_handler_t* callback);                                   \
    long grown_outer_loops(long outer_loops, long factor);                                         \
    double per_call_overhead(double round_seconds, long calls);                                    \
    long batch_count(double estimate, long outer_loops);                                           \
    void run_kernel(Arrays* as1, Parameters* as2, RunParameters* as3, long which);                 \
    void measure_overhead(Arrays* as1, Parameters* as2, RunParameters* as3);                       \
    void run_engine(tb_core_args_t* benchmark_args, Arrays* as1, Parameters* as2,                  \
                    RunParameters* as3);

namespace core_o0 {
TB_CORE_DECLARE_INTERNALS
}
namespace core_o3 {
TB_CORE_DECLARE_INTERNALS
}

#undef TB_CORE_DECLARE_INTERNALS

// The thread entries of the two test copies.
extern "C" void* tb_core_test_entry_o0(void* benchmark_args_as_void);
extern "C" void* tb_core_test_entry_o3(void* benchmark_args_as_void);

// The internals of one build, so a test can run the same case on both.
struct EngineBuild {
    const char* name;
    void (*iqranf)(Arrays* as1, Parameters* as2);
    void (*init)(Arrays* as1, Parameters* as2, long which);
    long (*parameters)(Arrays* as1, Parameters* as2, long which,
                       tb_core_progress_callback_handler_t* callback);
    long (*endloop)(Arrays* as1, Parameters* as2, RunParameters* as3, long which);
    void (*kernels)(Arrays* as1, Parameters* as2, RunParameters* as3,
                    tb_core_progress_callback_handler_t* callback);
    void (*run_kernel)(Arrays* as1, Parameters* as2, RunParameters* as3, long which);
    void (*measure_overhead)(Arrays* as1, Parameters* as2, RunParameters* as3);
    void (*run_engine)(tb_core_args_t* benchmark_args, Arrays* as1, Parameters* as2,
                       RunParameters* as3);
};

inline const EngineBuild& unoptimized_build() {
    static const EngineBuild build = {
        "unoptimised",       core_o0::iqranf,           core_o0::init,
        core_o0::parameters, core_o0::endloop,          core_o0::kernels,
        core_o0::run_kernel, core_o0::measure_overhead, core_o0::run_engine};
    return build;
}

inline const EngineBuild& optimized_build() {
    static const EngineBuild build = {
        "optimised",         core_o3::iqranf,           core_o3::init,
        core_o3::parameters, core_o3::endloop,          core_o3::kernels,
        core_o3::run_kernel, core_o3::measure_overhead, core_o3::run_engine};
    return build;
}

// The three records of one engine thread, zero-filled on the heap as the driver makes them.
struct EngineRecords {
    Arrays* as1 = static_cast<Arrays*>(calloc(1, sizeof(Arrays)));
    Parameters* as2 = static_cast<Parameters*>(calloc(1, sizeof(Parameters)));
    RunParameters* as3 = static_cast<RunParameters*>(calloc(1, sizeof(RunParameters)));

    EngineRecords() = default;
    EngineRecords(const EngineRecords&) = delete;
    EngineRecords& operator=(const EngineRecords&) = delete;
    ~EngineRecords() {
        free(as3);
        free(as2);
        free(as1);
    }
};

#endif
