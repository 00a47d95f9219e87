/*
 * Turns the status of a finished or stopped benchmark into one message on standard error and tells
 * the caller whether it stopped. The entry point copies the run failure and the verification
 * failure out of the context, then tests the statuses in turn, and the first match prints and
 * returns. A status without a message of its own falls through to the library's text for it.
 * Branches for failures during the runs end the progress line before they print; the others leave
 * standard output alone.
 */
#include "failures.h"

#include "console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Indexed by a failure's section; SECTION_COUNT must stay equal to the number of names, since
// names_a_kernel uses it as the bound.
const char* const SECTION_NAMES[] = {"long", "medium", "short"};
const int SECTION_COUNT = 3;

// Guards the table lookups of explain_failed_verification. Kernels count from 1, so kernel 0 is
// refused and TB_KERNEL_COUNT itself is valid, naming the last entry.
bool names_a_kernel(const tb_verification_failure_t& failure) {
    return failure.optimization >= 0 && failure.optimization < TB_OPTIMIZATION_COUNT &&
           failure.section >= 0 && failure.section < SECTION_COUNT && failure.kernel >= 1 &&
           failure.kernel <= TB_KERNEL_COUNT;
}

// The two checksums with the fewest significant digits, five at least, that tell them apart.
void format_apart(double computed, double expected, char* computed_text, char* expected_text,
                  std::size_t size) {
    // The precision of %e counts only the digits after the point, hence digits - 1. For 1.23456
    // and 1.23457, five digits give 1.2346e+00 twice, so the loop goes on and stops at six.
    // Seventeen digits tell any two different doubles apart; equal values leave both texts at that
    // length.
    for (int digits = 5; digits <= 17; ++digits) {
        std::snprintf(computed_text, size, "%.*e", digits - 1, computed);
        std::snprintf(expected_text, size, "%.*e", digits - 1, expected);
        if (std::strcmp(computed_text, expected_text) != 0) {
            return;
        }
    }
}

// One line naming the build, the kernel, the section and the two values; nothing is run after a
// failed verification, so no progress line needs ending.
void explain_failed_verification(const tb_verification_failure_t& failure) {
    const char* build = TB_OPTIMIZATION_NAMES[failure.optimization];
    const int kernel = failure.kernel;
    const char* kernel_name = TB_KERNEL_NAMES[kernel - 1];
    const char* section = SECTION_NAMES[failure.section];
    if (failure.value == TB_VERIFIED_OPERATIONS) {
        std::fprintf(stderr,
                     "%s: the %s build counts a wrong number of operations in kernel %i (%s), %s "
                     "loops: %.0f, expected %.0f; its speed would not be trustworthy\n",
                     APP_PROGRAM_NAME, build, kernel, kernel_name, section, failure.computed,
                     failure.expected);
        return;
    }
    char computed[32];
    char expected[32];
    format_apart(failure.computed, failure.expected, computed, expected, sizeof computed);
    std::fprintf(stderr,
                 "%s: the %s build computes a wrong result in kernel %i (%s), %s loops: checksum "
                 "%s, expected %s; its speed would not be trustworthy\n",
                 APP_PROGRAM_NAME, build, kernel, kernel_name, section, computed, expected);
}

// A thread of a run (numbered from 1), or with number 0 the verification pass before the runs.
void explain_missing_memory(const tb_run_failure_t& failure,
                            const tb_verification_failure_t& verification) {
    if (failure.thread_number >= 1) {
        app_end_progress_line();
        std::fprintf(stderr, "%s: engine thread %i of %i cannot get its memory: %s\n",
                     APP_PROGRAM_NAME, failure.thread_number, failure.thread_count,
                     std::strerror(failure.error));
        return;
    }
    // Every value but TB_OPTIMIZED counts as the Non optimized build, which keeps the index in
    // range without names_a_kernel.
    const int build = verification.optimization == TB_OPTIMIZED ? TB_OPTIMIZED : TB_NON_OPTIMIZED;
    std::fprintf(stderr, "%s: the verification of the %s build cannot get its memory: %s\n",
                 APP_PROGRAM_NAME, TB_OPTIMIZATION_NAMES[build], std::strerror(failure.error));
}

} // namespace

bool app_explain_stopped_benchmark(const tb_context_t* context, int status) {
    if (status == TB_STATUS_OK) {
        return false;
    }
    // The getters' statuses are not checked, so both records start from zeros: thread 0 means no
    // thread, and kernel 0 fails names_a_kernel.
    tb_run_failure_t failure = {0, 0, 0};
    tb_get_run_failure(context, &failure);
    tb_verification_failure_t verification = {0, 0, 0, 0, 0.0, 0.0};
    tb_get_verification_failure(context, &verification);
    if (status == TB_STATUS_TOO_MANY_THREADS) {
        std::fprintf(stderr,
                     "%s: cannot run %i threads: this machine can run at most %i engine "
                     "threads\n",
                     APP_PROGRAM_NAME, failure.thread_count, tb_get_max_thread_count(context));
        return true;
    }
    // A failed verification whose record names no kernel goes on to the general message below.
    if (status == TB_STATUS_VERIFICATION_FAILED && names_a_kernel(verification)) {
        explain_failed_verification(verification);
        return true;
    }
    if (status == TB_STATUS_ENGINE_OUT_OF_MEMORY) {
        explain_missing_memory(failure, verification);
        return true;
    }
    app_end_progress_line();
    if (status == TB_STATUS_THREAD_START_FAILED) {
        std::fprintf(stderr, "%s: cannot start thread %i of %i: %s\n", APP_PROGRAM_NAME,
                     failure.thread_number, failure.thread_count, std::strerror(failure.error));
    } else {
        std::fprintf(stderr, "%s: the benchmark stopped: %s\n", APP_PROGRAM_NAME,
                     tb_status_text(status));
    }
    return true;
}
