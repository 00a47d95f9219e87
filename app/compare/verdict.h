// The verdict of a comparison: whether the new side is slower, decided on the scores (and, when
// asked, on the single kernels) by the rank test over the repetitions. A pure function of the
// comparison value, so a test can call it on synthetic series.
#ifndef TAMREL_APP_COMPARE_VERDICT_H
#define TAMREL_APP_COMPARE_VERDICT_H

#include "comparison.h"

#include <cstddef>
#include <string>
#include <vector>

// alpha when --alpha is not given.
constexpr double VERDICT_DEFAULT_ALPHA = 0.05;

struct VerdictSettings {
    // A score is slower only when its median ratio new/old is below 1 - percent / 100 ...
    double percent;
    // ... and the two-sided rank test gives p < alpha.
    double alpha;
    // Also judge every kernel speed of every run type compared, with Holm's correction over them.
    bool kernels;
};

enum VerdictOutcome {
    VERDICT_NOT_SLOWER,
    VERDICT_SLOWER,
    // A side has too few records for the test to reach alpha at all: no verdict.
    VERDICT_TOO_FEW,
    // No score (or, with kernels, no kernel) is held by both sides: no verdict.
    VERDICT_NOTHING_COMPARED,
};

// One score or kernel as the verdict judged it.
struct VerdictItem {
    // "Overall score", "Non optimized Manual score", "Optimized Single core kernel 3".
    std::string name;
    // Where the figure is in the comparison.
    size_t section;
    size_t figure;
    double ratio;
    // The test's p-value (NaN when it could not run), and for kernels the one Holm's correction
    // makes of it (the same for scores, which are not corrected).
    double p;
    double adjusted_p;
    // The values that are numbers on each side.
    size_t old_count;
    size_t new_count;
    bool slower;
};

struct Verdict {
    VerdictOutcome outcome;
    VerdictSettings settings;
    // "two-sided Mann-Whitney U test", exact or by the normal approximation.
    std::string test;
    bool exact;
    // "none" for the scores alone; "Holm over 24 kernels".
    std::string correction;
    size_t old_records;
    size_t new_records;
    // The records each side needs for the test to reach alpha (with the kernels: alpha over the
    // number of kernels, Holm's first step).
    size_t needed_per_side;
    std::vector<VerdictItem> scores;
    std::vector<VerdictItem> kernels;
    // One sentence: what was decided and why ("slower: Non optimized Manual score 0.507, p =
    // 0.0286, 4 against 4 records", "no verdict: 3 old and 3 new records are too few ...").
    std::string summary;
    // How: the test, alpha, the correction, the threshold and the records per side.
    std::string method;
};

// Decides. The scores judged are each build's score that both sides hold: the overall and the
// optimized score, and for a Manual record its Manual run's score, whichever build ran it.
Verdict verdict_decide(const Comparison& comparison, const VerdictSettings& settings);

// The smallest two-sided p-value the exact rank test can give for these sample sizes (without
// ties): 2 / C(n + m, n); 1 when either is 0.
double verdict_smallest_p(size_t old_count, size_t new_count);

// The records each side needs, sides of equal size, for the rank test to give p below alpha: at
// least RANK_TEST_MIN_SAMPLES.
size_t verdict_needed_per_side(double alpha);

// Holm's step-down adjustment of p-values (NaN stays NaN and counts as 1): the adjusted values,
// in the order given; a value is significant at alpha when its adjusted p < alpha.
std::vector<double> verdict_holm(const std::vector<double>& p_values);

// "p = 0.0286", "p < 0.0001"; "no p" for NaN.
std::string verdict_p_text(double p);

// "slower", "not slower", "no verdict: too few records", "no verdict: nothing compared".
const char* verdict_outcome_text(VerdictOutcome outcome);

#endif
