// The processor topology through hwloc. Only this unit includes hwloc's header; the rest of the
// library sees the plain record of topology.h.
#include "topology.h"

#include <hwloc.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>

namespace tamrel {

namespace {

const char CORE_TYPE_INFO[] = "CoreType";

std::vector<int> cpus_of(hwloc_const_bitmap_t set) {
    std::vector<int> cpus;
    for (int cpu = hwloc_bitmap_first(set); cpu >= 0; cpu = hwloc_bitmap_next(set, cpu)) {
        cpus.push_back(cpu);
    }
    return cpus;
}

int count_of(hwloc_topology_t machine, hwloc_obj_type_t type) {
    const int count = hwloc_get_nbobjs_by_type(machine, type);
    return count < 0 ? 0 : count;
}

const char* cache_type_name(hwloc_obj_cache_type_t type) {
    switch (type) {
        case HWLOC_OBJ_CACHE_DATA:
            return "data";
        case HWLOC_OBJ_CACHE_INSTRUCTION:
            return "instruction";
        default:
            return "unified";
    }
}

// Instruction, data, unified: the order a cache listing reads in.
int cache_type_order(const char* type) {
    return std::strcmp(type, "instruction") == 0 ? 0 : std::strcmp(type, "data") == 0 ? 1 : 2;
}

const hwloc_obj_type_t CACHE_TYPES[] = {HWLOC_OBJ_L1CACHE,  HWLOC_OBJ_L2CACHE, HWLOC_OBJ_L3CACHE,
                                        HWLOC_OBJ_L4CACHE,  HWLOC_OBJ_L5CACHE, HWLOC_OBJ_L1ICACHE,
                                        HWLOC_OBJ_L2ICACHE, HWLOC_OBJ_L3ICACHE};

// Caches alike in level, type, size and sharing become one entry that counts them.
void add_cache(std::vector<TopologyCache>* caches, hwloc_obj_t cache) {
    const int level = static_cast<int>(cache->attr->cache.depth);
    const char* type = cache_type_name(cache->attr->cache.type);
    const auto size = static_cast<long long>(cache->attr->cache.size);
    const int count = hwloc_bitmap_weight(cache->cpuset);
    for (TopologyCache& known : *caches) {
        if (known.level == level && std::strcmp(known.type, type) == 0 &&
            known.size_bytes == size && known.count == count) {
            ++known.instances;
            return;
        }
    }
    caches->push_back({level, type, size, count, 1});
}

void read_caches(hwloc_topology_t machine, Topology* topology) {
    for (const hwloc_obj_type_t type : CACHE_TYPES) {
        for (hwloc_obj_t cache = hwloc_get_next_obj_by_type(machine, type, nullptr);
             cache != nullptr; cache = hwloc_get_next_obj_by_type(machine, type, cache)) {
            add_cache(&topology->caches, cache);
        }
    }
    std::sort(topology->caches.begin(), topology->caches.end(),
              [](const TopologyCache& a, const TopologyCache& b) {
                  return std::make_tuple(a.level, cache_type_order(a.type), a.size_bytes, a.count) <
                         std::make_tuple(b.level, cache_type_order(b.type), b.size_bytes, b.count);
              });
}

std::string core_type_of(const hwloc_info_s* infos, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        if (infos[i].name != nullptr && std::strcmp(infos[i].name, CORE_TYPE_INFO) == 0 &&
            infos[i].value != nullptr) {
            return infos[i].value;
        }
    }
    return "";
}

// hwloc's kinds, slowest first; a machine whose system names no kind is one kind of all its CPUs.
void read_kinds(hwloc_topology_t machine, Topology* topology) {
    const int count = hwloc_cpukinds_get_nr(machine, 0);
    hwloc_bitmap_t set = hwloc_bitmap_alloc();
    bool ranked = true;
    for (int kind = 0; set != nullptr && kind < count; ++kind) {
        int efficiency = -1;
        unsigned info_count = 0;
        hwloc_info_s* infos = nullptr;
        if (hwloc_cpukinds_get_info(machine, static_cast<unsigned>(kind), set, &efficiency,
                                    &info_count, &infos, 0) != 0) {
            continue;
        }
        hwloc_bitmap_and(set, set, hwloc_topology_get_topology_cpuset(machine));
        topology->kinds.push_back({cpus_of(set), efficiency, core_type_of(infos, info_count)});
        ranked = ranked && efficiency >= 0;
    }
    hwloc_bitmap_free(set);
    if (topology->kinds.empty()) {
        topology->kinds.push_back(
            {cpus_of(hwloc_topology_get_topology_cpuset(machine)), 0, std::string()});
    }
    topology->kinds_ranked = ranked;
}

int kind_of_cpu(const Topology& topology, int cpu) {
    for (std::size_t kind = 0; kind < topology.kinds.size(); ++kind) {
        const std::vector<int>& cpus = topology.kinds[kind].cpus;
        if (std::binary_search(cpus.begin(), cpus.end(), cpu)) {
            return static_cast<int>(kind);
        }
    }
    return 0;
}

// The cores in hwloc's logical order; a machine that shows no core objects has one core per
// logical CPU.
void read_cores(hwloc_topology_t machine, Topology* topology) {
    const hwloc_obj_type_t type = topology->cores > 0 ? HWLOC_OBJ_CORE : HWLOC_OBJ_PU;
    for (hwloc_obj_t core = hwloc_get_next_obj_by_type(machine, type, nullptr); core != nullptr;
         core = hwloc_get_next_obj_by_type(machine, type, core)) {
        std::vector<int> cpus = cpus_of(core->cpuset);
        if (!cpus.empty()) {
            const int kind = kind_of_cpu(*topology, cpus.front());
            topology->core_list.push_back({std::move(cpus), kind});
        }
    }
    if (topology->cores == 0) {
        topology->cores = static_cast<int>(topology->core_list.size());
    }
}

void read_loaded(hwloc_topology_t machine, Topology* topology) {
    topology->packages = count_of(machine, HWLOC_OBJ_PACKAGE);
    topology->numa_nodes = count_of(machine, HWLOC_OBJ_NUMANODE);
    topology->cores = count_of(machine, HWLOC_OBJ_CORE);
    topology->logical_cpus = count_of(machine, HWLOC_OBJ_PU);
    read_caches(machine, topology);
    read_kinds(machine, topology);
    read_cores(machine, topology);
}

void clear(Topology* topology) {
    *topology = Topology();
    topology->known = false;
}

// Loads with hwloc's defaults (and so its environment), or from the XML file when one is given.
bool read_with(Topology* topology, const char* xml_path) {
    clear(topology);
    hwloc_topology_t machine = nullptr;
    if (hwloc_topology_init(&machine) != 0) {
        topology->problem = "hwloc cannot start";
        return false;
    }
    // hwloc leaves instruction caches out unless asked for them.
    hwloc_topology_set_icache_types_filter(machine, HWLOC_TYPE_FILTER_KEEP_ALL);
    if (xml_path != nullptr && hwloc_topology_set_xml(machine, xml_path) != 0) {
        topology->problem = std::string("hwloc cannot read ") + xml_path;
        hwloc_topology_destroy(machine);
        return false;
    }
    errno = 0;
    if (hwloc_topology_load(machine) != 0) {
        topology->problem = std::string("hwloc cannot load the topology: ") +
                            (errno != 0 ? std::strerror(errno) : "unknown reason");
        hwloc_topology_destroy(machine);
        return false;
    }
    read_loaded(machine, topology);
    hwloc_topology_destroy(machine);
    topology->known = !topology->core_list.empty();
    if (!topology->known) {
        topology->problem = "hwloc shows no processors";
    }
    return topology->known;
}

} // namespace

bool get_topology(Topology* topology) {
    return read_with(topology, nullptr);
}

bool get_topology_from_xml(const char* path, Topology* topology) {
    return read_with(topology, path);
}

} // namespace tamrel
