// Repetitions: the median of every figure and the spread of one figure.
#include "report/repetitions.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using tamrel::repetitions_spread;
using tamrel::RepetitionSpread;

// The variation is the sample standard deviation divided by the mean. For 4, 1, 2, 3 the squared
// deviations from 2.5 add up to 5, which gives sqrt(5 / 3) / 2.5, and the median is the middle of
// 2 and 3. A single value would divide by n - 1 = 0, so its variation is defined as 0.
TEST(RepetitionSpreadTest, MedianExtremesAndVariationOfTheValues) {
    const struct {
        std::vector<double> values;
        RepetitionSpread expected;
    } cases[] = {
        // Mean 2, sample standard deviation 1.
        {{3.0, 1.0, 2.0}, {2.0, 1.0, 3.0, 0.5}},
        {{4.0, 1.0, 2.0, 3.0}, {2.5, 1.0, 4.0, std::sqrt(5.0 / 3.0) / 2.5}},
        {{7.0}, {7.0, 7.0, 7.0, 0.0}},
        {{5.0, 5.0, 5.0}, {5.0, 5.0, 5.0, 0.0}},
    };
    for (const auto& c : cases) {
        const RepetitionSpread spread =
            repetitions_spread(c.values.data(), static_cast<int>(c.values.size()));
        EXPECT_DOUBLE_EQ(spread.median, c.expected.median);
        EXPECT_DOUBLE_EQ(spread.minimum, c.expected.minimum);
        EXPECT_DOUBLE_EQ(spread.maximum, c.expected.maximum);
        EXPECT_DOUBLE_EQ(spread.variation, c.expected.variation);
    }
}

// Two zeros have mean 0, which leaves nothing to divide by. A NaN among the values is left out of
// the median, here that of 1 and 3, but still makes the variation NaN.
TEST(RepetitionSpreadTest, VariationIsNoNumberWithoutAMeanOrForValuesThatAreNoNumbers) {
    const double zeros[] = {0.0, 0.0};
    EXPECT_TRUE(std::isnan(repetitions_spread(zeros, 2).variation));
    const double with_nan[] = {1.0, NAN, 3.0};
    const RepetitionSpread spread = repetitions_spread(with_nan, 3);
    EXPECT_DOUBLE_EQ(spread.median, 2.0);
    EXPECT_TRUE(std::isnan(spread.variation));
}

// Builds a record whose figures all follow from the score, so an expected median can be worked out
// by hand. Everything not set stays zero, which leaves the other runs invalid.
tb_result_t result_with(double score) {
    tb_result_t result;
    std::memset(&result, 0, sizeof result);
    std::snprintf(result.comment, sizeof result.comment, "score %g", score);
    tb_optimization_result_t& block = result.optimizations[TB_NON_OPTIMIZED];
    block.runs[TB_RUN_MANUAL].valid = 1;
    block.runs[TB_RUN_MANUAL].score = score;
    block.runs[TB_RUN_MANUAL].kernels[23] = 10.0 * score;
    // Scores above 2 lose this ratio, so a set of repetitions can mix numbers with NaN.
    block.ratio = score > 2.0 ? NAN : 1.0;
    result.optimizations[TB_OPTIMIZED].ratio = NAN;
    return result;
}

TEST(ResultMedianTest, EveryFigureIsItsMedianAndTheRestIsTheFirstRepetitions) {
    // Unsorted and even in number: the middle scores 2 and 3 give 2.5, and their kernel times ten
    // gives 25. The outlier 9 would pull a mean to 3.75.
    const tb_result_t results[] = {result_with(3.0), result_with(1.0), result_with(2.0),
                                   result_with(9.0)};
    tb_result_t median;
    ASSERT_EQ(tb_result_median(results, 4, &median), TB_STATUS_OK);
    const tb_run_result_t& manual = median.optimizations[TB_NON_OPTIMIZED].runs[TB_RUN_MANUAL];
    EXPECT_EQ(manual.valid, 1);
    EXPECT_DOUBLE_EQ(manual.score, 2.5);
    EXPECT_DOUBLE_EQ(manual.kernels[23], 25.0);
    // The text comes from the repetition at index 0, not from the one with the lowest or middle
    // score.
    EXPECT_STREQ(median.comment, "score 3");
    // NaN in some repetitions: the median of the others; NaN in all: NaN.
    EXPECT_DOUBLE_EQ(median.optimizations[TB_NON_OPTIMIZED].ratio, 1.0);
    EXPECT_TRUE(std::isnan(median.optimizations[TB_OPTIMIZED].ratio));
    EXPECT_EQ(median.optimizations[TB_OPTIMIZED].runs[TB_RUN_MANUAL].valid, 0);
}

// Each call has one bad argument, so the status can be traced to it: a count of 0 is refused,
// while a null pointer has a status of its own.
TEST(ResultMedianTest, NoRepetitionOrANullPointerIsRefused) {
    const tb_result_t one = result_with(1.0);
    tb_result_t median;
    EXPECT_EQ(tb_result_median(&one, 0, &median), TB_STATUS_REFUSED);
    EXPECT_EQ(tb_result_median(nullptr, 1, &median), TB_STATUS_NULL_POINTER);
    EXPECT_EQ(tb_result_median(&one, 1, nullptr), TB_STATUS_NULL_POINTER);
    tb_benchmark_record_t record = {};
    EXPECT_EQ(tb_repetitions_print_html(&one, 0, &record, "unused.html"), TB_STATUS_REFUSED);
    EXPECT_EQ(tb_repetitions_print_html(&one, 1, nullptr, "unused.html"), TB_STATUS_NULL_POINTER);
}

} // namespace
