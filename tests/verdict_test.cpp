// The verdict over synthetic series: the smallest p the exact test can give, the records a side
// needs, Holm's adjustment, and what is decided on the scores and, when asked, the kernels.
#include "verdict.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A Manual record of the Non optimized build whose score and every kernel speed is value.
Record manual_record(double value) {
    Record record = {};
    record.mode = TB_EXECUTION_MODE_NAMES[TB_MODE_MANUAL];
    record.threads = 1;
    record.time_per_kernel = 0.1;
    for (RecordBuild& build : record.builds) {
        build.score = 0.0;
        build.optimized_ratio = NAN;
        for (RecordRun& run : build.runs) {
            run.copy_of = -1;
        }
    }
    RecordRun& run = record.builds[TB_NON_OPTIMIZED].runs[TB_RUN_MANUAL];
    run.present = true;
    run.threads = 1;
    run.score = value;
    run.mp_ratio = 1.0;
    for (double& speed : run.kernels) {
        speed = value;
    }
    return record;
}

CompareSide side_of(const std::vector<double>& scores) {
    CompareSide side;
    for (const double score : scores) {
        side.paths.push_back("record.json");
        side.records.push_back(manual_record(score));
    }
    return side;
}

Verdict decide(const std::vector<double>& old_scores, const std::vector<double>& new_scores,
               bool kernels = false, double alpha = 0.05) {
    const CompareSide old_side = side_of(old_scores);
    const CompareSide new_side = side_of(new_scores);
    const Comparison comparison = comparison_make(old_side, new_side, 5.0, alpha);
    return verdict_decide(comparison, {5.0, alpha, kernels});
}

TEST(Verdict, TheExactTestReachesFiveHundredthsWithFourRecordsOnEachSide) {
    EXPECT_DOUBLE_EQ(verdict_smallest_p(4, 4), 2.0 / 70.0);
    EXPECT_DOUBLE_EQ(verdict_smallest_p(3, 3), 0.1);
    EXPECT_DOUBLE_EQ(verdict_smallest_p(0, 5), 1.0);
    EXPECT_EQ(verdict_needed_per_side(0.05), 4u);
    EXPECT_EQ(verdict_needed_per_side(0.01), 5u);
    // Holm's first step over 24 kernels.
    EXPECT_EQ(verdict_needed_per_side(0.05 / 24.0), 7u);
}

TEST(Verdict, HolmAdjustsInOrderAndKeepsTheAdjustedValuesMonotone) {
    const std::vector<double> adjusted = verdict_holm({0.04, 0.01, NAN, 0.03});
    ASSERT_EQ(adjusted.size(), 4u);
    // Sorted: 0.01 (x4), 0.03 (x3), 0.04 (x2), NaN as 1.
    EXPECT_DOUBLE_EQ(adjusted[1], 0.04);
    EXPECT_DOUBLE_EQ(adjusted[3], 0.09);
    EXPECT_DOUBLE_EQ(adjusted[0], 0.09);
    EXPECT_TRUE(std::isnan(adjusted[2]));
}

TEST(Verdict, DecidesOnTheScoresOrSaysWhyItCannot) {
    const std::vector<double> base = {100.0, 101.0, 99.0, 100.5};
    const std::vector<double> slower = {90.0, 91.0, 89.0, 90.5};
    const std::vector<double> barely = {97.0, 98.0, 96.0, 97.5};
    const struct {
        const char* name;
        std::vector<double> old_scores;
        std::vector<double> new_scores;
        bool kernels;
        double alpha;
        VerdictOutcome outcome;
        size_t needed;
    } cases[] = {
        {"same", base, base, false, 0.05, VERDICT_NOT_SLOWER, 4},
        {"10 % slower", base, slower, false, 0.05, VERDICT_SLOWER, 4},
        // p is as small as it gets, but the move is within the threshold.
        {"3 % slower", base, barely, false, 0.05, VERDICT_NOT_SLOWER, 4},
        {"one against one", {100.0}, {50.0}, false, 0.05, VERDICT_TOO_FEW, 4},
        {"three against three",
         {100.0, 101.0, 99.0},
         {50.0, 51.0, 49.0},
         false,
         0.05,
         VERDICT_TOO_FEW,
         4},
        {"alpha too small for four", base, slower, false, 0.01, VERDICT_TOO_FEW, 5},
        // A slower score decides even where the kernels could not be judged.
        {"kernels, score slower", base, slower, true, 0.05, VERDICT_SLOWER, 7},
        {"kernels need seven", base, base, true, 0.05, VERDICT_TOO_FEW, 7},
        {"every score null", {NAN, NAN, NAN, NAN}, base, false, 0.05, VERDICT_NOTHING_COMPARED, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Verdict verdict = decide(c.old_scores, c.new_scores, c.kernels, c.alpha);
        EXPECT_EQ(verdict.outcome, c.outcome) << verdict.summary;
        EXPECT_EQ(verdict.needed_per_side, c.needed);
        EXPECT_EQ(verdict.old_records, c.old_scores.size());
        EXPECT_NE(verdict.method.find("alpha"), std::string::npos);
    }
    const Verdict slow = decide(base, slower);
    ASSERT_EQ(slow.scores.size(), 1u);
    EXPECT_EQ(slow.scores[0].name, "Non optimized Manual score");
    EXPECT_TRUE(slow.scores[0].slower);
    EXPECT_DOUBLE_EQ(slow.scores[0].p, 2.0 / 70.0);
}

TEST(Verdict, KernelsAreJudgedWithHolmsCorrectionOverAllOfThem) {
    const std::vector<double> base = {100.0, 101.0, 99.0, 100.5, 100.2, 99.8, 100.1};
    const std::vector<double> slower = {90.0, 91.0, 89.0, 90.5, 90.2, 89.8, 90.1};
    const Verdict verdict = decide(base, slower, true);
    EXPECT_EQ(verdict.outcome, VERDICT_SLOWER);
    ASSERT_EQ(verdict.kernels.size(), 24u);
    EXPECT_NE(verdict.correction.find("Holm"), std::string::npos);
    for (const VerdictItem& kernel : verdict.kernels) {
        EXPECT_TRUE(kernel.slower);
        EXPECT_GE(kernel.adjusted_p, kernel.p);
    }
}

} // namespace
