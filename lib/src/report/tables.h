// What the report writers share in reading a result record: its texts, the run types a build
// holds and the statistic rows of the tables. The decimals of a figure are the public
// tb_score_precision, defined with them.
#ifndef TB_REPORT_TABLES_H
#define TB_REPORT_TABLES_H

#include "brellwin/tamrel_benchmark/types.h"

// The text of a record field; an unset (null) text reads as empty.
inline const char* report_text(const char* text) {
    return text != nullptr ? text : "";
}

// Writes the run types present in block into kinds, in run type order; returns their count.
int report_present_runs(const tb_optimization_result_t& block, int kinds[TB_RUN_TYPE_COUNT]);

struct ReportStatistic {
    const char* label;
    double tb_run_result_t::*value;
};

enum { REPORT_STATISTIC_COUNT = 5 };
extern const ReportStatistic REPORT_STATISTICS[REPORT_STATISTIC_COUNT];

#endif
