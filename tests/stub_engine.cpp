/*
 * Provides the engine entries that the library calls, but fills in speeds a test has chosen and
 * the expected verification values. Each build entry at the end points to small functions that add
 * the build's number and pass on to stub_core or stub_verify. A test resets the globals, sets the
 * speeds, runs a benchmark and then reads the logs. The globals have no lock: the settings must
 * not change during a run, and only the thread with a progress handler writes the run log. Both
 * paths try the allocator before writing results and report ENOMEM when it gives nothing.
 */
#include "stub_engine.h"

#include "core.h"
#include "engines.h"
#include "verify.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

using namespace tamrel;

stub_engine_config_t g_stub_engine;
stub_engine_run_t g_stub_runs[STUB_RUN_LOG_CAPACITY];
// Stops at STUB_RUN_LOG_CAPACITY; later runs still work but are not logged.
int g_stub_run_count = 0;
stub_verification_t g_stub_verifications[STUB_RUN_LOG_CAPACITY];
int g_stub_verification_count = 0;

// The globals outlive a single test, so without this call speeds and log entries of an earlier
// test would carry over.
void stub_engine_reset() {
    std::memset(&g_stub_engine, 0, sizeof g_stub_engine);
    std::memset(g_stub_runs, 0, sizeof g_stub_runs);
    g_stub_run_count = 0;
    std::memset(g_stub_verifications, 0, sizeof g_stub_verifications);
    g_stub_verification_count = 0;
}

void stub_engine_set_speeds(int optimization, double first_thread, double other_threads) {
    for (int k = 0; k < TB_KERNEL_COUNT; ++k) {
        g_stub_engine.first_thread_speeds[optimization][k] = first_thread;
        g_stub_engine.other_thread_speeds[optimization][k] = other_threads;
    }
}

namespace {

const int SECTIONS = 3;

void report_progress(const tb_core_progress_callback_handler_t& handler) {
    for (int section = 0; section < SECTIONS; ++section) {
        // Kernels are reported from 1 and sections from 0, and the kernel number starts again in
        // each section.
        for (int kernel = 1; kernel <= TB_KERNEL_COUNT; ++kernel) {
            handler.callback(handler.data, kernel, section);
        }
    }
}

// Takes and gives back memory through the allocator as the engine takes its records; false when
// the allocator has none (calloc when it is null, as in the engine).
bool records_available(tb_core_allocate_t allocate) {
    // The block is released with std::free, so a test's allocator has to return memory that free
    // accepts, or null to play a failure.
    void* records = allocate != nullptr ? allocate(1, 64) : std::calloc(1, 64);
    std::free(records);
    return records != nullptr;
}

// Only the first thread of a run has a handler: it logs the run and reports progress.
void* stub_core(void* argument, int optimization) {
    auto* args = static_cast<tb_core_args_t*>(argument);
    // Comes first, so a thread that gets no memory leaves its results untouched and its run out of
    // the log.
    if (!records_available(args->allocate_zeroed)) {
        args->status = ENOMEM;
        return nullptr;
    }
    args->status = 0;
    // The handler is the only mark of the first thread; without one, a thread takes the other
    // speeds and logs nothing.
    const bool first = args->callback_handler.callback != nullptr;
    const double* speeds = first ? g_stub_engine.first_thread_speeds[optimization]
                                 : g_stub_engine.other_thread_speeds[optimization];
    for (int k = 0; k < TB_KERNEL_COUNT; ++k) {
        // A speed of 10 with an execution time of 8 is written as 80.
        args->results.kernels[k] = speeds[k] * args->execution_time;
    }
    // Logged before progress is reported, so a callback already finds its own run in the log.
    if (first && g_stub_run_count < STUB_RUN_LOG_CAPACITY) {
        g_stub_runs[g_stub_run_count++] = {optimization, args->execution_time};
    }
    if (first && g_stub_engine.report_progress) {
        report_progress(args->callback_handler);
    }
    return nullptr;
}

void stub_verify(tb_core_verification_t* verification, int optimization) {
    // Logged before the allocation is tried, so a failed pass is recorded too, unlike a failed
    // run. After two logged runs the entry holds 2 as runs_before.
    if (g_stub_verification_count < STUB_RUN_LOG_CAPACITY) {
        g_stub_verifications[g_stub_verification_count++] = {optimization, g_stub_run_count};
    }
    if (!records_available(verification->allocate_zeroed)) {
        verification->status = ENOMEM;
        return;
    }
    verification->status = 0;
    for (int section = 0; section < SECTIONS; ++section) {
        for (int k = 0; k < TB_KERNEL_COUNT; ++k) {
            // Copying the library's own expected values makes the comparison succeed in every
            // section and kernel.
            verification->checksums[section][k] = VERIFY_EXPECTED_VALUES.checksums[section][k];
            verification->flops[section][k] =
                static_cast<double>(VERIFY_EXPECTED_VALUES.flops[section][k]);
        }
    }
}

// The entry's signature has no place for a build number, so each build gets its own function.
void* stub_core_nonoptimized(void* benchmark_args_as_void) {
    return stub_core(benchmark_args_as_void, TB_NON_OPTIMIZED);
}

void* stub_core_optimized(void* benchmark_args_as_void) {
    return stub_core(benchmark_args_as_void, TB_OPTIMIZED);
}

void stub_verify_nonoptimized(tb_core_verification_t* verification) {
    stub_verify(verification, TB_NON_OPTIMIZED);
}

void stub_verify_optimized(tb_core_verification_t* verification) {
    stub_verify(verification, TB_OPTIMIZED);
}

} // namespace

// The stand-in's builds take the place of the library's generated table.
namespace tamrel {

const EngineBuild ENGINE_NONOPTIMIZED = {"", 0, "stub -O0", stub_core_nonoptimized,
                                         stub_verify_nonoptimized};

const EngineBuild ENGINE_OPTIMIZED_COPIES[] = {
    {"stub-target", 0, "stub -O3", stub_core_optimized, stub_verify_optimized},
};

// Has to equal the number of entries in ENGINE_OPTIMIZED_COPIES; raise it with each one added.
const int ENGINE_OPTIMIZED_COPY_COUNT = 1;

} // namespace tamrel
