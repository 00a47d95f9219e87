// Processor and system queries: the usable count, its three facts and which gave it, the name,
// the host and kernel, the clock, and the frequency governors and driver.
#include "platform/platform.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "sysfs_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace tamrel;

namespace {

// Takes ownership of a heap text: copies it, frees it and returns the copy. A null becomes
// "(null)", so a test can compare the result without a check of its own.
std::string take(char* text) {
    std::string copy = text != nullptr ? text : "(null)";
    std::free(text);
    return copy;
}

TEST(PlatformTest, OnlineCountIsTheSystemsOwn) {
    EXPECT_EQ(get_online_core_count(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
}

// The usable count is the smallest of the facts that are known: -1 marks an unknown mask or online
// count, 0 means no quota. On a tie the online count is named before the mask and the mask before
// the quota, so 4, 15 and 4 give 4 from the mask. A quota alone gives -1, as it does not tell how
// many CPUs there are.
TEST(PlatformTest, UsableCountCombinesAffinityOnlineAndQuotaAndSaysWhichGaveIt) {
    const int ONLINE = TB_CORES_FROM_ONLINE;
    const int AFFINITY = TB_CORES_FROM_AFFINITY;
    const int QUOTA = TB_CORES_FROM_QUOTA;
    const struct {
        const char* name;
        int affinity;
        int online;
        int quota;
        int usable;
        int source;
    } cases[] = {
        {"whole machine", 15, 15, 0, 15, ONLINE},
        {"pinned to one CPU", 1, 15, 0, 1, AFFINITY},
        {"pinned to four CPUs", 4, 15, 0, 4, AFFINITY},
        // A mask may name CPUs that are offline now.
        {"mask wider than the online CPUs", 64, 8, 0, 8, ONLINE},
        {"quota of two CPUs", 15, 15, 2, 2, QUOTA},
        {"quota tighter than the mask", 4, 15, 2, 2, QUOTA},
        {"mask tighter than the quota", 1, 15, 3, 1, AFFINITY},
        {"quota equal to the mask", 4, 15, 4, 4, AFFINITY},
        {"quota above the online count", 15, 8, 32, 8, ONLINE},
        {"unknown mask", -1, 6, 0, 6, ONLINE},
        {"unknown online count", 3, -1, 0, 3, AFFINITY},
        {"unknown online count with a quota", 3, -1, 2, 2, QUOTA},
        {"nothing known", -1, -1, 0, -1, ONLINE},
        {"only a quota known", -1, -1, 2, -1, ONLINE},
    };
    for (const auto& c : cases) {
        // Both functions get the same three facts, because the source is only meaningful if it
        // explains the count returned beside it.
        EXPECT_EQ(cores_usable_count(c.affinity, c.online, c.quota), c.usable) << c.name;
        EXPECT_EQ(cores_count_source(c.affinity, c.online, c.quota), c.source) << c.name;
    }
}

// Feature words of processors of each level, as CPUID gives them (a few bits each level does not
// need are set too, as on real processors), and the register state their systems enable.
const unsigned NEHALEM_LEAF1_ECX = 0x009ce3bdU;   // SSE3 .. POPCNT, no AVX, no OSXSAVE
const unsigned HASWELL_LEAF1_ECX = 0x7ffafbffU;   // also FMA MOVBE OSXSAVE AVX F16C
const unsigned HASWELL_LEAF7_EBX = 0x000027abU;   // BMI1 AVX2 BMI2
const unsigned SKYLAKE_X_LEAF7_EBX = 0xd19f4fbbU; // also AVX512F DQ CD BW VL
// Bit 0 is LAHF in 64-bit mode and bit 5 is LZCNT. The rows that pass 0x1 keep the first and drop
// the second.
const unsigned LAHF_AND_LZCNT = 0x00000121U;
// Bits 0 to 2 of XCR0: the x87, SSE and AVX registers. The row with 0x3 clears the AVX bit.
const unsigned long long SSE_AVX_STATE = 0x7;
// Adds bits 5 to 7: the mask registers, the upper halves of ZMM0-15, and ZMM16-31. The row with
// 0x27 has the mask registers but neither ZMM part.
const unsigned long long AVX512_STATE = 0xe7;

// Levels build on each other, so one missing feature or register state drops the result to the
// level below, not to 1: Haswell without bit 8 (BMI2) is level 2, and Skylake-X without bit 31
// (VL) is level 3. Level 2 needs no register state, as the Nehalem row with state 0 shows. The
// features and state are passed in, so one machine can check all four levels.
TEST(PlatformTest, X8664LevelNeedsTheFeaturesAndTheRegisterStateOfEachLevel) {
    const struct {
        const char* name;
        X86CpuFeatures features;
        unsigned long long state;
        int level;
    } cases[] = {
        {"no features at all", {0, 0, 0, 0}, 0, 1},
        {"Core 2: no SSE4.2, no POPCNT", {0x0000e3bdU, 0, 0, 0x1}, 0, 1},
        {"Nehalem without LAHF in 64-bit mode", {NEHALEM_LEAF1_ECX, 0, 0, 0}, 0, 1},
        {"Nehalem", {NEHALEM_LEAF1_ECX, 0, 0, 0x1}, 0, 2},
        {"Haswell", {HASWELL_LEAF1_ECX, 0, HASWELL_LEAF7_EBX, LAHF_AND_LZCNT}, SSE_AVX_STATE, 3},
        // AVX present, but the system saves no AVX registers: only SSE code is safe.
        {"Haswell, AVX state not enabled",
         {HASWELL_LEAF1_ECX, 0, HASWELL_LEAF7_EBX, LAHF_AND_LZCNT},
         0x3,
         2},
        {"Haswell without BMI2",
         {HASWELL_LEAF1_ECX, 0, HASWELL_LEAF7_EBX & ~(1U << 8), LAHF_AND_LZCNT},
         SSE_AVX_STATE,
         2},
        {"Haswell without LZCNT", {HASWELL_LEAF1_ECX, 0, HASWELL_LEAF7_EBX, 0x1}, SSE_AVX_STATE, 2},
        {"Skylake-X", {HASWELL_LEAF1_ECX, 0, SKYLAKE_X_LEAF7_EBX, LAHF_AND_LZCNT}, AVX512_STATE, 4},
        // AVX-512 present, but the system keeps the ZMM state off (as some hypervisors do).
        {"Skylake-X, AVX-512 state not enabled",
         {HASWELL_LEAF1_ECX, 0, SKYLAKE_X_LEAF7_EBX, LAHF_AND_LZCNT},
         SSE_AVX_STATE,
         3},
        {"Skylake-X, upper ZMM registers not enabled",
         {HASWELL_LEAF1_ECX, 0, SKYLAKE_X_LEAF7_EBX, LAHF_AND_LZCNT},
         0x27,
         3},
        {"AVX512F without VL",
         {HASWELL_LEAF1_ECX, 0, SKYLAKE_X_LEAF7_EBX & ~(1U << 31), LAHF_AND_LZCNT},
         AVX512_STATE,
         3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cpuid_x86_64_level_from(&c.features, c.state), c.level) << c.name;
    }
}

// The level of this machine agrees with what its kernel reports of the same features.
TEST(PlatformTest, ThisProcessorsLevelAgreesWithProcCpuinfo) {
#if defined(__x86_64__)
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    // The body is empty on purpose: the loop stops with line holding the first "flags" line. If
    // the file cannot be opened or has no such line, line ends up empty, which the check below
    // turns into a skip.
    while (std::getline(cpuinfo, line) && line.rfind("flags", 0) != 0) {
    }
    if (line.empty()) {
        GTEST_SKIP() << "/proc/cpuinfo names no flags";
    }
    // With a space after the last flag too, has() can look for a flag between two spaces. A plain
    // search for "avx512f" could otherwise match part of a longer name.
    line += " ";
    const auto has = [&line](const char* flag) {
        return line.find(std::string(" ") + flag + " ") != std::string::npos;
    };
    // Nested like the levels themselves, so a processor with AVX2 but without SSE4.2 would stay at
    // 1. The kernel lists LZCNT under the name "abm".
    int level = 1;
    if (has("sse4_2") && has("popcnt") && has("ssse3") && has("cx16") && has("lahf_lm")) {
        level = 2;
        if (has("avx2") && has("fma") && has("bmi2") && has("movbe") && has("abm")) {
            level = 3;
            if (has("avx512f") && has("avx512bw") && has("avx512dq") && has("avx512vl") &&
                has("avx512cd")) {
                level = 4;
            }
        }
    }
    EXPECT_EQ(get_x86_64_level(), level) << line;
#else
    // Other architectures report 0, which stays distinct from 1, the lowest x86-64 level.
    EXPECT_EQ(get_x86_64_level(), 0);
#endif
}

// The kernel's own answers, read through /proc rather than the calls the library makes.
std::string proc_line(const char* path) {
    // getline drops the newline that the kernel puts after the value, so the result compares equal
    // to the library's text. A file that cannot be read gives an empty string.
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

TEST(PlatformTest, HostNameAndKernelReleaseAreTheKernelsOwn) {
    char text[256];
    ASSERT_TRUE(get_host_name(text, sizeof text));
    EXPECT_EQ(std::string(text), proc_line("/proc/sys/kernel/hostname"));
    ASSERT_TRUE(get_kernel_release(text, sizeof text));
    EXPECT_EQ(std::string(text), proc_line("/proc/sys/kernel/osrelease"));
    // On architectures other than the two named below, only the success of the call is checked.
    ASSERT_TRUE(get_machine_architecture(text, sizeof text));
#if defined(__x86_64__)
    EXPECT_STREQ(text, "x86_64");
#elif defined(__aarch64__)
    EXPECT_STREQ(text, "aarch64");
#endif
}

TEST(PlatformTest, TextsAreCutToTheirBuffer) {
    const std::string release = proc_line("/proc/sys/kernel/osrelease");
    // The release must be longer than three characters, or the comparison below would pass without
    // anything being cut.
    ASSERT_GT(release.size(), 3u);
    char text[4];
    // Filling the buffer with 'x' makes a missing terminator show up: four bytes must come back as
    // three characters and a zero.
    std::memset(text, 'x', sizeof text);
    get_kernel_release(text, sizeof text);
    EXPECT_EQ(std::string(text), release.substr(0, 3));
    std::memset(text, 'x', sizeof text);
    get_host_name(text, sizeof text);
    // A host name may be shorter than the buffer, so only the terminator within it is checked, not
    // the text.
    EXPECT_LT(std::strlen(text), sizeof text);
}

TEST(PlatformTest, TheMonotonicClockMovesForward) {
    const double first = get_monotonic_seconds();
    usleep(2000);
    // Only a lower bound is checked, since a busy system may wake the thread much later than
    // asked.
    EXPECT_GE(get_monotonic_seconds() - first, 0.002);
}

// Quota divided by period, rounded down but never below 1: 150000 over 100000 gives 1, and so does
// 50000. The row with a period of 50000 gives 5, so the period must really be read. The result is
// 0 for "max" and also for text that gives no usable limit, such as a missing or zero period or a
// negative quota.
TEST(PlatformTest, CpuMaxTextGivesWholeCpus) {
    const struct {
        const char* text;
        int cores;
    } cases[] = {
        {"max 100000\n", 0},
        {"100000 100000\n", 1},
        {"150000 100000\n", 1},
        {"50000 100000\n", 1},
        {"400000 100000\n", 4},
        {"250000 50000", 5},
        {"", 0},
        {"garbage", 0},
        {"-1 100000", 0},
        {"100000 0", 0},
        {"100000", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cores_from_cpu_max(c.text), c.cores) << c.text;
    }
}

// The wanted line is the one that starts with "0::"; numbered v1 lines before it are passed over.
// The path runs to the newline or the end of the text, and an empty path counts as not found.
TEST(PlatformTest, CgroupV2PathIsTheUnifiedLine) {
    const struct {
        const char* table;
        bool found;
        const char* path;
    } cases[] = {
        {"0::/\n", true, "/"},
        {"0::/user.slice/session-4.scope\n", true, "/user.slice/session-4.scope"},
        {"12:cpu,cpuacct:/docker/ab\n0::/docker/ab\n", true, "/docker/ab"},
        {"0::/last-line-without-end", true, "/last-line-without-end"},
        {"3:cpu:/\n1:name=systemd:/\n", false, ""},
        {"", false, ""},
        {"0::\n", false, ""},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so a path from the row before cannot satisfy a later one.
        char path[64] = "";
        EXPECT_EQ(cores_cgroup_v2_path_from(c.table, path, sizeof path), c.found) << c.table;
        EXPECT_STREQ(path, c.path) << c.table;
    }
    // A path that does not fit is refused, unlike the names above, which are cut: a shortened path
    // would name a different cgroup.
    char small[4] = "";
    EXPECT_FALSE(cores_cgroup_v2_path_from("0::/longer\n", small, sizeof small));
}

// A cgroup tree in a temporary folder, of cgroup v2 or v1: the quota of chosen cgroups written
// as v2's cpu.max ("QUOTA PERIOD" or "max PERIOD") or as v1's cpu.cfs_quota_us (-1 for none) and
// cpu.cfs_period_us. The same cases run through both.
class PlatformCgroupTest : public ::testing::TestWithParam<int> {
  protected:
    // mkdtemp writes the final name over the X's, so the template must be a writable array. The
    // nested folders are made here because limit() only creates files, not the folders they belong
    // in.
    void SetUp() override {
        char folder[] = "/tmp/tb_cgroup_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root_ = folder;
        std::filesystem::create_directories(root_ + "/a/b/c");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    // The cgroup is appended to the root as it stands, so "" means the root itself and other names
    // start with a slash. Opening the file truncates it, so a second call for a cgroup replaces
    // its quota; the test lifts limits that way.
    void limit(const std::string& cgroup, const char* cpu_max) {
        if (GetParam() == 2) {
            std::ofstream(root_ + cgroup + "/cpu.max") << cpu_max;
            return;
        }
        std::string quota;
        std::string period;
        // Splits the v2 text into its two words: "300000 100000" becomes a quota file of 300000
        // and a period file of 100000. For "max" the quota file gets -1 and the period is still
        // written.
        std::istringstream(cpu_max) >> quota >> period;
        std::ofstream(root_ + cgroup + "/cpu.cfs_quota_us")
            << (quota == "max" ? "-1" : quota) << "\n";
        std::ofstream(root_ + cgroup + "/cpu.cfs_period_us") << period << "\n";
    }
    int quota(const char* cgroup) const { return cores_quota_count_in(root_.c_str(), cgroup); }

    std::string root_;
};

// The steps build on one tree, so their order matters. The result is the smallest quota from the
// cgroup up to the root, and a level without a file or with "max" is passed over without ending
// the walk. With 2 CPUs at the root and 3 at /a, /a/b gets 2.
TEST_P(PlatformCgroupTest, TightestQuotaAlongThePathCounts) {
    EXPECT_EQ(quota("/a/b/c"), 0) << "no quota file anywhere";
    limit("/a/b/c", "max 100000\n");
    limit("/a/b", "max 100000\n");
    EXPECT_EQ(quota("/a/b/c"), 0) << "max everywhere";
    limit("/a", "300000 100000\n");
    EXPECT_EQ(quota("/a/b/c"), 3) << "an ancestor's quota limits its descendants";
    EXPECT_EQ(quota("/a"), 3);
    limit("/a/b/c", "150000 100000\n");
    EXPECT_EQ(quota("/a/b/c"), 1);
    EXPECT_EQ(quota("/a/b"), 3) << "a descendant's quota does not limit its ancestors";
    limit("", "200000 100000\n");
    EXPECT_EQ(quota("/"), 2) << "the root of a namespace has its own file";
    EXPECT_EQ(quota("/a/b"), 2);
    limit("/a/b", "250000 100000\n");
    // The root and /a are lifted so that the 2.5 CPUs of /a/b are the one limit left on its path;
    // otherwise the root's 2 would hide the rounding.
    limit("", "max 100000\n");
    limit("/a", "max 100000\n");
    EXPECT_EQ(quota("/a/b"), 2) << "2.5 CPUs round down";
    limit("/a/b", "50000 100000\n");
    EXPECT_EQ(quota("/a/b"), 1) << "less than one CPU is one";
}

std::string cgroup_version_name(const ::testing::TestParamInfo<int>& info) {
    return "v" + std::to_string(info.param);
}

// The parameter is the cgroup version: limit() takes 2 as v2 and anything else as v1.
INSTANTIATE_TEST_SUITE_P(Versions, PlatformCgroupTest, ::testing::Values(2, 1),
                         cgroup_version_name);

// Each line reads id:controllers:path, and "cpu" must be a whole entry of the comma-separated
// list, in any position; "cpuset" and "cpuacct" alone do not match. The list is returned as
// written, because its order differs between systems. The unified "0::" line has no controllers
// and never matches, and an empty path leaves both texts empty.
TEST(PlatformTest, CgroupV1CpuLineNamesItsHierarchyAndPath) {
    const struct {
        const char* table;
        bool found;
        const char* controllers;
        const char* path;
    } cases[] = {
        {"4:cpu,cpuacct:/user.slice\n1:name=systemd:/x\n", true, "cpu,cpuacct", "/user.slice"},
        {"11:cpuacct,cpu:/docker/ab\n0::/docker/ab\n", true, "cpuacct,cpu", "/docker/ab"},
        {"3:cpu:/", true, "cpu", "/"},
        {"7:cpuset:/a\n5:cpuacct:/b\n", false, "", ""},
        {"0::/user.slice\n", false, "", ""},
        {"", false, "", ""},
        {"4:cpu,cpuacct:\n", false, "", ""},
    };
    for (const auto& c : cases) {
        char controllers[32] = "";
        char path[64] = "";
        EXPECT_EQ(cores_cgroup_v1_cpu_path_from(c.table, controllers, sizeof controllers, path,
                                                sizeof path),
                  c.found)
            << c.table;
        EXPECT_STREQ(controllers, c.controllers) << c.table;
        EXPECT_STREQ(path, c.path) << c.table;
    }
}

// Restricts the calling thread to its first allowed CPU, as taskset would, and restores it.
class PlatformPinnedTest : public ::testing::Test {
  protected:
    // Saves the mask before narrowing it, so TearDown can put it back. The search for the first
    // set bit ends because a running thread has at least one allowed CPU.
    void SetUp() override {
        ASSERT_EQ(sched_getaffinity(0, sizeof saved_, &saved_), 0);
        std::size_t first = 0;
        while (!CPU_ISSET(first, &saved_)) {
            ++first;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    }
    // Later tests run on the same thread, so without this they would see a machine of one CPU.
    void TearDown() override { sched_setaffinity(0, sizeof saved_, &saved_); }

  private:
    cpu_set_t saved_;
};

TEST_F(PlatformPinnedTest, AffinityMaskLimitsTheUsableCount) {
    EXPECT_EQ(get_affinity_core_count(), 1);
    // This holds whatever quota the machine has, since a quota never counts as less than one CPU.
    EXPECT_EQ(get_core_count(), 1);
}

// The thread index wraps round the mask's count, and with one CPU every index from 0 upwards
// leaves remainder 0.
TEST_F(PlatformPinnedTest, EveryThreadOfAOneCpuMaskGetsThatCpu) {
    const int cpu = get_affinity_cpu(0);
    EXPECT_GE(cpu, 0);
    EXPECT_EQ(get_affinity_cpu(1), cpu);
    EXPECT_EQ(get_affinity_cpu(4095), cpu);
}

// With a mask of CPUs 2, 5 and 7, indexes 0 to 2 give 2, 5 and 7, index 3 wraps to 2, and index 7
// (2 * 3 + 1) gives 5. A negative index gives -1.
TEST(PlatformTest, ThreadCpusGoRoundTheMaskInAscendingOrder) {
    cpu_set_t mask;
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    const int count = get_affinity_core_count();
    ASSERT_GE(count, 1);
    int previous = -1;
    for (int i = 0; i < count; ++i) {
        const int cpu = get_affinity_cpu(i);
        EXPECT_GT(cpu, previous) << "thread " << i;
        // The sign is tested first, because a -1 cast to size_t would be an enormous index for
        // CPU_ISSET.
        EXPECT_TRUE(cpu >= 0 && CPU_ISSET(static_cast<std::size_t>(cpu), &mask)) << "thread " << i;
        previous = cpu;
    }
    EXPECT_EQ(get_affinity_cpu(count), get_affinity_cpu(0)) << "past the mask, round again";
    // The 1 % count covers a mask of one CPU, where index 1 is already index 0 again.
    EXPECT_EQ(get_affinity_cpu(2 * count + 1), get_affinity_cpu(1 % count));
    EXPECT_EQ(get_affinity_cpu(-1), -1);
}

TEST(PlatformTest, MappedMemoryIsZeroOnAPageBoundaryAndReleased) {
    const long page = sysconf(_SC_PAGE_SIZE);
    // One byte is less than a page, and 660160 is not a multiple of 4096, so sizes that end inside
    // a page are covered.
    for (size_t bytes : {size_t{1}, size_t{4096}, size_t{660160}}) {
        auto* memory = static_cast<unsigned char*>(get_mapped_memory(1, bytes));
        ASSERT_NE(memory, nullptr) << bytes << " bytes";
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % static_cast<std::uintptr_t>(page), 0U);
        size_t nonzero = 0;
        for (size_t i = 0; i < bytes; ++i) {
            nonzero += memory[i] != 0 ? 1 : 0;
        }
        EXPECT_EQ(nonzero, 0U) << bytes << " bytes";
        // Writing the last byte shows that the mapping is writable to its end. The release gets
        // the same size as the request.
        memory[bytes - 1] = 1;
        release_mapped_memory(memory, bytes);
    }
    // Three times this size exceeds size_t, so the request must be refused; a wrapped product
    // would map less than was asked for.
    EXPECT_EQ(get_mapped_memory(SIZE_MAX / 2, 3), nullptr) << "a size that does not fit";
}

// Checks bounds rather than exact values, as the machine is not known in advance. A quota of 0
// means no limit, so it is compared only when positive.
TEST(PlatformTest, UsableCountIsWithinTheOnlineCount) {
    const int usable = get_core_count();
    EXPECT_GE(usable, 1);
    EXPECT_LE(usable, get_online_core_count());
    EXPECT_LE(usable, get_affinity_core_count());
    const int quota = get_cpu_quota_core_count();
    EXPECT_GE(quota, 0);
    if (quota > 0) {
        EXPECT_LE(usable, quota);
    }
}

TEST(PlatformTest, CpuNameIsAHeapText) {
    const std::string name = take(get_cpu_name());
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name, "(null)");
#if defined(__x86_64__)
    // Every x86-64 processor of the last two decades names itself through CPUID.
    EXPECT_NE(name, "No CPUID information");
#endif
}

TEST(PlatformTest, BrandBytesBecomeTheName) {
    char brand[48] = {};
    // Copies the 26 characters without their terminator; the zeros already in the array end the
    // text. The leading spaces must survive into the name.
    std::memcpy(brand, "  Example(R) CPU @ 2.00GHz", 26);
    EXPECT_EQ(take(cpuid_name_from_brand(brand)), "  Example(R) CPU @ 2.00GHz");

    // A brand that fills all 48 bytes has no terminator of its own.
    std::memset(brand, 'x', sizeof brand);
    EXPECT_EQ(take(cpuid_name_from_brand(brand)), std::string(48, 'x'));

    // An all-zero brand is what gives the fallback text.
    std::memset(brand, 0, sizeof brand);
    const std::string fallback = take(cpuid_name_from_brand(brand));
    EXPECT_EQ(fallback, "No CPUID information");
    EXPECT_EQ(fallback.size(), 20u);
}

using GovernorTest = CpuFolderTest;

// The 'x' filling shows whether the call ends the text itself, even when it finds nothing and must
// leave "". The size passed on may be smaller than the real buffer, to test cutting, but must not
// exceed its 64 bytes.
std::string governor_in(const std::string& folder, bool* found, size_t size = 32) {
    char governor[64];
    std::memset(governor, 'x', sizeof governor);
    *found = get_non_performance_governor(folder.c_str(), governor, size);
    return governor;
}

TEST_F(GovernorTest, NothingToReadIsNoWarning) {
    // Starts as true, so the check fails unless the call itself sets it to false.
    bool found = true;
    EXPECT_EQ(governor_in(folder + "/missing", &found), "");
    EXPECT_FALSE(found);
    // Processor folders without cpufreq, as in a virtual machine.
    std::filesystem::create_directories(folder + "/cpu0/topology");
    EXPECT_EQ(governor_in(folder, &found), "");
    EXPECT_FALSE(found);
}

TEST_F(GovernorTest, PerformanceEverywhereIsNoWarning) {
    set_governor("cpu0", "performance\n");
    set_governor("cpu1", "performance\n");
    // A two-digit number and a value without a newline must be read like the others.
    set_governor("cpu12", "performance");
    bool found = true;
    EXPECT_EQ(governor_in(folder, &found), "");
    EXPECT_FALSE(found);
}

TEST_F(GovernorTest, TheFirstOtherGovernorIsNamed) {
    set_governor("cpu0", "performance\n");
    set_governor("cpu1", "schedutil\n");
    set_governor("cpu2", "powersave\n");
    // Folders that only look like processors, and a governor nobody can read, do not count.
    set_governor("cpufreq", "ondemand\n");
    set_governor("cpux", "ondemand\n");
    // An empty governor file is skipped and not reported as a governor other than performance.
    set_governor("cpu10", "");
    bool found = false;
    EXPECT_EQ(governor_in(folder, &found), "schedutil");
    EXPECT_TRUE(found);
}

TEST_F(GovernorTest, ALongNameIsCutToTheBuffer) {
    set_governor("cpu0", "a-governor-with-a-long-name\n");
    bool found = false;
    // Eight bytes leave room for seven characters and the terminator; a cut name still counts as
    // found.
    EXPECT_EQ(governor_in(folder, &found, 8), "a-gover");
    EXPECT_TRUE(found);
}

} // namespace

namespace {

using FrequencyFactsTest = CpuFolderTest;

// Unlike governor_in, this has no flag: the governor is named even when it is "performance"
// everywhere, and an empty text means none could be read.
std::string governor_of(const std::string& folder) {
    char governor[32];
    std::memset(governor, 'x', sizeof governor);
    get_frequency_governor(folder.c_str(), governor, sizeof governor);
    return governor;
}

// Sixteen bytes hold fifteen characters and the terminator, which is why the long name below ends
// at "a-driver-with-a".
std::string driver_of(const std::string& folder) {
    char driver[16];
    std::memset(driver, 'x', sizeof driver);
    get_frequency_driver(folder.c_str(), driver, sizeof driver);
    return driver;
}

TEST_F(FrequencyFactsTest, TheGovernorIsTheOddOneOutElseTheCommonOne) {
    EXPECT_EQ(governor_of(folder), "") << "a virtual machine shows none";
    set_governor("cpu0", "performance\n");
    set_governor("cpu1", "performance\n");
    EXPECT_EQ(governor_of(folder), "performance");
    // One processor that differs is enough to replace the common answer, although two others still
    // say "performance".
    set_governor("cpu7", "powersave\n");
    EXPECT_EQ(governor_of(folder), "powersave");
}

TEST_F(FrequencyFactsTest, TheDriverIsTheFirstOneThatCanBeRead) {
    EXPECT_EQ(driver_of(folder), "");
    // An empty driver file does not end the search, so cpu2 answers here.
    set_driver("cpu1", "");
    set_driver("cpu2", "intel_pstate\n");
    set_driver("cpu3", "acpi-cpufreq\n");
    EXPECT_EQ(driver_of(folder), "intel_pstate");
    // Written last but read first: the lowest processor number decides, not the order in which the
    // files were made.
    set_driver("cpu0", "a-driver-with-a-long-name\n");
    EXPECT_EQ(driver_of(folder), "a-driver-with-a");
}

} // namespace
