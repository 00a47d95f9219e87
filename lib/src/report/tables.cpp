/*
 * Holds what the report writers share: statistic rows as labels paired with member pointers, so
 * that one loop can read them from any run, the choice of a build's valid runs, and the decimals
 * of a score.
 */
#include "tables.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

namespace tamrel {

const ReportStatistic REPORT_STATISTICS[REPORT_STATISTIC_COUNT] = {
    {"Maximum", &tb_run_result_t::maximum},     {"Average", &tb_run_result_t::average},
    {"Geometric", &tb_run_result_t::geometric}, {"Harmonic", &tb_run_result_t::harmonic},
    {"Minimum", &tb_run_result_t::minimum},
};

int tables_present_runs(const tb_optimization_result_t& block, int kinds[TB_RUN_TYPE_COUNT]) {
    int count = 0;
    for (int kind = 0; kind < TB_RUN_TYPE_COUNT; ++kind) {
        if (block.runs[kind].valid != 0) {
            kinds[count++] = kind;
        }
    }
    return count;
}

} // namespace tamrel

extern "C" int tb_score_precision(double value) {
    // The bounds are exclusive: 100.0 still gets one decimal, while 100.5 gets none.
    if (value > 100.0) {
        return 0;
    }
    if (value > 10.0) {
        return 1;
    }
    if (value > 1.0) {
        return 2;
    }
    return 3; // also zero, negative values and NaN
}
