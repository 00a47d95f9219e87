// The two-sided Mann-Whitney U test (Wilcoxon rank-sum test) of two samples: whether the values
// of one side tend to be larger than those of the other, without assuming any distribution.
#ifndef TAMREL_APP_COMPARE_MANN_WHITNEY_H
#define TAMREL_APP_COMPARE_MANN_WHITNEY_H

#include <vector>

// Both sides need at least this many values: with three against three the smallest two-sided
// p-value is 0.1, so no difference could ever be told from noise at 0.05.
constexpr int RANK_TEST_MIN_SAMPLES = 4;

// Up to this many values in both samples together, the p-value is exact: the share of all ways
// to split the pooled ranks (midranks where values tie) into the two sizes whose rank sum lies
// at least as far from its mean as the observed one. Beyond, it is the normal approximation
// with the tie correction of the variance and a continuity correction of 1/2.
constexpr int RANK_TEST_EXACT_MAX_TOTAL = 20;

struct RankTest {
    // U of the second sample: the number of pairs (first, second) in which the second value is
    // the larger, ties counted as 1/2.
    double u;
    double p;
    bool exact;
};

// The test of the finite values of both samples. False when either side has fewer than
// RANK_TEST_MIN_SAMPLES finite values.
bool rank_test(const std::vector<double>& first, const std::vector<double>& second,
               RankTest* result);

#endif
