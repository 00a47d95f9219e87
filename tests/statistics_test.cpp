// The public statistics: median, coefficient of variation and the extremes, and what they say
// about NaN, infinities and no values at all.
#include "brellwin/tamrel_benchmark/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double INFINITE = std::numeric_limits<double>::infinity();

// Equal as doubles, or both NaN.
void expect_same(double actual, double expected) {
    // NaN compares unequal even to itself, so EXPECT_DOUBLE_EQ would fail on two NaNs; equal
    // infinities do pass it.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << actual;
    } else {
        EXPECT_DOUBLE_EQ(actual, expected);
    }
}

// The variation is the sample standard deviation, with n - 1 as divisor, over the mean. For 1, 2,
// 3 and 4 the squared distances from 2.5 add up to 5, which gives sqrt(5 / 3) / 2.5, about 0.516.
// It is NaN where that has no meaning: fewer than two numbers, a mean of 0, or an infinity among
// the values. NaN inputs count nowhere, not even in the count.
TEST(Statistics, SummariseTheValuesThatAreNumbers) {
    const struct {
        const char* name;
        std::vector<double> values;
        tb_summary_t expected;
    } cases[] = {
        // Mean 2, sample standard deviation 1.
        {"odd count", {3.0, 1.0, 2.0}, {3, 2.0, 1.0, 3.0, 0.5}},
        {"even count", {4.0, 1.0, 2.0, 3.0}, {4, 2.5, 1.0, 4.0, std::sqrt(5.0 / 3.0) / 2.5}},
        {"alike", {5.0, 5.0, 5.0}, {3, 5.0, 5.0, 5.0, 0.0}},
        {"one value does not make a variation", {7.0}, {1, 7.0, 7.0, 7.0, NOT_A_NUMBER}},
        {"NaN left out", {NOT_A_NUMBER, 3.0, NOT_A_NUMBER, 1.0, 2.0}, {3, 2.0, 1.0, 3.0, 0.5}},
        {"a mean of 0 has no variation", {-1.0, 1.0}, {2, 0.0, -1.0, 1.0, NOT_A_NUMBER}},
        {"an infinity is a value", {1.0, INFINITE, 2.0}, {3, 2.0, 1.0, INFINITE, NOT_A_NUMBER}},
        {"only NaN",
         {NOT_A_NUMBER, NOT_A_NUMBER},
         {0, NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER}},
        {"no value", {}, {0, NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the calls, because a median that sorted the caller's array in place would
        // still return the right number; {3, 1, 2} would come back as {1, 2, 3}.
        const std::vector<double> before = c.values;
        const tb_summary_t summary = tb_summarize(c.values.data(), c.values.size());
        EXPECT_EQ(summary.count, c.expected.count);
        expect_same(summary.median, c.expected.median);
        expect_same(summary.minimum, c.expected.minimum);
        expect_same(summary.maximum, c.expected.maximum);
        expect_same(summary.variation, c.expected.variation);
        // The single-figure functions have to agree with the summary in every case, the empty one
        // included.
        expect_same(tb_median(c.values.data(), c.values.size()), c.expected.median);
        expect_same(tb_coefficient_of_variation(c.values.data(), c.values.size()),
                    c.expected.variation);
        // The values are only read.
        ASSERT_EQ(c.values.size(), before.size());
        // Goes through expect_same because some inputs hold NaN, which a plain comparison of the
        // vectors would report as changed.
        for (size_t index = 0; index < before.size(); ++index) {
            expect_same(c.values[index], before[index]);
        }
    }
}

// The count of 3 has to be ignored when the pointer is null: the answers are those for an empty
// array, and the summary reports 0 values.
TEST(Statistics, NullValuesAreNoValues) {
    expect_same(tb_median(nullptr, 3), NOT_A_NUMBER);
    expect_same(tb_coefficient_of_variation(nullptr, 3), NOT_A_NUMBER);
    EXPECT_EQ(tb_summarize(nullptr, 3).count, 0u);
}

} // namespace
