// The kernel engine's deterministic parts in both builds: data initialisation, loop parameters,
// progress, single kernels, bookkeeping and the 72 checksums.
#include "core_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The checksums of every section and kernel, indexed [section][kernel] like the engine's.
struct SectionSums {
    // Slots 1 to 24 belong to the kernels. Slot 0 is the overhead slot, kept so that kernel
    // numbers index the row directly.
    double value[3][25];
    double* operator[](long section) { return value[section]; }
    const double* operator[](long section) const { return value[section]; }
};

const char* const kGoldenPath = TB_TEST_DATA_DIR "/core_checksums_o0.txt";

// Prepares kernel `which` of `section` as the kernel runner does, with a fixed
// repetition_multiplier and batch count and without the driver's calibration.
void prepare(const EngineInternals& build, EngineRecords& records, long section, long which,
             long multiplier, long batches) {
    // The section, multiplier and batch count go in before prepare_kernel is called, because the
    // loop parameters it sets depend on them.
    records.loop->section = section;
    records.loop->repetition_multiplier = multiplier;
    records.loop->batches[section][which] = batches;
    records.loop->batches_done = 0;
    build.prepare_kernel(records.work, records.loop, which, nullptr);
}

// Runs kernel `which` for `repetitions` repetitions per batch and `batches` batches.
void run_single(const EngineInternals& build, EngineRecords& records, long section, long which,
                long repetitions, long batches = 1) {
    // A multiplier of 1 is only a placeholder here: prepare_kernel derives repetitions_per_batch
    // from it, and the next line replaces the result. Swapping the two lines would lose the
    // requested count.
    prepare(build, records, section, which, 1, batches);
    records.loop->repetitions_per_batch = repetitions;
    build.run_kernel(records.work, records.loop, which);
}

// All 24 kernels of the given sections, in order, with repetition_multiplier 2 and two batches
// each.
SectionSums run_sections(const EngineInternals& build, EngineRecords& records,
                         const std::vector<long>& order) {
    // Value-initialised, so a section missing from `order` reads as zero in the result.
    SectionSums sums{};
    for (long section : order) {
        records.loop->section = section;
        records.loop->repetition_multiplier = 2;
        records.loop->batches_done = 0;
        // Counts from 1, which leaves the batch count of slot 0 as it was.
        for (long k = 1; k <= 24; k++) {
            records.loop->batches[section][k] = 2;
        }
        build.run_kernels(records.work, records.loop, nullptr);
        // All 25 slots are copied, slot 0 included. A section listed twice in `order` keeps the
        // sums of its last run.
        std::copy(std::begin(records.loop->checksums[section]),
                  std::end(records.loop->checksums[section]), sums[section]);
    }
    return sums;
}

double relative_difference(double a, double b) {
    const double scale = std::max(std::fabs(a), std::fabs(b));
    return scale == 0.0 ? 0.0 : std::fabs(a - b) / scale;
}

// Each TEST_P below runs once per engine build. GoogleTest constructs a new fixture for every run,
// so `records` starts zero-filled and nothing carries over between tests.
class EngineBuildTest : public ::testing::TestWithParam<const EngineInternals*> {
  protected:
    const EngineInternals& build() const { return *GetParam(); }
    EngineRecords records;
};

INSTANTIATE_TEST_SUITE_P(Builds, EngineBuildTest,
                         ::testing::Values(&unoptimized_build(), &optimized_build()),
                         [](const ::testing::TestParamInfo<const EngineInternals*>& param_info) {
                             // The label becomes the suffix of the test name, where GoogleTest
                             // accepts only letters, digits and underscores. A new build label has
                             // to respect that.
                             return std::string(param_info.param->name);
                         });

// ---- fill_workspace and fill_random_indices ----

TEST(FillWorkspaceTest, FirstDrawsAfterAResetAreRoundedOperationByOperation) {
    EngineRecords records;
    unoptimized_build().prepare_kernel(records.work, records.loop, 1, nullptr);
    // EXPECT_EQ compares the doubles exactly, so a change in the order or rounding of a single
    // operation shows up. That is why only the unoptimised build is held to these values.
    EXPECT_EQ(records.work->Du1[0], 0.099987502600975);
    EXPECT_EQ(records.work->Du2[0], 0.0999876548118634);
    EXPECT_EQ(records.work->Du3[0], 0.09998750241307067);
    EXPECT_EQ(records.work->Vsp[0], 0.0999876546237271);
    // The draws into Xtra restart the sequence, so Xtra[1] is the first draw again.
    EXPECT_EQ(records.work->Xtra[1], records.work->Du1[0]);
}

TEST_P(EngineBuildTest, FillRandomIndicesGivesEachSectionItsOwnIndexList) {
    // The first four entries of Ix for sections 0, 1 and 2.
    const long expected[3][4] = {{3, 674, 435, 415}, {762, 265, 226, 2}, {490, 273, 798, 535}};
    for (long section = 0; section < 3; section++) {
        records.loop->section = section;
        build().fill_random_indices(records.work, records.loop);
        for (long i = 0; i < 4; i++) {
            EXPECT_EQ(records.work->Ix[i], expected[section][i]) << "section " << section;
        }
        const long* ix = records.work->Ix;
        // Checks the whole list of 1001 entries, not just the first four: every index lies between
        // 1 and 1000, both included.
        EXPECT_TRUE(std::all_of(ix, ix + 1001, [](long v) { return v >= 1 && v <= 1000; }));
    }
}

TEST_P(EngineBuildTest, FillWorkspaceBuildsTheRampTheIndexCopyAndTheKernel24Marker) {
    records.loop->section = 2;
    build().prepare_kernel(records.work, records.loop, 24, nullptr);
    const Workspace& a = *records.work;
    // The ramp climbs by 0.5 along the first index and continues into the next column: P[i][j] = 1
    // + (512 * j + i) / 2. So P[511][0] is 1 + 255.5 = 256.5, P[0][1] is 257, and P[511][3] is 1 +
    // 2047 / 2 = 1024.5.
    EXPECT_EQ(a.P[0][0], 1.0);
    EXPECT_EQ(a.P[511][0], 256.5);
    EXPECT_EQ(a.P[0][1], 257.0);
    EXPECT_EQ(a.P[511][3], 1024.5);
    EXPECT_EQ(a.P0[511][3], 1024.5);
    // Grd holds the index list as doubles: 490 is the first index of section 2 in the test above.
    EXPECT_EQ(a.Grd[0], 490.0);
    EXPECT_EQ(a.E[95], 1);
    EXPECT_EQ(a.F[0], 1);
    EXPECT_EQ(a.Xtra[27], 0.001);
    EXPECT_EQ(a.Xtra[26], 20.0);
    EXPECT_EQ(a.D[0], 1.01980486428764);
    // The marker has to be in X0 as well as in X, because a restore between batches brings X back
    // to X0 and would otherwise wipe it out.
    EXPECT_EQ(a.X[13], -1.0e10);
    EXPECT_EQ(a.X0[13], -1.0e10);
    EXPECT_EQ(a.Xtra35_0, a.Xtra[35]);
    EXPECT_EQ(a.Xx0, a.Xx[0]);
}

TEST_P(EngineBuildTest, FillWorkspaceLeavesTheNeverWrittenElementsZero) {
    build().prepare_kernel(records.work, records.loop, 1, nullptr);
    const Workspace& a = *records.work;
    // These elements are zero only because the records come from calloc. Code that allocates a
    // workspace differently has to clear it first.
    EXPECT_TRUE(std::all_of(a.Z + 1001, a.Z + 1024, [](double v) { return v == 0.0; }));
    EXPECT_EQ(a.Xtra[0], 0.0);
    for (long i = 7; i < 101; i++) {
        ASSERT_TRUE(std::all_of(a.Za0[i], a.Za0[i] + 101, [](double v) { return v == 0.0; }));
    }
}

TEST_P(EngineBuildTest, ZonePatternFollowsKernel16Length) {
    struct Case {
        long section;
        long n16;
    };
    for (const Case& c : {Case{0, 75}, Case{2, 15}}) {
        // Fresh records are needed for each section. The pattern of section 0 fills 300 entries,
        // so in reused records Zone[60] would still hold 122 when section 2, whose pattern ends at
        // 60, expects a zero there.
        EngineRecords fresh;
        fresh.loop->section = c.section;
        build().prepare_kernel(fresh.work, fresh.loop, 1, nullptr);
        // The length is set even though kernel 1 is the one prepared. A wrong value ends the test
        // here, since the indices below are all computed from it.
        ASSERT_EQ(fresh.loop->kernel16_length, c.n16);
        const Workspace& a = *fresh.work;
        const double rr = a.D[c.n16 - 1];
        for (long m = 0; m < 4 * c.n16; m++) {
            // k runs from 1 to n16 and starts over, four times in all. With n16 = 15, m = 16 gives
            // k = 2, so Zone[16] is 4 and Plan[16] is 1.5 * rr.
            const long k = m % c.n16 + 1;
            // One entry breaks the pattern: with n16 = 15, Zone[30] holds 15 and not 2. It is
            // checked after the loop.
            if (m != 2 * c.n16) {
                EXPECT_EQ(a.Zone[m], 2 * k) << m;
            }
            // A small tolerance, because the two builds may round the quotient and product
            // differently.
            EXPECT_NEAR(a.Plan[m], ((static_cast<double>(k) + 1.0) / static_cast<double>(k)) * rr,
                        1e-15)
                << m;
        }
        EXPECT_EQ(a.Zone[2 * c.n16], c.n16);
        // Beyond the pattern Zone keeps its zeros and Plan its draws.
        EXPECT_EQ(a.Zone[4 * c.n16], 0);
    }
}

TEST_P(EngineBuildTest, FillWorkspaceIsReproducibleWhateverRanBefore) {
    records.loop->section = 1;
    build().prepare_kernel(records.work, records.loop, 16, nullptr);
    // A snapshot on the heap, since the records themselves are overwritten by the runs that
    // follow.
    auto first = std::make_unique<Workspace>(*records.work);
    const long k2 = records.loop->K2;

    // Run other kernels of other sections in between, then prepare the same kernel again.
    run_sections(build(), records, {0, 2});
    // run_sections leaves the section at 2, so it has to be set back before the same kernel is
    // prepared again.
    records.loop->section = 1;
    build().prepare_kernel(records.work, records.loop, 16, nullptr);

    // What fill_workspace never writes: Ir and the zone entries behind the section's pattern.
    std::memcpy(first->Ir, records.work->Ir, sizeof(first->Ir));
    const long n16 = records.loop->kernel16_length;
    // For section 1 the pattern ends at 4 * 40 = 160, so entries 160 to 300 may still hold what
    // section 0 wrote there. They are made equal for the same reason as Ir.
    std::copy(records.work->Zone + 4 * n16, records.work->Zone + 301, first->Zone + 4 * n16);
    // Compares bytes, which is stricter than comparing doubles: even 0.0 and -0.0 would differ.
    EXPECT_EQ(std::memcmp(first.get(), records.work, sizeof(Workspace)), 0);
    EXPECT_EQ(records.loop->K2, k2);
}

// ---- prepare_kernel and progress ----

TEST_P(EngineBuildTest, PrepareKernelTakesTheTableValuesOfTheSection) {
    struct Case {
        long section;
        long which;
        long loop_mult;
        long inner;
        long outer;
        double flops;
    };
    // The repetitions per batch grow with the multiplier: 7 * 200 = 1400 for kernel 1 in section
    // 0, and 2 * 1600 = 3200 for kernel 18 in section 2.
    const Case cases[] = {
        {0, 1, 200, 1001, 1400, 5.0},
        {0, 15, 200, 101, 200, 33.0},
        {2, 18, 1600, 14, 3200, 44.0},
        {1, 21, 400, 50, 400, 2.0},
    };
    const long n16[3] = {75, 40, 15};
    for (const Case& c : cases) {
        // A leftover count that prepare_kernel must clear; otherwise the next run would start
        // partway through its batch.
        records.loop->repetitions_done = 99;
        prepare(build(), records, c.section, c.which, c.loop_mult, 1);
        EXPECT_EQ(records.loop->loop_length, c.inner) << c.which;
        EXPECT_EQ(records.loop->repetitions_per_batch, c.outer) << c.which;
        EXPECT_EQ(records.loop->flops_per_iteration, c.flops) << c.which;
        EXPECT_EQ(records.loop->kernel16_length, n16[c.section]) << c.which;
        EXPECT_EQ(records.loop->repetitions_done, 0);
    }
}

struct ProgressLog {
    std::vector<std::pair<int, int>> calls;
};

// The handler's first member arrives here as `data`, so it has to point to a ProgressLog that
// outlives the run.
int record_progress(void* data, int current_kernel, int current_run) {
    static_cast<ProgressLog*>(data)->calls.emplace_back(current_kernel, current_run);
    return 1;
}

TEST_P(EngineBuildTest, RunKernelsReportsEachKernelOnceOnlyThroughACompleteHandler) {
    ProgressLog log;
    // The first handler has data but no function and must be treated like no handler at all. The
    // second is complete.
    tb_core_progress_callback_handler_t handlers[] = {{&log, nullptr}, {&log, record_progress}};
    records.loop->section = 2;
    records.loop->repetition_multiplier = 1;
    for (long k = 1; k <= 24; k++) {
        records.loop->batches[2][k] = 1;
    }
    build().run_kernels(records.work, records.loop, nullptr);
    build().run_kernels(records.work, records.loop, &handlers[0]);
    // Covers both runs above: the null handler pointer and the handler without a function.
    EXPECT_TRUE(log.calls.empty());
    build().run_kernels(records.work, records.loop, &handlers[1]);
    // Stops on a wrong count, because the loop below indexes the log by kernel number.
    ASSERT_EQ(log.calls.size(), 24u);
    for (int k = 1; k <= 24; k++) {
        // Kernels are reported in ascending order, and the second number equals the section set
        // above.
        EXPECT_EQ(log.calls[static_cast<size_t>(k - 1)], std::make_pair(k, 2));
    }
}

// ---- single kernels ----

TEST_P(EngineBuildTest, Kernel2WritesOnlyBehindTheFirstLevel) {
    struct Case {
        long section;
        long first;
        long last;
    };
    for (const Case& c : {Case{0, 102, 198}, Case{2, 16, 26}}) {
        // With a single batch there is no restore after the kernel, so X still holds its results
        // and can be compared with X0.
        run_single(build(), records, c.section, 2, 1);
        const Workspace& a = *records.work;
        for (long i = 0; i < 1001; i++) {
            const bool written = a.X[i] != a.X0[i];
            EXPECT_EQ(written, i >= c.first && i <= c.last) << "X[" << i << "]";
        }
    }
}

TEST_P(EngineBuildTest, Kernel8WritesOnlyPlaneOneColumnsOneAndTwo) {
    prepare(build(), records, 2, 8, 1, 1);
    // Preparation and run are kept apart here so that the snapshot falls between them, after the
    // data is filled and before the kernel changes it.
    auto before = std::make_unique<Workspace>(*records.work);
    records.loop->repetitions_per_batch = 3;
    build().run_kernel(records.work, records.loop, 8);
    const long n = records.loop->loop_length;
    const Workspace& a = *records.work;
    for (long p = 0; p < 2; p++) {
        for (long r = 0; r < 101; r++) {
            for (long c = 0; c < 5; c++) {
                // Rows 1 to n - 1 of plane 1 change, in columns 1 and 2 only. The comparison works
                // both ways: a missing write fails just like a stray one.
                const bool expected = p == 1 && r >= 1 && r < n && (c == 1 || c == 2);
                EXPECT_EQ(a.U1[p][r][c] != before->U1[p][r][c], expected);
                EXPECT_EQ(a.U2[p][r][c] != before->U2[p][r][c], expected);
                EXPECT_EQ(a.U3[p][r][c] != before->U3[p][r][c], expected);
            }
        }
    }
}

TEST_P(EngineBuildTest, Kernel10MovesOnFromPassToPassUntilARestore) {
    run_single(build(), records, 1, 10, 1);
    const double one_pass = records.loop->checksums[1][10];
    run_single(build(), records, 1, 10, 2);
    const double two_passes = records.loop->checksums[1][10];
    run_single(build(), records, 1, 10, 1, 2);
    const double two_batches_of_one = records.loop->checksums[1][10];
    // Within a batch the second pass works on what the first one left, so the sums differ. Between
    // batches the data is restored, so two batches of one pass end exactly where a single pass
    // does.
    EXPECT_NE(one_pass, two_passes);
    EXPECT_EQ(one_pass, two_batches_of_one);
}

TEST_P(EngineBuildTest, Kernel16CountsEveryZoneEntryAndThoseBeyondN) {
    // The number of entries per pass that add to K3, for each section.
    const long k3_per_pass[3] = {38, 20, 8};
    const long passes = 3;
    for (long section = 0; section < 3; section++) {
        run_single(build(), records, section, 16, passes);
        const long n = records.loop->loop_length;
        EXPECT_EQ(records.loop->K2, n * passes) << section;
        EXPECT_EQ(records.loop->K3, k3_per_pass[section] * passes) << section;
        EXPECT_EQ(records.loop->J5, n);
        EXPECT_EQ(records.loop->M16, 1);
        // The checksum is K2 + K3 + J5 + M16. For section 0 with three passes that is 225 + 114 +
        // 75 + 1 = 415.
        EXPECT_EQ(records.loop->checksums[section][16],
                  static_cast<double>(n * passes + k3_per_pass[section] * passes + n + 1));
        // Each K2 count is worth 2 operations and each K3 count 10: for section 0, 2 * 225 + 10 *
        // 114 = 1590.
        EXPECT_EQ(records.loop->flops[section][16],
                  static_cast<double>(2 * n * passes + 10 * k3_per_pass[section] * passes));
    }
}

TEST_P(EngineBuildTest, Kernel16MovesToTheNextBlockAndWrapsAfterZone0Blocks) {
    prepare(build(), records, 2, 16, 1, 1);
    records.loop->repetitions_per_batch = 1;
    Workspace* a = records.work;
    const long n = records.loop->loop_length;
    // The first entry of blocks 1 and 2: J5 = 2 with a negative tmp, and a positive z.
    a->Plan[1] = -1.0;
    // Blocks start 2 * n entries apart, at 1 and 31 for n = 15. The edits come after prepare,
    // which would overwrite them.
    for (long j2 : {1L, 2 * n + 1}) {
        a->Zone[j2 + 1] = 2;
        a->Zone[j2] = 1;
    }
    // Zone[0] is the number of blocks. With 2, leaving the second block brings M16 back to 1.
    a->Zone[0] = 2;
    build().run_kernel(a, records.loop, 16);
    // One entry was counted in each of the two blocks, which shows that the search really moved
    // on.
    EXPECT_EQ(records.loop->K2, 2);
    EXPECT_EQ(records.loop->K3, 0);
    EXPECT_EQ(records.loop->M16, 1);
    EXPECT_EQ(records.loop->J5, 2);
}

TEST_P(EngineBuildTest, Kernel21AddsTheProductOnEveryPass) {
    run_single(build(), records, 1, 21, 2);
    const long n = records.loop->loop_length;
    const Workspace& a = *records.work;
    for (long j = 0; j < 101; j++) {
        for (long i = 0; i < 25; i++) {
            double product = 0.0;
            for (long k = 0; k < 25; k++) {
                product += a.Vy[k][i] * a.Cx[j][k];
            }
            // Two passes add the same product twice, because Vy and Cx do not change. Rows from n
            // on are outside the loop and must still equal Px0.
            const double expected = j < n ? a.Px0[j][i] + 2.0 * product : a.Px0[j][i];
            EXPECT_NEAR(a.Px[j][i], expected, 1e-14) << j << "," << i;
        }
    }
}

TEST_P(EngineBuildTest, Kernel24FindsTheMarkerInTheMiddle) {
    for (long section = 0; section < 3; section++) {
        run_single(build(), records, section, 24, 2);
        // The repeated pass must find the same position, so the result does not depend on where
        // the previous search ended.
        EXPECT_EQ(records.loop->M24, records.loop->loop_length / 2);
        EXPECT_EQ(records.loop->checksums[section][24],
                  static_cast<double>(records.loop->loop_length / 2));
    }
}

// ---- end_repetition ----

TEST_P(EngineBuildTest, EndRepetitionRestoresBetweenBatchesAndFinishesAfterTheLast) {
    prepare(build(), records, 1, 5, 1, 2);
    LoopState* loop = records.loop;
    Workspace* work = records.work;
    loop->repetitions_per_batch = 3;
    // A sentinel: any other value after a call means that end_repetition has written the checksum.
    loop->checksums[1][5] = -1.0;
    int bodies = 0;
    int restores = 0;
    int finishes = 0;
    // repetitions_done goes back to 0 after the first batch, so this one loop runs through both
    // batches: 2 * 3 = 6 bodies.
    do {
        bodies++;
        work->X[1] = 42.0; // a change that only a restore undoes
        loop->K2 = 7;
        build().end_repetition(work, loop, 5);
        // Checked after every call: X[1] equals X0[1] again only if this call restored the data,
        // since the body has just set it to 42.
        restores += work->X[1] == work->X0[1] ? 1 : 0;
        if (loop->checksums[1][5] != -1.0) {
            finishes++;
            loop->checksums[1][5] = -1.0;
        }
    } while (loop->repetitions_done < loop->repetitions_per_batch);
    EXPECT_EQ(bodies, 6);
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(loop->repetitions_done, 3);
    // The batch count is back at zero, ready for the next kernel.
    EXPECT_EQ(loop->batches_done, 0);
    EXPECT_EQ(loop->K2, 7); // cleared only by the restore, which came before the last body
    const long n = loop->loop_length;
    // Two batches, times 2 operations per iteration, times n - 1 iterations in each of 3
    // repetitions.
    EXPECT_EQ(loop->flops[1][5], 2.0 * 2.0 * static_cast<double>((n - 1) * 3));
}

TEST_P(EngineBuildTest, EndRepetitionForTheOverheadSlotDoesNoChecksumOrRestore) {
    LoopState* loop = records.loop;
    loop->batches[0][0] = 1;
    loop->repetitions_per_batch = 4;
    // Nonzero start values, so that the zeros expected below must have been written by
    // end_repetition.
    loop->checksums[0][0] = 5.0;
    loop->flops[0][0] = 5.0;
    // Xx[0] differs from its saved copy on purpose: a restore would turn it into 1, and the check
    // below would catch that.
    records.work->Xx0 = 1.0;
    records.work->Xx[0] = 2.0;
    loop->K2 = 3;
    while (loop->repetitions_done < loop->repetitions_per_batch) {
        build().end_repetition(records.work, loop, 0);
    }
    EXPECT_EQ(loop->checksums[0][0], 0.0);
    EXPECT_EQ(loop->flops[0][0], 0.0);
    EXPECT_EQ(loop->batches_done, 0);
    // Only shows that a time was stored. Its size depends on the clock and cannot be pinned.
    EXPECT_NE(loop->net_seconds[0][0], 0.0);
    EXPECT_EQ(records.work->Xx[0], 2.0);
    EXPECT_EQ(loop->K2, 3);
}

TEST_P(EngineBuildTest, CountedOperationsFollowTheIterationCounts) {
    const SectionSums sums = run_sections(build(), records, {0});
    // Two batches of repetition_multiplier 2 times BASE_REPETITIONS repetitions.
    EXPECT_EQ(records.loop->flops[0][4], 2 * 2.0 * static_cast<double>(600 * 28));
    EXPECT_EQ(records.loop->flops[0][6], 2 * 2.0 * static_cast<double>(1984 * 6));
    // 25 * 25 * 101 = 63125 iterations per repetition, 2 repetitions per batch and 2 batches.
    EXPECT_EQ(records.loop->flops[0][21], 2 * 2.0 * static_cast<double>(625 * 101 * 2));
    // Kernel 16 counts the last batch only: 50 passes of 75 entries, 38 of them beyond n.
    EXPECT_EQ(records.loop->flops[0][16], 2 * (2.0 * 3750 + 10.0 * 1900));
    // K2 and K3 start again at the restore, so the sum covers the last batch: 50 * 75 = 3750 and
    // 50 * 38 = 1900, plus J5 and M16.
    EXPECT_EQ(sums[0][16], 3750.0 + 1900.0 + 75.0 + 1.0);
    EXPECT_EQ(sums[0][0], 0.0);
}

// ---- the 72 checksums ----

TEST(ChecksumTest, UnoptimisedChecksumsDoNotDependOnWhatRanBefore) {
    EngineRecords fresh;
    EngineRecords reused;
    const SectionSums forward = run_sections(unoptimized_build(), fresh, {0, 1, 2});
    // Section 1 runs twice, and its second result, obtained after section 0, is the one kept. The
    // sums must match the forward run bit for bit.
    const SectionSums backward = run_sections(unoptimized_build(), reused, {2, 1, 0, 1});
    EXPECT_EQ(std::memcmp(&forward, &backward, sizeof(forward)), 0);
}

bool read_golden(SectionSums* sums) {
    FILE* file = std::fopen(kGoldenPath, "r");
    if (file == nullptr) {
        return false;
    }
    int read = 0;
    long section = 0;
    long kernel = 0;
    double value = 0.0;
    // Stops at the end of the file or at the first line that does not hold two integers and a
    // number.
    while (std::fscanf(file, "%ld %ld %lf", &section, &kernel, &value) == 3) {
        (*sums)[section][kernel] = value;
        read++;
    }
    std::fclose(file);
    // Three sections of 24 kernels. A truncated file is rejected here instead of leaving zeros to
    // be compared.
    return read == 72;
}

TEST(ChecksumTest, UnoptimisedChecksumsMatchTheGoldenFile) {
    SectionSums golden{};
    ASSERT_TRUE(read_golden(&golden)) << kGoldenPath;
    EngineRecords records;
    const SectionSums sums = run_sections(unoptimized_build(), records, {0, 1, 2});
    for (long section = 0; section < 3; section++) {
        for (long k = 1; k <= 24; k++) {
            // EXPECT, not ASSERT, so one run lists every kernel that deviates.
            EXPECT_LE(relative_difference(sums[section][k], golden[section][k]), 1e-13)
                << "section " << section << " kernel " << k << ": " << sums[section][k]
                << " against " << golden[section][k];
        }
    }
}

TEST(ChecksumTest, OptimisedChecksumsAgreeWithinContraction) {
    EngineRecords unoptimised;
    EngineRecords optimised;
    // Each build gets its own records, so neither run sees data left by the other.
    const SectionSums reference = run_sections(unoptimized_build(), unoptimised, {0, 1, 2});
    const SectionSums contracted = run_sections(optimized_build(), optimised, {0, 1, 2});
    double largest = 0.0;
    for (long k = 1; k <= 24; k++) {
        double kernel_largest = 0.0;
        for (long section = 0; section < 3; section++) {
            // Keeps the worst of the three sections, so each kernel is judged once by its largest
            // deviation.
            kernel_largest = std::max(
                kernel_largest, relative_difference(reference[section][k], contracted[section][k]));
        }
        // Printed on success too, which shows how much room is left below the tolerance.
        std::printf("kernel %2ld: largest relative difference %.3g\n", k, kernel_largest);
        // Kernel 12 subtracts neighbouring draws that agree in their first five digits, so the
        // generator's last-bit differences reach its checksum magnified.
        const double tolerance = k == 12 ? 1e-6 : 1e-10;
        EXPECT_LE(kernel_largest, tolerance) << "kernel " << k;
        largest = std::max(largest, kernel_largest);
    }
    std::printf("all kernels: largest relative difference %.3g\n", largest);
}

// Writes the golden file from the unoptimised build; run on purpose with
// --gtest_also_run_disabled_tests --gtest_filter=ChecksumTest.DISABLED_WriteGoldenFile.
TEST(ChecksumTest, DISABLED_WriteGoldenFile) {
    EngineRecords records;
    const SectionSums sums = run_sections(unoptimized_build(), records, {0, 1, 2});
    FILE* file = std::fopen(kGoldenPath, "w");
    ASSERT_NE(file, nullptr);
    for (long section = 0; section < 3; section++) {
        for (long k = 1; k <= 24; k++) {
            // Section, kernel and value in the order read_golden expects. Seventeen significant
            // digits are enough to read a double back exactly.
            std::fprintf(file, "%ld %ld %.17g\n", section, k, sums[section][k]);
        }
    }
    std::fclose(file);
}

} // namespace
