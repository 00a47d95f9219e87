// The comparison of two benchmark records as a plain-text table.
#ifndef TB_COMPARE_COMPARE_H
#define TB_COMPARE_COMPARE_H

#include "record.h"

#include <cstdio>

struct CompareInput {
    const char* old_path;
    const Record* old_record;
    const char* new_path;
    const Record* new_record;
    // A figure that moved by more than this many percent of its old value is marked.
    double percent;
};

// Prints the scores, then per build and run type that both records hold the score, the MP
// ratio and the 24 kernel speeds, each old, new and new/old; then the run types only one side
// has. Returns what the last write returned (negative when a write failed).
int compare_print(std::FILE* out, const CompareInput& input);

#endif
