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

struct CompareInput {
    const CompareSide* old_side;
    const CompareSide* new_side;
    // A figure that moved by more than this many percent of its old value is marked.
    double percent;
};

// Prints the scores, then per build and run type that every record holds the score, the MP
// ratio and the 24 kernel speeds, each old, new and new/old; then the run types only one side
// has. With one record on each side the figures are the records' own; with several they are
// each side's medians, and with at least RANK_TEST_MIN_SAMPLES on both sides every figure gets
// the p-value of a rank test, and only a move beyond the threshold with p < 0.05 is marked.
// Returns what the last write returned (negative when a write failed).
int compare_print(std::FILE* out, const CompareInput& input);

#endif
