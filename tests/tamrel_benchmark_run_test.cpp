// Planning, execution, scoring and the progress relay, over the stand-in engine.
#include "context.h"
#include "plan.h"
#include "platform.h"
#include "progress.h"
#include "score.h"
#include "stub_engine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <pthread.h>
#include <string>
#include <vector>

namespace {

// Drives a benchmark context through its planning, running, scoring and progress steps and checks
// the numbers that come out. A shared fixture builds a fresh context for each case, resets the
// stub engine and prefills the result; the cases then configure the context, plan or run it, and
// read the result slots, the stub's run records and the logged progress calls. Expected scores are
// worked out from the per-thread speeds given to the stub before the run. The failure cases swap
// the context's thread start or allocation function for one that fails at a chosen call. The
// statistics and scoring cases skip the context and work on zeroed results.
const int DETECTED_CORES = 16;

struct progress_call_t {
    int percent;
    std::string message;
    bool on_main_thread;
};

// Receives the callback's data pointer. The fixture must set main_thread before a run, because
// every logged call is compared with it.
struct progress_log_t {
    pthread_t main_thread;
    std::vector<progress_call_t> calls;
};

// Copies the message into a string, so the log stays readable after the caller's buffer changes.
// The return value 7 is an arbitrary mark that lets the relay test see that the callback's own
// answer is handed back.
int record_progress(void* data, int percent, const char* message) {
    auto* log = static_cast<progress_log_t*>(data);
    log->calls.push_back({percent, message, pthread_equal(pthread_self(), log->main_thread) != 0});
    return 7;
}

// Gives the context a name in malloc memory instead of a string literal. The fixture keeps no
// pointer to the copy and does not free it itself.
char* heap_text(const char* text) {
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

// Tests derived from this get one context per case. The usual order is configure, set the stub
// speeds, listen if progress matters, then run and read through slot.
class RunTest : public testing::Test {
  protected:
    // The stub's state is global, so it is reset before each case. The result is filled with 0xA5
    // because a zeroed one would hide fields that the run forgot to write: a check such as valid
    // == 0 passes only if the run really stored the zero.
    void SetUp() override {
        stub_engine_reset();
        context = benchmark_create_context(heap_text("Test CPU"), DETECTED_CORES);
        ASSERT_NE(context, nullptr);
        progress.main_thread = pthread_self();
        std::memset(&result, 0xA5, sizeof result);
    }
    void TearDown() override { tb_cleanup(context); }

    // Passes the thread count on unchanged, negative or above the detected count included, so that
    // the planner and not this helper decides what becomes of it. The answers of the setters are
    // not checked here.
    void configure(int mode, int threads, double seconds) {
        tb_set_execution_mode(context, mode);
        tb_set_core_count_limit(context, threads);
        tb_set_execution_time(context, seconds);
    }
    void listen() { tb_set_progress_callback(context, &progress, record_progress); }
    int run() { return tb_run_benchmark(context, &result); }
    // Takes the build first and the run type second, both as plain array indexes without a range
    // check.
    const tb_run_result_t& slot(int optimization, int run_type) const {
        return result.optimizations[optimization].runs[run_type];
    }

    tb_context_t* context = nullptr;
    tb_result_t result;
    progress_log_t progress;
};

// ------------------------------------------------------------------------------------------
// Planning

struct plan_case_t {
    // Becomes the test's name in the listing, so it may hold only letters and digits and must be
    // unique within the table.
    const char* name;
    int mode;
    int threads;
    int optimization;
    // The expected queue in order, each entry as run type, build, thread count and seconds per
    // kernel.
    std::vector<tb_run_task_t> tasks;
};

// Test names carry the case name; the raw bytes of the case say nothing.
void PrintTo(const plan_case_t& plan_case, std::ostream* out) {
    *out << plan_case.name;
}

// Short names that keep the rows of the tables below readable; they are also used as indexes for
// slot.
const int NO = TB_NON_OPTIMIZED;
const int OPT = TB_OPTIMIZED;
const int SC = TB_RUN_SINGLE_CORE;
const int MC = TB_RUN_MULTI_CORE;
const int QC = TB_RUN_QUAD_CORE;
const int WS = TB_RUN_WORKSTATION;

// The rows fix the planning rules at their borders. Each build gets a Single core run, a Quad core
// run only above 4 threads, and a Multi core run only above 1. Workstation mode adds a run with 8
// times the set time, so 0.5 seconds become 4.0. With 4 threads Quad and Multi would be the same
// run, so only Multi is queued; with 5 both are. Manual mode queues one run of the chosen build.
const plan_case_t PLAN_CASES[] = {
    {"FullOneThread", TB_MODE_FULL, 1, NO, {{SC, NO, 1, 0.5}, {SC, OPT, 1, 0.5}}},
    {"FullNegativeCountPlansAsOne", TB_MODE_FULL, -3, NO, {{SC, NO, 1, 0.5}, {SC, OPT, 1, 0.5}}},
    {"FullFourThreads",
     TB_MODE_FULL,
     4,
     NO,
     {{SC, NO, 1, 0.5}, {MC, NO, 4, 0.5}, {SC, OPT, 1, 0.5}, {MC, OPT, 4, 0.5}}},
    {"FullFiveThreads",
     TB_MODE_FULL,
     5,
     NO,
     {{SC, NO, 1, 0.5},
      {QC, NO, 4, 0.5},
      {MC, NO, 5, 0.5},
      {SC, OPT, 1, 0.5},
      {QC, OPT, 4, 0.5},
      {MC, OPT, 5, 0.5}}},
    {"ModeSevenPlansLikeFull",
     7,
     8,
     NO,
     {{SC, NO, 1, 0.5},
      {QC, NO, 4, 0.5},
      {MC, NO, 8, 0.5},
      {SC, OPT, 1, 0.5},
      {QC, OPT, 4, 0.5},
      {MC, OPT, 8, 0.5}}},
    {"FullAboveDetectedCount",
     TB_MODE_FULL,
     DETECTED_CORES * 2,
     NO,
     {{SC, NO, 1, 0.5},
      {QC, NO, 4, 0.5},
      {MC, NO, 32, 0.5},
      {SC, OPT, 1, 0.5},
      {QC, OPT, 4, 0.5},
      {MC, OPT, 32, 0.5}}},
    {"WorkstationOneThread",
     TB_MODE_WORKSTATION,
     1,
     NO,
     {{SC, NO, 1, 0.5}, {WS, NO, 1, 4.0}, {SC, OPT, 1, 0.5}, {WS, OPT, 1, 4.0}}},
    {"WorkstationThreeThreads",
     TB_MODE_WORKSTATION,
     3,
     NO,
     {{SC, NO, 1, 0.5},
      {MC, NO, 3, 0.5},
      {WS, NO, 3, 4.0},
      {SC, OPT, 1, 0.5},
      {MC, OPT, 3, 0.5},
      {WS, OPT, 3, 4.0}}},
    {"WorkstationEightThreads",
     TB_MODE_WORKSTATION,
     8,
     NO,
     {{SC, NO, 1, 0.5},
      {QC, NO, 4, 0.5},
      {MC, NO, 8, 0.5},
      {WS, NO, 8, 4.0},
      {SC, OPT, 1, 0.5},
      {QC, OPT, 4, 0.5},
      {MC, OPT, 8, 0.5},
      {WS, OPT, 8, 4.0}}},
    {"ManualOptimizedThreeThreads", TB_MODE_MANUAL, 3, OPT, {{TB_RUN_MANUAL, OPT, 3, 0.5}}},
    {"ManualNonOptimizedOneThread", TB_MODE_MANUAL, 1, NO, {{TB_RUN_MANUAL, NO, 1, 0.5}}},
};

class PlanTest : public RunTest, public testing::WithParamInterface<plan_case_t> {};

// Calls the planner directly, so no engine run takes place and the queue can still be inspected; a
// whole benchmark would leave it empty.
TEST_P(PlanTest, QueuesTheRunsOfTheModeAndThreadCount) {
    const plan_case_t& expected = GetParam();
    configure(expected.mode, expected.threads, 0.5);
    // Decides the build in the manual rows only. The other rows pass the non optimized build and
    // still expect tasks for both.
    tb_set_optimization(context, expected.optimization);
    const int appended = benchmark_plan_runs(context);
    // Must stop the test on a mismatch, since the loop below indexes both task lists up to this
    // count.
    ASSERT_EQ(appended, static_cast<int>(expected.tasks.size()));
    ASSERT_EQ(context->task_count, appended);
    // After planning, the cursor stands on the first task, ready for execution.
    EXPECT_EQ(context->next_task, context->tasks);
    for (int i = 0; i < appended; ++i) {
        const tb_run_task_t& task = context->tasks[i];
        const tb_run_task_t& want = expected.tasks[i];
        EXPECT_EQ(task.run_type, want.run_type) << "task " << i;
        EXPECT_EQ(task.optimization, want.optimization) << "task " << i;
        EXPECT_EQ(task.thread_count, want.thread_count) << "task " << i;
        EXPECT_DOUBLE_EQ(task.execution_time, want.execution_time) << "task " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Plans, PlanTest, testing::ValuesIn(PLAN_CASES),
                         [](const testing::TestParamInfo<plan_case_t>& info) {
                             return std::string(info.param.name);
                         });

// ------------------------------------------------------------------------------------------
// Execution and scoring

TEST_F(RunTest, NullPointersAreRefusedBeforeAnythingIsWritten) {
    // Keeps a copy of the 0xA5 pattern to show that a call without a context leaves the caller's
    // result untouched.
    const tb_result_t before = result;
    EXPECT_EQ(tb_run_benchmark(nullptr, &result), TB_STATUS_NULL_POINTER);
    EXPECT_EQ(std::memcmp(&before, &result, sizeof result), 0);
    EXPECT_EQ(tb_run_benchmark(context, nullptr), TB_STATUS_NULL_POINTER);
    // A missing result is noticed before planning: no task was queued and the engine never ran.
    EXPECT_EQ(context->task_count, 0);
    EXPECT_EQ(g_stub_run_count, 0);
}

// The first thread runs at the first speed and the others at the second, so two non optimized
// threads give 100 + 300 = 400 per kernel. No Quad core run is planned for 2 threads; its slot
// takes over the Multi core run.
TEST_F(RunTest, TwoThreadsAddTheirSpeedsAndTheQuadSlotShowsTheMultiRun) {
    configure(TB_MODE_FULL, 2, 1.0);
    stub_engine_set_speeds(NO, 100.0, 300.0);
    stub_engine_set_speeds(OPT, 200.0, 200.0);
    ASSERT_EQ(run(), TB_STATUS_OK);

    const tb_run_result_t& multi = slot(NO, MC);
    for (int k = 0; k < TB_KERNEL_COUNT; ++k) {
        EXPECT_DOUBLE_EQ(multi.kernels[k], 400.0) << "kernel " << k + 1;
    }
    // Compares whole slots, so the ratio and the valid mark must have been carried over as well as
    // the speeds.
    EXPECT_EQ(std::memcmp(&slot(NO, QC), &multi, sizeof multi), 0);
    // The build score is the geometric mean of the Single, Quad and Multi core scores: the cube
    // root of 100 x 400 x 400, about 252. The ratio of a slot is its score over the Single core
    // score, here 400 / 100 = 4.
    EXPECT_NEAR(result.optimizations[NO].score, std::cbrt(100.0 * 400.0 * 400.0), 1e-9);
    EXPECT_NEAR(slot(NO, MC).ratio, 4.0, 1e-12);
    EXPECT_NEAR(slot(NO, QC).ratio, 4.0, 1e-12);
    EXPECT_NEAR(result.optimizations[OPT].score, std::cbrt(200.0 * 400.0 * 400.0), 1e-9);
    // The optimized build is rated against the non optimized one: the cube root of 32,000,000 over
    // that of 16,000,000, about 1.26. The non optimized build is its own base and so gets exactly
    // 1.
    EXPECT_NEAR(result.optimizations[OPT].ratio,
                result.optimizations[OPT].score / result.optimizations[NO].score, 1e-12);
    EXPECT_DOUBLE_EQ(result.optimizations[NO].ratio, 1.0);
    EXPECT_EQ(slot(NO, TB_RUN_MANUAL).valid, 0);
    EXPECT_EQ(slot(NO, WS).valid, 0);
    EXPECT_EQ(result.core_count, 2);
}

// With one thread only the Single core run is planned, and its slot also fills the Multi and Quad
// core slots. The cube root of 50 x 50 x 50 is 50 again, so the optimized build's ratio is simply
// 150 / 50 = 3.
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
    // One engine run per build: the two extra slots are copies and cost no measuring time.
    EXPECT_EQ(g_stub_run_count, 2);
}

// Above 4 threads nothing is copied. The non optimized build scores 10, 10 + 3 x 20 = 70 and 10 +
// 5 x 20 = 110; the optimized Multi core run reaches 6 x 30 = 180, which is 6 times its own Single
// core score of 30.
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
    // The stub records one entry per run, not per thread: these six runs use 1 + 4 + 6 threads for
    // each build.
    const int builds[] = {NO, NO, NO, OPT, OPT, OPT};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g_stub_runs[i].optimization, builds[i]) << "run " << i;
    }
}

// With 4 threads each build runs Single, Multi and Workstation. At 0.5 seconds the first two score
// 10 x 0.5 = 5 and 4 x 5 = 20, while the Workstation run scores 4 x 10 x 4.0 = 160, a ratio of 32.
// The build score uses 5, 20 and 20 only.
TEST_F(RunTest, WorkstationRunHasItsOwnRatioAndLeavesTheBuildScoreAlone) {
    configure(TB_MODE_WORKSTATION, 4, 0.5);
    stub_engine_set_speeds(NO, 10.0, 10.0);
    stub_engine_set_speeds(OPT, 10.0, 10.0);
    ASSERT_EQ(run(), TB_STATUS_OK);
    // Speeds scale with the time per kernel: the Workstation runs got 8 x 0.5 seconds.
    EXPECT_NEAR(slot(NO, WS).score, 4 * 10.0 * 4.0, 1e-9);
    EXPECT_NEAR(slot(NO, WS).ratio, slot(NO, WS).score / slot(NO, SC).score, 1e-12);
    EXPECT_NEAR(result.optimizations[NO].score, std::cbrt(5.0 * 20.0 * 20.0), 1e-9);
    // Index 2 is the third run, the non optimized Workstation one, which shows that the longer
    // time reached the engine and not just the plan.
    EXPECT_DOUBLE_EQ(g_stub_runs[2].execution_time, 4.0);
    // The context keeps the last run's settings; the queue is empty again.
    EXPECT_EQ(context->core_count, 4);
    EXPECT_EQ(context->optimization, OPT);
    // The last task was an optimized Workstation run, so the context now holds its 4.0 seconds
    // instead of the 0.5 that was configured.
    EXPECT_DOUBLE_EQ(context->execution_time, 4.0);
    EXPECT_EQ(context->task_count, 0);
    EXPECT_EQ(context->next_task, context->tasks);
}

// No build is chosen here, and the run lands in the non optimized build. Its score is (8 + 2 x 4)
// x 0.25 = 4.
TEST_F(RunTest, ManualBenchmarkFillsOnlyItsSlotAndHasNoOptimizedRatio) {
    configure(TB_MODE_MANUAL, 3, 0.25);
    stub_engine_set_speeds(NO, 8.0, 4.0);
    ASSERT_EQ(run(), TB_STATUS_OK);
    const tb_run_result_t& manual = slot(NO, TB_RUN_MANUAL);
    EXPECT_EQ(manual.valid, 1);
    EXPECT_NEAR(manual.score, (8.0 + 2 * 4.0) * 0.25, 1e-12);
    // Without a Single core run there is nothing to compare with, so the slot's ratio stays 0
    // although the slot is valid.
    EXPECT_DOUBLE_EQ(manual.ratio, 0.0);
    for (int build : {NO, OPT}) {
        for (int run_type : {SC, MC, QC, WS}) {
            EXPECT_EQ(slot(build, run_type).valid, 0);
            EXPECT_DOUBLE_EQ(slot(build, run_type).score, 0.0);
        }
        EXPECT_DOUBLE_EQ(result.optimizations[build].score, 0.0);
        // Both build scores are 0, so their ratio is not a number, for the non optimized build
        // too. NaN is unequal even to itself, so isnan is needed instead of a comparison.
        EXPECT_TRUE(std::isnan(result.optimizations[build].ratio));
    }
    EXPECT_EQ(slot(OPT, TB_RUN_MANUAL).valid, 0);
    EXPECT_EQ(result.core_count, 3);
}

// Manual mode keeps a negative count as it is, while full mode plans it as 1. No thread enters the
// engine, yet the run counts as done: its slot is valid with score 0, and the result reports the
// count of -2.
TEST_F(RunTest, ManualRunWithoutThreadsIsAValidZeroSlot) {
    configure(TB_MODE_MANUAL, -2, 0.5);
    ASSERT_EQ(run(), TB_STATUS_OK);
    EXPECT_EQ(g_stub_run_count, 0);
    EXPECT_EQ(slot(NO, TB_RUN_MANUAL).valid, 1);
    EXPECT_DOUBLE_EQ(slot(NO, TB_RUN_MANUAL).score, 0.0);
    EXPECT_EQ(result.core_count, -2);
}

// The detected core count is no upper limit for a run: 20 threads on 16 cores give 1 + 19 x 2 =
// 39.
TEST_F(RunTest, CountAboveTheDetectedOneRunsAsPlanned) {
    configure(TB_MODE_MANUAL, DETECTED_CORES + 4, 1.0);
    stub_engine_set_speeds(NO, 1.0, 2.0);
    ASSERT_EQ(run(), TB_STATUS_OK);
    EXPECT_NEAR(slot(NO, TB_RUN_MANUAL).kernels[0], 1.0 + (DETECTED_CORES + 3) * 2.0, 1e-12);
}

TEST_F(RunTest, HeadDateAndCommentAreFilled) {
    // Longer than the comment field on purpose: only the first 127 characters may come back.
    const std::string long_comment(200, 'c');
    tb_set_comment(context, long_comment.c_str());
    configure(TB_MODE_MANUAL, 1, 1.0);
    stub_engine_set_speeds(NO, 1.0, 1.0);
    ASSERT_EQ(run(), TB_STATUS_OK);
    EXPECT_EQ(std::string(result.comment), long_comment.substr(0, 127));
    EXPECT_STREQ(result.date, context->date);
    EXPECT_EQ(std::strlen(result.date), 16u);
    // Compares the two addresses, not the text, so the result must refer to the context's own name
    // string.
    EXPECT_EQ(result.system.cpu_name, context->cpu_name);
    EXPECT_EQ(result.system.logical_cores, DETECTED_CORES);
    EXPECT_STREQ(result.system.version, "3.3.0");
}

// ------------------------------------------------------------------------------------------
// Statistics

TEST(StatisticsTest, EqualSpeedsGiveEqualStatistics) {
    // With equal speeds all five statistics must agree. The tolerance leaves room for rounding in
    // the means, but the score has to be the geometric mean itself.
    tb_run_result_t run = {};
    for (double& speed : run.kernels) {
        speed = 123.456;
    }
    benchmark_compute_statistics(&run);
    for (double value : {run.maximum, run.minimum, run.average, run.geometric, run.harmonic}) {
        EXPECT_NEAR(value, 123.456, 1e-9);
    }
    EXPECT_DOUBLE_EQ(run.score, run.geometric);
    EXPECT_EQ(run.valid, 1);
}

// Half of the speeds are 4 and half are 1, which gives each mean its own value: average 5 / 2 =
// 2.5, geometric the root of 4 x 1 = 2, harmonic 2 / (1/4 + 1/1) = 1.6. Mixing up two of them
// would be noticed.
TEST(StatisticsTest, MeansOfOnesAndFours) {
    tb_run_result_t run = {};
    // A leftover value: computing the statistics must set the ratio back to 0, because it is known
    // only once the runs are scored together.
    run.ratio = 9.0;
    for (int k = 0; k < TB_KERNEL_COUNT; ++k) {
        run.kernels[k] = k % 2 == 0 ? 4.0 : 1.0;
    }
    benchmark_compute_statistics(&run);
    EXPECT_DOUBLE_EQ(run.maximum, 4.0);
    EXPECT_DOUBLE_EQ(run.minimum, 1.0);
    EXPECT_DOUBLE_EQ(run.average, 2.5);
    EXPECT_NEAR(run.geometric, 2.0, 1e-12);
    EXPECT_NEAR(run.harmonic, 1.6, 1e-12);
    EXPECT_DOUBLE_EQ(run.ratio, 0.0);
}

// One stopped kernel takes the geometric mean, and with it the score, to 0. The harmonic mean must
// come out as 0 too, although its formula divides by each speed.
TEST(StatisticsTest, AZeroSpeedZeroesTheScore) {
    tb_run_result_t run = {};
    for (double& speed : run.kernels) {
        speed = 50.0;
    }
    run.kernels[7] = 0.0;
    benchmark_compute_statistics(&run);
    EXPECT_DOUBLE_EQ(run.geometric, 0.0);
    EXPECT_DOUBLE_EQ(run.score, 0.0);
    EXPECT_DOUBLE_EQ(run.harmonic, 0.0);
    EXPECT_DOUBLE_EQ(run.minimum, 0.0);
    EXPECT_DOUBLE_EQ(run.maximum, 50.0);
}

// Ratios follow floating-point division without a special case for 0: the Single core run gives 0
// / 0 = NaN and the Multi core run 5 / 0 = infinity. The build score stays a plain 0, since one
// factor of the product is 0.
TEST(ScoringTest, ZeroSingleScoreMakesRatiosInfiniteOrNan) {
    tb_result_t result = {};
    tb_run_result_t& single = result.optimizations[NO].runs[SC];
    benchmark_compute_statistics(&single); // all kernels 0
    result.optimizations[NO].runs[MC].valid = 1;
    result.optimizations[NO].runs[MC].score = 5.0;
    benchmark_score_builds(&result);
    EXPECT_TRUE(std::isnan(result.optimizations[NO].runs[SC].ratio));
    EXPECT_TRUE(std::isinf(result.optimizations[NO].runs[MC].ratio));
    EXPECT_DOUBLE_EQ(result.optimizations[NO].score, 0.0);
}

// ------------------------------------------------------------------------------------------
// Progress relay

struct relay_case_t {
    const char* name;
    int mode;
    int threads;
    // Task index and section count from 0, but the kernel counts from 1; the message shows the
    // section plus one as its run number.
    int task_index;
    int kernel;
    int section;
    int percent;
    const char* message;
};

void PrintTo(const relay_case_t& relay_case, std::ostream* out) {
    *out << relay_case.name;
}

// A task has 3 sections of 24 kernels, 72 steps in all, and the percentage is cut down, not
// rounded. Section 1, kernel 12 is step 36, half a task: in the third of six tasks that is 2.5 / 6
// = 41.67, shown as 41. With six or eight tasks the last step is expected at 99, with one, two or
// four at 100.
const relay_case_t RELAY_CASES[] = {
    {"FirstMessageOfFull", TB_MODE_FULL, 8, 0, 1, 0, 0,
     "Single core | Non optimized | Run 1/3 | Kernel 1/24 | Hydro fragment"},
    {"ThirdOfSixTasks", TB_MODE_FULL, 8, 2, 12, 1, 41,
     "Multi core | Non optimized | Run 2/3 | Kernel 12/24 | First difference"},
    {"ManualFirstKernel", TB_MODE_MANUAL, 2, 0, 1, 0, 1,
     "Manual | Non optimized | Run 1/3 | Kernel 1/24 | Hydro fragment"},
    {"ManualMiddle", TB_MODE_MANUAL, 2, 0, 12, 1, 50,
     "Manual | Non optimized | Run 2/3 | Kernel 12/24 | First difference"},
    {"ManualEnd", TB_MODE_MANUAL, 2, 0, 24, 2, 100,
     "Manual | Non optimized | Run 3/3 | Kernel 24/24 | Find location of first minimum in array"},
    {"TwoTasksEndAtHundred", TB_MODE_FULL, 1, 1, 24, 2, 100,
     "Single core | Optimized | Run 3/3 | Kernel 24/24 | Find location of first minimum in array"},
    {"FourTasksEndAtHundred", TB_MODE_FULL, 3, 3, 24, 2, 100,
     "Multi core | Optimized | Run 3/3 | Kernel 24/24 | Find location of first minimum in array"},
    {"SixTasksEndAtNinetyNine", TB_MODE_FULL, 6, 5, 24, 2, 99,
     "Multi core | Optimized | Run 3/3 | Kernel 24/24 | Find location of first minimum in array"},
    {"EightTasksEndAtNinetyNine", TB_MODE_WORKSTATION, 6, 7, 24, 2, 99,
     "Workstation | Optimized | Run 3/3 | Kernel 24/24 | Find location of first minimum in "
     "array"},
    {"SameNameForKernelNineteen", TB_MODE_WORKSTATION, 6, 3, 19, 0, 40,
     "Workstation | Non optimized | Run 1/3 | Kernel 19/24 | General linear recurrence "
     "equations"},
};

class RelayTest : public RunTest, public testing::WithParamInterface<relay_case_t> {};

// Calls the relay on the test's own thread, without a run.
TEST_P(RelayTest, PercentageAndMessage) {
    const relay_case_t& expected = GetParam();
    configure(expected.mode, expected.threads, 0.5);
    benchmark_plan_runs(context);
    // The relay takes build, run type and position from the task under this cursor, so moving it
    // by hand stands in for the tasks already run. The index must lie within the queue just
    // planned.
    context->next_task = context->tasks + expected.task_index;
    listen();
    EXPECT_EQ(benchmark_proxy_progress_callback(context, expected.kernel, expected.section), 7);
    ASSERT_EQ(progress.calls.size(), 1u);
    EXPECT_EQ(progress.calls[0].percent, expected.percent);
    EXPECT_EQ(progress.calls[0].message, expected.message);
}

INSTANTIATE_TEST_SUITE_P(Relay, RelayTest, testing::ValuesIn(RELAY_CASES),
                         [](const testing::TestParamInfo<relay_case_t>& info) {
                             return std::string(info.param.name);
                         });

// The relay answers 0 by itself when there is no one to tell.
TEST_F(RunTest, RelayWithoutCallbackCallsNothing) {
    configure(TB_MODE_FULL, 2, 0.5);
    benchmark_plan_runs(context);
    EXPECT_EQ(benchmark_proxy_progress_callback(context, 5, 1), 0);
    EXPECT_TRUE(progress.calls.empty());
}

TEST_F(RunTest, ProgressComesFromTheEngineThreadAndEndsWithDone) {
    configure(TB_MODE_FULL, 3, 0.5);
    g_stub_engine.report_progress = true;
    listen();
    ASSERT_EQ(run(), TB_STATUS_OK);
    // Three threads give Single and Multi core runs for each build, so 4 runs of 72 steps plus the
    // closing call, 289 in all. The runs with three threads report each step once, not once per
    // thread.
    ASSERT_EQ(progress.calls.size(), 4u * 72u + 1u);
    // Leaves out the closing call, which comes from the thread that started the benchmark. Equal
    // percentages in a row are allowed, falling ones are not.
    for (size_t i = 0; i + 1 < progress.calls.size(); ++i) {
        EXPECT_FALSE(progress.calls[i].on_main_thread) << "call " << i;
        if (i > 0) {
            EXPECT_GE(progress.calls[i].percent, progress.calls[i - 1].percent) << "call " << i;
        }
    }
    EXPECT_EQ(progress.calls[72].message,
              "Multi core | Non optimized | Run 1/3 | Kernel 1/24 | Hydro fragment");
    // The last engine step already reaches 100 here, so the closing call is told apart by its
    // message and not by its percentage.
    EXPECT_EQ(progress.calls[4 * 72 - 1].percent, 100);
    const progress_call_t& done = progress.calls.back();
    EXPECT_EQ(done.percent, 100);
    EXPECT_EQ(done.message, "Done!");
    EXPECT_TRUE(done.on_main_thread);
}

TEST_F(RunTest, WithoutCallbackNoDoneIsSent) {
    configure(TB_MODE_FULL, 1, 0.5);
    g_stub_engine.report_progress = true;
    // Sets the data pointer but no function: the function alone decides whether anything is
    // reported.
    tb_set_progress_callback(context, &progress, nullptr);
    ASSERT_EQ(run(), TB_STATUS_OK);
    EXPECT_TRUE(progress.calls.empty());
}

// ------------------------------------------------------------------------------------------
// Threads or memory that cannot be had

int g_calls = 0;
// Counts from 1. The counter is raised before it is compared, so 0 matches no call and switches
// the failure off.
int g_fail_at = 0;

// Sets errno as a failed thread start would, because the test expects this value in the failure
// record. All other calls start a real thread.
thread_handle_t* start_failing_at_k(thread_entry_t entry, void* argument) {
    if (++g_calls == g_fail_at) {
        errno = EAGAIN;
        return nullptr;
    }
    return thread_init(entry, argument);
}

// Shares its counter with the thread hook, so a test should install only one of the two. It does
// not touch errno, yet the record must say ENOMEM.
void* allocate_failing_at_k(size_t count, size_t size) {
    return ++g_calls == g_fail_at ? nullptr : std::calloc(count, size);
}

// Sets up a full benchmark with 4 threads, that is a Single and a Multi core run for each build,
// with a progress log attached. The hooks are installed by the tests.
class FailureTest : public RunTest {
  protected:
    // The base fixture must come first, since it creates the context configured here. The counters
    // are globals and would otherwise carry over from the previous test.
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
        // The fill pattern makes a field that the call leaves unwritten show up as a wrong number
        // instead of a lucky 0.
        std::memset(&failure, 0x5A, sizeof failure);
        EXPECT_EQ(tb_get_run_failure(context, &failure), TB_STATUS_OK);
        return failure;
    }
    // A stopped benchmark must leave an empty queue with its cursor at the start and must not
    // announce completion; progress sent before the stop is allowed.
    void expect_stopped_benchmark() {
        EXPECT_EQ(context->task_count, 0);
        EXPECT_EQ(context->next_task, context->tasks);
        for (const progress_call_t& call : progress.calls) {
            EXPECT_NE(call.message, "Done!");
        }
    }
};

TEST_F(FailureTest, ThreadThatCannotStartStopsTheBenchmark) {
    // Run 1 starts one thread; run 2 (Multi core, 4 threads) fails at its second thread.
    context->start_thread = start_failing_at_k;
    // Start 1 is the only thread of run 1, start 2 the first of run 2, and start 3 its second,
    // which is why the record names thread 2 of 4.
    g_fail_at = 3;
    ASSERT_EQ(run(), TB_STATUS_THREAD_START_FAILED);
    const tb_run_failure_t why = failure();
    EXPECT_EQ(why.thread_number, 2);
    EXPECT_EQ(why.thread_count, 4);
    EXPECT_EQ(why.error, EAGAIN);
    EXPECT_EQ(g_calls, 3) << "no thread may be started after the failure";
    EXPECT_EQ(g_stub_run_count, 2) << "the started first thread of run 2 was joined";
    EXPECT_EQ(slot(NO, SC).valid, 1);
    EXPECT_EQ(slot(NO, MC).valid, 0);
    expect_stopped_benchmark();
}

// Here the failing start belongs to the Single core run, so the record says thread 1 of 1 and the
// engine is never entered.
TEST_F(FailureTest, FirstThreadThatCannotStart) {
    context->start_thread = start_failing_at_k;
    g_fail_at = 1;
    ASSERT_EQ(run(), TB_STATUS_THREAD_START_FAILED);
    const tb_run_failure_t why = failure();
    EXPECT_EQ(why.thread_number, 1);
    EXPECT_EQ(why.thread_count, 1);
    EXPECT_EQ(g_stub_run_count, 0);
    expect_stopped_benchmark();
}

struct allocation_case_t {
    int fail_at;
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
    // The block of thread n in run 2 is allocation 5 + n, so failing call 8 is blamed on thread 3.
    // A failed array belongs to no single thread and is reported as thread 1. The status is the
    // one for a failed start; only the error code tells memory from threads.
    context->allocate_zeroed = allocate_failing_at_k;
    g_fail_at = GetParam().fail_at;
    ASSERT_EQ(run(), TB_STATUS_THREAD_START_FAILED);
    const tb_run_failure_t why = failure();
    EXPECT_EQ(why.thread_number, GetParam().thread_number);
    EXPECT_EQ(why.thread_count, 4);
    EXPECT_EQ(why.error, ENOMEM);
    EXPECT_EQ(slot(NO, MC).valid, 0);
    expect_stopped_benchmark();
}

INSTANTIATE_TEST_SUITE_P(Allocations, AllocationFailureTest,
                         testing::Values(allocation_case_t{4, 1}, allocation_case_t{5, 1},
                                         allocation_case_t{6, 1}, allocation_case_t{8, 3}),
                         [](const testing::TestParamInfo<allocation_case_t>& info) {
                             return "FailingCall" + std::to_string(info.param.fail_at);
                         });

// The hook stays in place, but the counter has already passed 1 when the second run begins, so
// that run completes. Its success must reset the record to zeros.
TEST_F(FailureTest, CompleteBenchmarkClearsAnEarlierFailure) {
    context->start_thread = start_failing_at_k;
    g_fail_at = 1;
    ASSERT_EQ(run(), TB_STATUS_THREAD_START_FAILED);
    ASSERT_EQ(run(), TB_STATUS_OK);
    const tb_run_failure_t why = failure();
    EXPECT_EQ(why.thread_number, 0);
    EXPECT_EQ(why.thread_count, 0);
    EXPECT_EQ(why.error, 0);
}

// The limit is checked against the plan before any thread is started. The record then holds the 9
// threads asked for and thread number 0, because no thread was tried.
TEST_F(FailureTest, PlanBeyondTheMachineIsRefusedBeforeAnyRun) {
    context->start_thread = start_failing_at_k;
    context->max_thread_count = 8;
    configure(TB_MODE_FULL, 9, 1.0);
    ASSERT_EQ(run(), TB_STATUS_TOO_MANY_THREADS);
    EXPECT_EQ(g_calls, 0);
    const tb_run_failure_t why = failure();
    EXPECT_EQ(why.thread_number, 0);
    EXPECT_EQ(why.thread_count, 9);
    EXPECT_EQ(why.error, 0);
    EXPECT_TRUE(progress.calls.empty());
    expect_stopped_benchmark();

    // A count equal to the limit is still accepted, and the same context works again after the
    // refusal.
    configure(TB_MODE_FULL, 8, 1.0);
    EXPECT_EQ(run(), TB_STATUS_OK);
}

TEST(RunFailureTest, NullPointersAreRefused) {
    tb_run_failure_t failure;
    EXPECT_EQ(tb_get_run_failure(nullptr, &failure), TB_STATUS_NULL_POINTER);
    tb_context_t* context = benchmark_create_context(nullptr, 1);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(tb_get_run_failure(context, nullptr), TB_STATUS_NULL_POINTER);
    tb_cleanup(context);
    // Answers with a count, so a missing context gives 0 threads and not a status code.
    EXPECT_EQ(tb_get_max_thread_count(nullptr), 0);
}

TEST(MaxThreadCountTest, TwoMebibytesPerThreadUpToTheCeiling) {
    const long long mib = 1024LL * 1024;
    // Whole 2 MiB shares are counted: 6 MiB and one byte give 3. Less than one share still gives 1
    // thread, and 24 GiB would give 12288 but is held at 4096. A size of 0 or below gives the
    // ceiling.
    const struct {
        long long bytes;
        int expected;
    } cases[] = {
        {0, 4096},
        {-1, 4096},
        {1, 1},
        {3 * 2 * mib + 1, 3},
        {4096 * mib, 2048},
        {8192 * mib, 4096},
        {24 * 1024 * mib, 4096},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(benchmark_max_thread_count_for(c.bytes), c.expected) << c.bytes << " bytes";
    }
}

// Computes the bound a second time from this machine's memory, so the test holds on any machine
// without a fixed number.
TEST(MaxThreadCountTest, ContextTakesTheBoundOfThisMachine) {
    tb_context_t* context = tb_init();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(tb_get_max_thread_count(context),
              benchmark_max_thread_count_for(get_physical_memory()));
    EXPECT_GE(tb_get_max_thread_count(context), 1);
    tb_cleanup(context);
}

} // namespace
