// A small fixed sweep for the report tests: 1, 2, 4 and 12 threads on the saved hybrid laptop
// (tests/data/topology/hybrid.xml, all twelve CPUs usable), placed by the rule, in both builds;
// the Non optimized build's points are the medians of three repetitions with a spread at four
// threads.
#ifndef TAMREL_TESTS_SWEEP_FIXTURE_H
#define TAMREL_TESTS_SWEEP_FIXTURE_H

#include "placement.h"
#include "platform/topology.h"
#include "report_fixture.h"
#include "sweep.h"

#include <gtest/gtest.h>

#include <memory>

namespace sweep_fixture {

// What the record points to, kept together as a context keeps them.
struct HybridSweep {
    tamrel::PlacementRecord placement;
    tamrel::SweepStore store;
    tb_benchmark_record_t record;
    tb_result_t result;
};

inline const int HYBRID_COUNTS[] = {1, 2, 4, 12};
inline const double HYBRID_SCORES[TB_OPTIMIZATION_COUNT][4] = {{100.0, 196.0, 330.0, 610.0},
                                                               {1000.0, 1900.0, 3000.0, 5500.0}};

inline std::unique_ptr<HybridSweep> hybrid_sweep() {
    auto sweep = std::make_unique<HybridSweep>();
    tamrel::PlacementRecord& placement = sweep->placement;
    EXPECT_TRUE(tamrel::get_topology_from_xml(TB_TEST_DATA_DIR "/topology/hybrid.xml",
                                              &placement.topology));
    placement.mode = TB_PLACEMENT_TOPOLOGY;
    for (int cpu = 0; cpu < 12; ++cpu) {
        placement.usable.push_back(cpu);
    }
    tamrel::sweep_store_start(&sweep->store, HYBRID_COUNTS, 4);
    sweep->result = report_fixture::make_record(12, "Sweep");
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        for (int i = 0; i < 4; ++i) {
            const auto places = tamrel::placement_threads(placement.topology, placement.usable,
                                                          HYBRID_COUNTS[i], TB_PLACEMENT_TOPOLOGY);
            const tb_run_result_t run = report_fixture::make_run(HYBRID_SCORES[build][i], 0.0);
            tamrel::sweep_store_add(&sweep->store, build, 0.25, run, places, placement.topology);
            if (i == 0) {
                placement.runs[build][TB_RUN_MANUAL] = places;
                sweep->result.optimizations[build].runs[TB_RUN_MANUAL] = run;
            }
        }
    }
    tb_sweep_point_t* points = sweep->store.view.points[TB_NON_OPTIMIZED];
    for (int i = 0; i < 4; ++i) {
        points[i].repetitions = 3;
    }
    points[2].score_minimum = 300.0;
    points[2].score_maximum = 350.0;
    tb_benchmark_record_t& record = sweep->record;
    record = tb_benchmark_record_t{};
    record.settings = {TB_MODE_MANUAL, 12, 0.25};
    record.optimization = TB_BOTH_BUILDS;
    for (auto& build : record.runs) {
        for (tb_run_record_t& run : build) {
            run.copy_of = -1;
        }
        build[TB_RUN_MANUAL] = {1, 1, 0.25, -1};
    }
    record.placement = tamrel::placement_publish(&placement);
    record.sweep = &sweep->store.view;
    return sweep;
}

} // namespace sweep_fixture

#endif
