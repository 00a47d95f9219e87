/* The verification of the engine builds before a benchmark: the values that each build's
 * verification pass must give, their comparison, and the pass of every build a plan uses. */
#ifndef TAMREL_LIB_SRC_VERIFY_H
#define TAMREL_LIB_SRC_VERIFY_H

#include "context.h"
#include "outcome.h"
#include "plan.h"

#include "core/core.h"

namespace tamrel {

/* What a verification pass must compute, indexed [section][kernel - 1]: the checksums and the
 * operations counted over all its batches. */
struct ExpectedValues {
    double checksums[TB_CORE_SECTION_COUNT][TB_KERNEL_COUNT];
    long long flops[TB_CORE_SECTION_COUNT][TB_KERNEL_COUNT];
};

/* The values of the unoptimised build's pass (verify_table.cpp). */
extern const ExpectedValues VERIFY_EXPECTED_VALUES;

/* The largest relative difference allowed between an optimised checksum and the expected one.
 * Contraction into fused multiply-adds changes the last bits of the data, and kernel 12, which
 * subtracts neighbouring elements that agree in their first digits, magnifies that far beyond
 * every other kernel. The tolerance keeps a wide margin over kernel 12 and still catches a
 * change of a checksum far smaller than a miscompilation makes; doc/verification.md gives the
 * differences measured and the test that prints them. */
extern const double VERIFY_OPTIMIZED_TOLERANCE;

/* Compares a pass of a build with the expected values, section by section and kernel by kernel:
 * the unoptimised checksums bit for bit, the optimised ones within the tolerance of the larger
 * magnitude (an expected 0 exactly, a value that is not finite never), the counted operations of
 * both exactly. True when all agree; else false with the first difference in failure. */
bool verify_check(int build, const tb_core_verification_t* computed, const ExpectedValues* expected,
                  tb_verification_failure_t* failure);

/* The largest difference of a pass's checksums from the expected ones, each relative to the
 * larger magnitude of the two (a pair of zeros differs by 0). */
double verify_largest_relative_difference(const tb_core_verification_t* computed,
                                          const ExpectedValues* expected);

/* Runs the verification pass of every build that the plan uses on this machine, each once and the
 * Non optimized build first, with the hooks' allocator, and checks it against the hooks' expected
 * values of that build. TB_STATUS_OK when every one agrees, each noted in the outcome's record;
 * TB_STATUS_VERIFICATION_FAILED with the outcome's verification failure filled;
 * TB_STATUS_ENGINE_OUT_OF_MEMORY when a pass could not get its records, with the outcome's run
 * failure {0, 0, ENOMEM} and its verification failure naming the build. */
int verify_planned_builds(const ContextHooks& hooks, const ContextMachine& machine,
                          const Plan& plan, Outcome* outcome);

} // namespace tamrel

#endif
