// What can make the figures mislead: the frequency governor read through the context's processor
// folder, the build facts of the library, and the warning texts a program prints.
#include "build_info.h"
#include "context.h"
#include "sysfs_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace tamrel;

namespace {

// Each test gets its own context whose processor folder is the fixture's, so the governor it reads
// depends on what set_governor wrote and not on the machine running the test.
class MeasurementWarningsTest : public CpuFolderTest {
  protected:
    void SetUp() override {
        CpuFolderTest::SetUp();
        context = context_create(test_support::heap_text("Test CPU"), 4);
        // A fatal failure here leaves SetUp before context is dereferenced, and GoogleTest then
        // skips the test body.
        ASSERT_NE(context, nullptr);
        // The hook holds a bare pointer into folder, so folder must stay unchanged for as long as
        // the context is used. TearDown therefore releases the context before the base fixture
        // cleans up.
        context->hooks.cpu_sysfs_folder = folder.c_str();
    }
    void TearDown() override {
        tb_cleanup(context);
        CpuFolderTest::TearDown();
    }

    tb_measurement_warnings_t warnings() const {
        tb_measurement_warnings_t read;
        // The fill pattern is neither zero nor empty text, so a field the query fails to write
        // cannot pass for a correct 0 or "".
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
    // The file of cpu0 still says performance, so the name can only be found by looking past the
    // first processor. The expected text also has no newline, although the file ends with one.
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
    // GCC and Clang define __OPTIMIZE__ when they optimise, so the test's own compilation picks
    // the expected value.
    EXPECT_EQ(read.unoptimized, 1);
#endif
}

// The texts a program prints after its name, for the settings and the machine of each case.
TEST_F(MeasurementWarningsTest, TheTextsNameWhatApplies) {
    const std::string shared_one = "6 threads on 1 usable processor: the threads share "
                                   "processors and the score overstates the machine";
    const std::string shared_four = "6 threads on 4 usable processors: the threads share "
                                    "processors and the score overstates the machine";
    const std::string governor = "the processor frequency governor is 'powersave', not "
                                 "'performance': the processors change their clock with the "
                                 "load, so the figures may vary from run to run";
    const struct {
        const char* name;
        int detected;
        // Zero stands for a thread count equal to the detected one: with 4 detected, the loop sets
        // 4 and no sharing text is due.
        int threads;
        int max_threads;
        // Null leaves the file of cpu0 as the previous case wrote it. The cases share one folder,
        // so the powersave case comes last; placed earlier, its text would also turn up in the
        // cases after it.
        const char* governor;
        std::vector<std::string> texts;
    } cases[] = {
        {"automatic count", 4, 0, 100, "performance\n", {}},
        {"as many threads as processors", 4, 4, 100, nullptr, {}},
        {"more threads than processors", 4, 6, 100, nullptr, {shared_four}},
        {"one processor", 1, 6, 100, nullptr, {shared_one}},
        {"more threads than the machine holds", 4, 6, 5, nullptr, {}},
        {"detection failed", -1, 6, 100, nullptr, {}},
        {"a governor other than performance", 4, 6, 100, "powersave\n", {shared_four, governor}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        context->machine.logical_cores = c.detected;
        context->settings.benchmark.thread_count = c.threads == 0 ? c.detected : c.threads;
        context->machine.max_thread_count = c.max_threads;
        if (c.governor != nullptr) {
            set_governor("cpu0", c.governor);
        }
        tb_warning_texts_t texts;
        std::memset(&texts, 0x5A, sizeof texts);
        ASSERT_EQ(tb_get_warning_texts(context, &texts), TB_STATUS_OK);
        // This is a copy because the build may add texts of its own. Order matters in the
        // comparison: thread sharing, governor, sanitizers, then missing optimisation.
        std::vector<std::string> expected = c.texts;
        // A sanitizer or unoptimised build of the library says so after the others.
        if (TB_BUILT_WITH_SANITIZERS != 0) {
            expected.emplace_back("this program was built with sanitizers, which slow its kernels "
                                  "down: the figures are not the machine's speed");
        }
#ifndef __OPTIMIZE__
        expected.emplace_back("this program's library was built without optimisation: only a "
                              "release build gives figures to compare");
#endif
        // This check must be fatal: the loop below runs to texts.count, and a larger count would
        // index past the end of expected.
        ASSERT_EQ(texts.count, static_cast<int>(expected.size()));
        for (int i = 0; i < texts.count; ++i) {
            EXPECT_EQ(texts.texts[i], expected[static_cast<size_t>(i)]);
        }
    }
}

TEST(MeasurementWarningsQueryTest, NullPointersAreRefused) {
    tb_measurement_warnings_t warnings;
    EXPECT_EQ(tb_get_measurement_warnings(nullptr, &warnings), TB_STATUS_NULL_POINTER);
    tb_warning_texts_t texts;
    EXPECT_EQ(tb_get_warning_texts(nullptr, &texts), TB_STATUS_NULL_POINTER);
    tb_context_t* context = context_create(nullptr, 1);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(tb_get_measurement_warnings(context, nullptr), TB_STATUS_NULL_POINTER);
    EXPECT_EQ(tb_get_warning_texts(context, nullptr), TB_STATUS_NULL_POINTER);
    // This context is made without the fixture, so it shows the folder that applies when no test
    // has replaced the hook.
    EXPECT_STREQ(context->hooks.cpu_sysfs_folder, "/sys/devices/system/cpu");
    tb_cleanup(context);
}

} // namespace
