// A context with 16 detected processors over the stand-in engine, with a log of the progress
// calls it makes: the fixture of the planning, execution and progress tests.
#ifndef TAMREL_TESTS_RUN_FIXTURE_H
#define TAMREL_TESTS_RUN_FIXTURE_H

#include "context.h"
#include "stub_engine.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <pthread.h>
#include <string>
#include <vector>

namespace run_fixture {

const int DETECTED_CORES = 16;

// Short names for the tables of expected runs.
const int NO = TB_NON_OPTIMIZED;
const int OPT = TB_OPTIMIZED;
const int SC = TB_RUN_SINGLE_CORE;
const int MC = TB_RUN_MULTI_CORE;
const int QC = TB_RUN_QUAD_CORE;
const int WS = TB_RUN_WORKSTATION;

struct progress_call_t {
    int percent;
    std::string message;
    bool on_main_thread;
};

struct progress_log_t {
    pthread_t main_thread;
    std::vector<progress_call_t> calls;
};

// The user's progress callback of the fixture: logs the call and returns 7, which the relay
// must hand back.
inline int record_progress(void* data, int percent, const char* message) {
    auto* log = static_cast<progress_log_t*>(data);
    log->calls.push_back({percent, message, pthread_equal(pthread_self(), log->main_thread) != 0});
    return 7;
}

class RunTest : public testing::Test {
  protected:
    void SetUp() override {
        stub_engine_reset();
        context = tamrel::context_create(test_support::heap_text("Test CPU"), DETECTED_CORES);
        ASSERT_NE(context, nullptr);
        progress.main_thread = pthread_self();
        std::memset(&result, 0xA5, sizeof result);
    }
    void TearDown() override { tb_cleanup(context); }

    void configure(int mode, int threads, double seconds) {
        tb_set_execution_mode(context, mode);
        tb_set_core_count_limit(context, threads);
        tb_set_execution_time(context, seconds);
    }
    void listen() { tb_set_progress_callback(context, &progress, record_progress); }
    int run() { return tb_run_benchmark(context, &result); }
    const tb_run_result_t& slot(int optimization, int run_type) const {
        return result.optimizations[optimization].runs[run_type];
    }

    tb_context_t* context = nullptr;
    tb_result_t result;
    progress_log_t progress;
};

} // namespace run_fixture

#endif
