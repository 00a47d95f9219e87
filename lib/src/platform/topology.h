/* The machine's processor topology as hwloc reads it: packages, NUMA nodes, cores, logical CPUs,
 * caches and kinds of core, in a plain record that knows nothing of hwloc. */
#ifndef TAMREL_LIB_SRC_PLATFORM_TOPOLOGY_H
#define TAMREL_LIB_SRC_PLATFORM_TOPOLOGY_H

#include <string>
#include <vector>

namespace tamrel {

/* Caches of one level, type and size shared by as many logical CPUs: `instances` of them. */
struct TopologyCache {
    int level;
    /* "unified", "data" or "instruction". */
    const char* type;
    long long size_bytes;
    /* Logical CPUs that share each instance. */
    int count;
    int instances;
};

/* One kind of core: its logical CPUs (ascending), hwloc's efficiency rank (0 the slowest; -1
 * when hwloc cannot rank the kinds) and hwloc's CoreType ("IntelAtom"), empty when it gives none.
 */
struct TopologyKind {
    std::vector<int> cpus;
    int efficiency;
    std::string name;
};

/* One core: its logical CPUs (ascending) and the index of its kind in Topology::kinds. */
struct TopologyCore {
    std::vector<int> cpus;
    int kind;
};

struct Topology {
    /* False when hwloc gave no topology; `problem` then says why. */
    bool known;
    std::string problem;
    /* Counts of the whole machine as hwloc sees it. */
    int packages;
    int numa_nodes;
    int cores;
    int logical_cpus;
    /* By level, then instruction before data before unified caches, then size. */
    std::vector<TopologyCache> caches;
    /* Slowest first when ranked; a machine of one kind has one. */
    std::vector<TopologyKind> kinds;
    /* True when hwloc ranked the kinds, so that the last one is the fastest. */
    bool kinds_ranked;
    /* Every core in hwloc's order (package by package, as the machine is built). */
    std::vector<TopologyCore> core_list;
};

/* Reads this machine's topology with hwloc's defaults, which also honour its environment
 * (HWLOC_XMLFILE with HWLOC_THISSYSTEM=1 loads a saved topology, HWLOC_FSROOT a saved system
 * tree). False, with topology->known false and the problem named, when hwloc gives none. */
bool get_topology(Topology* topology);
/* The same from a saved hwloc XML file. */
bool get_topology_from_xml(const char* path, Topology* topology);

} // namespace tamrel

#endif
