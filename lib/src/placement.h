/* Where the engine threads of a run go: the placement rule over the machine's topology (written
 * out with its reasons in doc/verification.md, "Thread placement"), and the record of where
 * every run's threads ran. */
#ifndef TAMREL_LIB_SRC_PLACEMENT_H
#define TAMREL_LIB_SRC_PLACEMENT_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include "platform/thread.h"
#include "platform/topology.h"

#include <string>
#include <vector>

namespace tamrel {

/* The rules a run's threads can be placed by: the two of tb_placement_t, and the order of the
 * process's mask (one thread per CPU round the mask, a lone thread unbound), which is what the
 * rule falls back to without a topology and what tb_spread compares it with. */
enum { PLACEMENT_MASK_ORDER = TB_PLACEMENT_SCHEDULER + 1 };

/* One thread's place: the logical CPUs it may run on (ascending) and the index of their kind of
 * core in Topology::kinds (-1 when they are of several kinds, or the topology is unknown).
 * `bound` is false when the CPUs are all the usable ones, so the thread starts unbound. */
struct ThreadPlacement {
    std::vector<int> cpus;
    int core_kind;
    bool bound;
};

/* The places of a run of thread_count threads in start order, by `rule` (tb_placement_t or
 * PLACEMENT_MASK_ORDER), over the usable CPUs (ascending). The topology rule falls back to the
 * mask's order when the topology is unknown or holds none of the usable CPUs. No places for a
 * thread count below 1. */
std::vector<ThreadPlacement> placement_threads(const Topology& topology,
                                               const std::vector<int>& usable, int thread_count,
                                               int rule);

/* Whether the topology rule can place threads on these usable CPUs, or falls back to the mask's
 * order: it can when the topology is known and lists every usable CPU. */
bool placement_topology_fits(const Topology& topology, const std::vector<int>& usable);

/* The cores the topology rule places threads on, counted: every core that holds a usable CPU
 * (a CPU that several cores list counted with the first of them), and those of the fastest kind
 * among them (0 when hwloc did not rank the kinds). Both are 0 when the rule falls back to the
 * mask's order, since the topology's cores then are not where threads go. */
struct PlacementCoreCounts {
    int cores;
    int fastest_kind_cores;
};
PlacementCoreCounts placement_core_counts(const Topology& topology, const std::vector<int>& usable);

/* What a benchmark's placement depended on and where each run's threads ran, indexed like
 * tb_result_t. A benchmark's outcome holds one by value; the records point to the public view of
 * the one the context's store keeps. clang-tidy reads the loop counters of the implicit copy and
 * move of its arrays as names of this code. */
struct PlacementRecord { // NOLINT(bugprone-reserved-identifier)
    /* tb_placement_t as set. */
    int mode = TB_PLACEMENT_TOPOLOGY;
    Topology topology;
    /* The CPUs the process could use when the benchmark started. */
    std::vector<int> usable;
    std::vector<ThreadPlacement> runs[TB_OPTIMIZATION_COUNT][TB_RUN_TYPE_COUNT];
    /* One sentence for each thread that did not run where it was placed, in the order met. */
    std::vector<std::string> misplaced;
    /* What placement_publish made of the above, pointing into it. */
    tb_placement_record_t view = {};
    std::vector<tb_cache_record_t> cache_view;
    std::vector<tb_core_kind_record_t> kind_view;
    std::vector<std::string> kind_names;
    std::vector<tb_thread_place_t> place_view[TB_OPTIMIZATION_COUNT][TB_RUN_TYPE_COUNT];
};

/* Records where the threads of a run found themselves as they started (`ran`, in start order,
 * one for each thread that started) in place of their planned places (`planned`); each thread
 * whose CPUs differ from its plan, or whose binding the system refused, gets a sentence in
 * `misplaced`. */
void placement_record_run(PlacementRecord* placement, int build, int kind,
                          const std::vector<ThreadPlacement>& planned,
                          const std::vector<ThreadCpus>& ran);

/* Makes the public view of the placement record anew from what it holds now, and returns it; it
 * stays valid until the record changes and is published again. */
const tb_placement_record_t* placement_publish(PlacementRecord* placement);

} // namespace tamrel

#endif
