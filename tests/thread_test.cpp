// Threads and the engine's clock.
#include "core/clock.h"
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sched.h>

#include <algorithm>
#include <vector>

using namespace tamrel;

namespace {

// The increment is plain, not atomic: each thread gets a counter of its own, and the test reads
// the counters only after the joins.
void* add_one(void* argument) {
    ++*static_cast<int*>(argument);
    return argument;
}

TEST(ThreadTest, JoinWaitsForEveryThreadAndReleasesTheHandle) {
    int counters[8] = {};
    ThreadHandle* handles[8];
    for (int i = 0; i < 8; ++i) {
        handles[i] = thread_init(add_one, &counters[i], nullptr, 0);
        ASSERT_NE(handles[i], nullptr) << "errno " << errno;
    }
    // All the joins come before the first counter is read, because the join is what makes a
    // thread's increment visible here.
    for (ThreadHandle* handle : handles) {
        thread_join(handle);
    }
    for (int counter : counters) {
        EXPECT_EQ(counter, 1);
    }
}

void* raise_flag(void* argument) {
    // The release store pairs with the acquire load in the test's waiting loop, so the two threads
    // share the flag without a data race.
    __atomic_store_n(static_cast<int*>(argument), 1, __ATOMIC_RELEASE);
    return argument;
}

TEST(ThreadTest, ThreadThatEndedBeforeJoinIsStillJoined) {
    int flag = 0;
    ThreadHandle* handle = thread_init(raise_flag, &flag, nullptr, 0);
    ASSERT_NE(handle, nullptr);
    // Spins until the thread's store is seen, so the join comes after the entry has done its work.
    while (__atomic_load_n(&flag, __ATOMIC_ACQUIRE) == 0) {
    }
    thread_join(handle);
    EXPECT_EQ(flag, 1);
}

void* note_cpu(void* argument) {
    *static_cast<int*>(argument) = sched_getcpu();
    return argument;
}

TEST(ThreadTest, ThreadGivenACpuRunsOnIt) {
    cpu_set_t mask;
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    // Walks down from the largest number a cpu_set_t holds to the highest CPU this process may
    // use. CPU numbers cannot be assumed, since the mask may leave some out.
    int last = CPU_SETSIZE - 1;
    while (!CPU_ISSET(static_cast<std::size_t>(last), &mask)) {
        --last;
    }
    int seen = -1;
    ThreadHandle* handle = thread_init(note_cpu, &seen, &last, 1);
    ASSERT_NE(handle, nullptr);
    // Both error fields start at -1, so the zeros expected below must have been written by the
    // join.
    ThreadCpus ran = {{}, -1, -1};
    thread_join_noting_cpus(handle, &ran);
    EXPECT_EQ(seen, last);
    // The thread read back the binding it started with.
    EXPECT_EQ(ran.cpus, std::vector<int>{last});
    EXPECT_EQ(ran.read_error, 0);
    EXPECT_EQ(ran.binding_error, 0);
}

// A thread given several CPUs (a core's) runs on one of them.
TEST(ThreadTest, ThreadGivenSeveralCpusRunsOnOneOfThem) {
    cpu_set_t mask;
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    std::vector<int> cpus;
    // Takes the two lowest CPUs of the mask, or one where the mask has only one; the check below
    // holds either way.
    for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu) {
        if (CPU_ISSET(static_cast<std::size_t>(cpu), &mask)) {
            cpus.push_back(cpu);
        }
    }
    int seen = -1;
    ThreadHandle* handle = thread_init(note_cpu, &seen, cpus.data(), static_cast<int>(cpus.size()));
    ASSERT_NE(handle, nullptr);
    thread_join(handle);
    EXPECT_NE(std::find(cpus.begin(), cpus.end(), seen), cpus.end()) << "ran on CPU " << seen;
}

TEST(ThreadTest, ThreadWhoseCpuCannotBeHadRunsUnbound) {
    cpu_set_t mask;
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    for (int cpu : {CPU_SETSIZE - 1, CPU_SETSIZE, 1 << 20}) {
        // A CPU of the mask could be bound, so it is no case for this test. The range is tested
        // first, so CPU_ISSET is asked only about numbers a cpu_set_t has room for.
        if (cpu < CPU_SETSIZE && CPU_ISSET(static_cast<std::size_t>(cpu), &mask)) {
            continue;
        }
        int seen = -1;
        ThreadHandle* handle = thread_init(note_cpu, &seen, &cpu, 1);
        ASSERT_NE(handle, nullptr) << "CPU " << cpu;
        ThreadCpus ran = {{}, -1, 0};
        thread_join_noting_cpus(handle, &ran);
        EXPECT_TRUE(seen >= 0 && CPU_ISSET(static_cast<std::size_t>(seen), &mask)) << "CPU " << cpu;
        // It says so: the binding was refused, and it ran on every CPU of the mask.
        EXPECT_EQ(ran.binding_error, EINVAL) << "CPU " << cpu;
        EXPECT_EQ(ran.read_error, 0);
        EXPECT_EQ(ran.cpus.size(), static_cast<std::size_t>(CPU_COUNT(&mask))) << "CPU " << cpu;
    }
}

TEST(ClockTest, SecondsAndFractionsAdd) {
    // The second argument is in nanoseconds: 250000000 of them are a quarter of a second.
    // EXPECT_EQ compares the doubles exactly.
    EXPECT_EQ(clock_seconds(100, 250000000), 100.25);
    EXPECT_EQ(clock_seconds(0, 1000), 0.000001);
    EXPECT_EQ(clock_seconds(7, 0), 7.0);
}

TEST(ClockTest, ClockNeverRunsBackwards) {
    double previous = thread_clock();
    for (int i = 0; i < 100000; ++i) {
        const double now = thread_clock();
        // Equal readings pass, since two calls may fall within one tick of the clock.
        ASSERT_GE(now, previous);
        previous = now;
    }
}

} // namespace
