/* Facts about the machine, one function per fact. */
#ifndef TAMREL_LIB_SRC_PLATFORM_PLATFORM_H
#define TAMREL_LIB_SRC_PLATFORM_PLATFORM_H

#include <stddef.h>

#include <vector>

namespace tamrel {

/* The processors this process can use: cores_usable_count of the three facts below; -1 when
 * neither the affinity mask nor the online count can be had. */
int get_core_count(void);

/* Logical processors currently online; -1 when the query fails. */
int get_online_core_count(void);
/* CPUs in the process's affinity mask (as taskset sets it); -1 when the query fails. */
int get_affinity_core_count(void);
/* The CPU of engine thread `index` (from 0): the index-th CPU of the process's affinity mask in
 * ascending order, counted round the mask again past its end, so that threads beyond the mask's
 * CPUs still spread evenly over them; -1 when the mask cannot be read. */
int get_affinity_cpu(int index);
/* The CPUs of the process's affinity mask (which a cgroup cpuset also narrows), ascending; empty
 * when the mask cannot be read. */
std::vector<int> get_affinity_cpus(void);
/* Whole CPUs the cgroup CPU quota of the process's cgroup and its ancestors allows, the
 * tighter of v2's cpu.max and v1's cpu.cfs_quota_us over cpu.cfs_period_us; 0 when there is no
 * quota or it cannot be read. */
int get_cpu_quota_core_count(void);

/* The cgroup v2 path ("0::PATH") of a /proc/self/cgroup text, copied into path; false when
 * the text names none or it does not fit in size bytes. */
bool cores_cgroup_v2_path_from(const char* table, char* path, size_t size);
/* The cgroup v1 line of the cpu controller ("ID:cpu,cpuacct:PATH") of a /proc/self/cgroup text:
 * its controllers ("cpu,cpuacct", the name of its hierarchy's folder) and its path, copied; false
 * when the text names none or they do not fit. */
bool cores_cgroup_v1_cpu_path_from(const char* table, char* controllers, size_t controllers_size,
                                   char* path, size_t size);
/* Whole CPUs the tightest quota of the cgroup and its ancestors allows, with its hierarchy
 * mounted at root: each cgroup's v2 cpu.max, or where it has none its v1 cpu.cfs_quota_us and
 * cpu.cfs_period_us, which read and round as cpu.max does; 0 when none of them has a quota. */
int cores_quota_count_in(const char* root, const char* cgroup);
/* Whole CPUs a cpu.max text ("QUOTA PERIOD") allows: quota / period rounded down, at least 1;
 * 0 for "max" (no quota) or a text that holds no quota. */
int cores_from_cpu_max(const char* text);
/* The affinity count when it is smaller than the online count, else the online count, then
 * lowered to the quota when that allows fewer. A count below 1 stands for unknown (a quota of 0
 * for none); -1 when both the affinity and the online count are unknown. */
int cores_usable_count(int affinity_count, int online_count, int quota_count);

/* Bytes of physical memory; 0 when the query fails. */
long long get_physical_memory(void);

/* count elements of size bytes in a mapping of their own, fresh from the system and therefore
 * zero, starting on a page boundary, so that where the data lie does not depend on what the
 * process allocated and freed before; released with release_mapped_memory. Null when the
 * mapping cannot be had or count * size does not fit in a size_t. */
void* get_mapped_memory(size_t count, size_t size);
/* Releases a mapping of get_mapped_memory of size bytes. */
void release_mapped_memory(void* memory, size_t size);

/* The processor's name as a new heap text that the caller releases, or null when memory cannot
 * be had: the brand that CPUID gives, else the name from /proc/cpuinfo, else "No CPUID
 * information". */
char* get_cpu_name(void);

/* The processor name from the 48 bytes of the brand leaves, cut at the first zero byte. */
char* cpuid_name_from_brand(const char brand[48]);

/* The processor name that a /proc/cpuinfo text gives, as a new heap text, as lscpu names the
 * cores of 64-bit ARM: each core's implementer and part numbers through a table of the common
 * parts ("ARM Neoverse-N1"), else the kernel's model name of that core, else the numbers
 * ("implementer 0x41 part 0xd0c"); cores of several kinds joined with " + " in the text's order.
 * Without part numbers, the first model name (as x86 kernels give it). Null when the text gives
 * neither, or memory cannot be had. */
char* cpu_name_from_cpuinfo(const char* text);
/* cpu_name_from_cpuinfo of this machine's /proc/cpuinfo. */
char* get_cpuinfo_cpu_name(void);

/* The processor's feature words, as CPUID reports them; all zero where it has no such leaf. */
struct X86CpuFeatures {
    unsigned leaf1_ecx;
    unsigned leaf1_edx;
    unsigned leaf7_ebx;
    unsigned extended1_ecx; /* leaf 0x80000001 */
};

/* The processor's feature words; false, with all zero, on a processor without CPUID. */
bool get_x86_cpu_features(X86CpuFeatures* features);
/* The register state the operating system saves and restores (XCR0, read with XGETBV); 0 when
 * it cannot be read (no XSAVE enabled by the system, or no x86 processor). */
unsigned long long get_x86_enabled_register_state(void);

/* The highest x86-64 level (1 to 4) whose instructions a processor with these features runs,
 * with these registers saved by its system: AVX (level 3) needs the SSE and AVX state enabled,
 * AVX-512 (level 4) also the opmask and both halves of the upper ZMM state. 1 at least, the base
 * of every x86-64 processor. */
int cpuid_x86_64_level_from(const X86CpuFeatures* features, unsigned long long enabled_state);
/* This processor's x86-64 level; 0 when it is no x86-64 processor. */
int get_x86_64_level(void);

/* The first frequency governor other than "performance" that a file
 * cpu_folder/cpuN/cpufreq/scaling_governor names, in the order of the file names, copied into
 * governor and cut to size; false, with governor empty, when every one that can be read names
 * "performance" or there is none to read. */
bool get_non_performance_governor(const char* cpu_folder, char* governor, size_t size);

/* The frequency governor of the processors: the first one other than "performance", as
 * get_non_performance_governor finds it, else the first that can be read; false, with governor
 * empty, when none can be read. */
bool get_frequency_governor(const char* cpu_folder, char* governor, size_t size);
/* The first frequency driver that a file cpu_folder/cpuN/cpufreq/scaling_driver names, cut to
 * size; false, with driver empty, when none can be read. */
bool get_frequency_driver(const char* cpu_folder, char* driver, size_t size);

/* Which of the three facts gives cores_usable_count: a tb_core_count_source_t, online when the
 * others allow no fewer. */
int cores_count_source(int affinity_count, int online_count, int quota_count);

/* The host's name, the kernel's release ("6.1.0-28-amd64") and the machine's architecture
 * ("x86_64"), cut to size; false, with the text empty, when the system does not say. */
bool get_host_name(char* name, size_t size);
bool get_kernel_release(char* release, size_t size);
bool get_machine_architecture(char* architecture, size_t size);

/* Seconds of a clock that only moves forward, for measuring how long something took. */
double get_monotonic_seconds(void);

} // namespace tamrel

#endif
