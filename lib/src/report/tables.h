// What the report writers share in reading a result record: its texts, the run types a build
// holds and the statistic rows of the tables. The decimals of a figure are the public
// tb_score_precision, defined with them.
#ifndef TAMREL_LIB_SRC_REPORT_TABLES_H
#define TAMREL_LIB_SRC_REPORT_TABLES_H

#include "brellwin/tamrel_benchmark/types.h"

#include <cstddef>
#include <cstring>

namespace tamrel {

// The text of a record field; an unset (null) text reads as empty.
inline const char* tables_text(const char* text) {
    return text != nullptr ? text : "";
}

// A terminated copy of a fixed-size text of the record, on the stack: a caller may fill the
// record itself and leave the array without its terminating zero.
template <std::size_t Size> struct ReportFieldText { char text[Size + 1]; };

// The field's text up to its first zero, and never further than the array.
template <std::size_t Size> ReportFieldText<Size> tables_field_text(const char (&field)[Size]) {
    ReportFieldText<Size> copy{};
    std::memcpy(copy.text, field, strnlen(field, Size));
    return copy;
}

// Writes the run types present in block into kinds, in run type order; returns their count.
int tables_present_runs(const tb_optimization_result_t& block, int kinds[TB_RUN_TYPE_COUNT]);

struct ReportStatistic {
    const char* label;
    double tb_run_result_t::*value;
};

enum { REPORT_STATISTIC_COUNT = 5 };
extern const ReportStatistic REPORT_STATISTICS[REPORT_STATISTIC_COUNT];

} // namespace tamrel

#endif
