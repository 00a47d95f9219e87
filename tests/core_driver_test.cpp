// The engine thread's driver: progress calls, what it leaves alone in the argument block, and its
// guards against bad clock readings, counter overflow and missing records.
#include "core_testing.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <pthread.h>

#include <climits>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Short enough for sanitizer builds: every measurement asks for a millisecond.
const double kTinyExecutionTime = 0.001;

struct ProgressLog {
    std::vector<std::pair<int, int>> calls;
};

int record_progress(void* data, int current_kernel, int current_run) {
    static_cast<ProgressLog*>(data)->calls.emplace_back(current_kernel, current_run);
    return 0;
}

tb_core_args_t make_args(double execution_time, ProgressLog* log) {
    tb_core_args_t args{};
    args.execution_time = execution_time;
    if (log != nullptr) {
        args.callback_handler.data = log;
        args.callback_handler.callback = record_progress;
    }
    return args;
}

TEST(DriverTest, UnoptimisedEntryReportsAllSeventyTwoKernelsInOrder) {
    ProgressLog log;
    tb_core_args_t args = make_args(kTinyExecutionTime, &log);
    benchmark_core_nonoptimized(&args);
    ASSERT_EQ(log.calls.size(), 72u);
    for (int run = 0; run < 3; run++) {
        for (int kernel = 1; kernel <= 24; kernel++) {
            EXPECT_EQ(log.calls[static_cast<size_t>(run * 24 + kernel - 1)],
                      std::make_pair(kernel, run));
        }
    }
    for (double speed : args.results.kernels) {
        EXPECT_TRUE(std::isfinite(speed));
    }
}

TEST(DriverTest, OptimisedEntryWithoutCallbackReportsNothingAndWritesOnlyTheSpeeds) {
    ProgressLog log;
    tb_core_args_t args = make_args(kTinyExecutionTime, &log);
    args.callback_handler.callback = nullptr; // data without a callback: no call
    args.results.valid = 7;
    args.results.score = 1.5;
    args.results.ratio = 2.5;
    args.results.maximum = 3.5;
    args.results.average = 4.5;
    args.results.geometric = 5.5;
    args.results.harmonic = 6.5;
    args.results.minimum = 7.5;
    benchmark_core_optimized(&args);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(args.results.valid, 7);
    EXPECT_EQ(args.results.score, 1.5);
    EXPECT_EQ(args.results.ratio, 2.5);
    EXPECT_EQ(args.results.maximum, 3.5);
    EXPECT_EQ(args.results.average, 4.5);
    EXPECT_EQ(args.results.geometric, 5.5);
    EXPECT_EQ(args.results.harmonic, 6.5);
    EXPECT_EQ(args.results.minimum, 7.5);
    int measured = 0;
    for (double speed : args.results.kernels) {
        measured += speed != 0.0 ? 1 : 0;
    }
    EXPECT_EQ(measured, 24);
}

TEST(DriverTest, MissingRecordLeavesTheSpeedsAtZero) {
    for (const EngineBuild* build : {&unoptimized_build(), &optimized_build()}) {
        for (int missing = 0; missing < 3; missing++) {
            EngineRecords records;
            ProgressLog log;
            tb_core_args_t args = make_args(kTinyExecutionTime, &log);
            build->run_engine(&args, missing == 0 ? nullptr : records.work,
                              missing == 1 ? nullptr : records.loop,
                              missing == 2 ? nullptr : records.run);
            for (double speed : args.results.kernels) {
                EXPECT_EQ(speed, 0.0) << build->name << ", record " << missing;
            }
            EXPECT_TRUE(log.calls.empty());
        }
    }
}

// A negative or NaN time per kernel must still end: every kernel gets at least one batch.
TEST(DriverTest, UnusableExecutionTimesStillEnd) {
    const double times[] = {-1.0, std::numeric_limits<double>::quiet_NaN(), 0.0};
    for (double time : times) {
        tb_core_args_t args = make_args(time, nullptr);
        benchmark_core_optimized(&args);
        SUCCEED() << time;
    }
}

TEST(DriverGuardTest, BatchCountIsAtLeastOneAndNeverOverflowsTheRepetitionProduct) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const long repetitions = 70 * 1600; // the largest repetitions_per_batch of a measured pass
    struct Case {
        double estimate;
        long expected;
    };
    const Case cases[] = {
        {-5.0, 1},
        {-inf, 1},
        {nan, 1},
        {0.0, 1},
        {0.999, 1},
        {1.0, 2},
        {41.7, 42},
        {1e300, LONG_MAX / repetitions},
        {inf, LONG_MAX / repetitions},
        {static_cast<double>(LONG_MAX / repetitions), LONG_MAX / repetitions},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core_o0::batch_count(c.estimate, repetitions), c.expected) << c.estimate;
        EXPECT_EQ(core_o3::batch_count(c.estimate, repetitions), c.expected) << c.estimate;
    }
    // With a single repetition the bound is the counter's own range.
    EXPECT_EQ(core_o0::batch_count(1e30, 1), LONG_MAX);
    EXPECT_EQ(core_o0::batch_count(9.2e18, 1), 9200000000000000001L);
    EXPECT_EQ(core_o0::batch_count(9.3e18, 1), LONG_MAX);
}

TEST(DriverGuardTest, OverheadRoundsStopGrowingBeforeTheCounterOverflows) {
    long calls = 1000;
    for (int round = 0; round < 19; round++) {
        const long grown = core_o0::grown_call_count(calls, 10);
        ASSERT_GE(grown, calls);
        calls = grown;
    }
    EXPECT_EQ(calls, 1000000000000000000L);
    EXPECT_EQ(core_o3::grown_call_count(LONG_MAX / 2 + 1, 2), LONG_MAX / 2 + 1);
    EXPECT_EQ(core_o3::grown_call_count(LONG_MAX / 2, 2), LONG_MAX / 2 * 2);
}

TEST(DriverGuardTest, PerCallOverheadIsNeverNegativeOrNotFinite) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(core_o0::per_call_overhead(0.25, 1000), 0.00025);
    EXPECT_EQ(core_o0::per_call_overhead(-0.25, 1000), 0.0);
    EXPECT_EQ(core_o3::per_call_overhead(nan, 1000), 0.0);
    EXPECT_EQ(core_o3::per_call_overhead(inf, 1000), 0.0);
}

// A time per kernel so long that every round multiplies by ten: the folded loop of the optimised
// build would otherwise run repetitions_per_batch past the signed range (UBSan traps on that).
TEST(DriverGuardTest, OverheadMeasurementStaysSoundWhateverTheCompilerMadeOfTheLoop) {
    for (const EngineBuild* build : {&unoptimized_build(), &optimized_build()}) {
        EngineRecords records;
        records.run->seconds_per_kernel = 1e300;
        build->measure_overhead(records.work, records.loop, records.run);
        EXPECT_GE(records.loop->repetitions_per_batch, 1000) << build->name;
        EXPECT_GE(records.loop->call_overhead, 0.0) << build->name;
        EXPECT_TRUE(std::isfinite(records.loop->call_overhead)) << build->name;
        EXPECT_LT(records.loop->call_overhead, 1e-6) << build->name;
        std::printf("%s: %ld bookkeeping calls in the last round, %.3g s per call\n", build->name,
                    records.loop->repetitions_per_batch, records.loop->call_overhead);
    }
}

// A thread descheduled during an early, short overhead round: the round ends the measurement by
// its length, but the interruption must not be charged to the calls.
void sleep_through_signal(int) {
    const timespec pause = {0, 300000000};
    nanosleep(&pause, nullptr);
}

void* measure_optimised_overhead(void* records) {
    EngineRecords* engine = static_cast<EngineRecords*>(records);
    optimized_build().measure_overhead(engine->work, engine->loop, engine->run);
    return nullptr;
}

TEST(DriverGuardTest, InterruptedOverheadRoundIsNotChargedToTheCalls) {
    struct sigaction action = {};
    struct sigaction previous = {};
    action.sa_handler = sleep_through_signal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    EngineRecords records;
    records.run->seconds_per_kernel = 0.5;
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, measure_optimised_overhead, &records), 0);
    // About a millisecond in, the rounds hold around a million calls: a 0.3 s interruption then
    // reads as a few hundred nanoseconds per call, against about one for the real calls.
    const timespec wait = {0, 1000000};
    nanosleep(&wait, nullptr);
    pthread_kill(thread, SIGUSR1);
    pthread_join(thread, nullptr);
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_LT(records.loop->call_overhead, 1e-8)
        << records.loop->repetitions_per_batch << " calls in the last round";
}

} // namespace
