// Run planning: the queue of runs of every execution mode and thread count, and the most engine
// threads one run may use.
#include "plan.h"
#include "platform/platform.h"
#include "run_fixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

using namespace tamrel;

namespace {

using namespace run_fixture;

// One row of the table. The mode, thread count and optimization go in as settings; tasks is the
// queue that must come out, in this exact order, each entry giving run type, build, thread count
// and execution time.
struct plan_case_t {
    const char* name;
    int mode;
    int threads;
    // Decides the builds in the Manual rows alone: the Full and Workstation rows pass NO and still
    // expect runs of both builds.
    int optimization;
    std::vector<RunTask> tasks;
};

// Test names carry the case name; the raw bytes of the case say nothing.
void PrintTo(const plan_case_t& plan_case, std::ostream* out) {
    *out << plan_case.name;
}

// The non-optimized runs come first, then the same runs optimized. A run of four threads is queued
// only when the setting is above four: 5 threads give runs of 1, 4 and 5 in each build, while 4
// threads give 1 and 4, so no thread count is run twice. Workstation rows end each build with a
// run of 4.0, eight times the 0.5 the test configures, and keep it even at one thread.
const plan_case_t PLAN_CASES[] = {
    {"FullOneThread", TB_MODE_FULL, 1, NO, {{SC, NO, 1, 0.5}, {SC, OPT, 1, 0.5}}},
    {"FullFailedDetectionPlansAsOne", TB_MODE_FULL, -1, NO, {{SC, NO, 1, 0.5}, {SC, OPT, 1, 0.5}}},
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
    {"ManualBothBuildsTwoThreads",
     TB_MODE_MANUAL,
     2,
     TB_BOTH_BUILDS,
     {{TB_RUN_MANUAL, NO, 2, 0.5}, {TB_RUN_MANUAL, OPT, 2, 0.5}}},
};

// The parameter interface is mixed into the existing fixture, so these cases share RunTest with
// the plain TEST_F cases and still have GetParam().
class PlanTest : public RunTest, public testing::WithParamInterface<plan_case_t> {};

TEST_P(PlanTest, QueuesTheRunsOfTheModeAndThreadCount) {
    const plan_case_t& expected = GetParam();
    // The 0.5 here is the execution time written in the table's rows; the two must change
    // together.
    configure(expected.mode, expected.threads, 0.5);
    // The setter refuses a negative count; a failed detection (-1) leaves one as the setting.
    context->settings.benchmark.thread_count = expected.threads;
    tb_set_optimization(context, expected.optimization);
    const Plan plan = plan_make(context->settings, context->machine);
    EXPECT_EQ(plan.status, TB_STATUS_OK);
    // A fatal check, because the loop below indexes plan.tasks up to the expected size.
    ASSERT_EQ(plan.count, static_cast<int>(expected.tasks.size()));
    for (std::size_t i = 0; i < expected.tasks.size(); ++i) {
        const RunTask& task = plan.tasks[i];
        const RunTask& want = expected.tasks[i];
        EXPECT_EQ(task.run_type, want.run_type) << "task " << i;
        EXPECT_EQ(task.optimization, want.optimization) << "task " << i;
        EXPECT_EQ(task.thread_count, want.thread_count) << "task " << i;
        EXPECT_DOUBLE_EQ(task.execution_time, want.execution_time) << "task " << i;
    }
}

// The generator gives readable test names in place of row numbers. GoogleTest needs each name to
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Plans, PlanTest, testing::ValuesIn(PLAN_CASES),
                         [](const testing::TestParamInfo<plan_case_t>& case_info) {
                             return std::string(case_info.param.name);
                         });

// A setting below 1 (a failed detection leaves -1) gives a Manual, Multi core or Workstation run
// no thread; a Full plan then has only its Single core runs.
TEST_F(RunTest, PlanNeedsAThreadForEveryRun) {
    const struct {
        int mode;
        int threads;
        bool plannable;
    } cases[] = {
        {TB_MODE_FULL, -1, true},
        {TB_MODE_FULL, 0, true},
        {7, -1, true},
        {TB_MODE_FULL, 2, true},
        {TB_MODE_MANUAL, 1, true},
        {TB_MODE_MANUAL, 0, false},
        {TB_MODE_MANUAL, -1, false},
        {TB_MODE_WORKSTATION, 1, true},
        {TB_MODE_WORKSTATION, 0, false},
        {TB_MODE_WORKSTATION, -1, false},
    };
    // The rows share one context, so each sets both the mode and the count, and nothing carries
    // over from the row before.
    for (const auto& c : cases) {
        tb_set_execution_mode(context, c.mode);
        context->settings.benchmark.thread_count = c.threads;
        EXPECT_EQ(plan_settings_make_a_plan(context->settings.benchmark), c.plannable)
            << "mode " << c.mode << ", " << c.threads << " threads";
    }
}

// The bound is memory divided by 2 MiB, rounded down and held between 1 and 4096. Six MiB and one
// byte give 3, a single byte is raised from 0 to 1, and 24 GiB would give 12288 but stops at 4096.
// A size of 0 or less counts as unknown and gets the ceiling.
TEST(MaxThreadCountTest, TwoMebibytesPerThreadUpToTheCeiling) {
    const long long mib = 1024LL * 1024;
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
        EXPECT_EQ(plan_max_thread_count_for(c.bytes), c.expected) << c.bytes << " bytes";
    }
}

// Ties the context's limit to the pure calculation tested above, fed with this machine's memory.
// The lower bound of 1 holds even when the memory size is unknown.
TEST(MaxThreadCountTest, ContextTakesTheBoundOfThisMachine) {
    tb_context_t* context = tb_init();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(tb_get_max_thread_count(context), plan_max_thread_count_for(get_physical_memory()));
    EXPECT_GE(tb_get_max_thread_count(context), 1);
    tb_cleanup(context);
}

} // namespace
