// The verification of the engine builds: before the first run of a benchmark, each build that
// the plan uses runs its verification pass once, and its checksums and counted operations are
// compared with the values that pass must give (verify_table.cpp). A build that computes
// anything else would report the speed of wrong or missing work.
#include "verify.h"

#include "engines.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tamrel {

// The extern declaration in verify.h gives this constant external linkage; a const at namespace
// scope would otherwise be visible in this unit alone.
const double VERIFY_OPTIMIZED_TOLERANCE = 1e-6;

namespace {

// Compares the stored bits instead of using ==, so 0.0 and -0.0 differ, while a NaN matches a NaN
// of the same bits. Copying with memcpy reads the bits without breaking the aliasing rules.
bool same_bits(double expected, double computed) {
    std::uint64_t expected_bits = 0;
    std::uint64_t computed_bits = 0;
    std::memcpy(&expected_bits, &expected, sizeof expected_bits);
    std::memcpy(&computed_bits, &computed, sizeof computed_bits);
    return expected_bits == computed_bits;
}

// Relative to the larger magnitude, so an expected 0 allows only 0; NaN fails every comparison.
bool within_tolerance(double expected, double computed, double tolerance) {
    // An infinite result needs this test: its difference and the scaled tolerance would both be
    // infinite, and infinity <= infinity holds.
    return std::isfinite(computed) &&
           std::fabs(computed - expected) <=
               tolerance * std::fmax(std::fabs(expected), std::fabs(computed));
}

bool checksum_agrees(int build, double expected, double computed) {
    if (build == TB_OPTIMIZED) {
        return within_tolerance(expected, computed, VERIFY_OPTIMIZED_TOLERANCE);
    }
    return same_bits(expected, computed);
}

// The section counts from 0 but the kernel from 1, so a kernel of 0 marks a failure that belongs
// to no single kernel.
void describe_difference(tb_verification_failure_t* failure, int build, int section, int kernel,
                         int value, double expected, double computed) {
    failure->optimization = build;
    failure->section = section;
    failure->kernel = kernel;
    failure->value = value;
    failure->expected = expected;
    failure->computed = computed;
}

int verify_build(const ContextHooks& hooks, const ContextMachine& machine, int build,
                 Outcome* outcome) {
    tb_core_verification_t pass;
    // Must come before the allocator fields are set, as it would wipe them.
    std::memset(&pass, 0, sizeof pass);
    pass.allocate_zeroed = hooks.engine_allocate_zeroed;
    pass.release = hooks.engine_release;
    engine_of(machine, build)->verify_entry(&pass);
    // A pass that reports an error has no results to compare, so only its status and the build are
    // kept.
    if (pass.status != 0) {
        outcome->run_failure = {0, 0, pass.status};
        describe_difference(&outcome->verification_failure, build, 0, 0, 0, 0.0, 0.0);
        return TB_STATUS_ENGINE_OUT_OF_MEMORY;
    }
    // The table is looked up per build, so a hook can replace the values of one build and leave
    // the other's alone.
    const ExpectedValues* expected = hooks.expected_values[build];
    if (!verify_check(build, &pass, expected, &outcome->verification_failure)) {
        return TB_STATUS_VERIFICATION_FAILED;
    }
    // The record keeps how close the build came, so a record shows what its fused multiply-adds
    // changed.
    outcome->record.verification[build] = {1, verify_largest_relative_difference(&pass, expected)};
    return TB_STATUS_OK;
}

} // namespace

// Stops at the first mismatch and writes to the failure record only then. A kernel's checksum is
// checked before its operations, so when both are wrong the checksum is reported. Index k = 11 is
// reported as kernel 12.
bool verify_check(int build, const tb_core_verification_t* computed, const ExpectedValues* expected,
                  tb_verification_failure_t* failure) {
    for (int section = 0; section < TB_CORE_SECTION_COUNT; ++section) {
        for (int k = 0; k < TB_KERNEL_COUNT; ++k) {
            const double checksum = expected->checksums[section][k];
            if (!checksum_agrees(build, checksum, computed->checksums[section][k])) {
                describe_difference(failure, build, section, k + 1, TB_VERIFIED_CHECKSUM, checksum,
                                    computed->checksums[section][k]);
                return false;
            }
            // Whole numbers below 2^53, exact as doubles.
            const auto operations = static_cast<double>(expected->flops[section][k]);
            if (computed->flops[section][k] != operations) {
                describe_difference(failure, build, section, k + 1, TB_VERIFIED_OPERATIONS,
                                    operations, computed->flops[section][k]);
                return false;
            }
        }
    }
    return true;
}

// With 4 expected and 5 computed, the difference is 1 / 5 = 0.2. A NaN leaves no trace here,
// because fmax returns its other argument; verify_build calls this only once verify_check has
// accepted the pass.
double verify_largest_relative_difference(const tb_core_verification_t* computed,
                                          const ExpectedValues* expected) {
    double largest = 0.0;
    for (int section = 0; section < TB_CORE_SECTION_COUNT; ++section) {
        for (int k = 0; k < TB_KERNEL_COUNT; ++k) {
            const double want = expected->checksums[section][k];
            const double got = computed->checksums[section][k];
            const double scale = std::fmax(std::fabs(want), std::fabs(got));
            // Skips a pair of zeros, which would divide 0 by 0.
            if (scale > 0.0) {
                largest = std::fmax(largest, std::fabs(got - want) / scale);
            }
        }
    }
    return largest;
}

int verify_planned_builds(const ContextHooks& hooks, const ContextMachine& machine,
                          const Plan& plan, Outcome* outcome) {
    bool planned[TB_OPTIMIZATION_COUNT] = {false, false};
    for (int i = 0; i < plan.count; ++i) {
        // Every setting other than TB_OPTIMIZED counts as non-optimized, which keeps the index
        // inside the array. Tasks that share a build set the same flag, so its pass runs once.
        planned[plan.tasks[i].optimization == TB_OPTIMIZED ? TB_OPTIMIZED : TB_NON_OPTIMIZED] =
            true;
    }
    // The first failing build ends the loop and later ones do not run; a build that passed before
    // it stays noted in the record. An empty plan runs no pass and gives TB_STATUS_OK.
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        if (!planned[build]) {
            continue;
        }
        const int status = verify_build(hooks, machine, build, outcome);
        if (status != TB_STATUS_OK) {
            return status;
        }
    }
    return TB_STATUS_OK;
}

} // namespace tamrel

using namespace tamrel;

// TB_STATUS_OK says only that the record of the last outcome was copied, not that the verification
// succeeded.
int tb_get_verification_failure(const tb_context_t* context, tb_verification_failure_t* failure) {
    if (context == nullptr || failure == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    *failure = context->last->outcome.verification_failure;
    return TB_STATUS_OK;
}
