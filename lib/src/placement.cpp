// The placement rule. Pure: the topology, the usable CPUs, the thread count and the rule in, the
// threads' places out; run.cpp binds the threads and records the places.
#include "placement.h"

#include <algorithm>
#include <iterator>

namespace tamrel {

namespace {

// A core's CPUs that the process may use, with the core's kind.
struct UsableCore {
    std::vector<int> cpus;
    int kind;
};

bool holds(const std::vector<int>& sorted, int cpu) {
    return std::binary_search(sorted.begin(), sorted.end(), cpu);
}

// The cores that hold a usable CPU, fastest kind first and in the machine's order within a kind.
std::vector<UsableCore> usable_cores(const Topology& topology, const std::vector<int>& usable) {
    std::vector<UsableCore> cores;
    for (const TopologyCore& core : topology.core_list) {
        UsableCore usable_core = {{}, core.kind};
        std::copy_if(core.cpus.begin(), core.cpus.end(), std::back_inserter(usable_core.cpus),
                     [&usable](int cpu) { return holds(usable, cpu); });
        if (!usable_core.cpus.empty()) {
            cores.push_back(std::move(usable_core));
        }
    }
    if (topology.kinds_ranked) {
        // Kinds are listed slowest first, so a higher index is a faster kind.
        std::stable_sort(cores.begin(), cores.end(),
                         [](const UsableCore& a, const UsableCore& b) { return a.kind > b.kind; });
    }
    return cores;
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

// One thread per CPU round the mask, in ascending order; a lone thread unbound.
std::vector<ThreadPlacement> place_in_mask_order(const Topology& topology,
                                                 const std::vector<int>& usable, int count) {
    const int kind = topology.known ? kind_of_cpus(topology, usable) : -1;
    std::vector<ThreadPlacement> places;
    for (int i = 0; i < count; ++i) {
        if (count == 1 || usable.empty()) {
            places.push_back(unbound(usable, kind));
        } else {
            const std::vector<int> cpu = {usable[static_cast<std::size_t>(i) % usable.size()]};
            places.push_back(place(cpu, usable, topology.known ? kind_of_cpus(topology, cpu) : -1));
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

bool placement_topology_fits(const Topology& topology, const std::vector<int>& usable) {
    return topology.known && !usable_cores(topology, usable).empty();
}

std::vector<ThreadPlacement> placement_threads(const Topology& topology,
                                               const std::vector<int>& usable, int thread_count,
                                               int rule) {
    if (thread_count < 1) {
        return {};
    }
    if (rule == TB_PLACEMENT_SCHEDULER) {
        const int kind = topology.known ? kind_of_cpus(topology, usable) : -1;
        return std::vector<ThreadPlacement>(static_cast<std::size_t>(thread_count),
                                            unbound(usable, kind));
    }
    const std::vector<UsableCore> cores =
        topology.known ? usable_cores(topology, usable) : std::vector<UsableCore>();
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
        placement->cache_view.push_back(
            {cache.level, cache.type, cache.size_bytes, cache.count, cache.instances});
    }
    for (const TopologyKind& kind : topology.kinds) {
        placement->kind_view.push_back({cpu_list(kind.cpus), kind.efficiency,
                                        kind.name.empty() ? nullptr : kind.name.c_str()});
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
