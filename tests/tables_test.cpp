// What the report writers share in reading a result: the precision rule of the figures and the
// run types a build holds.
#include "report/tables.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tamrel;

namespace {

// A figure gets fewer decimals only above a limit: over 100 none, over 10 one, over 1 two,
// otherwise three. So 100.4 gets 0 but 100.0 still gets 1. Negative values and NaN exceed no limit
// and end at three.
TEST(ScorePrecision, StrictLimitsAndSpecialValues) {
    const struct {
        double value;
        int decimals;
    } cases[] = {
        {100.4, 0},
        {100.0, 1},
        {10.0001, 1},
        {10.0, 2},
        {1.5, 2},
        {1.0, 3},
        {0.0, 3},
        {-250.0, 3},
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 3},
        {std::numeric_limits<double>::quiet_NaN(), 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tb_score_precision(c.value), c.decimals) << c.value;
    }
}

TEST(ReportFile, PresentRunsInRunTypeOrder) {
    tb_optimization_result_t block{};
    block.runs[TB_RUN_WORKSTATION].valid = 1;
    // A 7 shows that a nonzero value other than 1 also counts as present.
    block.runs[TB_RUN_MANUAL].valid = 7;
    block.runs[TB_RUN_QUAD_CORE].valid = 1;
    int kinds[TB_RUN_TYPE_COUNT];
    // Stops on a wrong count, because kinds is not initialised and only the entries counted can be
    // read.
    ASSERT_EQ(tables_present_runs(block, kinds), 3);
    EXPECT_EQ(kinds[0], TB_RUN_MANUAL);
    EXPECT_EQ(kinds[1], TB_RUN_QUAD_CORE);
    EXPECT_EQ(kinds[2], TB_RUN_WORKSTATION);
}

} // namespace
