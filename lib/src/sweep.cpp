// A thread-count sweep: its counts (pure: the topology and the usable CPUs in, the counts out),
// the store of its runs and the public interface of both.
#include "sweep.h"

#include "context.h"
#include "outcome.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tamrel {

namespace {

bool holds(const std::vector<int>& sorted, int cpu) {
    return std::binary_search(sorted.begin(), sorted.end(), cpu);
}

} // namespace

// Gathers the candidates with repeats and leaves order and uniqueness to the end. With 20 usable
// CPUs on 14 cores, 6 of them of the fastest kind, doubling gives 1, 2, 4, 8, 16, the topology
// adds 6, 14, 20, and the answer is 1, 2, 4, 6, 8, 14, 16, 20.
std::vector<int> sweep_counts(const Topology& topology, const std::vector<int>& usable) {
    const int cpus = static_cast<int>(usable.size());
    std::vector<int> counts;
    // The floor of 1 lets an empty usable list still yield the count 1.
    for (int count = 1; count <= std::max(cpus, 1); count *= 2) {
        counts.push_back(count);
    }
    const PlacementCoreCounts cores = placement_core_counts(topology, usable);
    for (const int count : {cores.fastest_kind_cores, cores.cores, cpus}) {
        if (count >= 1) {
            counts.push_back(count);
        }
    }
    std::sort(counts.begin(), counts.end());
    // std::unique drops only neighbouring repeats, hence the sort before it.
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    return counts;
}

bool sweep_counts_are_valid(const int* counts, int count) {
    if (counts == nullptr || count < 1 || count > TB_SWEEP_CAPACITY) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // Comparing with the previous count alone proves both order and uniqueness: 1, 4, 4 fails
        // at the second 4.
        if (counts[i] < 1 || (i > 0 && counts[i] <= counts[i - 1])) {
            return false;
        }
    }
    return true;
}

} // namespace tamrel

namespace tamrel {

// Must run before the first sweep_store_add, as it resets the point counts that serve as write
// positions. Nothing here bounds count by TB_SWEEP_CAPACITY, so the caller must have checked it.
void sweep_store_start(SweepStore* store, const int* counts, int count) {
    store->view = tb_sweep_record_t{};
    store->view.count = count;
    for (int i = 0; i < count; ++i) {
        store->view.thread_counts[i] = counts[i];
    }
    // Clears up to the capacity, not count, because an earlier sweep may have had more points.
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        for (int i = 0; i < TB_SWEEP_CAPACITY; ++i) {
            store->places[build][i].clear();
            store->place_view[build][i].clear();
        }
    }
}

// Maps each place to the index of the core that contains all its CPUs, then counts distinct
// indexes. With cores {0,1} and {2,3}, places {0}, {1}, {2} give indexes 0, 0, 1 and so 2 cores.
int sweep_cores_used(const Topology& topology, const std::vector<ThreadPlacement>& places) {
    if (places.size() == 1) {
        return 1;
    }
    if (!topology.known) {
        return 0;
    }
    std::vector<std::size_t> cores;
    for (const ThreadPlacement& place : places) {
        const auto& list = topology.core_list;
        const auto core = std::find_if(list.begin(), list.end(), [&place](const TopologyCore& c) {
            // std::all_of is true for an empty range, so without the emptiness test a place with
            // no CPUs would land on the first core.
            return !place.cpus.empty() && std::all_of(place.cpus.begin(), place.cpus.end(),
                                                      [&c](int cpu) { return holds(c.cpus, cpu); });
        });
        if (core == list.end()) {
            return 0;
        }
        cores.push_back(static_cast<std::size_t>(core - list.begin()));
    }
    std::sort(cores.begin(), cores.end());
    return static_cast<int>(std::unique(cores.begin(), cores.end()) - cores.begin());
}

void sweep_store_add(SweepStore* store, int build, double execution_time,
                     const tb_run_result_t& result, const std::vector<ThreadPlacement>& places,
                     const Topology& topology) {
    // A reference to the build's point count, which is also the next free index; the increment at
    // the end adds the finished point to the view.
    int& index = store->view.point_counts[build];
    if (index >= store->view.count) {
        return;
    }
    std::vector<ThreadPlacement>& kept = store->places[build][index];
    std::vector<tb_thread_place_t>& view = store->place_view[build][index];
    // The view points into this copy, since the caller's places need not outlive the call.
    // Changing kept afterwards would leave those pointers dangling.
    kept = places;
    view.clear();
    for (const ThreadPlacement& place : kept) {
        view.push_back({{place.cpus.data(), static_cast<int>(place.cpus.size())}, place.core_kind});
    }
    tb_sweep_point_t& point = store->view.points[build][index];
    point.thread_count = store->view.thread_counts[index];
    point.execution_time = execution_time;
    point.result = result;
    point.repetitions = 1;
    point.score_minimum = result.score;
    point.score_maximum = result.score;
    point.places = view.empty() ? nullptr : view.data();
    point.place_count = static_cast<int>(view.size());
    point.core_count = sweep_cores_used(topology, kept);
    ++index;
}

namespace {

// Refuses before writing anything, so a short buffer leaves both out and *count as they were.
int copy_counts(const std::vector<int>& counts, int* out, int capacity, int* count) {
    if (static_cast<int>(counts.size()) > capacity) {
        return TB_STATUS_REFUSED;
    }
    std::copy(counts.begin(), counts.end(), out);
    *count = static_cast<int>(counts.size());
    return TB_STATUS_OK;
}

// A null counts passes when the capacity is 0 or less, as copy_counts then refuses or has nothing
// to copy.
bool answer_is_writable(const tb_context_t* context, const int* counts, int capacity,
                        const int* count) {
    return context != nullptr && count != nullptr && (counts != nullptr || capacity <= 0);
}

// One point of every repetition, as the Manual slot of a result record, so that the point's
// figures take their medians as a benchmark's do.
tb_sweep_point_t point_median(const tb_sweep_record_t* repetitions, int count, int build,
                              int index) {
    std::vector<tb_result_t> results(static_cast<std::size_t>(count));
    // What takes no median, such as the places, comes from the last repetition.
    tb_sweep_point_t point = repetitions[count - 1].points[build][index];
    point.score_minimum = point.result.score;
    point.score_maximum = point.result.score;
    for (int i = 0; i < count; ++i) {
        const tb_run_result_t& run = repetitions[i].points[build][index].result;
        results[static_cast<std::size_t>(i)].optimizations[0].runs[TB_RUN_MANUAL] = run;
        point.score_minimum = std::min(point.score_minimum, run.score);
        point.score_maximum = std::max(point.score_maximum, run.score);
    }
    tb_result_t median;
    tb_result_median(results.data(), count, &median);
    point.result = median.optimizations[0].runs[TB_RUN_MANUAL];
    point.repetitions = count;
    return point;
}

// Checks ranges as well as equality, since these counts bound the reads in std::equal and the
// loops of tb_sweep_median. Testing a is enough, as b's counts equal it by then.
bool same_sweep(const tb_sweep_record_t& a, const tb_sweep_record_t& b) {
    if (a.count != b.count || a.count < 0 || a.count > TB_SWEEP_CAPACITY) {
        return false;
    }
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        if (a.point_counts[build] != b.point_counts[build] || a.point_counts[build] < 0 ||
            a.point_counts[build] > a.count) {
            return false;
        }
    }
    return std::equal(a.thread_counts, a.thread_counts + a.count, b.thread_counts);
}

} // namespace

} // namespace tamrel

using namespace tamrel;

int tb_set_sweep(tb_context_t* context, const int* counts, int count) {
    if (context == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    // A count of 0 stores an empty list without the check, so counts may then be null.
    if (count != 0 && !sweep_counts_are_valid(counts, count)) {
        return TB_STATUS_REFUSED;
    }
    context->settings.sweep_count = count;
    std::copy(counts, counts + count, context->settings.sweep_counts);
    return TB_STATUS_OK;
}

int tb_get_sweep(const tb_context_t* context, int* counts, int capacity, int* count) {
    if (!answer_is_writable(context, counts, capacity, count)) {
        return TB_STATUS_NULL_POINTER;
    }
    const ContextSettings& settings = context->settings;
    return copy_counts(
        std::vector<int>(settings.sweep_counts, settings.sweep_counts + settings.sweep_count),
        counts, capacity, count);
}

int tb_get_suggested_sweep(const tb_context_t* context, int* counts, int capacity, int* count) {
    if (!answer_is_writable(context, counts, capacity, count)) {
        return TB_STATUS_NULL_POINTER;
    }
    return copy_counts(sweep_counts(context_topology(context->machine), get_affinity_cpus()),
                       counts, capacity, count);
}

// The copy is shallow: the places of its points still refer to the storage behind the context's
// record.
int tb_get_sweep_record(const tb_context_t* context, tb_sweep_record_t* sweep) {
    if (context == nullptr || sweep == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    if (context->last->outcome.record.sweep == nullptr) {
        return TB_STATUS_REFUSED;
    }
    *sweep = *context->last->outcome.record.sweep;
    return TB_STATUS_OK;
}

int tb_sweep_median(const tb_sweep_record_t* repetitions, int count, tb_sweep_record_t* median) {
    if (repetitions == nullptr || median == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    if (count < 1) {
        return TB_STATUS_REFUSED;
    }
    for (int i = 1; i < count; ++i) {
        if (!same_sweep(repetitions[0], repetitions[i])) {
            return TB_STATUS_REFUSED;
        }
    }
    // Compares the first repetition with itself for the range checks alone; with a count of 1 the
    // loop above has tested nothing.
    if (!same_sweep(repetitions[0], repetitions[0])) {
        return TB_STATUS_REFUSED;
    }
    // Built in a local and written last, so median may point at one of the repetitions.
    tb_sweep_record_t result = repetitions[count - 1];
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        for (int index = 0; index < result.point_counts[build]; ++index) {
            result.points[build][index] = point_median(repetitions, count, build, index);
        }
    }
    *median = result;
    return TB_STATUS_OK;
}
