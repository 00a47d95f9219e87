// The rank test against values found without ranks: the exact p-values by enumerating every
// split of the pooled values into the two sample sizes and counting pairs, the normal
// approximation against a table computed separately.
#include "mann_whitney.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// U of the second sample by counting the pairs in which its value is the larger.
double pair_count_u(const std::vector<double>& first, const std::vector<double>& second) {
    double u = 0.0;
    for (double a : first) {
        for (double b : second) {
            u += b > a ? 1.0 : b == a ? 0.5 : 0.0;
        }
    }
    return u;
}

// The exact two-sided p-value by brute force: of all ways to give the pooled values to a first
// sample of its size and a second of the rest, the share whose U lies at least as far from
// m * n / 2 as the observed U.
double enumerated_p(const std::vector<double>& first, const std::vector<double>& second) {
    std::vector<double> pooled = first;
    pooled.insert(pooled.end(), second.begin(), second.end());
    const double centre = static_cast<double>(first.size() * second.size()) / 2.0;
    const double observed = std::fabs(pair_count_u(first, second) - centre);
    const unsigned size = static_cast<unsigned>(pooled.size());
    double extreme = 0.0;
    double all = 0.0;
    for (unsigned mask = 0; mask < (1U << size); ++mask) {
        if (static_cast<size_t>(__builtin_popcount(mask)) != second.size()) {
            continue;
        }
        std::vector<double> a;
        std::vector<double> b;
        for (unsigned index = 0; index < size; ++index) {
            ((mask >> index) & 1U) != 0 ? b.push_back(pooled[index]) : a.push_back(pooled[index]);
        }
        all += 1.0;
        // Half-integers and integers: a tolerance far below 1/2 tells them apart safely.
        extreme += std::fabs(pair_count_u(a, b) - centre) >= observed - 1e-9 ? 1.0 : 0.0;
    }
    return extreme / all;
}

struct SampleCase {
    const char* name;
    std::vector<double> first;
    std::vector<double> second;
};

// Sizes 4 to 10, with and without ties, separated, overlapping and alike.
const std::vector<SampleCase> EXACT_CASES = {
    {"4_4_separated", {1, 2, 3, 4}, {5, 6, 7, 8}},
    {"4_4_interleaved", {1, 3, 5, 7}, {2, 4, 6, 8}},
    {"4_4_ties_across", {1, 2, 2, 3}, {2, 3, 3, 4}},
    {"4_4_all_equal", {5, 5, 5, 5}, {5, 5, 5, 5}},
    {"4_6_one_tie_group", {10, 10, 11, 12}, {10, 12, 13, 14, 15, 16}},
    {"5_5_separated", {1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}},
    {"5_7_mixed", {3.1, 2.9, 3.3, 3.0, 3.2}, {3.25, 3.4, 3.35, 3.05, 3.5, 3.6, 3.45}},
    {"6_6_heavy_ties", {1, 1, 1, 2, 2, 3}, {1, 2, 2, 3, 3, 3}},
    {"7_5_second_smaller", {20, 21, 22, 23, 24, 25, 26}, {18, 19, 20.5, 21.5, 17}},
    {"8_8_noise",
     {507, 512, 498, 503, 509, 515, 501, 505},
     {506, 499, 511, 504, 508, 500, 514, 502}},
    {"9_9_shift",
     {100, 101, 102, 103, 104, 105, 106, 107, 108},
     {103, 104, 105, 106, 107, 108, 109, 110, 111}},
    {"10_10_ties_and_shift", {1, 2, 2, 3, 3, 3, 4, 4, 5, 6}, {3, 4, 4, 5, 5, 6, 6, 7, 7, 8}},
    {"10_10_separated", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
};

TEST(MannWhitney, ExactPValuesMatchEnumerationOfEverySplit) {
    for (const SampleCase& c : EXACT_CASES) {
        SCOPED_TRACE(c.name);
        RankTest test = {};
        ASSERT_TRUE(rank_test(c.first, c.second, &test));
        EXPECT_TRUE(test.exact);
        EXPECT_EQ(test.u, pair_count_u(c.first, c.second));
        EXPECT_NEAR(test.p, enumerated_p(c.first, c.second), 1e-12);
    }
}

TEST(MannWhitney, ExactPValuesOfCompleteSeparationAreTheTextbookOnes) {
    RankTest test = {};
    // 2 of the 70 splits of 4 and 4 (the two extremes), 2 of 252, 2 of 184756.
    ASSERT_TRUE(rank_test({1, 2, 3, 4}, {5, 6, 7, 8}, &test));
    EXPECT_DOUBLE_EQ(test.p, 2.0 / 70.0);
    EXPECT_EQ(test.u, 16.0);
    ASSERT_TRUE(rank_test({6, 7, 8, 9, 10}, {1, 2, 3, 4, 5}, &test));
    EXPECT_DOUBLE_EQ(test.p, 2.0 / 252.0);
    EXPECT_EQ(test.u, 0.0);
    ASSERT_TRUE(rank_test(EXACT_CASES.back().first, EXACT_CASES.back().second, &test));
    EXPECT_DOUBLE_EQ(test.p, 2.0 / 184756.0);
    // Nothing to tell apart: every split is as extreme.
    ASSERT_TRUE(rank_test({5, 5, 5, 5}, {5, 5, 5, 5}, &test));
    EXPECT_DOUBLE_EQ(test.p, 1.0);
}

struct NormalCase {
    const char* name;
    std::vector<double> first;
    std::vector<double> second;
    double u;
    double p;
};

// Computed apart from this program, in Python: U by counting pairs, the variance
// m n / 12 ((N + 1) - sum(t^3 - t) / (N (N - 1))) over the groups of t equal values,
// z = max(0, |U - m n / 2| - 1/2) / sqrt(variance) and p = min(1, erfc(z / sqrt(2))).
const std::vector<NormalCase> NORMAL_CASES = {
    {"11_11_separated",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
     {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22},
     121.0,
     8.151536127743262e-05},
    {"11_11_ties",
     {1, 2, 2, 3, 3, 3, 4, 5, 6, 7, 8},
     {2, 3, 4, 4, 5, 6, 6, 7, 8, 9, 9},
     86.0,
     0.09816613909388243},
    {"4_20_inside",
     {10, 11, 12, 13},
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
     36.0,
     0.7861257845899995},
    {"12_13_two_values_mostly",
     {5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6},
     {5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 7},
     90.0,
     0.4774784858108158},
    {"15_15_interleaved",
     {1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5, 11.5, 12.5, 13.5, 14.5, 15.5},
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
     105.0,
     0.7715511878155722},
};

TEST(MannWhitney, LargerSamplesUseTheNormalApproximationWithTieCorrection) {
    for (const NormalCase& c : NORMAL_CASES) {
        SCOPED_TRACE(c.name);
        RankTest test = {};
        ASSERT_TRUE(rank_test(c.first, c.second, &test));
        EXPECT_FALSE(test.exact);
        EXPECT_EQ(test.u, c.u);
        EXPECT_NEAR(test.p, c.p, 1e-12 + 1e-9 * c.p);
    }
}

TEST(MannWhitney, FewerThanFourFiniteValuesOnASideGiveNoTest) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    RankTest test = {};
    EXPECT_FALSE(rank_test({1, 2, 3}, {4, 5, 6}, &test));
    EXPECT_FALSE(rank_test({1, 2, 3}, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, &test));
    EXPECT_FALSE(rank_test({1, 2, 3, nan}, {4, 5, 6, 7}, &test));
    EXPECT_FALSE(rank_test({}, {}, &test));
    // Values that are not finite are left out, not ranked.
    ASSERT_TRUE(rank_test({1, 2, 3, 4, inf, nan}, {5, 6, 7, 8}, &test));
    EXPECT_DOUBLE_EQ(test.p, 2.0 / 70.0);
}

} // namespace
