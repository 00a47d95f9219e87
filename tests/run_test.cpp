// Run execution over the stand-in engine: summed thread speeds, the scores of whole benchmarks,
// the record's head, the verification of the planned builds, and threads or memory that cannot
// be had.
#include "core/core.h"
#include "platform/platform.h"
#include "run_fixture.h"
#include "verify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace tamrel;

namespace {

using namespace run_fixture;

// SetUp fills the result with 0xA5 bytes, so a record that was cleared before the context was
// checked would differ from the copy. With a null result there is nowhere to store anything, and
// the engine must not run at all.
TEST_F(RunTest, NullPointersAreRefusedBeforeAnythingIsWritten) {
    const tb_result_t before = result;
    EXPECT_EQ(tb_run_benchmark(nullptr, &result), TB_STATUS_NULL_POINTER);
    EXPECT_EQ(std::memcmp(&before, &result, sizeof result), 0);
    EXPECT_EQ(tb_run_benchmark(context, nullptr), TB_STATUS_NULL_POINTER);
    EXPECT_EQ(g_stub_run_count, 0);
}

// The first thread runs at 100 and the other at 300, so each kernel of the Multi core run shows
// 400. The build's score is the cube root of Single x Multi x Quad, here of 100 x 400 x 400, about
// 252.
TEST_F(RunTest, TwoThreadsAddTheirSpeedsAndTheQuadSlotShowsTheMultiRun) {
    configure(TB_MODE_FULL, 2, 1.0);
    stub_engine_set_speeds(NO, 100.0, 300.0);
    stub_engine_set_speeds(OPT, 200.0, 200.0);
    ASSERT_EQ(run(), TB_STATUS_OK);

    const tb_run_result_t& multi = slot(NO, MC);
    for (int k = 0; k < TB_KERNEL_COUNT; ++k) {
        EXPECT_DOUBLE_EQ(multi.kernels[k], 400.0) << "kernel " << k + 1;
    }
    // Two threads cannot make a four-thread run, so the Quad slot holds the Multi core run byte
    // for byte, its ratio of 400 / 100 = 4 included.
    EXPECT_EQ(std::memcmp(&slot(NO, QC), &multi, sizeof multi), 0);
    EXPECT_NEAR(result.optimizations[NO].score, std::cbrt(100.0 * 400.0 * 400.0), 1e-9);
    EXPECT_NEAR(slot(NO, MC).ratio, 4.0, 1e-12);
    EXPECT_NEAR(slot(NO, QC).ratio, 4.0, 1e-12);
    EXPECT_NEAR(result.optimizations[OPT].score, std::cbrt(200.0 * 400.0 * 400.0), 1e-9);
    // The Optimized ratio compares the two build scores, about 317.5 / 252 = 1.26, while a run's
    // ratio compares it with the Single core run of its own build.
    EXPECT_NEAR(result.optimizations[OPT].ratio,
                result.optimizations[OPT].score / result.optimizations[NO].score, 1e-12);
    EXPECT_DOUBLE_EQ(result.optimizations[NO].ratio, 1.0);
    EXPECT_EQ(slot(NO, TB_RUN_MANUAL).valid, 0);
    EXPECT_EQ(slot(NO, WS).valid, 0);
    EXPECT_EQ(result.core_count, 2);
}

// With one thread the Multi and Quad slots repeat the Single core run, so the build score is the
// cube root of 50 x 50 x 50 = 50 again, and the Optimized ratio is 150 / 50 = 3.
TEST_F(RunTest, OneThreadFullBenchmarkScoresItsSingleRunThreeTimes) {
    configure(TB_MODE_FULL, 1, 1.0);
    stub_engine_set_speeds(NO, 50.0, 0.0);
    stub_engine_set_speeds(OPT, 150.0, 0.0);
    ASSERT_EQ(run(), TB_STATUS_OK);
    for (int build : {NO, OPT}) {
        const tb_run_result_t& single = slot(build, SC);
        for (int run_type : {SC, MC, QC}) {
            EXPECT_EQ(slot(build, run_type).valid, 1);
            EXPECT_DOUBLE_EQ(slot(build, run_type).score, single.score);
            EXPECT_DOUBLE_EQ(slot(build, run_type).ratio, 1.0);
        }
        EXPECT_NEAR(result.optimizations[build].score, single.score, 1e-9);
    }
    EXPECT_NEAR(result.optimizations[OPT].ratio, 3.0, 1e-9);
    EXPECT_EQ(result.core_count, 1);
    // One measured run per build: the repeated slots are filled without calling the engine again.
    EXPECT_EQ(g_stub_run_count, 2);
}

// Six threads are enough for a separate Quad run, so nothing is copied. In the Non optimized build
// the Quad run gives 10 + 3 x 20 = 70 and the Multi run 10 + 5 x 20 = 110, and their ratios divide
// by the Single core score of 10.
TEST_F(RunTest, SixThreadsGiveThreeDistinctRunsPerBuild) {
    configure(TB_MODE_FULL, 6, 1.0);
    stub_engine_set_speeds(NO, 10.0, 20.0);
    stub_engine_set_speeds(OPT, 30.0, 30.0);
    ASSERT_EQ(run(), TB_STATUS_OK);
    EXPECT_DOUBLE_EQ(slot(NO, SC).score, 10.0);
    EXPECT_NEAR(slot(NO, QC).score, 10.0 + 3 * 20.0, 1e-9);
    EXPECT_NEAR(slot(NO, MC).score, 10.0 + 5 * 20.0, 1e-9);
    EXPECT_NEAR(slot(NO, QC).ratio, 7.0, 1e-9);
    EXPECT_NEAR(slot(NO, MC).ratio, 11.0, 1e-9);
    EXPECT_NEAR(slot(OPT, MC).ratio, 6.0, 1e-9);
    EXPECT_NEAR(result.optimizations[NO].score, std::cbrt(10.0 * 70.0 * 110.0), 1e-9);
    // The runs went in plan order, each build on its own engine entry.
    ASSERT_EQ(g_stub_run_count, 6);
    const int builds[] = {NO, NO, NO, OPT, OPT, OPT};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g_stub_runs[i].optimization, builds[i]) << "run " << i;
    }
}

// At 0.5 seconds the Single core run scores 5 and the four-thread run 20, which the Quad slot
// repeats. The Workstation run scores 4 x 10 x 4 = 160, a ratio of 32 to the Single core run. It
// stays out of the build score, the cube root of 5 x 20 x 20, about 12.6.
TEST_F(RunTest, WorkstationRunHasItsOwnRatioAndLeavesTheBuildScoreAlone) {
    configure(TB_MODE_WORKSTATION, 4, 0.5);
    stub_engine_set_speeds(NO, 10.0, 10.0);
    stub_engine_set_speeds(OPT, 10.0, 10.0);
    ASSERT_EQ(run(), TB_STATUS_OK);
    // Speeds scale with the time per kernel: the Workstation runs got 8 x 0.5 seconds.
    EXPECT_NEAR(slot(NO, WS).score, 4 * 10.0 * 4.0, 1e-9);
    EXPECT_NEAR(slot(NO, WS).ratio, slot(NO, WS).score / slot(NO, SC).score, 1e-12);
    EXPECT_NEAR(result.optimizations[NO].score, std::cbrt(5.0 * 20.0 * 20.0), 1e-9);
    // With four threads the Quad slot is a copy, so the third run is already the Workstation run.
    EXPECT_DOUBLE_EQ(g_stub_runs[2].execution_time, 4.0);
    // The context keeps the settings as they were set.
    EXPECT_EQ(context->settings.benchmark.thread_count, 4);
    EXPECT_EQ(context->settings.optimization, NO);
    EXPECT_DOUBLE_EQ(context->settings.benchmark.execution_time, 0.5);
}

// One first thread at 8 and two others at 4, for 0.25 seconds, score 16 x 0.25 = 4. There is no
// Single core run to compare with, so the run's ratio is 0.
TEST_F(RunTest, ManualBenchmarkFillsOnlyItsSlotAndHasNoOptimizedRatio) {
    configure(TB_MODE_MANUAL, 3, 0.25);
    stub_engine_set_speeds(NO, 8.0, 4.0);
    ASSERT_EQ(run(), TB_STATUS_OK);
    const tb_run_result_t& manual = slot(NO, TB_RUN_MANUAL);
    EXPECT_EQ(manual.valid, 1);
    EXPECT_NEAR(manual.score, (8.0 + 2 * 4.0) * 0.25, 1e-12);
    EXPECT_DOUBLE_EQ(manual.ratio, 0.0);
    // The fixture filled the record with 0xA5, so these zeros show that the benchmark clears each
    // slot it does not use. The build scores are 0 too, and 0 / 0 makes both build ratios NaN,
    // even that of the build that was measured.
    for (int build : {NO, OPT}) {
        for (int run_type : {SC, MC, QC, WS}) {
            EXPECT_EQ(slot(build, run_type).valid, 0);
            EXPECT_DOUBLE_EQ(slot(build, run_type).score, 0.0);
        }
        EXPECT_DOUBLE_EQ(result.optimizations[build].score, 0.0);
        EXPECT_TRUE(std::isnan(result.optimizations[build].ratio));
    }
    EXPECT_EQ(slot(OPT, TB_RUN_MANUAL).valid, 0);
    EXPECT_EQ(result.core_count, 3);
}

// A run without threads would report zeros with success.
TEST_F(RunTest, SettingsWithoutAPlanRunNothing) {
    // The fixture's context is replaced by one whose processor detection failed; TearDown frees
    // the new one, so the old one must be freed here.
    tb_cleanup(context);
    context = context_create(test_support::heap_text("Test CPU"), -1);
    ASSERT_NE(context, nullptr);
    for (const int mode : {TB_MODE_MANUAL, TB_MODE_WORKSTATION}) {
        // A count of 0 asks for the detected number of threads, which is -1 here. The assertion
        // below makes sure that this is the situation under test and not an ordinary count.
        configure(mode, 0, 0.5);
        ASSERT_EQ(context->settings.benchmark.thread_count, -1)
            << "the failed detection is the setting";
        // Filled anew for each mode, so that the empty date and the cleared Manual slot must be
        // the work of this very call: a refused benchmark still leaves a cleared record, not old
        // contents.
        std::memset(&result, 0xA5, sizeof result);
        EXPECT_EQ(run(), TB_STATUS_REFUSED) << TB_EXECUTION_MODE_NAMES[mode];
        EXPECT_EQ(g_stub_run_count, 0);
        EXPECT_EQ(g_stub_verification_count, 0);
        EXPECT_EQ(result.optimizations[NO].runs[TB_RUN_MANUAL].valid, 0);
        EXPECT_STREQ(result.date, "");
    }
}

// The detected count is no upper limit: 20 threads are accepted on 16 processors, and the first at
// 1 with 19 others at 2 add up to 39.
TEST_F(RunTest, CountAboveTheDetectedOneRunsAsPlanned) {
    configure(TB_MODE_MANUAL, DETECTED_CORES + 4, 1.0);
    stub_engine_set_speeds(NO, 1.0, 2.0);
    ASSERT_EQ(run(), TB_STATUS_OK);
    EXPECT_NEAR(slot(NO, TB_RUN_MANUAL).kernels[0], 1.0 + (DETECTED_CORES + 3) * 2.0, 1e-12);
}

TEST_F(RunTest, HeadDateAndCommentAreFilled) {
    const std::string long_comment(200, 'c');
    tb_set_comment(context, long_comment.c_str());
    configure(TB_MODE_MANUAL, 1, 1.0);
    stub_engine_set_speeds(NO, 1.0, 1.0);
    ASSERT_EQ(run(), TB_STATUS_OK);
    // Of the 200 characters the record keeps the first 127 and ends the text there; a longer
    // comment is cut, not refused.
    EXPECT_EQ(std::string(result.comment), long_comment.substr(0, 127));
    EXPECT_EQ(result.date, context->last->outcome.date);
    // The form is "HH:MM DD/MM/YYYY", as in "09:05 03/02/2024", which is 16 characters.
    EXPECT_EQ(std::strlen(result.date), 16u);
    EXPECT_EQ(result.system.cpu_name, context->machine.cpu_name);
    EXPECT_EQ(result.system.logical_cores, DETECTED_CORES);
    EXPECT_STREQ(result.system.version, "3.3.0");
}

// ------------------------------------------------------------------------------------------
// Call sequences that re-use one context

// One call on the context: a setter with its value, or a benchmark.
struct context_call_t {
    enum { MODE, THREADS, TIME, BUILD, BENCHMARK } what;
    // Holds every setter's argument; make_calls casts it back to int for all but TIME, and
    // BENCHMARK ignores it.
    double value;
};

// A slot the last benchmark filled: with its own run (copy_of -1) or with a copy of another.
struct filled_slot_t {
    int optimization;
    int run_type;
    // For a copied slot this is the count of the run it was copied from: with two threads the Quad
    // slot expects 2, not 4.
    int thread_count;
    double execution_time;
    // The run type of the source slot in the same build, or -1 when the slot was measured itself.
    int copy_of;
};

// A sequence of calls with what its last benchmark must do. The runs list only what the engine
// measures, the slots also the copies: a Full benchmark on two threads has four runs but six
// slots.
struct call_sequence_case_t {
    const char* name;
    std::vector<context_call_t> calls;
    // The runs of the last benchmark, in order: run type, build, threads, seconds per kernel.
    std::vector<RunTask> runs;
    // Complete: the test expects every slot that is not listed here to be empty.
    std::vector<filled_slot_t> slots;
};

// It must stay in the namespace of the type for GoogleTest to find it; otherwise the parameter
// would be listed as raw bytes.
void PrintTo(const call_sequence_case_t& sequence, std::ostream* out) {
    *out << sequence.name;
}

const context_call_t BENCHMARK = {context_call_t::BENCHMARK, 0.0};
const int MANUAL = TB_RUN_MANUAL;

// Each case reaches its last benchmark with something an earlier one could have left behind. If
// the eightfold Workstation time stayed in the settings, the second of three benchmarks would run
// its Single core part for 0.008 seconds instead of 0.001 and its Workstation part for 0.064. A
// Full benchmark ends on the Optimized build, yet the Manual one after it must measure the Non
// optimized one, while a build chosen by the caller must survive. The last case sets no mode and
// relies on Full being the default.
const call_sequence_case_t CALL_SEQUENCES[] = {
    {"WorkstationThreeTimes",
     {{context_call_t::MODE, TB_MODE_WORKSTATION},
      {context_call_t::THREADS, 1},
      {context_call_t::TIME, 0.001},
      BENCHMARK,
      BENCHMARK,
      BENCHMARK},
     {{SC, NO, 1, 0.001}, {WS, NO, 1, 0.008}, {SC, OPT, 1, 0.001}, {WS, OPT, 1, 0.008}},
     {{NO, SC, 1, 0.001, -1},
      {NO, MC, 1, 0.001, SC},
      {NO, QC, 1, 0.001, SC},
      {NO, WS, 1, 0.008, -1},
      {OPT, SC, 1, 0.001, -1},
      {OPT, MC, 1, 0.001, SC},
      {OPT, QC, 1, 0.001, SC},
      {OPT, WS, 1, 0.008, -1}}},
    {"FullThenManualMeasuresTheNonOptimizedBuild",
     {{context_call_t::MODE, TB_MODE_FULL},
      {context_call_t::THREADS, 2},
      {context_call_t::TIME, 0.5},
      BENCHMARK,
      {context_call_t::MODE, TB_MODE_MANUAL},
      BENCHMARK},
     {{MANUAL, NO, 2, 0.5}},
     {{NO, MANUAL, 2, 0.5, -1}}},
    {"ManualOptimizedThenManualStaysOptimized",
     {{context_call_t::MODE, TB_MODE_MANUAL},
      {context_call_t::BUILD, OPT},
      {context_call_t::THREADS, 3},
      {context_call_t::TIME, 0.25},
      BENCHMARK,
      BENCHMARK},
     {{MANUAL, OPT, 3, 0.25}},
     {{OPT, MANUAL, 3, 0.25, -1}}},
    {"WorkstationThenFullTakesTheTimeAsSet",
     {{context_call_t::MODE, TB_MODE_WORKSTATION},
      {context_call_t::THREADS, 6},
      {context_call_t::TIME, 0.5},
      BENCHMARK,
      {context_call_t::MODE, TB_MODE_FULL},
      BENCHMARK},
     {{SC, NO, 1, 0.5},
      {QC, NO, 4, 0.5},
      {MC, NO, 6, 0.5},
      {SC, OPT, 1, 0.5},
      {QC, OPT, 4, 0.5},
      {MC, OPT, 6, 0.5}},
     {{NO, SC, 1, 0.5, -1},
      {NO, MC, 6, 0.5, -1},
      {NO, QC, 4, 0.5, -1},
      {OPT, SC, 1, 0.5, -1},
      {OPT, MC, 6, 0.5, -1},
      {OPT, QC, 4, 0.5, -1}}},
    {"FullTwoThreadsCopiesMultiIntoQuad",
     {{context_call_t::THREADS, 2}, {context_call_t::TIME, 0.5}, BENCHMARK},
     {{SC, NO, 1, 0.5}, {MC, NO, 2, 0.5}, {SC, OPT, 1, 0.5}, {MC, OPT, 2, 0.5}},
     {{NO, SC, 1, 0.5, -1},
      {NO, MC, 2, 0.5, -1},
      {NO, QC, 2, 0.5, MC},
      {OPT, SC, 1, 0.5, -1},
      {OPT, MC, 2, 0.5, -1},
      {OPT, QC, 2, 0.5, MC}}},
};

// Speeds that tell the threads apart: a run's kernel speed is T x (1 + 1000 x (threads - 1)).
const double FIRST_THREAD_SPEED = 1.0;
// Far above the first thread's speed, so a measured value tells how many threads ran and whether
// the first was among them: at 0.5 seconds four threads give 1500.5 and six give 2500.5.
const double OTHER_THREAD_SPEED = 1000.0;

// RunTest is already a testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class CallSequenceTest : public RunTest, public testing::WithParamInterface<call_sequence_case_t> {
  protected:
    // Makes the calls; a benchmark is started afresh on the stand-in each time and must complete.
    void make_calls(tb_context_t* target, tb_result_t* out,
                    const std::vector<context_call_t>& calls) {
        for (const context_call_t& call : calls) {
            switch (call.what) {
                case context_call_t::MODE:
                    tb_set_execution_mode(target, static_cast<int>(call.value));
                    break;
                case context_call_t::THREADS:
                    tb_set_core_count_limit(target, static_cast<int>(call.value));
                    break;
                case context_call_t::TIME:
                    tb_set_execution_time(target, call.value);
                    break;
                case context_call_t::BUILD:
                    tb_set_optimization(target, static_cast<int>(call.value));
                    break;
                case context_call_t::BENCHMARK:
                    // The log must hold the runs of the latest benchmark only, since the test
                    // reads it from index 0. The speeds are set after the reset, so that they hold
                    // for the coming run.
                    stub_engine_reset();
                    stub_engine_set_speeds(NO, FIRST_THREAD_SPEED, OTHER_THREAD_SPEED);
                    stub_engine_set_speeds(OPT, FIRST_THREAD_SPEED, OTHER_THREAD_SPEED);
                    // A failure here returns from make_calls only, not from the test that called
                    // it, so the caller goes on to its own checks.
                    ASSERT_EQ(tb_run_benchmark(target, out), TB_STATUS_OK);
                    break;
            }
        }
    }
};

// The last benchmark is checked three ways: the engine's log against the expected runs, the filled
// and empty slots in both records, and then everything against a new context that received the
// same settings but no earlier benchmark.
TEST_P(CallSequenceTest, TheLastBenchmarkRunsItsPlanAndFillsItsSlotsAsAFreshContextWould) {
    const call_sequence_case_t& sequence = GetParam();
    make_calls(context, &result, sequence.calls);

    // The runs, in order, on their builds with their times.
    ASSERT_EQ(g_stub_run_count, static_cast<int>(sequence.runs.size()));
    for (size_t i = 0; i < sequence.runs.size(); ++i) {
        EXPECT_EQ(g_stub_runs[i].optimization, sequence.runs[i].optimization) << "run " << i;
        EXPECT_DOUBLE_EQ(g_stub_runs[i].execution_time, sequence.runs[i].execution_time)
            << "run " << i;
    }
    // The slots, in the result record and in the benchmark record.
    tb_benchmark_record_t ran;
    ASSERT_EQ(tb_get_benchmark_record(context, &ran), TB_STATUS_OK);
    bool expected_filled[TB_OPTIMIZATION_COUNT][TB_RUN_TYPE_COUNT] = {};
    for (const filled_slot_t& want : sequence.slots) {
        SCOPED_TRACE(std::string(TB_OPTIMIZATION_NAMES[want.optimization]) + ", " +
                     TB_RUN_TYPE_NAMES[want.run_type]);
        expected_filled[want.optimization][want.run_type] = true;
        const tb_run_record_t& slot_record = ran.runs[want.optimization][want.run_type];
        EXPECT_EQ(slot_record.valid, 1);
        EXPECT_EQ(slot_record.thread_count, want.thread_count);
        EXPECT_DOUBLE_EQ(slot_record.execution_time, want.execution_time);
        EXPECT_EQ(slot_record.copy_of, want.copy_of);
        // Two threads at 0.5 seconds give 0.5 x (1 + 1000) = 500.5. A copied slot uses the count
        // and time of its source, so the same formula covers it.
        const double measured = want.execution_time *
                                (FIRST_THREAD_SPEED + OTHER_THREAD_SPEED * (want.thread_count - 1));
        EXPECT_DOUBLE_EQ(slot(want.optimization, want.run_type).kernels[0], measured);
    }
    // Goes over every slot, listed or not, so a run left over from an earlier benchmark of the
    // sequence is found in either record.
    for (int build : {NO, OPT}) {
        for (int run_type = 0; run_type < TB_RUN_TYPE_COUNT; ++run_type) {
            const int filled = expected_filled[build][run_type] ? 1 : 0;
            EXPECT_EQ(slot(build, run_type).valid, filled) << build << ", " << run_type;
            EXPECT_EQ(ran.runs[build][run_type].valid, filled) << build << ", " << run_type;
        }
    }
    // Each expected plan ends on a run with the full thread count, so the last entry gives the
    // count the record must show.
    EXPECT_EQ(result.core_count, sequence.runs.back().thread_count);

    // A fresh context given only the settings, each as last set, records and measures the same.
    tb_context_t* fresh = context_create(test_support::heap_text("Test CPU"), DETECTED_CORES);
    ASSERT_NE(fresh, nullptr);
    // Leaves out the benchmarks but keeps all setters in their order, so where a sequence sets the
    // mode twice the later value wins, as it did in the context under test.
    std::vector<context_call_t> settings_only;
    for (const context_call_t& call : sequence.calls) {
        if (call.what != context_call_t::BENCHMARK) {
            settings_only.push_back(call);
        }
    }
    settings_only.push_back(BENCHMARK);
    tb_result_t fresh_result;
    make_calls(fresh, &fresh_result, settings_only);
    tb_benchmark_record_t fresh_ran;
    tb_get_benchmark_record(fresh, &fresh_ran);
    EXPECT_EQ(fresh_ran.settings.execution_mode, ran.settings.execution_mode);
    EXPECT_EQ(fresh_ran.settings.thread_count, ran.settings.thread_count);
    EXPECT_EQ(fresh_ran.settings.execution_time, ran.settings.execution_time);
    EXPECT_EQ(fresh_ran.optimization, ran.optimization);
    for (int build : {NO, OPT}) {
        for (int run_type = 0; run_type < TB_RUN_TYPE_COUNT; ++run_type) {
            const tb_run_record_t& want = fresh_ran.runs[build][run_type];
            const tb_run_record_t& got = ran.runs[build][run_type];
            EXPECT_EQ(got.valid, want.valid) << build << ", " << run_type;
            EXPECT_EQ(got.thread_count, want.thread_count) << build << ", " << run_type;
            EXPECT_EQ(got.execution_time, want.execution_time) << build << ", " << run_type;
            EXPECT_EQ(got.copy_of, want.copy_of) << build << ", " << run_type;
        }
    }
    for (int build : {NO, OPT}) {
        EXPECT_DOUBLE_EQ(fresh_result.optimizations[build].score,
                         result.optimizations[build].score);
    }
    // The settings after the benchmarks are compared too: a value changed for a single run and not
    // put back would show here even if no slot gave it away.
    EXPECT_EQ(fresh->settings.benchmark.thread_count, context->settings.benchmark.thread_count);
    EXPECT_EQ(fresh->settings.benchmark.execution_time, context->settings.benchmark.execution_time);
    EXPECT_EQ(fresh->settings.optimization, context->settings.optimization);
    EXPECT_EQ(fresh->settings.benchmark.execution_mode, context->settings.benchmark.execution_mode);
    tb_cleanup(fresh);
}

// The case names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores and wants each name once.
INSTANTIATE_TEST_SUITE_P(Sequences, CallSequenceTest, testing::ValuesIn(CALL_SEQUENCES),
                         [](const testing::TestParamInfo<call_sequence_case_t>& case_info) {
                             return std::string(case_info.param.name);
                         });

// ------------------------------------------------------------------------------------------
// Threads or memory that cannot be had

int g_calls = 0;
// The number of the hook call that fails, counted from 1. The counter is raised before the
// comparison, so 0 means that no call fails. The start hooks and the allocation hook share both
// variables, and they outlive a test, so each test must set them before it relies on them.
int g_fail_at = 0;

// Fails exactly one call, the one numbered g_fail_at, and passes all others on to the real thread
// start, so calls after the failing one succeed again.
ThreadHandle* start_failing_at_k(ThreadEntry entry, void* argument, const int* cpus,
                                 int cpu_count) {
    if (++g_calls == g_fail_at) {
        // The failure record takes its error number from errno, so it must be set before the null
        // return.
        errno = EAGAIN;
        return nullptr;
    }
    return thread_init(entry, argument, cpus, cpu_count);
}

// Goes into an engine thread's argument block, not into the context's hooks: the benchmark can
// still set up its threads, and only the engine's own request for memory fails.
void* allocate_nothing(size_t count, size_t size) {
    (void)count;
    (void)size;
    return nullptr;
}

// The CPUs each started thread was bound to, in start order; empty for an unbound one.
std::vector<std::vector<int>> g_thread_cpus;
// The warm-up time given to each started thread, in start order. Entries add up over benchmarks
// until a test clears the list. The hooks append without a lock, so the starts must come one after
// another.
std::vector<double> g_thread_warm_ups;

ThreadHandle* start_noting_warm_up(ThreadEntry entry, void* argument, const int* cpus,
                                   int cpu_count) {
    // Read before the thread starts, while the argument block still belongs to the caller alone.
    g_thread_warm_ups.push_back(static_cast<tb_core_args_t*>(argument)->warm_up_seconds);
    return thread_init(entry, argument, cpus, cpu_count);
}

ThreadHandle* start_noting_cpu(ThreadEntry entry, void* argument, const int* cpus, int cpu_count) {
    // An unbound thread comes with a null list and a count of 0, which makes an empty range and so
    // an empty entry; the tests recognize unbound threads by it.
    g_thread_cpus.emplace_back(cpus, cpus + cpu_count);
    return thread_init(entry, argument, cpus, cpu_count);
}

// Without a topology (this context read none) the threads of a run of several are bound round
// the mask, a run's only thread is not; with the scheduler's placement none is.
TEST_F(RunTest, EngineThreadsOfARunOfSeveralAreBoundRoundTheAffinityMask) {
    context->hooks.start_thread = start_noting_cpu;
    EXPECT_EQ(context->settings.placement, TB_PLACEMENT_TOPOLOGY);
    for (int rule : {TB_PLACEMENT_TOPOLOGY, TB_PLACEMENT_SCHEDULER}) {
        // Five threads make a run of several, one thread the exception. Together with the two
        // rules that gives four combinations, of which only five threads placed by topology are
        // bound, each to a single CPU.
        for (int threads : {5, 1}) {
            g_thread_cpus.clear();
            ASSERT_EQ(tb_set_placement(context, rule), TB_STATUS_OK);
            configure(TB_MODE_MANUAL, threads, 1.0);
            ASSERT_EQ(run(), TB_STATUS_OK);
            ASSERT_EQ(g_thread_cpus.size(), static_cast<size_t>(threads));
            for (int i = 0; i < threads; ++i) {
                const bool bound = rule == TB_PLACEMENT_TOPOLOGY && threads > 1;
                EXPECT_EQ(g_thread_cpus[static_cast<size_t>(i)],
                          bound ? std::vector<int>{get_affinity_cpu(i)} : std::vector<int>())
                    << "thread " << i << " of " << threads << ", rule " << rule;
            }
        }
    }
    // An unknown rule is refused and changes nothing: the setting is still the scheduler's
    // placement, which the last round of the loop chose.
    EXPECT_EQ(tb_set_placement(context, 2), TB_STATUS_REFUSED);
    EXPECT_EQ(context->settings.placement, TB_PLACEMENT_SCHEDULER);
}

// A start that binds every bound thread to a CPU no machine here has, which the system refuses.
ThreadHandle* start_bound_to_missing_cpu(ThreadEntry entry, void* argument, const int* cpus,
                                         int cpu_count) {
    const int missing = 1000;
    // Unbound threads are passed on as they are, so only a thread that was to be bound meets a
    // refusal.
    return thread_init(entry, argument, cpus != nullptr ? &missing : nullptr,
                       cpus != nullptr ? 1 : cpu_count);
}

// A refused binding is recorded as it is (the thread ran on every usable CPU) and warned of,
// thread by thread, up to the room of the warnings; a benchmark whose threads ran where placed
// has no such warning.
TEST_F(RunTest, RefusedBindingsAreRecordedAsTheyAreAndWarnedOf) {
    tb_warning_texts_t warnings;
    // Two threads fit into the warning texts, seven do not, so the second round reaches the
    // summarizing last text.
    for (const int threads : {2, 7}) {
        context->hooks.start_thread = start_bound_to_missing_cpu;
        configure(TB_MODE_MANUAL, threads, 1.0);
        ASSERT_EQ(run(), TB_STATUS_OK);
        tb_benchmark_record_t ran;
        ASSERT_EQ(tb_get_benchmark_record(context, &ran), TB_STATUS_OK);
        const std::vector<int> usable = get_affinity_cpus();
        ASSERT_EQ(ran.placement->place_counts[NO][TB_RUN_MANUAL], threads);
        for (int i = 0; i < threads; ++i) {
            // The record must not repeat the intended CPU: after a refused binding it lists every
            // CPU the thread could use.
            const tb_cpu_list_t& cpus = ran.placement->places[NO][TB_RUN_MANUAL][i].cpus;
            EXPECT_EQ(std::vector<int>(cpus.cpus, cpus.cpus + cpus.count), usable) << i;
        }
        ASSERT_EQ(tb_get_run_warning_texts(context, &warnings), TB_STATUS_OK);
        // The braces turn the capacity into an int, because std::min needs both arguments to be of
        // the same type.
        ASSERT_EQ(warnings.count, std::min(threads, int{TB_WARNING_CAPACITY}));
        // Searching backwards from position 0 can match only at the very beginning, so this checks
        // how the text starts. Thread 1 is placed on the first CPU of the affinity mask.
        EXPECT_EQ(std::string(warnings.texts[0])
                      .rfind("thread 1 of the Non optimized Manual run was placed on CPU " +
                                 std::to_string(usable[0]) + " but ran on CPUs ",
                             0),
                  0U)
            << warnings.texts[0];
        EXPECT_NE(std::string(warnings.texts[0]).find(": the system refused its binding ("),
                  std::string::npos);
        // Seven threads with room for five texts: four name a thread each, and the fifth counts
        // the remaining three.
        if (threads > TB_WARNING_CAPACITY) {
            EXPECT_STREQ(warnings.texts[TB_WARNING_CAPACITY - 1],
                         "3 threads more did not run where they were placed");
        }
    }
    // With the normal start restored the list is empty again, so the warnings describe the latest
    // benchmark and do not pile up over several.
    context->hooks.start_thread = thread_init;
    configure(TB_MODE_MANUAL, 2, 1.0);
    ASSERT_EQ(run(), TB_STATUS_OK);
    ASSERT_EQ(tb_get_run_warning_texts(context, &warnings), TB_STATUS_OK);
    EXPECT_EQ(warnings.count, 0);
}

// A sweep runs one Manual run per count in each build, Non optimized first: the first count
// fills the Manual slot, every count is a point with its figures and one place per thread.
TEST_F(RunTest, SweepRunsEachCountInEachBuildAndRecordsEveryRun) {
    // The count setting of 0 plays no part here, because the sweep brings its own counts.
    configure(TB_MODE_MANUAL, 0, 1.0);
    tb_set_optimization(context, TB_BOTH_BUILDS);
    const int counts[] = {1, 2, 4};
    ASSERT_EQ(tb_set_sweep(context, counts, 3), TB_STATUS_OK);
    stub_engine_set_speeds(NO, 100.0, 50.0);
    stub_engine_set_speeds(OPT, 200.0, 100.0);
    ASSERT_EQ(run(), TB_STATUS_OK);
    EXPECT_EQ(g_stub_run_count, 6);
    // The Manual slot holds the first count's run, one thread at 100 or 200, while core_count
    // gives the sweep's last and largest count, 4.
    EXPECT_NEAR(slot(NO, TB_RUN_MANUAL).score, 100.0, 1e-9);
    EXPECT_NEAR(slot(OPT, TB_RUN_MANUAL).score, 200.0, 1e-9);
    EXPECT_EQ(result.core_count, 4);
    tb_sweep_record_t sweep;
    ASSERT_EQ(tb_get_sweep_record(context, &sweep), TB_STATUS_OK);
    // Each score is the first thread's speed plus one share for every further thread: in the Non
    // optimized build 100, 100 + 50 = 150 and 100 + 3 x 50 = 250, and twice that in the Optimized
    // build.
    const double scores[TB_OPTIMIZATION_COUNT][3] = {{100.0, 150.0, 250.0}, {200.0, 300.0, 500.0}};
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        ASSERT_EQ(sweep.point_counts[build], 3);
        for (int i = 0; i < 3; ++i) {
            const tb_sweep_point_t& point = sweep.points[build][i];
            EXPECT_EQ(point.thread_count, counts[i]);
            EXPECT_NEAR(point.result.score, scores[build][i], 1e-9);
            EXPECT_EQ(point.result.valid, 1);
            EXPECT_EQ(point.place_count, counts[i]);
            EXPECT_EQ(point.repetitions, 1);
        }
    }
    tb_benchmark_record_t record;
    ASSERT_EQ(tb_get_benchmark_record(context, &record), TB_STATUS_OK);
    ASSERT_NE(record.sweep, nullptr);
    // The two counts differ on purpose: the recorded settings carry the sweep's largest count, the
    // Manual slot the single thread of the run that filled it.
    EXPECT_EQ(record.settings.thread_count, 4);
    EXPECT_EQ(record.runs[NO][TB_RUN_MANUAL].thread_count, 1);
    EXPECT_EQ(record.placement->place_counts[NO][TB_RUN_MANUAL], 1);
    // Ending the sweep makes the next benchmark an ordinary one again.
    ASSERT_EQ(tb_set_sweep(context, nullptr, 0), TB_STATUS_OK);
    configure(TB_MODE_MANUAL, 2, 1.0);
    ASSERT_EQ(run(), TB_STATUS_OK);
    ASSERT_EQ(tb_get_benchmark_record(context, &record), TB_STATUS_OK);
    EXPECT_EQ(record.sweep, nullptr);
    // Once an ordinary benchmark has run, the sweep is gone from the record, and asking for it is
    // refused instead of returning the old points.
    EXPECT_EQ(tb_get_sweep_record(context, &sweep), TB_STATUS_REFUSED);
}

// In a Full benchmark the thread count setting is the Multi core run's: the Single core runs'
// only threads stay unbound all the same, and every thread of the other runs is bound.
TEST_F(RunTest, SingleCoreRunsOfAFullBenchmarkLeaveTheirThreadUnbound) {
    context->hooks.start_thread = start_noting_cpu;
    g_thread_cpus.clear();
    configure(TB_MODE_FULL, 5, 0.001);
    ASSERT_EQ(run(), TB_STATUS_OK);
    const auto unbound = std::count(g_thread_cpus.begin(), g_thread_cpus.end(), std::vector<int>());
    EXPECT_EQ(unbound, TB_OPTIMIZATION_COUNT) << "one Single core thread per build";
    // Each build starts one Single core thread, five Multi core threads and four Quad core
    // threads, which makes 20 for both builds. Two of them, the Single core ones, have an empty
    // CPU list.
    EXPECT_EQ(g_thread_cpus.size(), static_cast<size_t>(TB_OPTIMIZATION_COUNT * (1 + 5 + 4)));
}

// Each engine thread warms up for the run's time per kernel, at most the context's warm-up time.
TEST_F(RunTest, EngineThreadsWarmUpForTheTimePerKernelAtMostTheContextsWarmUp) {
    context->hooks.start_thread = start_noting_warm_up;
    EXPECT_EQ(context->settings.engine_warm_up_seconds, 0.5);
    // One time below the limit, one on it and one above: 0.05 seconds warm up for 0.05, and both
    // 0.5 and 2.0 for 0.5. Exact comparison works because the value is passed on, not calculated.
    for (const double seconds : {0.05, 0.5, 2.0}) {
        g_thread_warm_ups.clear();
        configure(TB_MODE_MANUAL, 2, seconds);
        ASSERT_EQ(run(), TB_STATUS_OK);
        ASSERT_EQ(g_thread_warm_ups.size(), 2U);
        for (const double warm_up : g_thread_warm_ups) {
            EXPECT_EQ(warm_up, seconds < 0.5 ? seconds : 0.5) << seconds << " s per kernel";
        }
    }
    // A limit of 0 turns the warm-up off, however long the kernels run.
    context->settings.engine_warm_up_seconds = 0.0;
    g_thread_warm_ups.clear();
    configure(TB_MODE_MANUAL, 1, 0.5);
    ASSERT_EQ(run(), TB_STATUS_OK);
    ASSERT_EQ(g_thread_warm_ups.size(), 1U);
    EXPECT_EQ(g_thread_warm_ups[0], 0.0) << "no warm-up";
}

// Fails only the call numbered g_fail_at. The others use calloc, because whoever calls this hook
// expects zeroed memory.
void* allocate_failing_at_k(size_t count, size_t size) {
    return ++g_calls == g_fail_at ? nullptr : std::calloc(count, size);
}

TEST_F(RunTest, BenchmarkRecordKeepsTheSettingsAndWhatRanUpToAStop) {
    tb_benchmark_record_t ran;
    // The record can be read before any benchmark: the call succeeds and its slots are empty.
    ASSERT_EQ(tb_get_benchmark_record(context, &ran), TB_STATUS_OK);
    EXPECT_EQ(ran.runs[NO][SC].valid, 0) << "nothing ran yet";
    // The mode number is kept as given: the record must return 7, not the mode whose plan was run
    // in its place.
    configure(7, 5, 0.125);
    ASSERT_EQ(run(), TB_STATUS_OK);
    ASSERT_EQ(tb_get_benchmark_record(context, &ran), TB_STATUS_OK);
    EXPECT_EQ(ran.settings.execution_mode, 7);
    EXPECT_EQ(ran.settings.thread_count, 5);
    EXPECT_DOUBLE_EQ(ran.settings.execution_time, 0.125);
    EXPECT_EQ(ran.optimization, NO);
    // A benchmark that stops in its second run records only its first.
    g_calls = 0;
    // The Single core run takes start call 1, so call 2 is the first thread of the Quad core run.
    // The counter is cleared just before, and the hook is installed only now, so the complete
    // benchmark above did not count.
    g_fail_at = 2;
    context->hooks.start_thread = start_failing_at_k;
    ASSERT_EQ(run(), TB_STATUS_THREAD_START_FAILED);
    ASSERT_EQ(tb_get_benchmark_record(context, &ran), TB_STATUS_OK);
    // Only the run finished before the stop is recorded. The slots behind it are empty although a
    // complete benchmark preceded this one, so the record starts anew with each benchmark.
    EXPECT_EQ(ran.runs[NO][SC].valid, 1);
    EXPECT_EQ(ran.runs[NO][QC].valid, 0);
    EXPECT_EQ(ran.runs[OPT][SC].valid, 0);
    EXPECT_EQ(tb_get_benchmark_record(nullptr, &ran), TB_STATUS_NULL_POINTER);
    EXPECT_EQ(tb_get_benchmark_record(context, nullptr), TB_STATUS_NULL_POINTER);
}

// Sets up a Full benchmark on four threads, which the failure tests count on: in each build a
// Single core run and then a Multi core run, with the Quad slot as a copy. Start call 1 therefore
// belongs to run 1 and calls 2 to 5 to run 2. The counters are cleared because they keep their
// values from test to test.
class FailureTest : public RunTest {
  protected:
    void SetUp() override {
        RunTest::SetUp();
        g_calls = 0;
        g_fail_at = 0;
        configure(TB_MODE_FULL, 4, 1.0);
        stub_engine_set_speeds(NO, 1.0, 1.0);
        stub_engine_set_speeds(OPT, 1.0, 1.0);
        listen();
    }
    tb_run_failure_t failure() const {
        tb_run_failure_t failure;
        // Filled with a pattern first, so that a field the call does not write shows up as garbage
        // and cannot pass for an expected 0.
        std::memset(&failure, 0x5A, sizeof failure);
        EXPECT_EQ(tb_get_run_failure(context, &failure), TB_STATUS_OK);
        return failure;
    }
    // A benchmark that stopped must not have announced its end. An empty log passes as well, so
    // this does not prove that any progress call was made.
    void expect_stopped_benchmark() {
        for (const progress_call_t& call : progress.calls) {
            EXPECT_NE(call.message, "Done!");
        }
    }
};

TEST_F(FailureTest, ThreadThatCannotStartStopsTheBenchmark) {
    // Run 1 starts one thread; run 2 (Multi core, 4 threads) fails at its second thread.
    context->hooks.start_thread = start_failing_at_k;
    g_fail_at = 3;
    ASSERT_EQ(run(), TB_STATUS_THREAD_START_FAILED);
    const tb_run_failure_t why = failure();
    EXPECT_EQ(why.thread_number, 2);
    EXPECT_EQ(why.thread_count, 4);
    EXPECT_EQ(why.error, EAGAIN);
    // One start for run 1 and two for run 2, the second of which failed; threads 3 and 4 were not
    // tried.
    EXPECT_EQ(g_calls, 3) << "no thread may be started after the failure";
    EXPECT_EQ(g_stub_run_count, 2) << "the started first thread of run 2 was joined";
    // A stopped benchmark keeps the runs it finished: the Single core slot is valid although the
    // call returned an error.
    EXPECT_EQ(slot(NO, SC).valid, 1);
    EXPECT_EQ(slot(NO, MC).valid, 0);
    expect_stopped_benchmark();
}

TEST_F(FailureTest, FirstThreadThatCannotStart) {
    context->hooks.start_thread = start_failing_at_k;
    g_fail_at = 1;
    ASSERT_EQ(run(), TB_STATUS_THREAD_START_FAILED);
    const tb_run_failure_t why = failure();
    EXPECT_EQ(why.thread_number, 1);
    // This is the count of the run that failed, one thread for the Single core run, not the
    // setting of four.
    EXPECT_EQ(why.thread_count, 1);
    EXPECT_EQ(g_stub_run_count, 0);
    expect_stopped_benchmark();
}

struct allocation_case_t {
    int fail_at;
    // The thread the failure must name. The two arrays serve the whole run, and a failure there
    // names thread 1; a failed block names its own thread, so call 8 gives 8 - 5 = 3.
    int thread_number;
};

void PrintTo(const allocation_case_t& allocation_case, std::ostream* out) {
    *out << "allocation " << allocation_case.fail_at << " fails";
}

class AllocationFailureTest : public FailureTest,
                              public testing::WithParamInterface<allocation_case_t> {};

// Run 1 allocates calls 1 to 3 (handles, blocks, one block); run 2 the handle array (4), the
// block array (5) and the blocks of threads 1 to 4 (6 to 9).
TEST_P(AllocationFailureTest, StopsTheBenchmark) {
    context->hooks.allocate_zeroed = allocate_failing_at_k;
    g_fail_at = GetParam().fail_at;
    // Memory that cannot be had while a run is set up gives the same status as a thread that
    // cannot start; the error number, ENOMEM instead of EAGAIN, tells them apart.
    ASSERT_EQ(run(), TB_STATUS_THREAD_START_FAILED);
    const tb_run_failure_t why = failure();
    EXPECT_EQ(why.thread_number, GetParam().thread_number);
    EXPECT_EQ(why.thread_count, 4);
    EXPECT_EQ(why.error, ENOMEM);
    EXPECT_EQ(slot(NO, MC).valid, 0);
    expect_stopped_benchmark();
}

// Covers both arrays of run 2 and the blocks of its first and third threads. All four calls lie
// beyond the three of run 1, hence the expected thread count of 4.
INSTANTIATE_TEST_SUITE_P(Allocations, AllocationFailureTest,
                         testing::Values(allocation_case_t{4, 1}, allocation_case_t{5, 1},
                                         allocation_case_t{6, 1}, allocation_case_t{8, 3}),
                         [](const testing::TestParamInfo<allocation_case_t>& case_info) {
                             return "FailingCall" + std::to_string(case_info.param.fail_at);
                         });

// Starts threads as usual, but the engine threads started from call g_fail_at on get an allocator
// with no memory: the engine then measures nothing and says so.
ThreadHandle* start_without_memory_from_k(ThreadEntry entry, void* argument, const int* cpus,
                                          int cpu_count) {
    // Unlike the other hooks this one affects every call from g_fail_at on, so several threads of
    // one run can fail together.
    if (++g_calls >= g_fail_at) {
        // Changed before the thread starts, so the engine sees the replacement from its first
        // request.
        static_cast<tb_core_args_t*>(argument)->allocate_zeroed = allocate_nothing;
    }
    return thread_init(entry, argument, cpus, cpu_count);
}

TEST_F(FailureTest, ThreadsWithoutTheirMemoryStopTheBenchmarkAfterTheirRun) {
    // Run 1 starts one thread; run 2 (Multi core, 4 threads) starts calls 2 to 5: its threads 3
    // and 4 get no memory, and the first of them is named.
    context->hooks.start_thread = start_without_memory_from_k;
    // Start call 4 is the third of run 2, because run 1 used call 1.
    g_fail_at = 4;
    ASSERT_EQ(run(), TB_STATUS_ENGINE_OUT_OF_MEMORY);
    const tb_run_failure_t why = failure();
    EXPECT_EQ(why.thread_number, 3);
    EXPECT_EQ(why.thread_count, 4);
    EXPECT_EQ(why.error, ENOMEM);
    // A refused start ends the run at once, but here each thread starts properly and the lack of
    // memory is known only when they are done, so all five starts take place.
    EXPECT_EQ(g_calls, 5) << "the run's other threads were started and joined";
    EXPECT_EQ(slot(NO, SC).valid, 1);
    EXPECT_EQ(slot(NO, MC).valid, 0) << "a run with a thread that measured nothing is no result";
    // Threads 1 and 2 did measure, but their partial sum must not reach the result.
    EXPECT_EQ(slot(NO, MC).kernels[0], 0.0);
    expect_stopped_benchmark();
}

TEST_F(FailureTest, CompleteBenchmarkClearsAnEarlierFailure) {
    context->hooks.start_thread = start_failing_at_k;
    g_fail_at = 1;
    ASSERT_EQ(run(), TB_STATUS_THREAD_START_FAILED);
    // The hook stays installed, but its counter is already past 1 and cannot meet g_fail_at again,
    // so this benchmark completes and must wipe the failure of the first.
    ASSERT_EQ(run(), TB_STATUS_OK);
    const tb_run_failure_t why = failure();
    EXPECT_EQ(why.thread_number, 0);
    EXPECT_EQ(why.thread_count, 0);
    EXPECT_EQ(why.error, 0);
}

TEST_F(FailureTest, PlanBeyondTheMachineIsRefusedBeforeAnyRun) {
    // Serves only as a counter here: g_fail_at is 0, so it would not fail any start.
    context->hooks.start_thread = start_failing_at_k;
    context->machine.max_thread_count = 8;
    configure(TB_MODE_FULL, 9, 1.0);
    ASSERT_EQ(run(), TB_STATUS_TOO_MANY_THREADS);
    EXPECT_EQ(g_calls, 0);
    const tb_run_failure_t why = failure();
    // No thread was at fault, so the number is 0, while the count tells which plan was too large.
    // No progress call is made either, because the refusal comes before the work begins.
    EXPECT_EQ(why.thread_number, 0);
    EXPECT_EQ(why.thread_count, 9);
    EXPECT_EQ(why.error, 0);
    EXPECT_TRUE(progress.calls.empty());
    expect_stopped_benchmark();

    // The limit itself is allowed: 8 threads run where 9 were refused.
    configure(TB_MODE_FULL, 8, 1.0);
    EXPECT_EQ(run(), TB_STATUS_OK);
}

// ------------------------------------------------------------------------------------------
// The verification before the first run

struct verification_plan_case_t {
    const char* name;
    int mode;
    int optimization;
    // The builds to be verified, in the order in which that must happen.
    std::vector<int> verified;
};

// A plan may run a build several times, yet it is verified once: a Full benchmark on six threads
// makes three runs per build but only two verifications. Full and Workstation check both builds
// whatever the optimization setting says; Manual checks only the chosen one.
TEST_F(RunTest, EveryBuildThePlanUsesIsVerifiedOnceBeforeTheFirstRun) {
    const verification_plan_case_t cases[] = {
        {"full", TB_MODE_FULL, NO, {NO, OPT}},
        {"workstation", TB_MODE_WORKSTATION, NO, {NO, OPT}},
        {"manual, Non optimized", TB_MODE_MANUAL, NO, {NO}},
        {"manual, Optimized", TB_MODE_MANUAL, OPT, {OPT}},
    };
    for (const verification_plan_case_t& c : cases) {
        stub_engine_reset();
        configure(c.mode, 6, 1.0);
        tb_set_optimization(context, c.optimization);
        ASSERT_EQ(run(), TB_STATUS_OK) << c.name;
        ASSERT_EQ(g_stub_verification_count, static_cast<int>(c.verified.size())) << c.name;
        for (size_t i = 0; i < c.verified.size(); ++i) {
            EXPECT_EQ(g_stub_verifications[i].optimization, c.verified[i]) << c.name;
            // The number of engine runs at the moment of the check. A 0 for the second build as
            // well means that both are verified first, not each just before its own runs.
            EXPECT_EQ(g_stub_verifications[i].runs_before, 0) << c.name;
        }
        EXPECT_GT(g_stub_run_count, 0) << c.name;
    }
}

TEST_F(RunTest, TheRecordNotesTheMachineTheBuildsTheirVerificationAndTheTimes) {
    // The Optimized build's pass computes one checksum a relative 1e-9 away from what it must
    // give, within its tolerance.
    ExpectedValues shifted = VERIFY_EXPECTED_VALUES;
    // The expected value is moved, not the computed one; the relative difference comes out as
    // about 1e-9 either way, and the record must report it although the build passes.
    shifted.checksums[0][11] *= 1.0 + 1e-9;
    context->hooks.expected_values[OPT] = &shifted;
    configure(TB_MODE_MANUAL, 2, 0.25);
    tb_set_optimization(context, OPT);
    ASSERT_EQ(run(), TB_STATUS_OK);
    tb_benchmark_record_t ran;
    ASSERT_EQ(tb_get_benchmark_record(context, &ran), TB_STATUS_OK);
    EXPECT_EQ(ran.machine_known, 1);
    EXPECT_NE(ran.host_name[0], '\0');
    EXPECT_NE(ran.kernel_release[0], '\0');
    EXPECT_EQ(ran.cores.usable, DETECTED_CORES) << "the count the context detected";
    for (int build : {NO, OPT}) {
        tb_build_info_t info;
        ASSERT_EQ(tb_get_build_info(context, build, &info), TB_STATUS_OK);
        EXPECT_STREQ(ran.builds[build].flags, info.flags);
        EXPECT_STREQ(ran.builds[build].target, info.target);
    }
    // A build outside the plan is not verified and must not count as passed.
    EXPECT_EQ(ran.verification[NO].passed, 0) << "a Manual benchmark of the Optimized build";
    EXPECT_EQ(ran.verification[OPT].passed, 1);
    EXPECT_NEAR(ran.verification[OPT].largest_relative_difference, 1e-9, 1e-12);
    tb_warning_texts_t warnings;
    ASSERT_EQ(tb_get_warning_texts(context, &warnings), TB_STATUS_OK);
    EXPECT_EQ(std::memcmp(&ran.warnings, &warnings, sizeof warnings), 0);
    // "YYYY-MM-DDTHH:MM:SS+HH:MM", starting in the minute of the reports' date.
    const std::string start = ran.start_time;
    ASSERT_EQ(start.size(), 25u) << start;
    const std::string date = result.date;
    // Rebuilds the reports' date from the ISO time: "2024-02-03T09:05:00+01:00" gives "09:05
    // 03/02/2024". Seconds and offset drop out, so the two agree to the minute.
    EXPECT_EQ(start.substr(11, 5) + " " + start.substr(8, 2) + "/" + start.substr(5, 2) + "/" +
                  start.substr(0, 4),
              date);
    EXPECT_EQ(std::string(ran.end_time).size(), 25u) << ran.end_time;
    // Times in this form sort as text in the order of time as long as the offset is the same.
    EXPECT_GE(std::string(ran.end_time), start);
    EXPECT_GE(ran.wall_time, 0.0);
    EXPECT_LT(ran.wall_time, 60.0);
}

TEST(RunFailureTest, NullPointersAreRefused) {
    tb_run_failure_t failure;
    EXPECT_EQ(tb_get_run_failure(nullptr, &failure), TB_STATUS_NULL_POINTER);
    // A context can be made without a processor name, which is enough for testing the pointer
    // checks.
    tb_context_t* context = context_create(nullptr, 1);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(tb_get_run_failure(context, nullptr), TB_STATUS_NULL_POINTER);
    tb_cleanup(context);
    // There is no status to return here, so a null context gives a count of 0.
    EXPECT_EQ(tb_get_max_thread_count(nullptr), 0);
}

} // namespace
