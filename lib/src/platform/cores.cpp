// The processors this process may use: those online, the affinity mask (as taskset and a cgroup
// cpuset narrow it) and the whole CPUs that a cgroup CPU quota allows, v2 or v1, and the usable
// count that the smallest of them gives.
#include "platform.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "files.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace tamrel {

namespace {

// The affinity mask is asked for in sets of this many CPUs, doubled while the kernel's mask is
// larger.
const int FIRST_AFFINITY_SET_SIZE = 1024;
const int LARGEST_AFFINITY_SET_SIZE = 1 << 20;

const char CGROUP_ROOT[] = "/sys/fs/cgroup";
const char CGROUP_V2_PREFIX[] = "0::";
const char CPU_MAX_FILE[] = "/cpu.max";
// cgroup v1's quota and period of the cpu controller, in microseconds; a quota of -1 is none.
const char CFS_QUOTA_FILE[] = "/cpu.cfs_quota_us";
const char CFS_PERIOD_FILE[] = "/cpu.cfs_period_us";
const char CPU_CONTROLLER[] = "cpu";

// The process's affinity mask in a set of `cpus` CPUs, `bytes` long, that the holder releases with
// CPU_FREE.
struct AffinityMask {
    cpu_set_t* set;
    std::size_t bytes;
    int cpus;
};

// Reads the mask into a set grown until it holds the kernel's mask; false when it cannot be had.
bool read_affinity_mask(AffinityMask* mask) {
    for (int size = FIRST_AFFINITY_SET_SIZE; size <= LARGEST_AFFINITY_SET_SIZE; size *= 2) {
        cpu_set_t* set = CPU_ALLOC(static_cast<std::size_t>(size));
        if (set == nullptr) {
            return false;
        }
        const std::size_t bytes = CPU_ALLOC_SIZE(static_cast<std::size_t>(size));
        if (sched_getaffinity(0, bytes, set) == 0) {
            *mask = {set, bytes, size};
            return true;
        }
        CPU_FREE(set);
        // EINVAL: the kernel's mask is larger than the set.
        if (errno != EINVAL) {
            return false;
        }
    }
    return false;
}

// The file of one cgroup: the root folder, the cgroup's path (the namespace's root "/" is the
// root folder's own) and the file's name; false when it does not fit, as a cut path would name
// another file.
bool cgroup_file(char* file, std::size_t size, const char* root, const char* cgroup,
                 const char* name) {
    const char* folder = std::strcmp(cgroup, "/") == 0 ? "" : cgroup;
    const int length = std::snprintf(file, size, "%s%s%s", root, folder, name);
    return length >= 0 && static_cast<std::size_t>(length) < size;
}

// Whole CPUs the quota of one cgroup allows, 0 for none: v2's cpu.max, else v1's
// cpu.cfs_quota_us over cpu.cfs_period_us read as the same "QUOTA PERIOD", so both round alike.
int cgroup_quota_core_count(const char* root, const char* cgroup) {
    char file[PATH_MAX];
    char text[128];
    if (!cgroup_file(file, sizeof file, root, cgroup, CPU_MAX_FILE)) {
        return 0;
    }
    files_read_small(file, text, sizeof text);
    if (text[0] != '\0') {
        return cores_from_cpu_max(text);
    }
    char quota[64];
    char period[64];
    if (!cgroup_file(file, sizeof file, root, cgroup, CFS_QUOTA_FILE)) {
        return 0;
    }
    files_read_small(file, quota, sizeof quota);
    if (!cgroup_file(file, sizeof file, root, cgroup, CFS_PERIOD_FILE)) {
        return 0;
    }
    files_read_small(file, period, sizeof period);
    std::snprintf(text, sizeof text, "%s %s", quota, period);
    return cores_from_cpu_max(text);
}

// The smaller of two whole-CPU quotas, where 0 stands for none.
int tighter_quota(int first, int second) {
    if (first == 0) {
        return second;
    }
    return second == 0 || first < second ? first : second;
}

} // namespace

int get_online_core_count(void) {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count < 1 ? -1 : static_cast<int>(count);
}

int get_affinity_core_count(void) {
    AffinityMask mask = {nullptr, 0, 0};
    if (!read_affinity_mask(&mask)) {
        return -1;
    }
    const int count = CPU_COUNT_S(mask.bytes, mask.set);
    CPU_FREE(mask.set);
    return count;
}

int get_affinity_cpu(int index) {
    AffinityMask mask = {nullptr, 0, 0};
    if (index < 0 || !read_affinity_mask(&mask)) {
        return -1;
    }
    const int count = CPU_COUNT_S(mask.bytes, mask.set);
    int cpu = -1;
    if (count > 0) {
        int wanted = index % count;
        for (int candidate = 0; candidate < mask.cpus && cpu < 0; ++candidate) {
            if (CPU_ISSET_S(static_cast<std::size_t>(candidate), mask.bytes, mask.set) &&
                wanted-- == 0) {
                cpu = candidate;
            }
        }
    }
    CPU_FREE(mask.set);
    return cpu;
}

std::vector<int> get_affinity_cpus(void) {
    std::vector<int> cpus;
    AffinityMask mask = {nullptr, 0, 0};
    if (!read_affinity_mask(&mask)) {
        return cpus;
    }
    for (int cpu = 0; cpu < mask.cpus; ++cpu) {
        if (CPU_ISSET_S(static_cast<std::size_t>(cpu), mask.bytes, mask.set)) {
            cpus.push_back(cpu);
        }
    }
    CPU_FREE(mask.set);
    return cpus;
}

int cores_from_cpu_max(const char* text) {
    long long quota = 0;
    long long period = 0;
    if (std::sscanf(text, "%lld %lld", &quota, &period) != 2 || quota < 1 || period < 1) {
        return 0; // "max", or nothing that reads as a quota
    }
    const long long cores = quota / period;
    if (cores < 1) {
        return 1;
    }
    return cores < INT_MAX ? static_cast<int>(cores) : INT_MAX;
}

bool cores_cgroup_v2_path_from(const char* table, char* path, std::size_t size) {
    const std::size_t prefix = sizeof CGROUP_V2_PREFIX - 1;
    for (const char* line = table; *line != '\0';) {
        const char* end = std::strchr(line, '\n');
        const std::size_t length =
            end != nullptr ? static_cast<std::size_t>(end - line) : std::strlen(line);
        if (length > prefix && std::strncmp(line, CGROUP_V2_PREFIX, prefix) == 0) {
            if (line[prefix] != '/' || length - prefix >= size) {
                return false;
            }
            std::memcpy(path, line + prefix, length - prefix);
            path[length - prefix] = '\0';
            return true;
        }
        line += end != nullptr ? length + 1 : length;
    }
    return false;
}

int cores_quota_count_in(const char* root, const char* cgroup) {
    char folder[PATH_MAX];
    std::snprintf(folder, sizeof folder, "%s", cgroup);
    // A quota of any ancestor also limits the process, so the tightest one along the path counts.
    int quota = cgroup_quota_core_count(root, folder);
    for (char* cut = std::strrchr(folder, '/'); cut != nullptr && cut != folder;
         cut = std::strrchr(folder, '/')) {
        *cut = '\0';
        quota = tighter_quota(quota, cgroup_quota_core_count(root, folder));
    }
    if (std::strcmp(folder, "/") != 0) {
        quota = tighter_quota(quota, cgroup_quota_core_count(root, "/"));
    }
    return quota;
}

namespace {

// Whether a comma-separated list of controllers ("cpu,cpuacct") names the cpu controller.
bool names_cpu_controller(const char* list, std::size_t length) {
    const std::size_t name = sizeof CPU_CONTROLLER - 1;
    for (std::size_t at = 0; at < length;) {
        const char* comma = static_cast<const char*>(std::memchr(list + at, ',', length - at));
        const std::size_t end = comma != nullptr ? static_cast<std::size_t>(comma - list) : length;
        if (end - at == name && std::strncmp(list + at, CPU_CONTROLLER, name) == 0) {
            return true;
        }
        at = end + 1;
    }
    return false;
}

} // namespace

bool cores_cgroup_v1_cpu_path_from(const char* table, char* controllers, size_t controllers_size,
                                   char* path, size_t size) {
    for (const char* line = table; *line != '\0';) {
        const char* end = std::strchr(line, '\n');
        const std::string_view text(line, end != nullptr ? static_cast<std::size_t>(end - line)
                                                         : std::strlen(line));
        // "ID:CONTROLLERS:PATH"
        const std::size_t first = text.find(':');
        const std::size_t second =
            first != std::string_view::npos ? text.find(':', first + 1) : std::string_view::npos;
        if (second != std::string_view::npos &&
            names_cpu_controller(line + first + 1, second - first - 1)) {
            const std::string_view list = text.substr(first + 1, second - first - 1);
            const std::string_view rest = text.substr(second + 1);
            if (rest.empty() || rest[0] != '/' || rest.size() >= size ||
                list.size() >= controllers_size) {
                return false;
            }
            std::memcpy(controllers, list.data(), list.size());
            controllers[list.size()] = '\0';
            std::memcpy(path, rest.data(), rest.size());
            path[rest.size()] = '\0';
            return true;
        }
        line += end != nullptr ? text.size() + 1 : text.size();
    }
    return false;
}

int get_cpu_quota_core_count(void) {
    char table[PATH_MAX + 1024];
    files_read_small("/proc/self/cgroup", table, sizeof table);
    char cgroup[PATH_MAX];
    int quota = 0;
    if (cores_cgroup_v2_path_from(table, cgroup, sizeof cgroup)) {
        quota = cores_quota_count_in(CGROUP_ROOT, cgroup);
    }
    // cgroup v1 (or a hybrid system, whose cpu controller is a v1 hierarchy): the cpu
    // controller's hierarchy is mounted under the root by its controllers' names.
    char controllers[256];
    char root[sizeof CGROUP_ROOT + sizeof controllers + 1];
    if (cores_cgroup_v1_cpu_path_from(table, controllers, sizeof controllers, cgroup,
                                      sizeof cgroup)) {
        std::snprintf(root, sizeof root, "%s/%s", CGROUP_ROOT, controllers);
        quota = tighter_quota(quota, cores_quota_count_in(root, cgroup));
    }
    return quota;
}

namespace {

// The usable count and which fact gave it.
int usable_core_count_from(int affinity_count, int online_count, int quota_count, int* source) {
    int usable = online_count;
    *source = TB_CORES_FROM_ONLINE;
    if (affinity_count >= 1 && (usable < 1 || affinity_count < usable)) {
        usable = affinity_count;
        *source = TB_CORES_FROM_AFFINITY;
    }
    if (usable >= 1 && quota_count >= 1 && quota_count < usable) {
        usable = quota_count;
        *source = TB_CORES_FROM_QUOTA;
    }
    return usable < 1 ? -1 : usable;
}

} // namespace

int cores_usable_count(int affinity_count, int online_count, int quota_count) {
    int source = TB_CORES_FROM_ONLINE;
    return usable_core_count_from(affinity_count, online_count, quota_count, &source);
}

int cores_count_source(int affinity_count, int online_count, int quota_count) {
    int source = TB_CORES_FROM_ONLINE;
    usable_core_count_from(affinity_count, online_count, quota_count, &source);
    return source;
}

int get_core_count(void) {
    return cores_usable_count(get_affinity_core_count(), get_online_core_count(),
                              get_cpu_quota_core_count());
}

} // namespace tamrel
