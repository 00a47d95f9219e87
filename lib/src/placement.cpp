// The placement rule. Pure: the topology, the usable CPUs, the thread count and the rule in, the
// threads' places out; run.cpp binds the threads and records the places.
#include "placement.h"

#include "comment.h"
#include "report/topology_section.h"

#include <algorithm>
#include <cstring>

namespace tamrel {

namespace {

// The largest whole number a JSON number (a double) holds exactly: a larger cache size, which no
// cache has, is recorded as unknown rather than as a near value.
const unsigned long long LARGEST_EXACT_SIZE = 1ULL << 53U;

// A core's CPUs that the process may use, with the core's kind.
struct UsableCore {
    std::vector<int> cpus;
    int kind;
};

bool holds(const std::vector<int>& sorted, int cpu) {
    return std::binary_search(sorted.begin(), sorted.end(), cpu);
}

// The cores that hold a usable CPU, fastest kind first and in the machine's order within a kind.
// A CPU that several cores list belongs to the first of them, so no two threads are given it.
std::vector<UsableCore> usable_cores(const Topology& topology, const std::vector<int>& usable) {
    std::vector<UsableCore> cores;
    std::vector<int> taken;
    for (const TopologyCore& core : topology.core_list) {
        UsableCore usable_core = {{}, core.kind};
        for (const int cpu : core.cpus) {
            if (holds(usable, cpu) && std::find(taken.begin(), taken.end(), cpu) == taken.end()) {
                usable_core.cpus.push_back(cpu);
                taken.push_back(cpu);
            }
        }
        if (!usable_core.cpus.empty()) {
            std::sort(usable_core.cpus.begin(), usable_core.cpus.end());
            cores.push_back(std::move(usable_core));
        }
    }
    if (topology.kinds_ranked) {
        // Kinds are listed slowest first, so a higher index is a faster kind; a core of no kind
        // (-1) comes last.
        std::stable_sort(cores.begin(), cores.end(),
                         [](const UsableCore& a, const UsableCore& b) { return a.kind > b.kind; });
    }
    return cores;
}

// Whether every usable CPU is on a core the topology lists: a topology that leaves one out
// describes some other machine (or this one before a CPU came online), and its cores would put
// threads together while that CPU sat idle.
bool lists_every_usable_cpu(const Topology& topology, const std::vector<int>& usable) {
    std::vector<int> listed;
    for (const TopologyCore& core : topology.core_list) {
        listed.insert(listed.end(), core.cpus.begin(), core.cpus.end());
    }
    std::sort(listed.begin(), listed.end());
    return std::all_of(usable.begin(), usable.end(),
                       [&listed](int cpu) { return holds(listed, cpu); });
}

// The kind that all of these CPUs are of; -1 when they are of several (or none).
int kind_of_cpus(const Topology& topology, const std::vector<int>& cpus) {
    for (std::size_t kind = 0; kind < topology.kinds.size(); ++kind) {
        const std::vector<int>& of_kind = topology.kinds[kind].cpus;
        if (!cpus.empty() && std::all_of(cpus.begin(), cpus.end(),
                                         [&of_kind](int cpu) { return holds(of_kind, cpu); })) {
            return static_cast<int>(kind);
        }
    }
    return -1;
}

ThreadPlacement unbound(const std::vector<int>& usable, int kind) {
    return {usable, kind, false};
}

ThreadPlacement place(const std::vector<int>& cpus, const std::vector<int>& usable, int kind) {
    return {cpus, kind, cpus != usable};
}

// One thread per CPU round the mask, in ascending order; a lone thread unbound. The kinds are
// named only by a topology that lists every usable CPU.
std::vector<ThreadPlacement> place_in_mask_order(const Topology& topology,
                                                 const std::vector<int>& usable, int count) {
    const bool kinds = placement_topology_fits(topology, usable);
    std::vector<ThreadPlacement> places;
    for (int i = 0; i < count; ++i) {
        if (count == 1 || usable.empty()) {
            places.push_back(unbound(usable, kinds ? kind_of_cpus(topology, usable) : -1));
        } else {
            const std::vector<int> cpu = {usable[static_cast<std::size_t>(i) % usable.size()]};
            places.push_back(place(cpu, usable, kinds ? kind_of_cpus(topology, cpu) : -1));
        }
    }
    return places;
}

// A lone thread: any usable CPU of the fastest kind, unbound within them.
ThreadPlacement place_lone_thread(const Topology& topology, const std::vector<int>& usable,
                                  const std::vector<UsableCore>& cores) {
    if (!topology.kinds_ranked) {
        return place(usable, usable, kind_of_cpus(topology, usable));
    }
    std::vector<int> cpus;
    for (const UsableCore& core : cores) {
        if (core.kind == cores.front().kind) {
            cpus.insert(cpus.end(), core.cpus.begin(), core.cpus.end());
        }
    }
    std::sort(cpus.begin(), cpus.end());
    return place(cpus, usable, cores.front().kind);
}

// One slot per usable CPU, in the order threads take them: the first CPU of every core (fastest
// kind first), then the second CPU of every core that has one, and so on.
struct Slot {
    std::size_t core;
    int cpu;
};

std::vector<Slot> slots_in_order(const std::vector<UsableCore>& cores) {
    std::vector<Slot> slots;
    for (std::size_t round = 0;; ++round) {
        const std::size_t before = slots.size();
        for (std::size_t core = 0; core < cores.size(); ++core) {
            if (round < cores[core].cpus.size()) {
                slots.push_back({core, cores[core].cpus[round]});
            }
        }
        if (slots.size() == before) {
            return slots;
        }
    }
}

// Threads on distinct cores first; a core that gets one thread lets it use all of its usable
// CPUs, a core that gets several binds each to a CPU of its own (shared round the CPUs only when
// there are more threads than usable CPUs).
std::vector<ThreadPlacement> place_on_cores(const std::vector<int>& usable,
                                            const std::vector<UsableCore>& cores, int count) {
    const std::vector<Slot> slots = slots_in_order(cores);
    std::vector<int> threads_on_core(cores.size(), 0);
    for (int i = 0; i < count; ++i) {
        ++threads_on_core[slots[static_cast<std::size_t>(i) % slots.size()].core];
    }
    std::vector<ThreadPlacement> places;
    for (int i = 0; i < count; ++i) {
        const Slot& slot = slots[static_cast<std::size_t>(i) % slots.size()];
        const UsableCore& core = cores[slot.core];
        const std::vector<int> cpus =
            threads_on_core[slot.core] == 1 ? core.cpus : std::vector<int>{slot.cpu};
        places.push_back(place(cpus, usable, core.kind));
    }
    return places;
}

} // namespace

PlacementCoreCounts placement_core_counts(const Topology& topology,
                                          const std::vector<int>& usable) {
    PlacementCoreCounts counts = {0, 0};
    if (!placement_topology_fits(topology, usable)) {
        return counts;
    }
    const std::vector<UsableCore> cores = usable_cores(topology, usable);
    counts.cores = static_cast<int>(cores.size());
    if (topology.kinds_ranked && !cores.empty()) {
        // usable_cores puts the fastest kind first.
        const int fastest = cores.front().kind;
        counts.fastest_kind_cores = static_cast<int>(
            std::count_if(cores.begin(), cores.end(),
                          [fastest](const UsableCore& core) { return core.kind == fastest; }));
    }
    return counts;
}

bool placement_topology_fits(const Topology& topology, const std::vector<int>& usable) {
    return topology.known && !usable.empty() && lists_every_usable_cpu(topology, usable);
}

std::vector<ThreadPlacement> placement_threads(const Topology& topology,
                                               const std::vector<int>& usable, int thread_count,
                                               int rule) {
    if (thread_count < 1) {
        return {};
    }
    if (rule == TB_PLACEMENT_SCHEDULER) {
        const int kind =
            placement_topology_fits(topology, usable) ? kind_of_cpus(topology, usable) : -1;
        return std::vector<ThreadPlacement>(static_cast<std::size_t>(thread_count),
                                            unbound(usable, kind));
    }
    const std::vector<UsableCore> cores = placement_topology_fits(topology, usable)
                                              ? usable_cores(topology, usable)
                                              : std::vector<UsableCore>();
    if (rule == PLACEMENT_MASK_ORDER || cores.empty()) {
        return place_in_mask_order(topology, usable, thread_count);
    }
    if (thread_count == 1) {
        return {place_lone_thread(topology, usable, cores)};
    }
    return place_on_cores(usable, cores, thread_count);
}

namespace {

tb_cpu_list_t cpu_list(const std::vector<int>& cpus) {
    return {cpus.empty() ? nullptr : cpus.data(), static_cast<int>(cpus.size())};
}

std::string cpus_text(const std::vector<int>& cpus) {
    return (cpus.size() == 1 ? "CPU " : "CPUs ") + topology_section_cpu_ranges(cpu_list(cpus));
}

// Why a thread ran elsewhere than planned, in a sentence; empty when it ran where planned.
std::string misplacement(const ThreadPlacement& planned, const ThreadCpus& ran, int thread,
                         int build, int kind) {
    std::string why;
    if (ran.binding_error != 0) {
        why = std::string(": the system refused its binding (") + std::strerror(ran.binding_error) +
              ")";
    } else if (ran.read_error != 0) {
        why = std::string(": its CPUs cannot be read back (") + std::strerror(ran.read_error) + ")";
    } else if (ran.cpus == planned.cpus) {
        return "";
    }
    const std::string ran_on = ran.cpus.empty() ? "CPUs unknown" : "on " + cpus_text(ran.cpus);
    return "thread " + std::to_string(thread + 1) + " of the " + TB_OPTIMIZATION_NAMES[build] +
           " " + TB_RUN_TYPE_NAMES[kind] + " run was placed on " + cpus_text(planned.cpus) +
           " but ran " + ran_on + why;
}

} // namespace

void placement_record_run(PlacementRecord* placement, int build, int kind,
                          const std::vector<ThreadPlacement>& planned,
                          const std::vector<ThreadCpus>& ran) {
    const bool kinds = placement_topology_fits(placement->topology, placement->usable);
    std::vector<ThreadPlacement>& recorded = placement->runs[build][kind];
    recorded = planned;
    for (std::size_t i = 0; i < ran.size() && i < planned.size(); ++i) {
        const std::string sentence =
            misplacement(planned[i], ran[i], static_cast<int>(i), build, kind);
        if (sentence.empty()) {
            continue;
        }
        placement->misplaced.push_back(sentence);
        recorded[i].cpus = ran[i].cpus;
        recorded[i].core_kind = kinds ? kind_of_cpus(placement->topology, ran[i].cpus) : -1;
        recorded[i].bound = ran[i].cpus != placement->usable;
    }
}

namespace {

int recorded_rule(const PlacementRecord& placement) {
    if (placement.mode == TB_PLACEMENT_SCHEDULER) {
        return TB_PLACEMENT_SCHEDULER;
    }
    return placement.mode == TB_PLACEMENT_TOPOLOGY &&
                   placement_topology_fits(placement.topology, placement.usable)
               ? int{TB_PLACEMENT_TOPOLOGY}
               : int{TB_PLACED_IN_MASK_ORDER};
}

void publish_topology(PlacementRecord* placement) {
    const Topology& topology = placement->topology;
    tb_placement_record_t& view = placement->view;
    placement->cache_view.clear();
    placement->kind_view.clear();
    if (!topology.known) {
        return;
    }
    view.topology_known = 1;
    view.packages = topology.packages;
    view.numa_nodes = topology.numa_nodes;
    view.cores = topology.cores;
    view.logical_cpus = topology.logical_cpus;
    for (const TopologyCache& cache : topology.caches) {
        const long long size =
            cache.size_bytes <= LARGEST_EXACT_SIZE ? static_cast<long long>(cache.size_bytes) : -1;
        placement->cache_view.push_back(
            {cache.level, cache.type, size, cache.count, cache.instances});
    }
    // Names as hwloc gives them may hold control characters or bytes that are no UTF-8; the
    // record and the reports take them cleaned as the comment is.
    placement->kind_names.clear();
    for (const TopologyKind& kind : topology.kinds) {
        placement->kind_names.push_back(comment_clean(kind.name.c_str()));
    }
    for (std::size_t i = 0; i < topology.kinds.size(); ++i) {
        const TopologyKind& kind = topology.kinds[i];
        const std::string& name = placement->kind_names[i];
        placement->kind_view.push_back(
            {cpu_list(kind.cpus), kind.efficiency, name.empty() ? nullptr : name.c_str()});
    }
    view.caches = placement->cache_view.data();
    view.cache_count = static_cast<int>(placement->cache_view.size());
    view.core_kinds = placement->kind_view.data();
    view.core_kind_count = static_cast<int>(placement->kind_view.size());
}

} // namespace

const tb_placement_record_t* placement_publish(PlacementRecord* placement) {
    tb_placement_record_t& view = placement->view;
    view = tb_placement_record_t{};
    view.rule = recorded_rule(*placement);
    publish_topology(placement);
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        for (int kind = 0; kind < TB_RUN_TYPE_COUNT; ++kind) {
            std::vector<tb_thread_place_t>& places = placement->place_view[build][kind];
            places.clear();
            for (const ThreadPlacement& place : placement->runs[build][kind]) {
                places.push_back({cpu_list(place.cpus), place.core_kind});
            }
            view.places[build][kind] = places.empty() ? nullptr : places.data();
            view.place_counts[build][kind] = static_cast<int>(places.size());
        }
    }
    return &view;
}

} // namespace tamrel
