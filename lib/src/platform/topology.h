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
    /* As hwloc gives it: hwloc's own type, whose values a signed one would not all hold. */
    unsigned long long size_bytes;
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

/* One core: its logical CPUs (ascending) and the index of its kind in Topology::kinds, -1 when
 * hwloc puts them in none. */
struct TopologyCore {
    std::vector<int> cpus;
    int kind;
};

/* Every field starts empty, so a record filled in part never holds an indeterminate count. */
struct Topology {
    /* False when hwloc gave no topology; `problem` then says why. */
    bool known = false;
    std::string problem;
    /* Counts of the whole machine as hwloc sees it. */
    int packages = 0;
    int numa_nodes = 0;
    int cores = 0;
    int logical_cpus = 0;
    /* By level, then instruction before data before unified caches, then size. */
    std::vector<TopologyCache> caches;
    /* Slowest first when ranked; a machine of one kind has one. */
    std::vector<TopologyKind> kinds;
    /* True when hwloc ranked the kinds, so that the last one is the fastest. */
    bool kinds_ranked = false;
    /* Every core in hwloc's order (package by package, as the machine is built). */
    std::vector<TopologyCore> core_list;
    /* True in a record that get_topology is still to fill: a benchmark context reads the
     * topology when a benchmark or its warnings first need it, so showing the version reads
     * none. */
    bool to_be_read = false;
};

/* Reads the topology the threads are to be placed by: the saved system tree that HWLOC_FSROOT
 * names (a folder), else the saved hwloc XML file that HWLOC_XMLFILE names, as hwloc would take
 * them; else this machine's, with hwloc's defaults. A named input is used or refused, never
 * replaced by this machine's, whichever XML reader hwloc has: one of the wrong kind (refused
 * before it is opened, so a FIFO never blocks), one that cannot be read and one that holds no
 * topology give false, with topology->known false and the problem named. */
bool get_topology(Topology* topology);
/* The same from a saved hwloc XML file. */
bool get_topology_from_xml(const char* path, Topology* topology);

} // namespace tamrel

#endif
