// The verification of the engine builds on the shipped engine objects: both verification entries
// against the expected values (the unoptimised one bit for bit), the comparison's tolerance and
// its exact parts, and tb_run_benchmark refusing to run a build that fails. With
// TB_UPDATE_GOLDEN=1 set, the expected values are written anew from the unoptimised entry.
#include "verify.h"

#include "engines.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace tamrel;

namespace {

// TB_SOURCE_DIR is fixed when the test is built, so an update overwrites the table in the source
// tree, whatever directory the test is run from.
const char* const kTablePath = TB_SOURCE_DIR "/lib/src/verify_table.cpp";
const char* const kSectionNames[TB_CORE_SECTION_COUNT] = {"Long", "Medium", "Short"};

// Runs one verification entry on a cleared structure. The memset clears padding bytes as well,
// which lets two passes be compared whole with memcmp, and the status of -1 keeps an entry that
// sets none from looking successful.
tb_core_verification_t pass_of(void (*entry)(tb_core_verification_t*)) {
    tb_core_verification_t pass;
    std::memset(&pass, 0, sizeof pass);
    pass.status = -1;
    entry(&pass);
    return pass;
}

// The expected values as a pass would hand them back.
tb_core_verification_t expected_pass() {
    tb_core_verification_t pass;
    // The status stays 0, the value a completed pass reports, so tests can change a single number
    // and hand the rest to verify_check as a good pass.
    std::memset(&pass, 0, sizeof pass);
    for (int section = 0; section < TB_CORE_SECTION_COUNT; ++section) {
        for (int k = 0; k < TB_KERNEL_COUNT; ++k) {
            pass.checksums[section][k] = VERIFY_EXPECTED_VALUES.checksums[section][k];
            // The table holds counts as integers and a pass holds them as doubles. The conversion
            // is exact because the counts stay below 2^53, which a test below checks.
            pass.flops[section][k] = static_cast<double>(VERIFY_EXPECTED_VALUES.flops[section][k]);
        }
    }
    return pass;
}

// Divides by the larger magnitude, so the order of the arguments does not matter: 100 and 99
// differ by 1/100 = 0.01. Two zeros give 0 rather than the NaN of 0/0.
double relative_difference(double a, double b) {
    const double scale = std::max(std::fabs(a), std::fabs(b));
    return scale == 0.0 ? 0.0 : std::fabs(a - b) / scale;
}

// One block of 24 values, one per line with the kernel named in an aligned comment, as
// clang-format lays it out.
void write_block(FILE* file, const std::vector<std::string>& values) {
    // The longest value must be known before the first line is written, since every line is padded
    // to it. With "12," and "1234," the width is 5, and the first value gets two spaces of
    // padding.
    size_t width = 0;
    for (const std::string& value : values) {
        width = std::max(width, value.size());
    }
    for (size_t k = 0; k < values.size(); ++k) {
        std::fprintf(file, "            %-*s // kernel %zu\n", static_cast<int>(width),
                     values[k].c_str(), k + 1);
    }
}

// Writes the whole table file from one pass. It returns void because a failing ASSERT leaves its
// function with a plain return; that ends this function only, not the test that called it.
void write_table(const tb_core_verification_t& pass) {
    // Mode "w" empties the existing table at once, so the pass must have been found good before
    // this call.
    FILE* file = std::fopen(kTablePath, "w");
    ASSERT_NE(file, nullptr) << kTablePath;
    std::fputs(
        "// The values that each engine build's verification pass must give (verify.h), indexed\n"
        "// [section][kernel - 1]: the checksums as hexadecimal floating-point literals, exact to "
        "the last\n"
        "// bit, and the operations counted over all batches of each kernel.\n"
        "//\n"
        "// Written by the unoptimised build's pass, which rounds every operation on its own, "
        "never by\n"
        "// hand: build/test/tests/verify_test with TB_UPDATE_GOLDEN=1 set writes this file anew "
        "(see the\n"
        "// golden files in CONTRIBUTING.md). A change here belongs with the engine change that "
        "explains it.\n"
        "#include \"verify.h\"\n"
        "\n"
        "namespace tamrel {\n"
        "\n"
        "const ExpectedValues VERIFY_EXPECTED_VALUES = {\n",
        file);
    // Both parts have the same nesting of sections and kernels, so one loop writes them: first the
    // block of checksums, then the block of counts.
    for (int part = 0; part < 2; ++part) {
        std::fprintf(file, "    // The %s.\n    {\n",
                     part == 0 ? "checksums" : "counted operations");
        for (int section = 0; section < TB_CORE_SECTION_COUNT; ++section) {
            std::fprintf(file, "        // %s loops\n        {\n", kSectionNames[section]);
            std::vector<std::string> values;
            for (int k = 0; k < TB_KERNEL_COUNT; ++k) {
                char text[64];
                if (part == 0) {
                    // Thirteen hexadecimal digits are the 52 fraction bits of a double, so the
                    // literal reads back as the same value. 0.1, for example, is written as
                    // 0x1.999999999999ap-4.
                    std::snprintf(text, sizeof text, "%.13a,", pass.checksums[section][k]);
                } else {
                    // Without decimals or an exponent the count is a plain integer literal, as the
                    // table's integer counts need: 1500000.0 becomes 1500000.
                    std::snprintf(text, sizeof text, "%.0f,", pass.flops[section][k]);
                }
                values.emplace_back(text);
            }
            write_block(file, values);
            std::fputs("        },\n", file);
        }
        std::fputs("    },\n", file);
    }
    std::fputs("};\n\n} // namespace tamrel\n", file);
    // Output is buffered, so a full disk may show only when the file is closed.
    ASSERT_EQ(std::fclose(file), 0);
}

TEST(VerificationTest, UnoptimisedEntryGivesTheExpectedValuesBitForBit) {
    const tb_core_verification_t pass = pass_of(benchmark_verify_nonoptimized);
    // Checked before the update branch, so a pass that failed never becomes the expected values.
    ASSERT_EQ(pass.status, 0);
    if (std::getenv("TB_UPDATE_GOLDEN") != nullptr) {
        write_table(pass);
        // The table compiled into this process still has the old values, so a comparison now would
        // say nothing about the file just written.
        GTEST_SKIP() << "wrote " << kTablePath << "; build again to compare with it";
    }
    const tb_core_verification_t expected = expected_pass();
    // memcmp compares the bits, which is stricter than ==: 0.0 and -0.0 would count as different
    // here.
    EXPECT_EQ(std::memcmp(pass.checksums, expected.checksums, sizeof pass.checksums), 0);
    EXPECT_EQ(std::memcmp(pass.flops, expected.flops, sizeof pass.flops), 0);
    tb_verification_failure_t failure{};
    EXPECT_TRUE(verify_check(TB_NON_OPTIMIZED, &pass, &VERIFY_EXPECTED_VALUES, &failure))
        << "section " << failure.section << ", kernel " << failure.kernel;
}

// The copies of the optimised engine that this processor runs: every one may become the
// Optimized build.
std::vector<const EngineBuild*> runnable_optimized_engines() {
    std::vector<const EngineBuild*> engines;
    for (int i = 0; i < ENGINE_OPTIMIZED_COPY_COUNT; ++i) {
        // A copy built for a higher x86-64 level than this processor has could stop the test with
        // an illegal instruction, so such copies are left out.
        if (engine_runs_on(&ENGINE_OPTIMIZED_COPIES[i], get_x86_64_level())) {
            engines.push_back(&ENGINE_OPTIMIZED_COPIES[i]);
        }
    }
    return engines;
}

// Prints the largest relative difference per kernel over the three sections: the figures behind
// the tolerance.
void expect_within_the_tolerance(const EngineBuild* engine) {
    const tb_core_verification_t pass = pass_of(engine->verify_entry);
    ASSERT_EQ(pass.status, 0);
    std::printf("the copy for %s:\n", engine->target);
    double largest = 0.0;
    for (int k = 0; k < TB_KERNEL_COUNT; ++k) {
        double kernel_largest = 0.0;
        for (int section = 0; section < TB_CORE_SECTION_COUNT; ++section) {
            kernel_largest = std::max(
                kernel_largest, relative_difference(pass.checksums[section][k],
                                                    VERIFY_EXPECTED_VALUES.checksums[section][k]));
            // Rounding may move a checksum but not the number of operations counted, so the counts
            // get no tolerance even in an optimised copy.
            EXPECT_EQ(pass.flops[section][k],
                      static_cast<double>(VERIFY_EXPECTED_VALUES.flops[section][k]))
                << "section " << section << ", kernel " << k + 1;
        }
        std::printf("kernel %2d: largest relative difference %.3g\n", k + 1, kernel_largest);
        largest = std::max(largest, kernel_largest);
    }
    std::printf("all kernels: %.3g, tolerance %.3g\n", largest, VERIFY_OPTIMIZED_TOLERANCE);
    // A tenth of the tolerance at most: the margin for another compiler or instruction set.
    EXPECT_LE(largest, VERIFY_OPTIMIZED_TOLERANCE / 10);
    tb_verification_failure_t failure{};
    EXPECT_TRUE(verify_check(TB_OPTIMIZED, &pass, &VERIFY_EXPECTED_VALUES, &failure))
        << engine->target << ": section " << failure.section << ", kernel " << failure.kernel;
}

TEST(VerificationTest, EveryRunnableOptimisedCopyAgreesWithinTheTolerance) {
    const std::vector<const EngineBuild*> engines = runnable_optimized_engines();
    // With an empty list the loop below would pass without having checked anything.
    ASSERT_FALSE(engines.empty());
    for (const EngineBuild* engine : engines) {
        expect_within_the_tolerance(engine);
    }
}

TEST(VerificationTest, PassesDependOnNothingButTheBuild) {
    // Each entry runs twice in the same process, so anything the first pass left behind and the
    // second picked up would show as a difference. The comparison covers the status and the counts
    // as well as the checksums.
    for (auto* entry : {benchmark_verify_nonoptimized, engine_of_machine()->verify_entry}) {
        const tb_core_verification_t first = pass_of(entry);
        const tb_core_verification_t second = pass_of(entry);
        EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
    }
}

TEST(VerificationTest, TheTableHoldsWholePositiveOperationCountsAndFiniteChecksums) {
    for (int section = 0; section < TB_CORE_SECTION_COUNT; ++section) {
        for (int k = 0; k < TB_KERNEL_COUNT; ++k) {
            EXPECT_TRUE(std::isfinite(VERIFY_EXPECTED_VALUES.checksums[section][k]));
            EXPECT_GT(VERIFY_EXPECTED_VALUES.flops[section][k], 0);
            // From 2^53 on, a double cannot hold every integer: 2^53 + 1 would round to 2^53, and
            // a count wrong by one could pass unseen.
            EXPECT_LT(VERIFY_EXPECTED_VALUES.flops[section][k], 1LL << 53);
        }
    }
}

// ---- the comparison ----

struct change_case_t {
    int optimization;
    double relative_change;
    bool caught;
};

// Every one of the 72 checksums, changed alone: a change of 1e-4 is caught in both builds, one of
// 1e-7 (below the tolerance) only in the unoptimised build, whose checksums must match exactly.
TEST(VerificationCheckTest, AChangedChecksumIsCaughtWhereverItIs) {
    const change_case_t cases[] = {
        {TB_OPTIMIZED, 1e-4, true},     {TB_OPTIMIZED, -1e-4, true},    {TB_OPTIMIZED, 1e-7, false},
        {TB_NON_OPTIMIZED, 1e-4, true}, {TB_NON_OPTIMIZED, 1e-7, true},
    };
    for (const change_case_t& c : cases) {
        for (int section = 0; section < TB_CORE_SECTION_COUNT; ++section) {
            for (int k = 0; k < TB_KERNEL_COUNT; ++k) {
                tb_core_verification_t pass = expected_pass();
                // A reference into the pass, so the assignment below changes what verify_check
                // sees. The pass is made anew for each checksum, which keeps the changes from
                // adding up.
                double& checksum = pass.checksums[section][k];
                // A factor leaves zero as it is, so a zero checksum is set to a tiny value
                // instead. With a change of 1e-4, a checksum of 2.0 becomes 2.0002.
                checksum = checksum != 0.0 ? checksum * (1.0 + c.relative_change) : 1e-300;
                tb_verification_failure_t failure{};
                const bool agrees =
                    verify_check(c.optimization, &pass, &VERIFY_EXPECTED_VALUES, &failure);
                SCOPED_TRACE("build " + std::to_string(c.optimization) + ", change " +
                             std::to_string(c.relative_change) + ", section " +
                             std::to_string(section) + ", kernel " + std::to_string(k + 1));
                EXPECT_EQ(agrees, !c.caught);
                if (c.caught) {
                    EXPECT_EQ(failure.optimization, c.optimization);
                    EXPECT_EQ(failure.section, section);
                    // A failure counts kernels from 1 but sections from 0, so index k is reported
                    // as k + 1.
                    EXPECT_EQ(failure.kernel, k + 1);
                    EXPECT_EQ(failure.value, TB_VERIFIED_CHECKSUM);
                    EXPECT_EQ(failure.expected, VERIFY_EXPECTED_VALUES.checksums[section][k]);
                    // Compared exactly: the failure must carry the very values that were compared,
                    // not rounded ones.
                    EXPECT_EQ(failure.computed, checksum);
                }
            }
        }
    }
}

TEST(VerificationCheckTest, UnoptimisedChecksumsMustAgreeToTheLastBit) {
    tb_core_verification_t pass = expected_pass();
    double& checksum = pass.checksums[1][11];
    // The next double upwards is the smallest change there is, a relative step of at most 2^-52,
    // about 2.2e-16. The unoptimised check must still see it, while the optimised one accepts the
    // same pass below.
    checksum = std::nextafter(checksum, std::numeric_limits<double>::infinity());
    tb_verification_failure_t failure{};
    EXPECT_FALSE(verify_check(TB_NON_OPTIMIZED, &pass, &VERIFY_EXPECTED_VALUES, &failure));
    EXPECT_EQ(failure.kernel, 12);
    EXPECT_TRUE(verify_check(TB_OPTIMIZED, &pass, &VERIFY_EXPECTED_VALUES, &failure));
}

TEST(VerificationCheckTest, CountedOperationsMustMatchExactlyInBothBuilds) {
    for (int optimization : {TB_NON_OPTIMIZED, TB_OPTIMIZED}) {
        for (const double change : {1.0, -1.0}) {
            tb_core_verification_t pass = expected_pass();
            // The last kernel of the last section, so a check that stopped one short would miss
            // it. One operation more or less in a large count is a tiny relative change, which
            // shows that no tolerance is applied.
            pass.flops[2][23] += change;
            tb_verification_failure_t failure{};
            EXPECT_FALSE(verify_check(optimization, &pass, &VERIFY_EXPECTED_VALUES, &failure));
            EXPECT_EQ(failure.optimization, optimization);
            EXPECT_EQ(failure.section, 2);
            EXPECT_EQ(failure.kernel, 24);
            EXPECT_EQ(failure.value, TB_VERIFIED_OPERATIONS);
            EXPECT_EQ(failure.expected, static_cast<double>(VERIFY_EXPECTED_VALUES.flops[2][23]));
            EXPECT_EQ(failure.computed, failure.expected + change);
        }
    }
}

TEST(VerificationCheckTest, ValuesThatAreNotFiniteNeverAgreeAndZeroMustStayZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A copy of the table with one checksum set to zero, since a relative tolerance has nothing to
    // scale by when the expected value is zero.
    ExpectedValues expected = VERIFY_EXPECTED_VALUES;
    expected.checksums[0][4] = 0.0;
    const struct {
        double computed;
        bool agrees;
    } cases[] = {{nan, false},    {inf, false}, {-inf, false},
                 {1e-300, false}, {-0.0, true}, {0.0, true}};
    for (const auto& c : cases) {
        tb_core_verification_t pass = expected_pass();
        pass.checksums[0][4] = c.computed;
        tb_verification_failure_t failure{};
        EXPECT_EQ(verify_check(TB_OPTIMIZED, &pass, &expected, &failure), c.agrees) << c.computed;
    }
    tb_core_verification_t pass = expected_pass();
    pass.flops[0][0] = nan;
    tb_verification_failure_t failure{};
    EXPECT_FALSE(verify_check(TB_OPTIMIZED, &pass, &expected, &failure));
}

TEST(VerificationCheckTest, TheFirstDifferenceInSectionAndKernelOrderIsNamed) {
    tb_core_verification_t pass = expected_pass();
    // Three differences are planted: the checksum of section 2, kernel 1, the operations of
    // section 1, kernel 21, and the checksum of section 1, kernel 22. The second must be named, so
    // sections come before kernels, and a kernel's checksum and count are both checked before the
    // next kernel's. Comparing all checksums of a section first would name kernel 22.
    pass.checksums[2][0] *= 2.0;
    pass.flops[1][20] += 5.0;
    pass.checksums[1][21] *= 2.0;
    tb_verification_failure_t failure{};
    EXPECT_FALSE(verify_check(TB_OPTIMIZED, &pass, &VERIFY_EXPECTED_VALUES, &failure));
    EXPECT_EQ(failure.section, 1);
    EXPECT_EQ(failure.kernel, 21);
    EXPECT_EQ(failure.value, TB_VERIFIED_OPERATIONS);
}

// ---- tb_run_benchmark on the real engines ----

int count_progress(void* data, int percent, const char* message) {
    (void)percent;
    (void)message;
    // The data pointer is the one SetUp registered, the fixture's progress_calls.
    ++*static_cast<int*>(data);
    return 0;
}

// Takes the arguments of calloc and fails as calloc does when memory runs out.
void* allocate_nothing(size_t count, size_t size) {
    (void)count;
    (void)size;
    return nullptr;
}

// Gives each test a context limited to one core and a millisecond per kernel, so a benchmark that
// does run is short. The tests point the context's hooks at tables or an allocator of their own,
// then look at the result and at the number of progress calls.
class BenchmarkVerificationTest : public testing::Test {
  protected:
    void SetUp() override {
        context = tb_init();
        ASSERT_NE(context, nullptr);
        tb_set_core_count_limit(context, 1);
        tb_set_execution_time(context, 0.001);
        tb_set_progress_callback(context, &progress_calls, count_progress);
        corrupted = VERIFY_EXPECTED_VALUES;
        // The result starts as non-zero bytes, so finding it zeroed afterwards shows that
        // tb_run_benchmark cleared it, not merely that nobody touched it.
        std::memset(&result, 0x5A, sizeof result);
    }
    void TearDown() override { tb_cleanup(context); }

    // A refused run must make no progress call and leave the whole result zero. The count is not
    // reset between the cases of a loop, so it covers every run the test has made so far.
    void expect_nothing_ran() {
        EXPECT_EQ(progress_calls, 0);
        tb_result_t zero;
        std::memset(&zero, 0, sizeof zero);
        EXPECT_EQ(std::memcmp(&result, &zero, sizeof result), 0);
    }

    tb_context_t* context = nullptr;
    tb_result_t result;
    int progress_calls = 0;
    // A member rather than a local, because the context's hooks keep a pointer to it and it must
    // outlive every run.
    ExpectedValues corrupted;
};

// The engines are left as they are and the expected values are changed instead, which makes a
// correct build look wrong at one chosen kernel.
TEST_F(BenchmarkVerificationTest, ABuildThatComputesOtherwiseRunsNothing) {
    const struct {
        int optimization;
        int section;
        int kernel;
        int value;
    } cases[] = {{TB_OPTIMIZED, 0, 12, TB_VERIFIED_CHECKSUM},
                 {TB_NON_OPTIMIZED, 2, 1, TB_VERIFIED_CHECKSUM},
                 {TB_OPTIMIZED, 1, 24, TB_VERIFIED_CHECKSUM},
                 {TB_OPTIMIZED, 1, 24, TB_VERIFIED_OPERATIONS}};
    for (const auto& c : cases) {
        // Starts again from the real table, so the change made for the previous case is gone.
        corrupted = VERIFY_EXPECTED_VALUES;
        double& checksum = corrupted.checksums[c.section][c.kernel - 1];
        long long& flops = corrupted.flops[c.section][c.kernel - 1];
        if (c.value == TB_VERIFIED_CHECKSUM) {
            // A relative change of 1e-4, large enough to be caught in the optimised build too.
            checksum *= 1.0001;
        } else {
            flops += 1;
        }
        // Both hooks go back to the real table before one is redirected; otherwise the build of
        // the previous case would still be checked against the changed one.
        context->hooks.expected_values[TB_NON_OPTIMIZED] = &VERIFY_EXPECTED_VALUES;
        context->hooks.expected_values[TB_OPTIMIZED] = &VERIFY_EXPECTED_VALUES;
        context->hooks.expected_values[c.optimization] = &corrupted;
        // A Full benchmark uses both builds, so one mode serves the cases of either.
        tb_set_execution_mode(context, TB_MODE_FULL);
        ASSERT_EQ(tb_run_benchmark(context, &result), TB_STATUS_VERIFICATION_FAILED);
        tb_verification_failure_t failure;
        ASSERT_EQ(tb_get_verification_failure(context, &failure), TB_STATUS_OK);
        EXPECT_EQ(failure.optimization, c.optimization);
        EXPECT_EQ(failure.section, c.section);
        EXPECT_EQ(failure.kernel, c.kernel);
        EXPECT_EQ(failure.value, c.value);
        if (c.value == TB_VERIFIED_CHECKSUM) {
            EXPECT_EQ(failure.expected, checksum);
            // The computed value comes from the real engine, so it must lie near the real table's
            // value and not near the changed one.
            EXPECT_LE(
                relative_difference(failure.computed,
                                    VERIFY_EXPECTED_VALUES.checksums[c.section][c.kernel - 1]),
                VERIFY_OPTIMIZED_TOLERANCE);
        } else {
            EXPECT_EQ(failure.expected, static_cast<double>(flops));
            // flops refers to the changed table, so it is already one too high: a real count of
            // 1000 is expected as 1001 and computed as 1000.
            EXPECT_EQ(failure.computed, static_cast<double>(flops - 1));
        }
        expect_nothing_ran();
    }
}

TEST_F(BenchmarkVerificationTest, OnlyTheBuildsThePlanUsesAreVerified) {
    // A Manual benchmark of the Non optimized build never runs the Optimized one.
    corrupted.checksums[0][0] *= 2.0;
    // Only the Optimized build gets the wrong table, so a successful Manual run of the other build
    // shows that the Optimized one was not checked.
    context->hooks.expected_values[TB_OPTIMIZED] = &corrupted;
    tb_set_execution_mode(context, TB_MODE_MANUAL);
    tb_set_optimization(context, TB_NON_OPTIMIZED);
    EXPECT_EQ(tb_run_benchmark(context, &result), TB_STATUS_OK);
    EXPECT_GT(progress_calls, 0);
    tb_verification_failure_t failure;
    tb_get_verification_failure(context, &failure);
    EXPECT_EQ(failure.kernel, 0) << "a complete benchmark leaves no verification failure";

    // The same context and table now fail, which proves that the wrong table was in force during
    // the successful run above.
    tb_set_optimization(context, TB_OPTIMIZED);
    EXPECT_EQ(tb_run_benchmark(context, &result), TB_STATUS_VERIFICATION_FAILED);
}

// The pass of the first build the plan uses gets no memory: Non optimized in a Full benchmark,
// Optimized in a Manual benchmark of that build.
TEST_F(BenchmarkVerificationTest, AVerificationPassWithoutMemoryRunsNothing) {
    const struct {
        int mode;
        int optimization;
    } cases[] = {{TB_MODE_FULL, TB_NON_OPTIMIZED}, {TB_MODE_MANUAL, TB_OPTIMIZED}};
    // The hook stays set for both cases; only the mode and the build change between them.
    context->hooks.engine_allocate_zeroed = allocate_nothing;
    for (const auto& c : cases) {
        tb_set_execution_mode(context, c.mode);
        tb_set_optimization(context, c.optimization);
        ASSERT_EQ(tb_run_benchmark(context, &result), TB_STATUS_ENGINE_OUT_OF_MEMORY);
        tb_run_failure_t run_failure;
        tb_get_run_failure(context, &run_failure);
        // Verification comes before any benchmark thread is started, so the failure names no
        // thread and a count of zero.
        EXPECT_EQ(run_failure.thread_number, 0);
        EXPECT_EQ(run_failure.thread_count, 0);
        EXPECT_EQ(run_failure.error, ENOMEM);
        tb_verification_failure_t failure;
        tb_get_verification_failure(context, &failure);
        EXPECT_EQ(failure.optimization, c.optimization);
        // Kernels are numbered from 1, so 0 means that no value was compared. The build is still
        // named, to show whose pass got no memory.
        EXPECT_EQ(failure.kernel, 0);
        expect_nothing_ran();
    }
}

// Each pointer is null in turn while the other is valid, so each check is tested on its own.
TEST(VerificationQueryTest, NullPointersAreRefused) {
    tb_verification_failure_t failure;
    EXPECT_EQ(tb_get_verification_failure(nullptr, &failure), TB_STATUS_NULL_POINTER);
    tb_context_t* context = tb_init();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(tb_get_verification_failure(context, nullptr), TB_STATUS_NULL_POINTER);
    tb_cleanup(context);
}

} // namespace
