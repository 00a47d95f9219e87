// The counts of a thread-count sweep on the saved topologies (tests/data/topology), the check of
// a caller's counts, the cores a run's places lie on, the public setters and the medians of
// repeated sweeps.
#include "sweep.h"

#include "placement.h"
#include "platform/topology.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tamrel;

namespace {

using Counts = std::vector<int>;

Topology read_saved(const char* name) {
    Topology topology;
    const std::string path = std::string(TB_TEST_DATA_DIR) + "/topology/" + name + ".xml";
    EXPECT_TRUE(get_topology_from_xml(path.c_str(), &topology)) << name << ": " << topology.problem;
    return topology;
}

Counts range(int first, int last) {
    Counts cpus;
    for (int cpu = first; cpu <= last; ++cpu) {
        cpus.push_back(cpu);
    }
    return cpus;
}

// hybrid: two fast cores of two CPUs each and eight slow cores of one; little_first: four little
// and four big cores of one CPU; smt4: three cores of four CPUs; two_sockets: six cores of two
// CPUs on two packages; flat: eight cores of one CPU. The narrowed mask leaves the hybrid machine
// one fast core (CPUs 2-3) and four slow ones.
struct SavedSweep {
    const char* name;
    Counts usable;
    Counts counts;
};

const SavedSweep SAVED_SWEEPS[] = {
    {"flat", range(0, 7), {1, 2, 4, 8}},
    {"hybrid", range(0, 11), {1, 2, 4, 8, 10, 12}},
    {"little_first", range(0, 7), {1, 2, 4, 8}},
    {"smt4", range(0, 11), {1, 2, 3, 4, 8, 12}},
    {"two_sockets", range(0, 11), {1, 2, 4, 6, 8, 12}},
    {"hybrid", range(2, 7), {1, 2, 4, 5, 6}},
};

TEST(SweepCountsTest, SavedMachinesGetTheDoublingAndTheirKindCoreAndCpuCounts) {
    for (const SavedSweep& saved : SAVED_SWEEPS) {
        EXPECT_EQ(sweep_counts(read_saved(saved.name), saved.usable), saved.counts)
            << saved.name << " on " << saved.usable.size() << " CPUs";
    }
}

// Without a topology that holds the usable CPUs the cores are unknown; kinds that hwloc cannot rank
// have no fastest one, so only the core count joins the doubling and the CPU count.
TEST(SweepCountsTest, UnknownCoresOrUnrankedKindsLeaveThoseCountsOut) {
    const Topology unknown{};
    EXPECT_EQ(sweep_counts(unknown, range(0, 5)), (Counts{1, 2, 4, 6}));
    EXPECT_EQ(sweep_counts(unknown, {}), Counts{1});
    Topology unranked = read_saved("hybrid");
    unranked.kinds_ranked = false;
    EXPECT_EQ(sweep_counts(unranked, range(0, 11)), (Counts{1, 2, 4, 8, 10, 12}));
    unranked = read_saved("smt4");
    unranked.kinds_ranked = false;
    EXPECT_EQ(sweep_counts(unranked, range(0, 5)), (Counts{1, 2, 4, 6}));
    // A topology that leaves usable CPUs out places no thread by its cores, so it suggests none.
    EXPECT_EQ(sweep_counts(read_saved("hybrid"), range(0, 14)), (Counts{1, 2, 4, 8, 15}));
}

TEST(SweepCountsTest, ACallersCountsMustAscendFromOneWithoutRepeats) {
    const struct {
        Counts counts;
        bool valid;
    } cases[] = {
        {{1}, true},          {{1, 2, 4, 8}, true},  {{3, 5}, true},  {{}, false},
        {{0, 1}, false},      {{-1}, false},         {{2, 2}, false}, {{4, 2}, false},
        {range(1, 32), true}, {range(1, 33), false},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(
            sweep_counts_are_valid(entry.counts.data(), static_cast<int>(entry.counts.size())),
            entry.valid)
            << ::testing::PrintToString(entry.counts);
    }
    EXPECT_FALSE(sweep_counts_are_valid(nullptr, 1));
}

// At the fastest kind's count the threads sit one per core on that kind; past the cores they
// share them.
TEST(SweepCountsTest, CoresUsedFollowThePlacement) {
    const Topology hybrid = read_saved("hybrid");
    const Counts usable = range(0, 11);
    const auto two = placement_threads(hybrid, usable, 2, TB_PLACEMENT_TOPOLOGY);
    ASSERT_EQ(two.size(), 2U);
    EXPECT_EQ(two[0].cpus, (Counts{0, 1}));
    EXPECT_EQ(two[1].cpus, (Counts{2, 3}));
    EXPECT_EQ(two[0].core_kind, 1);
    EXPECT_EQ(two[1].core_kind, 1);
    EXPECT_EQ(sweep_cores_used(hybrid, two), 2);
    EXPECT_EQ(
        sweep_cores_used(hybrid, placement_threads(hybrid, usable, 10, TB_PLACEMENT_TOPOLOGY)), 10);
    EXPECT_EQ(
        sweep_cores_used(hybrid, placement_threads(hybrid, usable, 12, TB_PLACEMENT_TOPOLOGY)), 10);
    EXPECT_EQ(sweep_cores_used(hybrid, placement_threads(hybrid, usable, 1, TB_PLACEMENT_TOPOLOGY)),
              1);
    // Threads left to the scheduler may run anywhere: their cores are unknown.
    EXPECT_EQ(
        sweep_cores_used(hybrid, placement_threads(hybrid, usable, 4, TB_PLACEMENT_SCHEDULER)), 0);
}

TEST(SweepInterfaceTest, SetsAndGivesBackTheCountsAndRefusesBadOnes) {
    tb_context_t* context = tb_init();
    ASSERT_NE(context, nullptr);
    int counts[TB_SWEEP_CAPACITY];
    int count = -1;
    EXPECT_EQ(tb_get_sweep(context, counts, TB_SWEEP_CAPACITY, &count), TB_STATUS_OK);
    EXPECT_EQ(count, 0);
    const int set[] = {1, 2, 4};
    EXPECT_EQ(tb_set_sweep(context, set, 3), TB_STATUS_OK);
    const int repeated[] = {1, 2, 2};
    EXPECT_EQ(tb_set_sweep(context, repeated, 3), TB_STATUS_REFUSED);
    EXPECT_EQ(tb_set_sweep(context, nullptr, 2), TB_STATUS_REFUSED);
    EXPECT_EQ(tb_get_sweep(context, counts, TB_SWEEP_CAPACITY, &count), TB_STATUS_OK);
    EXPECT_EQ(Counts(counts, counts + count), (Counts{1, 2, 4}));
    EXPECT_EQ(tb_get_sweep(context, counts, 2, &count), TB_STATUS_REFUSED);
    EXPECT_EQ(tb_get_sweep(context, nullptr, 4, &count), TB_STATUS_NULL_POINTER);
    EXPECT_EQ(tb_get_suggested_sweep(context, counts, TB_SWEEP_CAPACITY, &count), TB_STATUS_OK);
    ASSERT_GE(count, 1);
    EXPECT_EQ(counts[0], 1);
    EXPECT_TRUE(sweep_counts_are_valid(counts, count));
    // A sweep runs only in the Manual mode; the context's default is Full.
    tb_result_t result;
    EXPECT_EQ(tb_run_benchmark(context, &result), TB_STATUS_REFUSED);
    tb_sweep_record_t sweep;
    EXPECT_EQ(tb_get_sweep_record(context, &sweep), TB_STATUS_REFUSED);
    EXPECT_EQ(tb_set_sweep(context, nullptr, 0), TB_STATUS_OK);
    EXPECT_EQ(tb_get_sweep(context, counts, TB_SWEEP_CAPACITY, &count), TB_STATUS_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(tb_set_sweep(nullptr, set, 3), TB_STATUS_NULL_POINTER);
    tb_cleanup(context);
}

tb_sweep_record_t sweep_of(const std::vector<double>& scores) {
    tb_sweep_record_t sweep{};
    sweep.count = static_cast<int>(scores.size());
    sweep.point_counts[TB_NON_OPTIMIZED] = sweep.count;
    for (int i = 0; i < sweep.count; ++i) {
        sweep.thread_counts[i] = 1 << i;
        tb_sweep_point_t& point = sweep.points[TB_NON_OPTIMIZED][i];
        point.thread_count = 1 << i;
        point.result.valid = 1;
        point.result.score = scores[static_cast<std::size_t>(i)];
        point.result.kernels[0] = scores[static_cast<std::size_t>(i)] * 2;
        point.repetitions = 1;
        point.score_minimum = point.result.score;
        point.score_maximum = point.result.score;
    }
    return sweep;
}

TEST(SweepInterfaceTest, MediansOfRepeatedSweepsCarryEachPointsSpread) {
    const tb_sweep_record_t repetitions[] = {sweep_of({100, 190}), sweep_of({90, 210}),
                                             sweep_of({110, 200})};
    tb_sweep_record_t median;
    ASSERT_EQ(tb_sweep_median(repetitions, 3, &median), TB_STATUS_OK);
    ASSERT_EQ(median.point_counts[TB_NON_OPTIMIZED], 2);
    const tb_sweep_point_t& two = median.points[TB_NON_OPTIMIZED][1];
    EXPECT_EQ(two.thread_count, 2);
    EXPECT_EQ(two.result.score, 200);
    EXPECT_EQ(two.result.kernels[0], 400);
    EXPECT_EQ(two.repetitions, 3);
    EXPECT_EQ(two.score_minimum, 190);
    EXPECT_EQ(two.score_maximum, 210);
    EXPECT_EQ(median.points[TB_NON_OPTIMIZED][0].result.score, 100);
    const tb_sweep_record_t unlike[] = {sweep_of({100, 190}), sweep_of({100})};
    EXPECT_EQ(tb_sweep_median(unlike, 2, &median), TB_STATUS_REFUSED);
    EXPECT_EQ(tb_sweep_median(repetitions, 0, &median), TB_STATUS_REFUSED);
    EXPECT_EQ(tb_sweep_median(nullptr, 1, &median), TB_STATUS_NULL_POINTER);
}

} // namespace
