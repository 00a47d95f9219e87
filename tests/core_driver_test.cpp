// The engine thread's driver: progress calls, what it leaves alone in the argument block, and its
// guards against unusable times, interrupted clock readings, a shared processor, overhead beyond a
// kernel's time, counter overflow and missing records; the verification pass, and both entries when
// their records cannot be had.
#include "core_testing.h"
#include "engines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace tamrel;

namespace {

// The copy of the optimised engine that this machine runs as the Optimized build.
void* optimized_entry(void* benchmark_args) {
    return engine_of_machine()->thread_entry(benchmark_args);
}

void optimized_verify_entry(tb_core_verification_t* verification) {
    engine_of_machine()->verify_entry(verification);
}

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
    args.status = 99;
    optimized_entry(&args);
    EXPECT_EQ(args.status, 0);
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
    for (const EngineInternals* build : {&unoptimized_build(), &optimized_build()}) {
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

// An allocator that fails from its fail_at-th call on and counts the calls; the tests call the
// entries on their own thread.
int g_allocations = 0;
int g_fail_at = 0;

void* allocate_failing_at_k(size_t count, size_t size) {
    return ++g_allocations >= g_fail_at ? nullptr : calloc(count, size);
}

// Each of the three records missing in turn: the entry gives back those it got (the leak checker
// of the sanitizer build sees any it keeps), reports nothing and leaves the speeds alone.
TEST(DriverTest, EntryWithoutItsRecordsMeasuresNothingAndSaysSo) {
    for (auto* entry : {benchmark_core_nonoptimized, optimized_entry}) {
        for (int fail_at = 1; fail_at <= 3; fail_at++) {
            ProgressLog log;
            tb_core_args_t args = make_args(kTinyExecutionTime, &log);
            args.allocate_zeroed = allocate_failing_at_k;
            args.results.kernels[3] = 2.5;
            g_allocations = 0;
            g_fail_at = fail_at;
            entry(&args);
            EXPECT_EQ(args.status, ENOMEM) << "allocation " << fail_at;
            EXPECT_EQ(g_allocations, 3) << "allocation " << fail_at;
            EXPECT_TRUE(log.calls.empty());
            EXPECT_EQ(args.results.kernels[3], 2.5);
            EXPECT_EQ(args.results.kernels[0], 0.0);
        }
    }
}

// Every record that the pair gave is released once, with the size it was allocated with.
struct MemoryLedger {
    std::vector<std::pair<void*, size_t>> given;
    std::vector<std::pair<void*, size_t>> released;
};
MemoryLedger g_ledger;

void* allocate_into_ledger(size_t count, size_t size) {
    void* memory = calloc(count, size);
    g_ledger.given.emplace_back(memory, count * size);
    return memory;
}

void release_into_ledger(void* memory, size_t size) {
    g_ledger.released.emplace_back(memory, size);
    free(memory);
}

TEST(DriverTest, EntriesReleaseTheirRecordsThroughThePairedFunction) {
    for (auto* entry : {benchmark_core_nonoptimized, optimized_entry}) {
        g_ledger = MemoryLedger();
        tb_core_args_t args = make_args(kTinyExecutionTime, nullptr);
        args.allocate_zeroed = allocate_into_ledger;
        args.release = release_into_ledger;
        entry(&args);
        EXPECT_EQ(args.status, 0);
        std::sort(g_ledger.given.begin(), g_ledger.given.end());
        std::sort(g_ledger.released.begin(), g_ledger.released.end());
        EXPECT_EQ(g_ledger.given.size(), 3U);
        EXPECT_EQ(g_ledger.released, g_ledger.given);
    }
    for (auto* verify : {benchmark_verify_nonoptimized, optimized_verify_entry}) {
        g_ledger = MemoryLedger();
        tb_core_verification_t pass{};
        pass.allocate_zeroed = allocate_into_ledger;
        pass.release = release_into_ledger;
        verify(&pass);
        EXPECT_EQ(pass.status, 0);
        std::sort(g_ledger.given.begin(), g_ledger.given.end());
        std::sort(g_ledger.released.begin(), g_ledger.released.end());
        EXPECT_EQ(g_ledger.released, g_ledger.given);
    }
}

tb_core_verification_t verification_of(void (*entry)(tb_core_verification_t*),
                                       tb_core_allocate_t allocate = nullptr) {
    tb_core_verification_t pass;
    std::memset(&pass, 0, sizeof pass);
    pass.status = 99;
    pass.allocate_zeroed = allocate;
    entry(&pass);
    return pass;
}

TEST(VerificationPassTest, WithoutItsRecordsItComputesNothingAndSaysSo) {
    for (auto* entry : {benchmark_verify_nonoptimized, optimized_verify_entry}) {
        for (int fail_at = 1; fail_at <= 3; fail_at++) {
            g_allocations = 0;
            g_fail_at = fail_at;
            const tb_core_verification_t pass = verification_of(entry, allocate_failing_at_k);
            EXPECT_EQ(pass.status, ENOMEM) << "allocation " << fail_at;
            EXPECT_EQ(pass.checksums[0][0], 0.0);
            EXPECT_EQ(pass.flops[2][23], 0.0);
        }
    }
}

// The pass is the measured path with fixed counts: run_kernels over each section with the
// repetition multiplier 1 and the pass's batches gives the same checksums and counted operations,
// bit for bit, in both builds.
TEST(VerificationPassTest, ComputesWhatAPassOfTheKernelRunnerComputesWithItsCounts) {
    const struct {
        const EngineInternals* build;
        void (*verify)(tb_core_verification_t*);
    } builds[] = {{&unoptimized_build(), tb_core_test_verify_o0},
                  {&optimized_build(), tb_core_test_verify_o3}};
    for (const auto& b : builds) {
        const tb_core_verification_t pass = verification_of(b.verify);
        ASSERT_EQ(pass.status, 0) << b.build->name;
        EngineRecords records;
        records.loop->repetition_multiplier = 1;
        for (long section = 0; section < 3; section++) {
            records.loop->section = section;
            records.loop->batches_done = 0;
            for (long k = 1; k <= 24; k++) {
                records.loop->batches[section][k] = TB_CORE_VERIFICATION_BATCHES;
            }
            b.build->run_kernels(records.work, records.loop, nullptr);
            for (long k = 1; k <= 24; k++) {
                EXPECT_EQ(std::memcmp(&pass.checksums[section][k - 1],
                                      &records.loop->checksums[section][k], sizeof(double)),
                          0)
                    << b.build->name << ", section " << section << ", kernel " << k;
                EXPECT_EQ(pass.flops[section][k - 1], records.loop->flops[section][k])
                    << b.build->name << ", section " << section << ", kernel " << k;
            }
        }
    }
}

// The unoptimised test copy compiles to the same arithmetic as the shipped unoptimised build.
TEST(VerificationPassTest, UnoptimisedTestCopyAgreesWithTheShippedBuildBitForBit) {
    const tb_core_verification_t shipped = verification_of(benchmark_verify_nonoptimized);
    const tb_core_verification_t copy = verification_of(tb_core_test_verify_o0);
    ASSERT_EQ(shipped.status, 0);
    EXPECT_EQ(std::memcmp(shipped.checksums, copy.checksums, sizeof shipped.checksums), 0);
    EXPECT_EQ(std::memcmp(shipped.flops, copy.flops, sizeof shipped.flops), 0);
}

// The records and argument block of an engine run on a thread of its own, shared with that thread
// so that a thread outliving the test's patience still owns what it writes.
struct BackgroundRun {
    EngineRecords records;
    tb_core_args_t args{};
};

// Runs a build's driver on its own thread, after `prepare` (when given) has run on that thread;
// true when it ended within `limit`. A thread cannot be stopped from outside, so one that has not
// ended is left running detached and the test fails instead of hanging the suite.
bool run_engine_within(const std::shared_ptr<BackgroundRun>& background, std::chrono::seconds limit,
                       const EngineInternals& build = optimized_build(),
                       void (*prepare)(BackgroundRun* background) = nullptr) {
    std::promise<void> ended;
    std::future<void> finished = ended.get_future();
    std::thread engine([background, &build, prepare, promise = std::move(ended)]() mutable {
        if (prepare != nullptr) {
            prepare(background.get());
        }
        build.run_engine(&background->args, background->records.work, background->records.loop,
                         background->records.run);
        promise.set_value();
    });
    if (finished.wait_for(limit) != std::future_status::ready) {
        engine.detach();
        return false;
    }
    engine.join();
    return true;
}

// A negative, NaN or zero time per kernel must still end, well within the bound (a few seconds
// under the sanitizers): the sizing estimate is then negative, NaN or zero, so every kernel of
// every section gets exactly one batch, and every kernel still has a measured speed.
TEST(DriverTest, UnusableExecutionTimesStillEnd) {
    const std::chrono::seconds limit(120);
    const double times[] = {-1.0, std::numeric_limits<double>::quiet_NaN(), 0.0};
    for (double time : times) {
        auto background = std::make_shared<BackgroundRun>();
        background->args = make_args(time, nullptr);
        ASSERT_TRUE(run_engine_within(background, limit))
            << "time per kernel " << time << ": the engine did not end within " << limit.count()
            << " s";
        for (long section = 0; section < 3; section++) {
            for (long k = 1; k <= 24; k++) {
                EXPECT_EQ(background->records.loop->batches[section][k], 1)
                    << "time " << time << ", section " << section << ", kernel " << k;
            }
        }
        for (double speed : background->args.results.kernels) {
            EXPECT_TRUE(std::isfinite(speed) && speed > 0.0) << "time " << time << ": " << speed;
        }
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

TEST(DriverGuardTest, NetTimeIsNeverChargedMoreThanHalfTheMeasuredTime) {
    struct Case {
        double measured;
        double charged;
        double expected;
    };
    const Case cases[] = {
        {0.5, 0.0, 0.5},  {0.5, 0.05, 0.45}, {0.5, 0.25, 0.25},
        {0.5, 0.3, 0.25}, {0.5, 7.5, 0.25},  {0.001, 1e300, 0.0005},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(core_o0::net_kernel_seconds(c.measured, c.charged), c.expected)
            << c.measured << " measured, " << c.charged << " charged";
        EXPECT_DOUBLE_EQ(core_o3::net_kernel_seconds(c.measured, c.charged), c.expected)
            << c.measured << " measured, " << c.charged << " charged";
    }
}

// A time per kernel so long that every round multiplies by ten: the folded loop of the optimised
// build would otherwise run repetitions_per_batch past the signed range (UBSan traps on that).
TEST(DriverGuardTest, OverheadMeasurementStaysSoundWhateverTheCompilerMadeOfTheLoop) {
    for (const EngineInternals* build : {&unoptimized_build(), &optimized_build()}) {
        EngineRecords records;
        records.run->seconds_per_kernel = 1e300;
        build->measure_overhead(records.work, records.loop, records.run);
        EXPECT_GE(records.loop->repetitions_per_batch, 1000) << build->name;
        EXPECT_GE(records.loop->call_overhead, 0.0) << build->name;
        EXPECT_TRUE(std::isfinite(records.loop->call_overhead)) << build->name;
        // A bookkeeping call costs nanoseconds, tens under the sanitizers; a round that was not
        // divided by its calls would read as a tenth of a second. The bound leaves room for a
        // machine that gives this thread a small share of a processor.
        EXPECT_LT(records.loop->call_overhead, 1e-5) << build->name;
        std::printf("%s: %ld bookkeeping calls in the last round, %.3g s per call\n", build->name,
                    records.loop->repetitions_per_batch, records.loop->call_overhead);
    }
}

// A clock that advances a microsecond per reading and jumps 0.3 s once, inside the overhead round
// of kInterruptedCalls calls: a thread descheduled in the middle of an early, short round.
const long kInterruptedCalls = 100000;

struct InterruptingClock {
    const LoopState* loop = nullptr;
    double now = 100.0;
    bool round_started = false;
    bool interrupted = false;
};

thread_local InterruptingClock* interrupting_clock = nullptr;

double read_interrupting_clock() {
    InterruptingClock& clock = *interrupting_clock;
    clock.now += 1e-6;
    if (clock.loop->repetitions_per_batch == kInterruptedCalls && !clock.interrupted) {
        if (clock.round_started) {
            clock.now += 0.3;
            clock.interrupted = true;
        }
        clock.round_started = true;
    }
    return clock.now;
}

// Rounds of a few microseconds grow tenfold (shorter than a fiftieth of the time per kernel) until
// the interrupted one, whose length ends the measurement; the charged cost must come from the
// clean rounds that follow, not from the interruption (which would read as 3 us per call).
TEST(DriverGuardTest, InterruptedOverheadRoundIsNotChargedToTheCalls) {
    for (const EngineInternals* build : {&unoptimized_build(), &optimized_build()}) {
        EngineRecords records;
        records.run->seconds_per_kernel = 0.5;
        InterruptingClock clock;
        clock.loop = records.loop;
        interrupting_clock = &clock;
        core_o0::set_clock_override(read_interrupting_clock);
        core_o3::set_clock_override(read_interrupting_clock);
        build->measure_overhead(records.work, records.loop, records.run);
        core_o0::set_clock_override(nullptr);
        core_o3::set_clock_override(nullptr);
        interrupting_clock = nullptr;
        EXPECT_TRUE(clock.interrupted) << build->name;
        EXPECT_EQ(records.loop->repetitions_per_batch, kInterruptedCalls) << build->name;
        EXPECT_GT(records.loop->call_overhead, 0.0) << build->name;
        EXPECT_LT(records.loop->call_overhead, 1e-9) << build->name;
    }
}

// A model of the clock of a thread whose bookkeeping call costs kCallSeconds of processor time: it
// runs slices of `slice` seconds and waits `wait` seconds after each, the other threads' turns on
// a shared processor (wait 0: a processor of its own). An overhead round reads the clock at its
// start, which becomes interval_start, and the first reading after that comes after its calls;
// that reading adds them, and logs them.
const double kCallSeconds = 1e-7;

struct SharedProcessorClock {
    const LoopState* loop = nullptr;
    double slice = 0.003;
    double wait = 0.0;
    double processor_seconds = 0.0;
    double last_reading = -1.0;
    std::vector<long> round_calls;
};

thread_local SharedProcessorClock* shared_processor_clock = nullptr;

double read_shared_processor_clock() {
    SharedProcessorClock& clock = *shared_processor_clock;
    if (clock.loop->interval_start == clock.last_reading) {
        const long calls = clock.loop->repetitions_per_batch;
        clock.processor_seconds += static_cast<double>(calls) * kCallSeconds;
        clock.round_calls.push_back(calls);
    }
    clock.last_reading = 100.0 + clock.processor_seconds +
                         std::floor(clock.processor_seconds / clock.slice) * clock.wait;
    return clock.last_reading;
}

// The cost per call is the calls' own, whether the thread has a processor to itself or shares it
// with fourteen others (which stretches every long round fifteenfold); the final round is timed
// again only when short pieces of it show it was disturbed.
TEST(DriverGuardTest, OverheadIsTheCallsOwnCostAndTheFinalRoundIsRepeatedOnlyWhenDisturbed) {
    struct Case {
        const char* processor;
        double wait;
        size_t final_round_timings;
    };
    const Case cases[] = {{"own processor", 0.0, 1}, {"shared by 15 threads", 0.042, 3}};
    for (const EngineInternals* build : {&unoptimized_build(), &optimized_build()}) {
        for (const Case& c : cases) {
            EngineRecords records;
            records.run->seconds_per_kernel = 0.5;
            SharedProcessorClock clock;
            clock.loop = records.loop;
            clock.wait = c.wait;
            shared_processor_clock = &clock;
            core_o0::set_clock_override(read_shared_processor_clock);
            core_o3::set_clock_override(read_shared_processor_clock);
            build->measure_overhead(records.work, records.loop, records.run);
            core_o0::set_clock_override(nullptr);
            core_o3::set_clock_override(nullptr);
            shared_processor_clock = nullptr;
            EXPECT_NEAR(records.loop->call_overhead, kCallSeconds, kCallSeconds * 1e-6)
                << build->name << ", " << c.processor;
            const long final_calls = records.loop->repetitions_per_batch;
            const size_t final_round_timings = static_cast<size_t>(
                std::count(clock.round_calls.begin(), clock.round_calls.end(), final_calls));
            EXPECT_EQ(final_round_timings, c.final_round_timings)
                << build->name << ", " << c.processor;
        }
    }
}

// The real clock, with every overhead round (before the first kernel is prepared) stretched by a
// microsecond per call: the cost per call then exceeds what any kernel repetition takes, as when a
// thread learnt it while sharing its processor and ran its kernels alone.
struct StretchedOverheadClock {
    const LoopState* loop = nullptr;
    double stretch = 0.0;
    double last_reading = -1.0;
};

thread_local StretchedOverheadClock stretched_overhead_clock;

double read_stretched_overhead_clock() {
    StretchedOverheadClock& clock = stretched_overhead_clock;
    const bool overhead_phase = clock.loop->flops_per_iteration == 0.0;
    if (overhead_phase && clock.loop->interval_start == clock.last_reading) {
        clock.stretch += static_cast<double>(clock.loop->repetitions_per_batch) * 1e-6;
    }
    const std::chrono::duration<double> now = std::chrono::steady_clock::now().time_since_epoch();
    clock.last_reading = now.count() + clock.stretch;
    return clock.last_reading;
}

void stretch_the_overhead_rounds(BackgroundRun* background) {
    stretched_overhead_clock.loop = background->records.loop;
    core_o0::set_clock_override(read_stretched_overhead_clock);
    core_o3::set_clock_override(read_stretched_overhead_clock);
}

// A clock that advances by a millisecond at every reading, and counts them.
thread_local int g_warm_up_readings = 0;

double read_millisecond_steps() {
    ++g_warm_up_readings;
    return 100.0 + 0.001 * g_warm_up_readings;
}

// The warm-up ends once its time has passed on the clock, and without one the clock is not even
// read, so a benchmark without warm-up starts exactly as before.
TEST(DriverTest, WarmUpLastsItsTimeOnTheClockAndNoneReadsNoClock) {
    for (auto* warm_up : {core_o0::warm_up, core_o3::warm_up}) {
        EngineRecords records;
        core_o0::set_clock_override(read_millisecond_steps);
        core_o3::set_clock_override(read_millisecond_steps);
        g_warm_up_readings = 0;
        warm_up(records.work, records.loop, 0.0);
        EXPECT_EQ(g_warm_up_readings, 0);
        warm_up(records.work, records.loop, 0.02);
        EXPECT_GE(g_warm_up_readings, 20);
        EXPECT_LE(g_warm_up_readings, 30);
        core_o0::set_clock_override(nullptr);
        core_o3::set_clock_override(nullptr);
    }
}

// Charged more than its measured time, every kernel would get a negative net time: a negative speed
// (NaN in the run's log-mean) and calibration passes that double for ever. The driver must still
// end with a positive, finite speed for every kernel.
TEST(DriverTest, OverheadBeyondEveryKernelsTimeStillGivesPositiveSpeedsAndEnds) {
    const std::chrono::seconds limit(120);
    for (const EngineInternals* build : {&unoptimized_build(), &optimized_build()}) {
        auto background = std::make_shared<BackgroundRun>();
        background->args = make_args(kTinyExecutionTime, nullptr);
        ASSERT_TRUE(run_engine_within(background, limit, *build, stretch_the_overhead_rounds))
            << build->name << ": the engine did not end within " << limit.count() << " s";
        EXPECT_GE(background->records.loop->call_overhead, 1e-6) << build->name;
        for (double speed : background->args.results.kernels) {
            EXPECT_TRUE(std::isfinite(speed) && speed > 0.0) << build->name << ": " << speed;
        }
    }
}

} // namespace
