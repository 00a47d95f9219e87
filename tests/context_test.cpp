// The context: defaults, setters, name trimming and system information.
#include "context.h"

#include "build_info.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

using namespace tamrel;

namespace {

using test_support::heap_text;

// Lets a unique_ptr give the context back through tb_cleanup however a test ends, including the
// early return of a failed ASSERT. unique_ptr skips the deleter for a null pointer, so a failed
// creation never reaches tb_cleanup. The status that tb_cleanup returns is dropped here.
struct ContextDeleter {
    void operator()(tb_context_t* context) const { tb_cleanup(context); }
};
using Context = std::unique_ptr<tb_context_t, ContextDeleter>;

// Builds a context from a given name and core count instead of asking the machine as tb_init does,
// so the expected values are the same wherever the tests run.
Context make_context(const char* cpu_name = "Test CPU", int logical_cores = 8) {
    return Context(context_create(heap_text(cpu_name), logical_cores));
}

TEST(ContextTest, FreshContextHoldsTheDefaults) {
    Context context = make_context("Test CPU", 8);
    ASSERT_NE(context, nullptr);
    // The default thread count is not a constant: it follows the logical core count given at
    // creation, here 8.
    EXPECT_EQ(context->settings.benchmark.thread_count, 8);
    EXPECT_EQ(context->machine.logical_cores, 8);
    EXPECT_EQ(context->settings.benchmark.execution_time, 0.5);
    EXPECT_EQ(context->settings.benchmark.execution_mode, TB_MODE_FULL);
    EXPECT_EQ(context->settings.optimization, TB_NON_OPTIMIZED);
    EXPECT_STREQ(context->settings.comment, "");
    EXPECT_EQ(context->settings.engine_warm_up_seconds, 0.5);
    EXPECT_EQ(context->settings.placement, TB_PLACEMENT_TOPOLOGY);
    EXPECT_STREQ(context->machine.cpu_name, "Test CPU");
    EXPECT_EQ(context->settings.callback_data, nullptr);
    EXPECT_EQ(context->settings.progress_callback, nullptr);
}

// The machine is unknown, so only properties that hold on any of them are checked: at least one
// core, as many threads as cores, and a name without a leading blank.
TEST(ContextTest, RealContextNamesThisMachine) {
    Context context(tb_init());
    ASSERT_NE(context, nullptr);
    EXPECT_GE(context->machine.logical_cores, 1);
    EXPECT_EQ(context->settings.benchmark.thread_count, context->machine.logical_cores);
    EXPECT_GT(std::strlen(context->machine.cpu_name), 0u);
    // For an empty name this reads the terminator, which passes the blank check below; the length
    // check above is what catches that case.
    const char first = context->machine.cpu_name[0];
    EXPECT_TRUE(first != ' ' && first != '\t' && first != '\n');
}

// Only the blanks before the first other character go. Inner and trailing ones stay, so "   Core
// i7 " becomes "Core  i7 ", and a name made of blanks alone ends as an empty string.
TEST(ContextTest, LeadingBlanksOfTheProcessorNameAreStripped) {
    const struct {
        const char* platform_name;
        const char* stored;
    } cases[] = {
        {"\n\t  Xeon", "Xeon"}, {"   Core  i7 ", "Core  i7 "}, {"\n\t \n ", ""}, {"", ""},
        {"Plain", "Plain"},
    };
    for (const auto& c : cases) {
        Context context = make_context(c.platform_name);
        ASSERT_NE(context, nullptr);
        EXPECT_STREQ(context->machine.cpu_name, c.stored)
            << "platform name '" << c.platform_name << "'";
    }
}

// A null name is stored as an empty string, not as a null pointer, so the name can still be read
// as text.
TEST(ContextTest, MissingPlatformNameGivesAnEmptyName) {
    Context context(context_create(nullptr, 4));
    ASSERT_NE(context, nullptr);
    EXPECT_STREQ(context->machine.cpu_name, "");
}

TEST(ContextTest, CoreCountLimitStoresTheCountAndFlagsExcess) {
    // Status and stored count are separate columns because a refused status does not mean an
    // unchanged setting: with 8 detected, 9 is refused yet stored, while -2 is refused and 8
    // stays. In the last row 2 also exceeds the detected -1, so it is stored and flagged like the
    // 9.
    const struct {
        int detected;
        int requested;
        int status;
        int stored;
    } cases[] = {
        {8, 9, TB_STATUS_REFUSED, 9},   // above the detected count: used, but flagged
        {8, 8, TB_STATUS_OK, 8},        //
        {8, 3, TB_STATUS_OK, 3},        //
        {8, 0, TB_STATUS_OK, 8},        // automatic restores the detected count
        {8, -2, TB_STATUS_REFUSED, 8},  // negative: refused, the setting kept
        {-1, 0, TB_STATUS_REFUSED, -1}, // detection failed
        {-1, 2, TB_STATUS_REFUSED, 2},
    };
    for (const auto& c : cases) {
        // A fresh context starts with the detected count as its thread count, which is the value a
        // refused negative request has to leave behind.
        Context context = make_context("cpu", c.detected);
        EXPECT_EQ(tb_set_core_count_limit(context.get(), c.requested), c.status)
            << c.detected << " detected, " << c.requested << " requested";
        EXPECT_EQ(context->settings.benchmark.thread_count, c.stored);
    }
}

// The settings a setter may change, to see that a refused value changed none of them.
struct settings_t {
    int core_count;
    double execution_time;
    int execution_mode;
    int optimization;
    std::string comment;
};

// The values are matched to the members of settings_t by position. Keep both in the same order:
// swapping two neighbours of the same type, such as mode and optimization, would still compile.
// The comment becomes a std::string copy, so a later write to the context cannot alter an earlier
// snapshot.
settings_t settings_of(const tb_context_t* context) {
    return {context->settings.benchmark.thread_count, context->settings.benchmark.execution_time,
            context->settings.benchmark.execution_mode, context->settings.optimization,
            context->settings.comment};
}

TEST(ContextTest, RefusedValuesLeaveEverySettingAsItWas) {
    using setter_t = int (*)(tb_context_t*);
    // The lambdas capture nothing and therefore convert to the plain function pointer setter_t.
    // NaN has its own row because every ordered comparison with it is false, so a simple range
    // test could let it through. A thread count above the detected one does not belong here: it
    // returns the same status but changes the setting.
    const struct {
        const char* value;
        setter_t set;
    } cases[] = {
        {"time +inf", [](tb_context_t* c) { return tb_set_execution_time(c, INFINITY); }},
        {"time -inf", [](tb_context_t* c) { return tb_set_execution_time(c, -INFINITY); }},
        {"time NaN", [](tb_context_t* c) { return tb_set_execution_time(c, NAN); }},
        {"time -1", [](tb_context_t* c) { return tb_set_execution_time(c, -1.0); }},
        {"time -0.000001", [](tb_context_t* c) { return tb_set_execution_time(c, -1e-6); }},
        {"time above the bound",
         [](tb_context_t* c) { return tb_set_execution_time(c, TB_MAX_EXECUTION_TIME + 0.001); }},
        {"time 1e300", [](tb_context_t* c) { return tb_set_execution_time(c, 1e300); }},
        {"threads -1", [](tb_context_t* c) { return tb_set_core_count_limit(c, -1); }},
        {"threads -5", [](tb_context_t* c) { return tb_set_core_count_limit(c, -5); }},
        {"threads INT_MIN", [](tb_context_t* c) { return tb_set_core_count_limit(c, INT_MIN); }},
        {"build 3", [](tb_context_t* c) { return tb_set_optimization(c, 3); }},
        {"build -1", [](tb_context_t* c) { return tb_set_optimization(c, -1); }},
        {"null comment", [](tb_context_t* c) { return tb_set_comment(c, nullptr); }},
    };
    for (const auto& c : cases) {
        Context context = make_context("cpu", 8);
        // Each setting first gets a value other than its default (2.0 against 0.5 seconds, 3
        // against 8 threads), so a setter that fell back to the default on refusal would be
        // noticed too.
        ASSERT_EQ(tb_set_execution_time(context.get(), 2.0), TB_STATUS_OK);
        ASSERT_EQ(tb_set_core_count_limit(context.get(), 3), TB_STATUS_OK);
        ASSERT_EQ(tb_set_execution_mode(context.get(), TB_MODE_WORKSTATION), TB_STATUS_OK);
        ASSERT_EQ(tb_set_optimization(context.get(), TB_OPTIMIZED), TB_STATUS_OK);
        ASSERT_EQ(tb_set_comment(context.get(), "kept"), TB_STATUS_OK);
        const settings_t before = settings_of(context.get());
        EXPECT_EQ(c.set(context.get()), TB_STATUS_REFUSED) << c.value;
        const settings_t after = settings_of(context.get());
        EXPECT_EQ(after.core_count, before.core_count) << c.value;
        EXPECT_EQ(after.execution_time, before.execution_time) << c.value;
        EXPECT_EQ(after.execution_mode, before.execution_mode) << c.value;
        EXPECT_EQ(after.optimization, before.optimization) << c.value;
        EXPECT_EQ(after.comment, before.comment) << c.value;
    }
}

// Both ends of the range are valid, zero included. The comparison is exact because the value must
// be stored unrounded.
TEST(ContextTest, TimesFromZeroToTheBoundAreStored) {
    for (const double seconds : {0.0, 0.001, 0.5, TB_MAX_EXECUTION_TIME}) {
        Context context = make_context();
        EXPECT_EQ(tb_set_execution_time(context.get(), seconds), TB_STATUS_OK) << seconds;
        EXPECT_EQ(context->settings.benchmark.execution_time, seconds);
    }
}

TEST(ContextTest, ModeAndCallbackAreStoredWithoutTesting) {
    Context context = make_context();
    int data = 0;
    auto callback = [](void*, int, const char*) { return 0; };
    // Any mode but Manual and Workstation plans like Full.
    EXPECT_EQ(tb_set_execution_mode(context.get(), 7), TB_STATUS_OK);
    // Unlike the optimization, where 3 is refused, an unknown mode is kept as given.
    EXPECT_EQ(context->settings.benchmark.execution_mode, 7);
    EXPECT_EQ(tb_set_progress_callback(context.get(), &data, callback), TB_STATUS_OK);
    EXPECT_EQ(context->settings.callback_data, &data);
    EXPECT_NE(context->settings.progress_callback, nullptr);
    // Passing null for both is accepted and removes the callback.
    EXPECT_EQ(tb_set_progress_callback(context.get(), nullptr, nullptr), TB_STATUS_OK);
    EXPECT_EQ(context->settings.progress_callback, nullptr);
}

// Covers a null comment twice, before and after a real one, since refusal must keep whatever is
// there: first the empty default, then "first run".
TEST(ContextTest, CommentIsCopiedAndNullLeavesItInPlace) {
    Context context = make_context();
    EXPECT_EQ(tb_set_comment(context.get(), nullptr), TB_STATUS_REFUSED);
    EXPECT_STREQ(context->settings.comment, "");
    std::string comment = "first run";
    EXPECT_EQ(tb_set_comment(context.get(), comment.c_str()), TB_STATUS_OK);
    // Changes the caller's buffer after the call; had the context kept only the pointer, the next
    // check would read "Xirst run".
    comment[0] = 'X';
    EXPECT_STREQ(context->settings.comment, "first run");
    EXPECT_EQ(tb_set_comment(context.get(), nullptr), TB_STATUS_REFUSED);
    EXPECT_STREQ(context->settings.comment, "first run");
}

TEST(ContextTest, NullPointersYieldOne) {
    tb_system_info_t info{};
    Context context = make_context();
    // Called directly, because a null Context would never run its deleter.
    EXPECT_EQ(tb_cleanup(nullptr), TB_STATUS_NULL_POINTER);
    EXPECT_EQ(tb_get_system_info(nullptr, &info), TB_STATUS_NULL_POINTER);
    EXPECT_EQ(tb_get_system_info(context.get(), nullptr), TB_STATUS_NULL_POINTER);
    // The refused calls must not have written to the caller's structure; this field is still null
    // from its initialisation.
    EXPECT_EQ(info.compiler, nullptr);
}

// The processor name handed out is the context's own buffer, so it must not be used after
// tb_cleanup.
TEST(ContextTest, SystemInfoBorrowsTheContextsTexts) {
    Context context = make_context("  Test CPU", 6);
    tb_system_info_t info{};
    ASSERT_EQ(tb_get_system_info(context.get(), &info), TB_STATUS_OK);
    // Compares the two addresses, not the characters; the text itself is checked on the next line.
    EXPECT_EQ(info.cpu_name, context->machine.cpu_name);
    EXPECT_STREQ(info.cpu_name, "Test CPU");
    // A literal, so it has to change together with the library's version.
    EXPECT_STREQ(info.version, "3.3.0");
    EXPECT_STREQ(info.compiler, TB_COMPILER_TEXT);
    EXPECT_EQ(info.logical_cores, 6);
}

TEST(ContextTest, CompilerTextIsTheCompilersOwnVersionLine) {
    const std::string compiler = TB_COMPILER_TEXT;
    EXPECT_FALSE(compiler.empty());
    // The text must be a single line, without even a trailing newline.
    EXPECT_EQ(compiler.find('\n'), std::string::npos);
#if defined(__GNUC__) && !defined(__clang__)
    // Clang defines __GNUC__ as well, but with a compatibility value that differs from its own
    // version, hence its exclusion above. The search accepts major.minor anywhere in the text.
    EXPECT_NE(compiler.find(std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__)),
              std::string::npos)
        << compiler;
#endif
}

} // namespace
