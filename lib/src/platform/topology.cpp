// The processor topology through hwloc. Only this unit includes hwloc's header; the rest of the
// library sees the plain record of topology.h.
#include "topology.h"

#include <hwloc.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace tamrel {

namespace {

const char CORE_TYPE_INFO[] = "CoreType";
const char XML_FILE_VARIABLE[] = "HWLOC_XMLFILE";
const char FSROOT_VARIABLE[] = "HWLOC_FSROOT";
// A saved topology of the largest machines is a few megabytes; a file far beyond that is no
// topology, and reading stops there.
const off_t MAX_XML_BYTES = 64 << 20;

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
    const unsigned long long size = cache->attr->cache.size;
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
    return -1;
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

// What a file that is not a regular one is, for the problem that names it.
const char* file_kind(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return S_ISSOCK(mode) ? "a socket" : S_ISREG(mode) ? "a regular file" : "not a plain file";
}

bool refuse(Topology* topology, const std::string& problem) {
    topology->problem = problem;
    return false;
}

// Reads the whole of a saved XML file. Its kind is checked before it is opened, and again on
// what was opened (without waiting for a writer), so a FIFO or a device never blocks the read.
bool read_xml_file(const char* path, const char* name, std::string* text, Topology* topology) {
    struct stat status = {};
    if (stat(path, &status) != 0) {
        return refuse(topology, std::string("cannot open ") + name + ": " + std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        return refuse(topology, std::string(name) + " names " + file_kind(status.st_mode) +
                                    ", not a regular file");
    }
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return refuse(topology, std::string("cannot open ") + name + ": " + std::strerror(errno));
    }
    char buffer[65536];
    ssize_t got = 0;
    bool regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    while (regular && static_cast<off_t>(text->size()) <= MAX_XML_BYTES &&
           (got = read(descriptor, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno != EINTR) {
            close(descriptor);
            return refuse(topology,
                          std::string("cannot read ") + name + ": " + std::strerror(errno));
        }
        text->append(buffer, got > 0 ? static_cast<size_t>(got) : 0U);
    }
    close(descriptor);
    if (!regular || static_cast<off_t>(text->size()) > MAX_XML_BYTES) {
        return refuse(topology, std::string(name) + " holds no topology hwloc can read");
    }
    return true;
}

// Where the topology comes from: this machine (hwloc's defaults), a saved XML text, or the
// saved system tree that HWLOC_FSROOT names (hwloc reads that variable itself).
struct Source {
    const std::string* xml;
    bool fsroot;
    const char* name;
};

// Points hwloc at the source before the load. A saved system tree may only be read by hwloc's
// Linux reader: its others would describe this machine in its place when the tree is no system's.
bool choose_source(hwloc_topology_t machine, const Source& source, Topology* topology) {
    if (source.xml != nullptr &&
        hwloc_topology_set_xmlbuffer(machine, source.xml->c_str(),
                                     static_cast<int>(source.xml->size()) + 1) != 0) {
        return refuse(topology, std::string(source.name) + " holds no topology hwloc can read");
    }
    if (source.fsroot && (hwloc_topology_set_components(
                              machine, HWLOC_TOPOLOGY_COMPONENTS_FLAG_BLACKLIST, "x86") != 0 ||
                          hwloc_topology_set_components(
                              machine, HWLOC_TOPOLOGY_COMPONENTS_FLAG_BLACKLIST, "no_os") != 0)) {
        return refuse(topology, std::string("hwloc cannot read ") + source.name + " alone");
    }
    return true;
}

bool read_with(Topology* topology, const Source& source) {
    hwloc_topology_t machine = nullptr;
    if (hwloc_topology_init(&machine) != 0) {
        return refuse(topology, "hwloc cannot start");
    }
    // hwloc leaves instruction caches out unless asked for them.
    hwloc_topology_set_icache_types_filter(machine, HWLOC_TYPE_FILTER_KEEP_ALL);
    if (!choose_source(machine, source, topology)) {
        hwloc_topology_destroy(machine);
        return false;
    }
    errno = 0;
    if (hwloc_topology_load(machine) != 0) {
        const std::string reason = errno != 0 ? std::strerror(errno) : "unknown reason";
        hwloc_topology_destroy(machine);
        return refuse(topology, source.xml != nullptr || source.fsroot
                                    ? std::string(source.name) + " holds no topology hwloc can read"
                                    : "hwloc cannot load the topology: " + reason);
    }
    read_loaded(machine, topology);
    hwloc_topology_destroy(machine);
    topology->known = !topology->core_list.empty();
    return topology->known || refuse(topology, "hwloc shows no processors");
}

bool read_xml(const char* path, const char* name, Topology* topology) {
    std::string text;
    if (!read_xml_file(path, name, &text, topology)) {
        return false;
    }
    return read_with(topology, {&text, false, name});
}

bool read_fsroot(const char* path, Topology* topology) {
    struct stat status = {};
    if (stat(path, &status) != 0) {
        return refuse(topology,
                      std::string("cannot open ") + FSROOT_VARIABLE + ": " + std::strerror(errno));
    }
    if (!S_ISDIR(status.st_mode)) {
        return refuse(topology, std::string(FSROOT_VARIABLE) + " names " +
                                    file_kind(status.st_mode) + ", not a folder");
    }
    return read_with(topology, {nullptr, true, FSROOT_VARIABLE});
}

} // namespace

bool get_topology(Topology* topology) {
    clear(topology);
    // hwloc's Linux reader takes the system tree's folder from the variable itself.
    const char* fsroot = std::getenv(FSROOT_VARIABLE);
    const char* xml_file = std::getenv(XML_FILE_VARIABLE);
    // hwloc takes a system tree before an XML file when both are named.
    if (fsroot != nullptr) {
        return read_fsroot(fsroot, topology);
    }
    if (xml_file != nullptr) {
        return read_xml(xml_file, XML_FILE_VARIABLE, topology);
    }
    return read_with(topology, {nullptr, false, "this machine"});
}

bool get_topology_from_xml(const char* path, Topology* topology) {
    clear(topology);
    return read_xml(path, "the topology file", topology);
}

} // namespace tamrel
