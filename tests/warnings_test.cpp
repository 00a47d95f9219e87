// What can make the figures mislead: the frequency governor read through the context's processor
// folder, and the build facts of the library.
#include "build_info.h"
#include "context.h"
#include "sysfs_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class MeasurementWarningsTest : public CpuFolderTest {
  protected:
    void SetUp() override {
        CpuFolderTest::SetUp();
        context = benchmark_create_context(test_support::heap_text("Test CPU"), 4);
        ASSERT_NE(context, nullptr);
        context->cpu_sysfs_folder = folder.c_str();
    }
    void TearDown() override {
        tb_cleanup(context);
        CpuFolderTest::TearDown();
    }

    tb_measurement_warnings_t warnings() const {
        tb_measurement_warnings_t read;
        std::memset(&read, 0x5A, sizeof read);
        EXPECT_EQ(tb_get_measurement_warnings(context, &read), TB_STATUS_OK);
        return read;
    }

    tb_context_t* context = nullptr;
};

TEST_F(MeasurementWarningsTest, AGovernorOtherThanPerformanceIsNamed) {
    EXPECT_STREQ(warnings().frequency_governor, "");
    set_governor("cpu0", "performance\n");
    EXPECT_STREQ(warnings().frequency_governor, "");
    set_governor("cpu1", "powersave\n");
    EXPECT_STREQ(warnings().frequency_governor, "powersave");
}

TEST_F(MeasurementWarningsTest, TheBuildFactsAreThoseOfThisBuild) {
    const tb_measurement_warnings_t read = warnings();
    EXPECT_EQ(read.sanitized, TB_BUILT_WITH_SANITIZERS);
    // The test is compiled with the library's flags.
#ifdef __OPTIMIZE__
    EXPECT_EQ(read.unoptimized, 0);
#else
    EXPECT_EQ(read.unoptimized, 1);
#endif
}

TEST(MeasurementWarningsQueryTest, NullPointersAreRefused) {
    tb_measurement_warnings_t warnings;
    EXPECT_EQ(tb_get_measurement_warnings(nullptr, &warnings), TB_STATUS_NULL_POINTER);
    tb_context_t* context = benchmark_create_context(nullptr, 1);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(tb_get_measurement_warnings(context, nullptr), TB_STATUS_NULL_POINTER);
    EXPECT_STREQ(context->cpu_sysfs_folder, "/sys/devices/system/cpu");
    tb_cleanup(context);
}

} // namespace
