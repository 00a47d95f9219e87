// The engine builds: the choice of the optimised copy by x86-64 level, the copies' queries and
// the forced choice over a table of stand-in copies, and the build information of the real
// library.
#include "engines.h"

#include "context.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tamrel;

namespace {

struct ContextDeleter {
    void operator()(tb_context_t* context) const { tb_cleanup(context); }
};
using Context = std::unique_ptr<tb_context_t, ContextDeleter>;

#if defined(__x86_64__)
const char THIS_ARCHITECTURE[] = "x86_64";
#elif defined(__aarch64__)
const char THIS_ARCHITECTURE[] = "aarch64";
#else
const char THIS_ARCHITECTURE[] = "";
#endif

// Stand-in copies: only their targets and levels matter here.
const EngineBuild LEVELS[] = {
    {"x86-64", 1, "", nullptr, nullptr},
    {"x86-64-v2", 2, "", nullptr, nullptr},
    {"x86-64-v3", 3, "", nullptr, nullptr},
    {"x86-64-v4", 4, "", nullptr, nullptr},
};
const int LEVEL_COUNT = 4;
const EngineBuild NATIVE[] = {{"znver3", 0, "", nullptr, nullptr}};
const EngineBuild SINGLE_V3[] = {{"x86-64-v3", 3, "", nullptr, nullptr}};

TEST(EnginesTest, ChoiceIsTheHighestLevelTheProcessorRuns) {
    const struct {
        const EngineBuild* engines;
        int count;
        int processor_level;
        const char* chosen;
    } cases[] = {
        {LEVELS, LEVEL_COUNT, 4, "x86-64-v4"},
        {LEVELS, LEVEL_COUNT, 3, "x86-64-v3"},
        {LEVELS, LEVEL_COUNT, 2, "x86-64-v2"},
        {LEVELS, LEVEL_COUNT, 1, "x86-64"},
        // No x86-64 processor, or one that cannot be asked: the lowest copy.
        {LEVELS, LEVEL_COUNT, 0, "x86-64"},
        // A list without its lower levels.
        {LEVELS + 2, 2, 3, "x86-64-v3"},
        {LEVELS + 2, 2, 4, "x86-64-v4"},
        // One copy runs as built, whatever the processor.
        {NATIVE, 1, 0, "znver3"},
        {NATIVE, 1, 4, "znver3"},
        {SINGLE_V3, 1, 2, "x86-64-v3"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(engine_choose(c.engines, c.count, c.processor_level)->target, c.chosen)
            << c.engines[0].target << " and " << c.count - 1 << " more on level "
            << c.processor_level;
    }
}

// A context holding the four levels' copies on a processor of the given level.
Context context_on_level(int level) {
    Context context(tb_init());
    if (context != nullptr) {
        context_set_optimized_engines(context.get(), LEVELS, LEVEL_COUNT, level);
    }
    return context;
}

std::string optimized_target(const tb_context_t* context) {
    tb_build_info_t info;
    EXPECT_EQ(tb_get_build_info(context, TB_OPTIMIZED, &info), TB_STATUS_OK);
    return info.target;
}

TEST(EnginesTest, CopiesAreListedWithWhetherTheProcessorRunsThem) {
    Context context = context_on_level(2);
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(tb_get_optimized_copy_count(context.get()), LEVEL_COUNT);
    const int runnable[] = {1, 1, 0, 0};
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        tb_engine_copy_t copy;
        ASSERT_EQ(tb_get_optimized_copy(context.get(), i, &copy), TB_STATUS_OK);
        EXPECT_STREQ(copy.target, LEVELS[i].target);
        EXPECT_EQ(copy.runnable, runnable[i]) << copy.target;
    }
    tb_engine_copy_t copy;
    EXPECT_EQ(tb_get_optimized_copy(context.get(), -1, &copy), TB_STATUS_REFUSED);
    EXPECT_EQ(tb_get_optimized_copy(context.get(), LEVEL_COUNT, &copy), TB_STATUS_REFUSED);
    EXPECT_EQ(tb_get_optimized_copy(nullptr, 0, &copy), TB_STATUS_NULL_POINTER);
    EXPECT_EQ(tb_get_optimized_copy(context.get(), 0, nullptr), TB_STATUS_NULL_POINTER);
    EXPECT_EQ(tb_get_optimized_copy_count(nullptr), 0);
}

TEST(EnginesTest, ForcedTargetMustBeBuiltAndRunnable) {
    const struct {
        const char* target;
        int status;
        const char* optimized;
    } cases[] = {
        {"x86-64", TB_STATUS_OK, "x86-64"},
        {"x86-64-v2", TB_STATUS_OK, "x86-64-v2"},
        {"x86-64-v3", TB_STATUS_OK, "x86-64-v3"},
        // Beyond the processor, not built, spelt otherwise: the choice stays.
        {"x86-64-v4", TB_STATUS_REFUSED, "x86-64-v3"},
        {"znver3", TB_STATUS_REFUSED, "x86-64-v3"},
        {"X86-64-V2", TB_STATUS_REFUSED, "x86-64-v3"},
        {"", TB_STATUS_REFUSED, "x86-64-v3"},
    };
    for (const auto& c : cases) {
        Context context = context_on_level(3);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(tb_set_optimized_target(context.get(), c.target), c.status) << c.target;
        EXPECT_EQ(optimized_target(context.get()), c.optimized) << c.target;
    }
    Context context = context_on_level(3);
    EXPECT_EQ(tb_set_optimized_target(nullptr, "x86-64"), TB_STATUS_NULL_POINTER);
    EXPECT_EQ(tb_set_optimized_target(context.get(), nullptr), TB_STATUS_NULL_POINTER);
}

// A lower copy forced and then the best one again: the later call wins.
TEST(EnginesTest, ForcedTargetCanBeChangedAgain) {
    Context context = context_on_level(4);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(optimized_target(context.get()), "x86-64-v4");
    EXPECT_EQ(tb_set_optimized_target(context.get(), "x86-64"), TB_STATUS_OK);
    EXPECT_EQ(optimized_target(context.get()), "x86-64");
    EXPECT_EQ(tb_set_optimized_target(context.get(), "x86-64-v4"), TB_STATUS_OK);
    EXPECT_EQ(optimized_target(context.get()), "x86-64-v4");
}

// ---- the real library's builds ----

tb_build_info_t build_info_of(const tb_context_t* context, int build) {
    tb_build_info_t info;
    EXPECT_EQ(tb_get_build_info(context, build, &info), TB_STATUS_OK);
    return info;
}

TEST(EnginesTest, BuildInfoRefusesNullPointersAndUnknownBuilds) {
    Context context(tb_init());
    ASSERT_NE(context, nullptr);
    tb_build_info_t info;
    EXPECT_EQ(tb_get_build_info(nullptr, TB_OPTIMIZED, &info), TB_STATUS_NULL_POINTER);
    EXPECT_EQ(tb_get_build_info(context.get(), TB_OPTIMIZED, nullptr), TB_STATUS_NULL_POINTER);
    for (const int build : {-1, static_cast<int>(TB_OPTIMIZATION_COUNT), 1000}) {
        EXPECT_EQ(tb_get_build_info(context.get(), build, &info), TB_STATUS_REFUSED) << build;
    }
}

TEST(EnginesTest, UnoptimisedBuildHasNoTargetAndItsOwnFlags) {
    Context context(tb_init());
    ASSERT_NE(context, nullptr);
    const tb_build_info_t info = build_info_of(context.get(), TB_NON_OPTIMIZED);
    EXPECT_STREQ(info.target, "");
    EXPECT_STREQ(info.architecture, THIS_ARCHITECTURE);
    const std::string flags = info.flags;
    EXPECT_NE(flags.find("-O0"), std::string::npos) << flags;
    EXPECT_EQ(flags.find("-march="), std::string::npos) << flags;
}

// A "native" or default build names what the compiler resolved it to, never "native" itself,
// and the flags name the -march it was compiled with.
TEST(EnginesTest, OptimisedBuildNamesItsResolvedTargetAndFlags) {
    Context context(tb_init());
    ASSERT_NE(context, nullptr);
    const tb_build_info_t info = build_info_of(context.get(), TB_OPTIMIZED);
    EXPECT_STRNE(info.target, "");
    EXPECT_STRNE(info.target, "native");
    EXPECT_STREQ(info.architecture, THIS_ARCHITECTURE);
    const std::string flags = info.flags;
    EXPECT_NE(flags.find("-O3"), std::string::npos) << flags;
    EXPECT_EQ(flags.find("-O0"), std::string::npos) << flags;
    const std::string march = std::string("-march=") + info.target;
    EXPECT_TRUE(flags.find(march) != std::string::npos ||
                flags.find("-march=native") != std::string::npos ||
                flags.find("-march=") == std::string::npos)
        << flags;
}

// The library's own choice is the copy that this machine runs.
TEST(EnginesTest, FreshContextRunsTheMachinesCopy) {
    Context context(tb_init());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(optimized_target(context.get()), engine_of_machine()->target);
    EXPECT_EQ(engine_find(engine_of_machine()->target), engine_of_machine());
    EXPECT_EQ(engine_find("no-such-target"), nullptr);
}

} // namespace
