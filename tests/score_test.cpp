// Statistics and scores of a result record, without running anything.
#include "score.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tamrel;

namespace {

// All the means of equal speeds are that speed, so one expected value serves all five statistics.
// The tolerance leaves room for rounding in the means, while the score has to match the geometric
// mean itself.
TEST(StatisticsTest, EqualSpeedsGiveEqualStatistics) {
    tb_run_result_t run = {};
    for (double& speed : run.kernels) {
        speed = 123.456;
    }
    score_statistics(&run);
    for (double value : {run.maximum, run.minimum, run.average, run.geometric, run.harmonic}) {
        EXPECT_NEAR(value, 123.456, 1e-9);
    }
    EXPECT_DOUBLE_EQ(run.score, run.geometric);
    EXPECT_EQ(run.valid, 1);
}

TEST(StatisticsTest, MeansOfOnesAndFours) {
    tb_run_result_t run = {};
    // A leftover ratio is planted here to show that score_statistics sets it back to 0;
    // score_builds fills it in later.
    run.ratio = 9.0;
    // The expected means need as many fours as ones, so TB_KERNEL_COUNT has to be even: average (4
    // + 1) / 2 = 2.5, geometric sqrt(4 x 1) = 2, harmonic 2 / (1/4 + 1/1) = 1.6.
    for (int k = 0; k < TB_KERNEL_COUNT; ++k) {
        run.kernels[k] = k % 2 == 0 ? 4.0 : 1.0;
    }
    score_statistics(&run);
    EXPECT_DOUBLE_EQ(run.maximum, 4.0);
    EXPECT_DOUBLE_EQ(run.minimum, 1.0);
    EXPECT_DOUBLE_EQ(run.average, 2.5);
    EXPECT_NEAR(run.geometric, 2.0, 1e-12);
    EXPECT_NEAR(run.harmonic, 1.6, 1e-12);
    EXPECT_DOUBLE_EQ(run.ratio, 0.0);
}

TEST(StatisticsTest, AZeroSpeedZeroesTheScore) {
    tb_run_result_t run = {};
    for (double& speed : run.kernels) {
        speed = 50.0;
    }
    // One zero makes the whole product zero, and the harmonic mean has to come out as 0 although
    // 1/0 has no finite value.
    run.kernels[7] = 0.0;
    score_statistics(&run);
    EXPECT_DOUBLE_EQ(run.geometric, 0.0);
    EXPECT_DOUBLE_EQ(run.score, 0.0);
    EXPECT_DOUBLE_EQ(run.harmonic, 0.0);
    EXPECT_DOUBLE_EQ(run.minimum, 0.0);
    EXPECT_DOUBLE_EQ(run.maximum, 50.0);
}

TEST(ScoringTest, ZeroSingleScoreMakesRatiosInfiniteOrNan) {
    tb_result_t result = {};
    tb_run_result_t& single = result.optimizations[TB_NON_OPTIMIZED].runs[TB_RUN_SINGLE_CORE];
    // The single-core score is the divisor of the ratios: 0 / 0 gives NaN for this run and 5 / 0
    // gives infinity for the multi-core run below.
    score_statistics(&single); // all kernels 0
    result.optimizations[TB_NON_OPTIMIZED].runs[TB_RUN_MULTI_CORE].valid = 1;
    result.optimizations[TB_NON_OPTIMIZED].runs[TB_RUN_MULTI_CORE].score = 5.0;
    score_builds(&result);
    EXPECT_TRUE(std::isnan(result.optimizations[TB_NON_OPTIMIZED].runs[TB_RUN_SINGLE_CORE].ratio));
    EXPECT_TRUE(std::isinf(result.optimizations[TB_NON_OPTIMIZED].runs[TB_RUN_MULTI_CORE].ratio));
    EXPECT_DOUBLE_EQ(result.optimizations[TB_NON_OPTIMIZED].score, 0.0);
}

} // namespace
