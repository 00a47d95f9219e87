#include "stub_engine.h"

#include "core.h"

#include <cstring>

stub_engine_config_t g_stub_engine;
stub_engine_run_t g_stub_runs[STUB_RUN_LOG_CAPACITY];
int g_stub_run_count = 0;

void stub_engine_reset() {
    std::memset(&g_stub_engine, 0, sizeof g_stub_engine);
    std::memset(g_stub_runs, 0, sizeof g_stub_runs);
    g_stub_run_count = 0;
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
        for (int kernel = 1; kernel <= TB_KERNEL_COUNT; ++kernel) {
            handler.callback(handler.data, kernel, section);
        }
    }
}

// Only the first thread of a run has a handler: it logs the run and reports progress.
void* stub_core(void* argument, int optimization) {
    auto* args = static_cast<tb_core_args_t*>(argument);
    const bool first = args->callback_handler.callback != nullptr;
    const double* speeds = first ? g_stub_engine.first_thread_speeds[optimization]
                                 : g_stub_engine.other_thread_speeds[optimization];
    for (int k = 0; k < TB_KERNEL_COUNT; ++k) {
        args->results.kernels[k] = speeds[k] * args->execution_time;
    }
    if (first && g_stub_run_count < STUB_RUN_LOG_CAPACITY) {
        g_stub_runs[g_stub_run_count++] = {optimization, args->execution_time};
    }
    if (first && g_stub_engine.report_progress) {
        report_progress(args->callback_handler);
    }
    return nullptr;
}

} // namespace

void* benchmark_core_nonoptimized(void* benchmark_args_as_void) {
    return stub_core(benchmark_args_as_void, TB_NON_OPTIMIZED);
}

void* benchmark_core_optimized(void* benchmark_args_as_void) {
    return stub_core(benchmark_args_as_void, TB_OPTIMIZED);
}
