// The comparison of two sides of benchmark records as a plain-text table.
#ifndef TAMREL_APP_COMPARE_COMPARE_H
#define TAMREL_APP_COMPARE_COMPARE_H

#include "reader.h"

#include <cstdio>
#include <string>
#include <vector>

// The records of one side, in the order given, with the files they came from.
struct CompareSide {
    std::vector<std::string> paths;
    std::vector<Record> records;
};

// The forms of the comparison: the text table with its head, or the table alone as CSV or as
// a Markdown table for a review.
enum CompareFormat { COMPARE_TEXT = 0, COMPARE_CSV = 1, COMPARE_MARKDOWN = 2 };

struct CompareInput {
    const CompareSide* old_side;
    const CompareSide* new_side;
    // A figure that moved by more than this many percent of its old value is marked.
    double percent;
    CompareFormat format;
};

// A side of 2 or more records whose score's coefficient of variation is above this many percent
// is named in a warning: its medians stand on noisy repetitions.
constexpr double COMPARE_NOISY_PERCENT = 5.0;

// What a comparison found beside its table.
struct CompareOutcome {
    // A score or a kernel speed is marked slower.
    bool slower;
    // The warnings that the text form prints in its head, one line each: where the sides were
    // measured differently, and each side whose score varies by more than COMPARE_NOISY_PERCENT.
    // CSV and Markdown leave them to the caller (standard error).
    std::vector<std::string> warnings;
};

// Prints the scores, then per build and run type that every record holds the score, the MP
// ratio and the 24 kernel speeds, each old, new and new/old; then the run types only one side
// has. With one record on each side the figures are the records' own; with several they are
// each side's medians, and with at least RANK_TEST_MIN_SAMPLES on both sides every figure gets
// the p-value of a rank test, and only a move beyond the threshold with p < 0.05 is marked.
// Slots that are copies of another run (copy_of) on either side are shown as copies and not
// compared, so no run is counted twice. With 2 or more records on a side, each figure shows that
// side's coefficient of variation and its smallest and largest value.
// Returns what the last write returned (negative when a write failed); outcome, when not null,
// gets what the comparison found.
int compare_print(std::FILE* out, const CompareInput& input, CompareOutcome* outcome = nullptr);

#endif
