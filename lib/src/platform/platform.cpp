#include "platform.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glob.h>
#include <sched.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define TB_HAVE_CPUID 1
#else
#define TB_HAVE_CPUID 0
#endif

namespace tamrel {

namespace {

const char NO_CPUID_TEXT[] = "No CPUID information";
const unsigned BRAND_FIRST_LEAF = 0x80000002U;
const unsigned BRAND_LAST_LEAF = 0x80000004U;
const char PERFORMANCE_GOVERNOR[] = "performance";
const char GOVERNOR_FILES[] = "/cpu[0-9]*/cpufreq/scaling_governor";

// Fills the 48 brand bytes; false when the processor has no brand leaves.
bool read_brand(char brand[48]) {
#if TB_HAVE_CPUID
    // gcc's cpuid.h gives an unsigned result here, clang's an int.
    if (static_cast<unsigned>(__get_cpuid_max(0x80000000U, nullptr)) < BRAND_LAST_LEAF) {
        return false;
    }
    for (unsigned leaf = BRAND_FIRST_LEAF; leaf <= BRAND_LAST_LEAF; ++leaf) {
        unsigned registers[4] = {0, 0, 0, 0};
        __cpuid(leaf, registers[0], registers[1], registers[2], registers[3]);
        std::memcpy(brand + sizeof registers * (leaf - BRAND_FIRST_LEAF), registers,
                    sizeof registers);
    }
    return true;
#else
    (void)brand;
    return false;
#endif
}

// The feature bits of each x86-64 level beyond the base, per CPUID word (the x86-64 psABI's
// list).
const unsigned LEVEL2_LEAF1_ECX = (1U << 0) | (1U << 9) | (1U << 13) | (1U << 19) | (1U << 20) |
                                  (1U << 23);  // SSE3 SSSE3 CX16 SSE4.1 SSE4.2 POPCNT
const unsigned LEVEL2_EXTENDED1_ECX = 1U << 0; // LAHF/SAHF
const unsigned LEVEL3_LEAF1_ECX =
    (1U << 12) | (1U << 22) | (1U << 27) | (1U << 28) | (1U << 29);  // FMA MOVBE OSXSAVE AVX F16C
const unsigned LEVEL3_LEAF7_EBX = (1U << 3) | (1U << 5) | (1U << 8); // BMI1 AVX2 BMI2
const unsigned LEVEL3_EXTENDED1_ECX = 1U << 5;                       // LZCNT
const unsigned LEVEL4_LEAF7_EBX =
    (1U << 16) | (1U << 17) | (1U << 28) | (1U << 30) | (1U << 31); // AVX512F DQ CD BW VL
const unsigned LEAF1_ECX_OSXSAVE = 1U << 27;
// XCR0: the SSE and AVX state; the AVX-512 opmask, upper halves of ZMM0-15 and ZMM16-31.
const unsigned long long AVX_STATE = (1ULL << 1) | (1ULL << 2);
const unsigned long long AVX512_STATE = AVX_STATE | (1ULL << 5) | (1ULL << 6) | (1ULL << 7);

bool has_all(unsigned word, unsigned bits) {
    return (word & bits) == bits;
}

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

// Up to size - 1 bytes of the file as a zero-ended text; empty when it cannot be read.
void read_small_file(const char* path, char* text, std::size_t size) {
    text[0] = '\0';
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        return;
    }
    const std::size_t got = std::fread(text, 1, size - 1, file);
    text[got] = '\0';
    std::fclose(file);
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
    read_small_file(file, text, sizeof text);
    if (text[0] != '\0') {
        return cores_from_cpu_max(text);
    }
    char quota[64];
    char period[64];
    if (!cgroup_file(file, sizeof file, root, cgroup, CFS_QUOTA_FILE)) {
        return 0;
    }
    read_small_file(file, quota, sizeof quota);
    if (!cgroup_file(file, sizeof file, root, cgroup, CFS_PERIOD_FILE)) {
        return 0;
    }
    read_small_file(file, period, sizeof period);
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

// Copies text into a buffer of size bytes, cut to fit.
void copy_cut(char* buffer, size_t size, const char* text) {
    std::snprintf(buffer, size, "%s", text);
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

bool cgroup_v2_path_from(const char* table, char* path, std::size_t size) {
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

int cpu_quota_core_count_in(const char* root, const char* cgroup) {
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

bool cgroup_v1_cpu_path_from(const char* table, char* controllers, size_t controllers_size,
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
    read_small_file("/proc/self/cgroup", table, sizeof table);
    char cgroup[PATH_MAX];
    int quota = 0;
    if (cgroup_v2_path_from(table, cgroup, sizeof cgroup)) {
        quota = cpu_quota_core_count_in(CGROUP_ROOT, cgroup);
    }
    // cgroup v1 (or a hybrid system, whose cpu controller is a v1 hierarchy): the cpu
    // controller's hierarchy is mounted under the root by its controllers' names.
    char controllers[256];
    char root[sizeof CGROUP_ROOT + sizeof controllers + 1];
    if (cgroup_v1_cpu_path_from(table, controllers, sizeof controllers, cgroup, sizeof cgroup)) {
        std::snprintf(root, sizeof root, "%s/%s", CGROUP_ROOT, controllers);
        quota = tighter_quota(quota, cpu_quota_core_count_in(root, cgroup));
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

int usable_core_count(int affinity_count, int online_count, int quota_count) {
    int source = TB_CORES_FROM_ONLINE;
    return usable_core_count_from(affinity_count, online_count, quota_count, &source);
}

int core_count_source(int affinity_count, int online_count, int quota_count) {
    int source = TB_CORES_FROM_ONLINE;
    usable_core_count_from(affinity_count, online_count, quota_count, &source);
    return source;
}

int get_core_count(void) {
    return usable_core_count(get_affinity_core_count(), get_online_core_count(),
                             get_cpu_quota_core_count());
}

long long get_physical_memory(void) {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages < 1 || page_size < 1) {
        return 0;
    }
    return static_cast<long long>(pages) * page_size;
}

void* get_mapped_memory(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) {
        return nullptr;
    }
    const size_t bytes = count * size > 0 ? count * size : 1;
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

void release_mapped_memory(void* memory, size_t size) {
    munmap(memory, size > 0 ? size : 1);
}

char* cpu_name_from_brand(const char brand[48]) {
    // A brand that fills all 48 bytes has no terminator of its own.
    return brand[0] == '\0' ? strdup(NO_CPUID_TEXT) : strndup(brand, 48);
}

char* get_cpu_name(void) {
    char brand[48];
    if (read_brand(brand) && brand[0] != '\0') {
        return cpu_name_from_brand(brand);
    }
    char* name = get_cpuinfo_cpu_name();
    return name != nullptr ? name : strdup(NO_CPUID_TEXT);
}

bool get_x86_cpu_features(X86CpuFeatures* features) {
    *features = X86CpuFeatures{0, 0, 0, 0};
#if TB_HAVE_CPUID
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    features->leaf1_ecx = ecx;
    features->leaf1_edx = edx;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
        features->leaf7_ebx = ebx;
    }
    if (__get_cpuid(0x80000001U, &eax, &ebx, &ecx, &edx) != 0) {
        features->extended1_ecx = ecx;
    }
    return true;
#else
    return false;
#endif
}

unsigned long long get_x86_enabled_register_state(void) {
#if TB_HAVE_CPUID
    X86CpuFeatures features;
    // XGETBV faults unless the system has enabled XSAVE, which OSXSAVE tells.
    if (!get_x86_cpu_features(&features) || !has_all(features.leaf1_ecx, LEAF1_ECX_OSXSAVE)) {
        return 0;
    }
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<unsigned long long>(high) << 32) | low;
#else
    return 0;
#endif
}

int x86_64_level_from(const X86CpuFeatures* features, unsigned long long enabled_state) {
    if (!has_all(features->leaf1_ecx, LEVEL2_LEAF1_ECX) ||
        !has_all(features->extended1_ecx, LEVEL2_EXTENDED1_ECX)) {
        return 1;
    }
    if (!has_all(features->leaf1_ecx, LEVEL3_LEAF1_ECX) ||
        !has_all(features->leaf7_ebx, LEVEL3_LEAF7_EBX) ||
        !has_all(features->extended1_ecx, LEVEL3_EXTENDED1_ECX) ||
        (enabled_state & AVX_STATE) != AVX_STATE) {
        return 2;
    }
    if (!has_all(features->leaf7_ebx, LEVEL4_LEAF7_EBX) ||
        (enabled_state & AVX512_STATE) != AVX512_STATE) {
        return 3;
    }
    return 4;
}

int get_x86_64_level(void) {
    X86CpuFeatures features;
    if (!get_x86_cpu_features(&features)) {
        return 0;
    }
    return x86_64_level_from(&features, get_x86_enabled_register_state());
}

namespace {

const char DRIVER_FILES[] = "/cpu[0-9]*/cpufreq/scaling_driver";

bool is_other_than_performance(const char* governor) {
    return std::strcmp(governor, PERFORMANCE_GOVERNOR) != 0;
}

bool is_any(const char* /*text*/) {
    return true;
}

// The first line of the first file matching cpu_folder + files, in the order of the file names,
// that is not empty and that accept takes, copied into found_line and cut to size; false, with
// found_line empty, when there is none.
bool first_cpu_file_line(const char* cpu_folder, const char* files, bool (*accept)(const char*),
                         char* found_line, size_t size) {
    copy_cut(found_line, size, "");
    const std::string pattern = std::string(cpu_folder) + files;
    glob_t found_files;
    if (glob(pattern.c_str(), 0, nullptr, &found_files) != 0) {
        return false;
    }
    bool found = false;
    for (size_t i = 0; i < found_files.gl_pathc && !found; ++i) {
        char line[64];
        read_small_file(found_files.gl_pathv[i], line, sizeof line);
        line[std::strcspn(line, "\n")] = '\0';
        if (line[0] != '\0' && accept(line)) {
            copy_cut(found_line, size, line);
            found = true;
        }
    }
    globfree(&found_files);
    return found;
}

// Copies a field of uname into text; empty when uname fails.
bool copy_uname_field(char* text, size_t size, bool release) {
    struct utsname names {};
    if (uname(&names) != 0) {
        copy_cut(text, size, "");
        return false;
    }
    copy_cut(text, size, release ? names.release : names.machine);
    return true;
}

} // namespace

bool get_non_performance_governor(const char* cpu_folder, char* governor, size_t size) {
    return first_cpu_file_line(cpu_folder, GOVERNOR_FILES, is_other_than_performance, governor,
                               size);
}

bool get_frequency_governor(const char* cpu_folder, char* governor, size_t size) {
    return get_non_performance_governor(cpu_folder, governor, size) ||
           first_cpu_file_line(cpu_folder, GOVERNOR_FILES, is_any, governor, size);
}

bool get_frequency_driver(const char* cpu_folder, char* driver, size_t size) {
    return first_cpu_file_line(cpu_folder, DRIVER_FILES, is_any, driver, size);
}

bool get_host_name(char* name, size_t size) {
    if (size == 0) {
        return false;
    }
    if (gethostname(name, size) != 0) {
        name[0] = '\0';
        return false;
    }
    // A name cut to the buffer may come without its terminating zero.
    name[size - 1] = '\0';
    return true;
}

bool get_kernel_release(char* release, size_t size) {
    return copy_uname_field(release, size, true);
}

bool get_machine_architecture(char* architecture, size_t size) {
    return copy_uname_field(architecture, size, false);
}

double get_monotonic_seconds(void) {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace tamrel
