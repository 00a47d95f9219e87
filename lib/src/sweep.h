/* A thread-count sweep: the counts the machine's topology suggests, the check of a list of counts
 * a caller sets, and the store of a sweep's runs. */
#ifndef TAMREL_LIB_SRC_SWEEP_H
#define TAMREL_LIB_SRC_SWEEP_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include "placement.h"
#include "platform/topology.h"

#include <vector>

namespace tamrel {

/* The counts where adding threads changes what they run on: 1, then doubling up to the usable
 * CPUs; the usable cores of the fastest kind; the usable cores; the usable CPUs (ascending, no
 * repeats). usable holds the CPUs the process may use, ascending. Without a topology that holds
 * them, the cores are unknown and only the doubling and the CPU count remain; no CPUs give {1}. */
std::vector<int> sweep_counts(const Topology& topology, const std::vector<int>& usable);

/* Whether counts can be a sweep: 1 to TB_SWEEP_CAPACITY counts, each at least 1, ascending
 * without repeats. */
bool sweep_counts_are_valid(const int* counts, int count);

/* The runs of a sweep as they complete, and the public view of them that the benchmark record
 * points to. The context owns one. */
struct SweepStore {
    std::vector<ThreadPlacement> places[TB_OPTIMIZATION_COUNT][TB_SWEEP_CAPACITY];
    std::vector<tb_thread_place_t> place_view[TB_OPTIMIZATION_COUNT][TB_SWEEP_CAPACITY];
    tb_sweep_record_t view;
};

/* Empties the store for a sweep of these counts (valid ones). */
void sweep_store_start(SweepStore* store, const int* counts, int count);
/* Adds the next point of the build: a complete run, its figures and where its threads ran, with
 * the cores of the topology those places lie on. */
void sweep_store_add(SweepStore* store, int build, double execution_time,
                     const tb_run_result_t& result, const std::vector<ThreadPlacement>& places,
                     const Topology& topology);

/* The cores of the topology that these places lie on: 1 for one thread; 0 when unknown (no
 * topology, or a place over several cores, as the scheduler's). */
int sweep_cores_used(const Topology& topology, const std::vector<ThreadPlacement>& places);

} // namespace tamrel

#endif
