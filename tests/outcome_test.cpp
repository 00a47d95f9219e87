// The outcome of a benchmark: the reports' date, and the store that keeps what the records it
// hands out point to.
#include "outcome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tamrel;

namespace {

TEST(OutcomeTest, DateFormatsHourMinuteDayMonthYear) {
    struct tm moment {};
    moment.tm_hour = 9;
    moment.tm_min = 5;
    moment.tm_mday = 3;
    moment.tm_mon = 1; // February
    moment.tm_year = 2024 - 1900;
    EXPECT_EQ(outcome_date_of(moment), "09:05 03/02/2024");

    moment.tm_hour = 23;
    moment.tm_min = 59;
    moment.tm_mday = 31;
    moment.tm_mon = 11;
    moment.tm_year = 1999 - 1900;
    EXPECT_EQ(outcome_date_of(moment), "23:59 31/12/1999");
}

TEST(OutcomeTest, StartStampHasTheDateOfFixedShape) {
    Outcome outcome = outcome_empty();
    outcome_stamp_start(&outcome);
    const std::string& date = outcome.date;
    ASSERT_EQ(date.size(), 16u) << date;
    EXPECT_EQ(date[2], ':');
    EXPECT_EQ(date[5], ' ');
    EXPECT_EQ(date[8], '/');
    EXPECT_EQ(date[11], '/');
}

// An outcome whose Manual run of the Non optimized build ran one thread on each of these CPUs.
Outcome outcome_with_places(const std::vector<int>& cpus) {
    Outcome outcome = outcome_empty();
    outcome.placement.mode = TB_PLACEMENT_TOPOLOGY;
    outcome.placement.usable = cpus;
    for (const int cpu : cpus) {
        outcome.placement.runs[TB_NON_OPTIMIZED][TB_RUN_MANUAL].push_back({{cpu}, -1, true});
    }
    return outcome;
}

std::vector<int> manual_cpus(const tb_benchmark_record_t& record) {
    std::vector<int> cpus;
    const tb_placement_record_t& placement = *record.placement;
    for (int i = 0; i < placement.place_counts[TB_NON_OPTIMIZED][TB_RUN_MANUAL]; ++i) {
        const tb_cpu_list_t& list = placement.places[TB_NON_OPTIMIZED][TB_RUN_MANUAL][i].cpus;
        cpus.insert(cpus.end(), list.cpus, list.cpus + list.count);
    }
    return cpus;
}

// A record copied out is a value of its own: a later benchmark that ran elsewhere leaves the
// places it points to as they were, and an equal placement is kept once.
TEST(OutcomeTest, StoredRecordKeepsItsPlacesWhateverIsStoredAfterIt) {
    OutcomeStore store;
    outcome_store(&store, outcome_with_places({0, 1}));
    const tb_benchmark_record_t first = store.outcome.record;
    ASSERT_NE(first.placement, nullptr);
    EXPECT_EQ(manual_cpus(first), (std::vector<int>{0, 1}));

    outcome_store(&store, outcome_with_places({0, 1}));
    EXPECT_EQ(store.outcome.record.placement, first.placement) << "an equal placement is shared";
    EXPECT_EQ(store.placements.size(), 1u);

    outcome_store(&store, outcome_with_places({2, 3, 4}));
    EXPECT_EQ(manual_cpus(store.outcome.record), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(manual_cpus(first), (std::vector<int>{0, 1})) << "the earlier copy is unchanged";
    EXPECT_EQ(store.placements.size(), 2u);
}

} // namespace
