// The verdict over synthetic series: the smallest p the exact test can give, the records a side
// needs, Holm's adjustment, and what is decided on the scores and, when asked, the kernels; and
// its false-alarm and catch rates over many seeded series of a measured record.
#include "verdict.h"

#include "reader.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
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

// ---- The verdict over seeded synthetic series: its false-alarm rate and its catch rate ----

// Normal deviates from the 64-bit Mersenne Twister by the Box-Muller transform: the engine's
// output is fixed by the standard, so the series are the same with every standard library
// (std::normal_distribution's are not).
class SeededNormal {
  public:
    explicit SeededNormal(std::uint64_t seed) : engine_(seed) {}

    double next() {
        if (has_spare_) {
            has_spare_ = false;
            return spare_;
        }
        constexpr double TWO_PI = 6.283185307179586;
        const double radius = std::sqrt(-2.0 * std::log(1.0 - uniform()));
        const double angle = TWO_PI * uniform();
        spare_ = radius * std::sin(angle);
        has_spare_ = true;
        return radius * std::cos(angle);
    }

  private:
    // In [0, 1), from the top 53 bits.
    double uniform() { return static_cast<double>(engine_() >> 11U) * 0x1.0p-53; }

    std::mt19937_64 engine_;
    bool has_spare_ = false;
    double spare_ = 0.0;
};

// Every kernel of a run varies on its own by about 6 % from record to record.
constexpr double KERNEL_SPREAD = 0.06;

// A side of count copies of a measured record (a Manual run of one thread): every kernel speed
// multiplied by exp(KERNEL_SPREAD * z) and by 1 - slowdown, the run's score derived again as
// the geometric mean of its kernels.
CompareSide synthetic_side(const Record& base, int count, double slowdown, SeededNormal* normal) {
    CompareSide side;
    for (int index = 0; index < count; ++index) {
        Record record = base;
        for (RecordBuild& build : record.builds) {
            for (RecordRun& run : build.runs) {
                if (!run.present || run.copy_of >= 0) {
                    continue;
                }
                double logs = 0.0;
                for (double& speed : run.kernels) {
                    speed *= std::exp(KERNEL_SPREAD * normal->next()) * (1.0 - slowdown);
                    logs += std::log(speed);
                }
                run.score = std::exp(logs / TB_KERNEL_COUNT);
            }
        }
        side.paths.push_back("synthetic-" + std::to_string(index + 1) + ".json");
        side.records.push_back(record);
    }
    return side;
}

struct VerdictCounts {
    int slower = 0;
    int not_slower = 0;
    int no_verdict = 0;
};

// The verdicts over pairs of series of per_side records each, the new side slowed by slowdown;
// the same seed gives the same series.
VerdictCounts judge_pairs(int pairs, int per_side, double slowdown,
                          const VerdictSettings& settings) {
    Record base;
    std::string reason;
    EXPECT_TRUE(record_read(TB_TEST_DATA_DIR "/measured/quiet_a1.json", &base, &reason)) << reason;
    SeededNormal normal(20261219U);
    VerdictCounts counts;
    for (int pair = 0; pair < pairs; ++pair) {
        const CompareSide old_side = synthetic_side(base, per_side, 0.0, &normal);
        const CompareSide new_side = synthetic_side(base, per_side, slowdown, &normal);
        const Comparison comparison =
            comparison_make(old_side, new_side, settings.percent, settings.alpha);
        switch (verdict_decide(comparison, settings).outcome) {
            case VERDICT_SLOWER:
                ++counts.slower;
                break;
            case VERDICT_NOT_SLOWER:
                ++counts.not_slower;
                break;
            default:
                ++counts.no_verdict;
                break;
        }
    }
    return counts;
}

constexpr int SIMULATED_PAIRS = 200;

// Same-distribution pairs fail the job at most at alpha's rate, and pairs whose new side has
// every kernel 10 % slower are caught nearly always.
void expect_rates(int per_side, const VerdictSettings& settings) {
    const VerdictCounts same = judge_pairs(SIMULATED_PAIRS, per_side, 0.0, settings);
    EXPECT_EQ(same.no_verdict, 0);
    EXPECT_LE(same.slower, static_cast<int>(settings.alpha * SIMULATED_PAIRS))
        << same.slower << " false alarms in " << SIMULATED_PAIRS << " pairs";
    const VerdictCounts slowed = judge_pairs(SIMULATED_PAIRS, per_side, 0.10, settings);
    EXPECT_GE(slowed.slower, SIMULATED_PAIRS * 95 / 100)
        << slowed.slower << " of " << SIMULATED_PAIRS << " slowdowns caught";
}

// Five against five judged on the score, with the threshold and without it (-p 0), where the
// rank test alone decides.
TEST(VerdictSimulation, TheScoreOfSameSeriesRarelyFailsAndASlowdownIsCaught) {
    for (const double percent : {5.0, 0.0}) {
        SCOPED_TRACE(percent);
        expect_rates(5, {percent, VERDICT_DEFAULT_ALPHA, false});
    }
}

// Every kernel judged as well, with Holm's correction over the 24: the family keeps alpha's
// rate. Eight a side, since five against five cannot reach alpha / 24 with any kernel.
TEST(VerdictSimulation, KernelsJudgedWithHolmsCorrectionKeepTheRate) {
    expect_rates(8, {5.0, VERDICT_DEFAULT_ALPHA, true});
}

} // namespace
