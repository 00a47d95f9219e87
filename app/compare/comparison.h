// The comparison of two sides of benchmark records as one value: the sides, every figure with
// its medians, ratio, spreads, p-value and mark, the warnings and the tally. The exporters (text,
// CSV, Markdown, JSON) only read it, so every form says the same.
#ifndef TAMREL_APP_COMPARE_COMPARISON_H
#define TAMREL_APP_COMPARE_COMPARISON_H

#include "reader.h"

#include <string>
#include <vector>

// The records of one side, in the order given, with the files they came from.
struct CompareSide {
    std::vector<std::string> paths;
    std::vector<Record> records;
};

// A side of 2 or more records whose score's coefficient of variation is above this many percent
// is named in a warning: its medians stand on noisy repetitions.
constexpr double COMPARE_NOISY_PERCENT = 5.0;

// How the figures' moves are judged: one record against one, medians of too few records for the
// rank test (both by the threshold alone), or medians with the rank test.
enum CompareJudgement { COMPARE_PAIR, COMPARE_TOO_FEW, COMPARE_TESTED };

// A figure's mark: none, up (faster or higher), down (slower or lower), or a move beyond the
// threshold that the rank test does not tell from noise.
enum CompareMark { COMPARE_MARK_NONE, COMPARE_MARK_UP, COMPARE_MARK_DOWN, COMPARE_MARK_NOISE };

// Speeds and scores are printed at the reports' precision and count as faster or slower; ratios
// with 2 decimals, higher or lower, and never count as slower.
enum CompareKind { COMPARE_SPEED, COMPARE_RATIO };

// How far one side's values of a figure spread: over the values that are numbers, the
// coefficient of variation (sample standard deviation over the mean, NaN when the mean is 0) and
// the extremes; all NaN unless count is 2 or more.
struct CompareSpread {
    int count;
    double variation;
    double minimum;
    double maximum;
};

struct CompareFigure {
    // "Overall score", "Score", "MP ratio"; empty for a kernel.
    std::string label;
    // 0 to 23 for a kernel speed, -1 otherwise.
    int kernel;
    std::string kernel_name;
    CompareKind kind;
    // Each record's value, in the side's order; NaN where a record holds it as null.
    std::vector<double> old_values;
    std::vector<double> new_values;
    // The medians of the values that are numbers (the values themselves with one record).
    double old_median;
    double new_median;
    // new/old when both are numbers other than 0; NaN when there is no ratio.
    double ratio;
    // The rank test's p-value; NaN when it did not run.
    double p;
    // Only filled when the comparison shows spreads (some side has 2 or more records).
    CompareSpread old_spread;
    CompareSpread new_spread;
    CompareMark mark;
};

// A part of the table: the scores, or one build's run type.
struct CompareSection {
    // "Scores", or "Non optimized, Manual".
    std::string name;
    // -1 for the scores.
    int build;
    int run;
    // The threads and time per kernel of the first record of each side (a run).
    int old_threads;
    int new_threads;
    double old_time;
    double new_time;
    // A run type that repeats another run's figures on either side: named, not compared. The run
    // type it copies on each side, -1 for none.
    bool copy;
    int old_copy_of;
    int new_copy_of;
    std::vector<CompareFigure> figures;
};

// Kernels compared and how they moved.
struct CompareTally {
    int compared;
    int faster;
    int slower;
    int noise;
};

struct Comparison {
    const CompareSide* old_side;
    const CompareSide* new_side;
    double percent;
    // A move is marked only with p below this.
    double alpha;
    CompareJudgement judgement;
    // Whether the p-values are exact (else the normal approximation).
    bool exact;
    // Some side has 2 or more records: the figures show each side's spread.
    bool spread;
    // The records were made with other modes, thread counts or times per kernel.
    bool settings_differ;
    // Where the sides were measured differently, each side whose score varies by more than
    // COMPARE_NOISY_PERCENT, and each side whose score drifted during its series.
    std::vector<std::string> warnings;
    std::vector<CompareSection> sections;
    CompareTally kernels;
    // The run types ("Optimized Single core") that every record of one side holds and no record
    // of the other, and those that some records of a side hold and others do not.
    std::vector<std::string> only_old;
    std::vector<std::string> only_new;
    std::vector<std::string> some_old;
    std::vector<std::string> some_new;
};

// Compares the sides (each of one or more records): the scores, then per build and run type
// that every record holds the score, the MP ratio and the 24 kernel speeds. With at least
// RANK_TEST_MIN_SAMPLES records on both sides every figure gets the p-value of a rank test, and
// only a move beyond percent with p < alpha is marked. A side of 4 or more records whose score's
// median moved by more than percent between the earlier and the later half of its records (by
// start time, else in the order given), every score of one half above every score of the other,
// is warned of: the machine drifted during that series.
// The sides must outlive the value.
Comparison comparison_make(const CompareSide& old_side, const CompareSide& new_side, double percent,
                           double alpha);

// The texts that the exporters share.
// A speed at the reports' precision, a ratio with 2 decimals; "n/a" for NaN.
std::string comparison_value_text(CompareKind kind, double value);
// new/old with 3 decimals; "-" without a ratio.
std::string comparison_ratio_text(double ratio);
// A number as %g writes it (a threshold, alpha).
std::string comparison_general_text(double value);
// "0.0286", "<0.0001"; "-" without a test.
std::string comparison_p_text(double p);
// "faster", "slower", "higher", "lower", "within noise", or empty.
std::string comparison_mark_text(const CompareFigure& figure);
// The coefficient of variation in percent ("2.6%") and "min-max"; "-" for a side without a
// spread.
std::string comparison_variation_text(const CompareSpread& spread);
std::string comparison_range_text(CompareKind kind, const CompareSpread& spread);
// What a copied section repeats: "a copy of Single core on both sides".
std::string comparison_copy_text(const CompareSection& section);
// The threads of a run's section: one count, or old and new ("4/8") when they differ; empty for
// the scores.
std::string comparison_threads_text(const CompareSection& section);
// Whether the build's Manual run comes in several sections, one per thread count of a sweep.
bool comparison_has_sweep(const Comparison& comparison, int build);

#endif
