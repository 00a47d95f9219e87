// The copy of the optimised engine forced by the environment: accepted, or refused with the
// reason and the copies there are.
#include "optimized_target.h"

#include "context.h"
#include "engines.h"

#include <gtest/gtest.h>

#include <string>

using namespace tamrel;

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Four levels' copies, on a processor of level 2 in the test.
const EngineBuild LEVELS[] = {
    {"x86-64", 1, "", nullptr, nullptr},
    {"x86-64-v2", 2, "", nullptr, nullptr},
    {"x86-64-v3", 3, "", nullptr, nullptr},
    {"x86-64-v4", 4, "", nullptr, nullptr},
};

TEST(AppForceOptimizedTargetTest, RefusalSaysWhyAndNamesTheCopies) {
    const struct {
        const char* target;
        bool accepted;
        const char* chosen;
        const char* err;
    } cases[] = {
        {nullptr, true, "x86-64-v2", ""},
        {"", true, "x86-64-v2", ""},
        {"x86-64", true, "x86-64", ""},
        {"x86-64-v3", false, "x86-64-v2",
         "tamrel_benchmark: TB_OPTIMIZED_TARGET=x86-64-v3: this processor cannot run that copy of "
         "the optimised engine; it can run: x86-64 x86-64-v2\n"},
        {"znver3", false, "x86-64-v2",
         "tamrel_benchmark: TB_OPTIMIZED_TARGET=znver3: this program holds no copy of the "
         "optimised engine for that target; it holds: x86-64 x86-64-v2 x86-64-v3 x86-64-v4\n"},
        // Escape sequences, line ends and C1 controls of the value reach the terminal as blanks.
        {"\x1b[2J\nv3\x7f\xc2\x9b", false, "x86-64-v2",
         "tamrel_benchmark: TB_OPTIMIZED_TARGET= [2J v3  : this program holds no copy of the "
         "optimised engine for that target; it holds: x86-64 x86-64-v2 x86-64-v3 x86-64-v4\n"},
    };
    for (const auto& c : cases) {
        const std::string name = c.target != nullptr ? c.target : "(unset)";
        tb_context_t* context = tb_init();
        ASSERT_NE(context, nullptr);
        context_set_optimized_engines(context, LEVELS, 4, 2);
        CaptureStdout();
        CaptureStderr();
        EXPECT_EQ(app_force_optimized_target(context, c.target), c.accepted) << name;
        EXPECT_EQ(GetCapturedStderr(), c.err) << name;
        EXPECT_EQ(GetCapturedStdout(), "") << name;
        EXPECT_STREQ(context->machine.optimized_engine->target, c.chosen) << name;
        tb_cleanup(context);
    }
}

} // namespace
