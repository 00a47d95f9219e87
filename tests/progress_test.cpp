// The progress relay: percentages and messages of every kind of benchmark, and the progress a
// whole benchmark reports over the stand-in engine.
#include "plan.h"
#include "progress.h"
#include "run_fixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

using namespace tamrel;

namespace {

using namespace run_fixture;

struct relay_case_t {
    const char* name;
    int mode;
    int threads;
    // Counts from 0, as does section, while kernel counts from 1: section 1 with kernel 12 prints
    // as "Run 2/3 | Kernel 12/24".
    int task_index;
    int kernel;
    int section;
    int percent;
    const char* message;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// relay_case_t; without it a failure would print the raw bytes of the struct.
void PrintTo(const relay_case_t& relay_case, std::ostream* out) {
    *out << relay_case.name;
}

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

// RunTest is already a test fixture, so only the parameter interface is added; TestWithParam would
// bring in a second testing::Test base.
class RelayTest : public RunTest, public testing::WithParamInterface<relay_case_t> {};

TEST_P(RelayTest, PercentageAndMessage) {
    const relay_case_t& expected = GetParam();
    configure(expected.mode, expected.threads, 0.5);
    // Must come before the relay is built, because the relay takes its callback and data from the
    // settings at that moment.
    listen();
    const Plan plan = plan_make(context->settings, context->machine);
    ProgressRelay relay = {&plan, expected.task_index, context->settings.callback_data,
                           context->settings.progress_callback};
    // The result is 7 with a listener and 0 in the test without a callback.
    EXPECT_EQ(progress_relay(&relay, expected.kernel, expected.section), 7);
    ASSERT_EQ(progress.calls.size(), 1u);
    EXPECT_EQ(progress.calls[0].percent, expected.percent);
    EXPECT_EQ(progress.calls[0].message, expected.message);
}

INSTANTIATE_TEST_SUITE_P(Relay, RelayTest, testing::ValuesIn(RELAY_CASES),
                         [](const testing::TestParamInfo<relay_case_t>& case_info) {
                             // GoogleTest accepts only unique names of letters, digits and
                             // underscores here, which limits what the table's name field may
                             // hold.
                             return std::string(case_info.param.name);
                         });

TEST_F(RunTest, RelayWithoutCallbackCallsNothing) {
    configure(TB_MODE_FULL, 2, 0.5);
    const Plan plan = plan_make(context->settings, context->machine);
    ProgressRelay relay = {&plan, 0, context->settings.callback_data,
                           context->settings.progress_callback};
    EXPECT_EQ(progress_relay(&relay, 5, 1), 0);
    EXPECT_TRUE(progress.calls.empty());
}

TEST_F(RunTest, ProgressComesFromTheEngineThreadAndEndsWithDone) {
    configure(TB_MODE_FULL, 3, 0.5);
    g_stub_engine.report_progress = true;
    listen();
    ASSERT_EQ(run(), TB_STATUS_OK);
    // Three threads give four tasks of 72 steps each, and the closing "Done!" makes 289 calls.
    ASSERT_EQ(progress.calls.size(), 4u * 72u + 1u);
    // Stops before the last call, which is "Done!" and comes from the main thread.
    for (size_t i = 0; i + 1 < progress.calls.size(); ++i) {
        EXPECT_FALSE(progress.calls[i].on_main_thread) << "call " << i;
        if (i > 0) {
            // Equal neighbours are allowed, since 288 steps share the values from 0 to 100.
            EXPECT_GE(progress.calls[i].percent, progress.calls[i - 1].percent) << "call " << i;
        }
    }
    // Index 72 is the first call of the second task, where run and kernel start again at 1.
    EXPECT_EQ(progress.calls[72].message,
              "Multi core | Non optimized | Run 1/3 | Kernel 1/24 | Hydro fragment");
    EXPECT_EQ(progress.calls[4 * 72 - 1].percent, 100);
    const progress_call_t& done = progress.calls.back();
    EXPECT_EQ(done.percent, 100);
    EXPECT_EQ(done.message, "Done!");
    EXPECT_TRUE(done.on_main_thread);
}

TEST_F(RunTest, WithoutCallbackNoDoneIsSent) {
    configure(TB_MODE_FULL, 1, 0.5);
    g_stub_engine.report_progress = true;
    // The data pointer stays valid and the engine still reports, so the missing function alone has
    // to keep the list empty.
    tb_set_progress_callback(context, &progress, nullptr);
    ASSERT_EQ(run(), TB_STATUS_OK);
    EXPECT_TRUE(progress.calls.empty());
}

} // namespace
