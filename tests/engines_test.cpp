// The engine builds of the real library: the build information query.
#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

} // namespace
