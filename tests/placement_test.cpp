// The placement rule over saved topologies (tests/data/topology, hwloc XML), and the reading of
// a topology through hwloc.
#include "placement.h"
#include "platform/topology.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace tamrel;

namespace {

using Cpus = std::vector<int>;

std::string saved(const char* name) {
    return std::string(TB_TEST_DATA_DIR) + "/topology/" + name + ".xml";
}

Topology read_saved(const char* name) {
    Topology topology;
    EXPECT_TRUE(get_topology_from_xml(saved(name).c_str(), &topology))
        << name << ": " << topology.problem;
    return topology;
}

Cpus range(int first, int last) {
    Cpus cpus;
    for (int cpu = first; cpu <= last; ++cpu) {
        cpus.push_back(cpu);
    }
    return cpus;
}

// One thread's expected place: its CPUs and the index of their kind of core.
struct Place {
    Cpus cpus;
    int kind;
};

struct SavedMachine {
    const char* name;
    // The CPUs the process may use.
    Cpus usable;
    std::vector<Place> one;
    std::vector<Place> four;
    // As many threads as usable CPUs.
    std::vector<Place> all;
};

std::vector<Place> singles(const Cpus& cpus, const std::vector<int>& kinds) {
    std::vector<Place> places;
    for (std::size_t i = 0; i < cpus.size(); ++i) {
        places.push_back({{cpus[i]}, kinds[i]});
    }
    return places;
}

// hybrid: CPUs 0-1 and 2-3 are the two fast cores (kind 1, IntelCore), 4-11 eight slow ones
// (kind 0). little_first: little cores 0-3 (kind 0), big 4-7 (kind 1). two_sockets: core n is
// CPUs n and n + 6, cores 0-2 on the first package. smt4: cores of CPUs 0-3, 4-7, 8-11. flat:
// eight cores of one CPU. The narrowed mask leaves the hybrid machine one fast core and four
// slow ones.
const SavedMachine SAVED_MACHINES[] = {
    {"hybrid",
     range(0, 11),
     {{range(0, 3), 1}},
     {{{0, 1}, 1}, {{2, 3}, 1}, {{4}, 0}, {{5}, 0}},
     singles({0, 2, 4, 5, 6, 7, 8, 9, 10, 11, 1, 3}, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1})},
    {"little_first",
     range(0, 7),
     {{range(4, 7), 1}},
     singles({4, 5, 6, 7}, {1, 1, 1, 1}),
     singles({4, 5, 6, 7, 0, 1, 2, 3}, {1, 1, 1, 1, 0, 0, 0, 0})},
    {"two_sockets",
     range(0, 11),
     {{range(0, 11), 0}},
     {{{0, 6}, 0}, {{1, 7}, 0}, {{2, 8}, 0}, {{3, 9}, 0}},
     singles(range(0, 11), std::vector<int>(12, 0))},
    {"smt4",
     range(0, 11),
     {{range(0, 11), 0}},
     {{{0}, 0}, {range(4, 7), 0}, {range(8, 11), 0}, {{1}, 0}},
     singles({0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11}, std::vector<int>(12, 0))},
    {"flat",
     range(0, 7),
     {{range(0, 7), 0}},
     singles({0, 1, 2, 3}, {0, 0, 0, 0}),
     singles(range(0, 7), std::vector<int>(8, 0))},
    {"hybrid",
     range(2, 7),
     {{{2, 3}, 1}},
     {{{2, 3}, 1}, {{4}, 0}, {{5}, 0}, {{6}, 0}},
     singles({2, 4, 5, 6, 7, 3}, {1, 0, 0, 0, 0, 1})},
};

void expect_places(const std::vector<ThreadPlacement>& got, const std::vector<Place>& expected,
                   const Cpus& usable, const std::string& what) {
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].cpus, expected[i].cpus) << what << ", thread " << i;
        EXPECT_EQ(got[i].core_kind, expected[i].kind) << what << ", thread " << i;
        // A thread allowed every usable CPU starts unbound; every other one is bound.
        EXPECT_EQ(got[i].bound, got[i].cpus != usable) << what << ", thread " << i;
    }
}

TEST(PlacementTest, SavedMachinesPlaceOneFourAndAllThreadsByTheRule) {
    for (const SavedMachine& machine : SAVED_MACHINES) {
        const Topology topology = read_saved(machine.name);
        const std::string what =
            std::string(machine.name) + " on " + std::to_string(machine.usable.size()) + " CPUs";
        const int all = static_cast<int>(machine.usable.size());
        expect_places(placement_threads(topology, machine.usable, 1, TB_PLACEMENT_TOPOLOGY),
                      machine.one, machine.usable, what + ", 1 thread");
        expect_places(placement_threads(topology, machine.usable, 4, TB_PLACEMENT_TOPOLOGY),
                      machine.four, machine.usable, what + ", 4 threads");
        expect_places(placement_threads(topology, machine.usable, all, TB_PLACEMENT_TOPOLOGY),
                      machine.all, machine.usable, what + ", all threads");
    }
}

// Past one thread per CPU the threads go round the CPUs again in the same order, so every CPU
// carries as many threads as any other, give or take one.
TEST(PlacementTest, MoreThreadsThanCpusShareThemEvenly) {
    const Topology topology = read_saved("smt4");
    const Cpus usable = range(0, 11);
    const auto places = placement_threads(topology, usable, 26, TB_PLACEMENT_TOPOLOGY);
    ASSERT_EQ(places.size(), 26U);
    std::vector<int> threads_on(12, 0);
    for (const ThreadPlacement& place : places) {
        ASSERT_EQ(place.cpus.size(), 1U);
        ++threads_on[static_cast<std::size_t>(place.cpus[0])];
    }
    for (int cpu = 0; cpu < 12; ++cpu) {
        EXPECT_EQ(threads_on[static_cast<std::size_t>(cpu)], cpu == 0 || cpu == 4 ? 3 : 2)
            << "CPU " << cpu;
    }
}

// Without a topology, and under a topology that holds none of the usable CPUs, the threads of a
// run of several are bound one per CPU in the mask's order and a lone thread is unbound: the
// rule before the topology. The scheduler's placement leaves every thread unbound.
TEST(PlacementTest, WithoutATopologyThreadsGoInTheMasksOrder) {
    const Topology unknown{};
    const Topology hybrid = read_saved("hybrid");
    const Cpus usable = {3, 5, 9};
    for (const Topology* topology : {&unknown, &hybrid}) {
        const Cpus elsewhere = topology == &hybrid ? Cpus{20, 21} : usable;
        const auto four = placement_threads(*topology, elsewhere, 4, TB_PLACEMENT_TOPOLOGY);
        ASSERT_EQ(four.size(), 4U);
        for (std::size_t i = 0; i < four.size(); ++i) {
            EXPECT_EQ(four[i].cpus, Cpus{elsewhere[i % elsewhere.size()]});
            EXPECT_TRUE(four[i].bound);
            EXPECT_EQ(four[i].core_kind, -1);
        }
        const auto one = placement_threads(*topology, elsewhere, 1, TB_PLACEMENT_TOPOLOGY);
        ASSERT_EQ(one.size(), 1U);
        EXPECT_FALSE(one[0].bound);
        EXPECT_EQ(one[0].cpus, elsewhere);
        EXPECT_FALSE(placement_topology_fits(*topology, elsewhere));
    }
    EXPECT_TRUE(placement_topology_fits(hybrid, usable));
    EXPECT_TRUE(placement_threads(hybrid, usable, 0, TB_PLACEMENT_TOPOLOGY).empty());
}

// A topology that leaves out a usable CPU (one of CPUs 4-7 alone, or of 0-2 and 40, under a
// mask of 0-7) places nothing: the threads go one per CPU in the mask's order, of no known kind,
// so no CPU is left idle while two threads share one.
TEST(PlacementTest, ATopologyWithoutEveryUsableCpuFallsBackToTheMasksOrder) {
    for (const char* name : {"partial", "beyond_mask"}) {
        const Topology topology = read_saved(name);
        EXPECT_FALSE(placement_topology_fits(topology, range(0, 7))) << name;
        const auto eight = placement_threads(topology, range(0, 7), 8, TB_PLACEMENT_TOPOLOGY);
        ASSERT_EQ(eight.size(), 8U) << name;
        for (int cpu = 0; cpu < 8; ++cpu) {
            EXPECT_EQ(eight[static_cast<std::size_t>(cpu)].cpus, Cpus{cpu}) << name;
            EXPECT_EQ(eight[static_cast<std::size_t>(cpu)].core_kind, -1) << name;
        }
    }
    // CPUs beyond the mask are no matter when every usable one is listed.
    EXPECT_TRUE(placement_topology_fits(read_saved("beyond_mask"), range(0, 2)));
}

// Hand-made topologies that hwloc could give from a damaged file: cores that share a CPU, and
// CPUs of no kind. A CPU goes to the first core that lists it, so no thread gets it twice and no
// two threads share it while another is free; a CPU of no kind has no kind in the record (-1),
// after the known kinds.
TEST(PlacementTest, SharedCpusGoToOneCoreAndCpusOfNoKindComeLast) {
    Topology overlapping{};
    overlapping.known = true;
    overlapping.kinds = {{range(0, 3), 0, ""}};
    overlapping.kinds_ranked = true;
    overlapping.core_list = {{{0, 1}, 0}, {{1, 2}, 0}, {{3}, 0}};
    const auto one = placement_threads(overlapping, range(0, 3), 1, TB_PLACEMENT_TOPOLOGY);
    ASSERT_EQ(one.size(), 1U);
    EXPECT_EQ(one[0].cpus, range(0, 3));
    expect_places(placement_threads(overlapping, range(0, 3), 4, TB_PLACEMENT_TOPOLOGY),
                  singles({0, 2, 3, 1}, {0, 0, 0, 0}), range(0, 3), "overlapping cores");

    Topology kindless = overlapping;
    kindless.kinds = {{{2, 3}, 1, "big"}};
    kindless.core_list = {{{0}, -1}, {{1}, -1}, {{2}, 0}, {{3}, 0}};
    expect_places(placement_threads(kindless, range(0, 3), 4, TB_PLACEMENT_TOPOLOGY),
                  singles({2, 3, 0, 1}, {0, 0, -1, -1}), range(0, 3), "CPUs of no kind");
}

// The record keeps where the threads found themselves: a thread that ran elsewhere than planned
// is recorded there, with the kind of its CPUs, and gets a sentence; one that ran where planned
// gets none.
TEST(PlacementTest, RecordOfARunSaysWhereItsThreadsRan) {
    PlacementRecord record{};
    record.topology = read_saved("little_first");
    record.usable = range(0, 7);
    const auto planned =
        placement_threads(record.topology, record.usable, 2, TB_PLACEMENT_TOPOLOGY);
    ASSERT_EQ(planned.size(), 2U);
    const std::vector<ThreadCpus> ran = {{{4}, 0, 0}, {range(0, 7), 0, EINVAL}};
    placement_record_run(&record, TB_OPTIMIZED, TB_RUN_MULTI_CORE, planned, ran);
    const std::vector<ThreadPlacement>& recorded = record.runs[TB_OPTIMIZED][TB_RUN_MULTI_CORE];
    ASSERT_EQ(recorded.size(), 2U);
    EXPECT_EQ(recorded[0].cpus, Cpus{4});
    EXPECT_EQ(recorded[0].core_kind, 1);
    EXPECT_EQ(recorded[1].cpus, range(0, 7));
    EXPECT_EQ(recorded[1].core_kind, -1) << "CPUs of both kinds";
    ASSERT_EQ(record.misplaced.size(), 1U);
    EXPECT_EQ(record.misplaced[0],
              "thread 2 of the Optimized Multi core run was placed on CPU 5 but ran on CPUs 0-7: "
              "the system refused its binding (Invalid argument)");
}

TEST(PlacementTest, SchedulersPlacementLeavesEveryThreadUnbound) {
    const Topology hybrid = read_saved("hybrid");
    for (const Cpus& usable : {range(0, 11), range(4, 11)}) {
        const auto places = placement_threads(hybrid, usable, 4, TB_PLACEMENT_SCHEDULER);
        ASSERT_EQ(places.size(), 4U);
        for (const ThreadPlacement& place : places) {
            EXPECT_FALSE(place.bound);
            EXPECT_EQ(place.cpus, usable);
            // CPUs of both kinds have no one kind; the slow cores alone have theirs.
            EXPECT_EQ(place.core_kind, usable.front() == 0 ? -1 : 0);
        }
    }
}

TEST(TopologyTest, SavedHybridMachineReadsAsHwlocDescribesIt) {
    const Topology topology = read_saved("hybrid");
    EXPECT_EQ(topology.packages, 1);
    EXPECT_EQ(topology.numa_nodes, 1);
    EXPECT_EQ(topology.cores, 10);
    EXPECT_EQ(topology.logical_cpus, 12);
    ASSERT_EQ(topology.kinds.size(), 2U);
    EXPECT_TRUE(topology.kinds_ranked);
    EXPECT_EQ(topology.kinds[0].cpus, range(4, 11));
    EXPECT_EQ(topology.kinds[0].name, "IntelAtom");
    EXPECT_EQ(topology.kinds[0].efficiency, 0);
    EXPECT_EQ(topology.kinds[1].cpus, range(0, 3));
    EXPECT_EQ(topology.kinds[1].name, "IntelCore");
    EXPECT_EQ(topology.kinds[1].efficiency, 1);
    // Each cache entry: level, type, size, CPUs sharing each, how many of them.
    ASSERT_EQ(topology.caches.size(), 5U);
    const struct {
        int level;
        std::string type;
        long long size;
        int count;
        int instances;
    } expected[] = {{1, "data", 49152, 1, 8},
                    {1, "data", 49152, 2, 2},
                    {2, "unified", 1310720, 2, 2},
                    {2, "unified", 2097152, 4, 2},
                    {3, "unified", 12582912, 12, 1}};
    for (std::size_t i = 0; i < topology.caches.size(); ++i) {
        const TopologyCache& cache = topology.caches[i];
        EXPECT_EQ(cache.level, expected[i].level) << i;
        EXPECT_EQ(cache.type, expected[i].type) << i;
        EXPECT_EQ(cache.size_bytes, expected[i].size) << i;
        EXPECT_EQ(cache.count, expected[i].count) << i;
        EXPECT_EQ(cache.instances, expected[i].instances) << i;
    }
    ASSERT_EQ(topology.core_list.size(), 10U);
    EXPECT_EQ(topology.core_list[0].cpus, (Cpus{0, 1}));
    EXPECT_EQ(topology.core_list[0].kind, 1);
    EXPECT_EQ(topology.core_list[9].cpus, Cpus{11});
    EXPECT_EQ(topology.core_list[9].kind, 0);
}

// A machine whose system names no kind of core is one kind of all its CPUs, ranked; two
// packages count their NUMA nodes.
TEST(TopologyTest, MachineWithoutKindsIsOneKind) {
    const Topology topology = read_saved("two_sockets");
    EXPECT_EQ(topology.packages, 2);
    EXPECT_EQ(topology.numa_nodes, 2);
    EXPECT_EQ(topology.cores, 6);
    ASSERT_EQ(topology.kinds.size(), 1U);
    EXPECT_EQ(topology.kinds[0].cpus, range(0, 11));
    EXPECT_TRUE(topology.kinds[0].name.empty());
    EXPECT_TRUE(topology.kinds_ranked);
}

// A named input is used or refused, never replaced by this machine's topology: a saved system
// tree must be a folder that holds one ("/" does), an XML file a regular file that holds one. A
// FIFO is refused before it is opened, so nothing waits for a writer.
TEST(TopologyTest, ANamedTopologyIsUsedOrRefused) {
    const std::string fifo = testing::TempDir() + "topology_fifo";
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string empty = testing::TempDir() + "topology_empty";
    mkdir(empty.c_str(), 0700);
    const std::string little = saved("little_first");
    const struct {
        const char* fsroot;
        const char* xml;
        const char* problem;
    } cases[] = {
        {nullptr, little.c_str(), ""},
        {nullptr, TB_TEST_DATA_DIR "/report_full_1.txt",
         "HWLOC_XMLFILE holds no topology hwloc can read"},
        {nullptr, TB_TEST_DATA_DIR "/topology/missing.xml",
         "cannot open HWLOC_XMLFILE: No such file or directory"},
        {nullptr, "", "cannot open HWLOC_XMLFILE: No such file or directory"},
        {nullptr, fifo.c_str(), "HWLOC_XMLFILE names a FIFO, not a regular file"},
        {nullptr, TB_TEST_DATA_DIR, "HWLOC_XMLFILE names a folder, not a regular file"},
        {"/", little.c_str(), ""},
        {little.c_str(), nullptr, "HWLOC_FSROOT names a regular file, not a folder"},
        {"/nonexistent", nullptr, "cannot open HWLOC_FSROOT: No such file or directory"},
        {empty.c_str(), nullptr, "HWLOC_FSROOT holds no topology hwloc can read"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.fsroot != nullptr ? c.fsroot : "-") + " " +
                                 (c.xml != nullptr ? c.xml : "-");
        // hwloc reads the variables too; this test runs no other thread.
        for (const auto& variable :
             {std::make_pair("HWLOC_FSROOT", c.fsroot), std::make_pair("HWLOC_XMLFILE", c.xml)}) {
            if (variable.second != nullptr) {
                setenv(variable.first, variable.second, 1);
            } else {
                unsetenv(variable.first);
            }
        }
        Topology topology;
        EXPECT_EQ(get_topology(&topology), c.problem[0] == '\0') << what;
        EXPECT_EQ(topology.known, c.problem[0] == '\0') << what;
        EXPECT_EQ(topology.problem, c.problem) << what;
    }
    unsetenv("HWLOC_FSROOT");
    unsetenv("HWLOC_XMLFILE");
    Topology topology;
    EXPECT_FALSE(get_topology_from_xml(TB_TEST_DATA_DIR "/topology/missing.xml", &topology));
    EXPECT_EQ(topology.problem, "cannot open the topology file: No such file or directory");
    std::remove(fifo.c_str());
    rmdir(empty.c_str());
}

} // namespace
