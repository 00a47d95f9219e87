// Why a benchmark stopped, as the console tells it on standard error.
#include "failures.h"

#include "console_fixture.h"
#include "outcome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

using namespace tamrel;

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

using AppExplainStoppedBenchmarkTest = ConsoleContextTest;

// One stopped benchmark: the status goes in as an argument, the two failure records through the
// context, and both output streams are compared in full.
struct stopped_case_t {
    const char* name;
    int status;
    // Holds the thread, the thread count and the error number, in that order: {2, 4, EAGAIN}
    // becomes "thread 2 of 4" and the system's text for EAGAIN.
    tb_run_failure_t failure;
    // What the console shows: a line end on standard output ends the progress line first.
    const char* out;
    const char* err;
    // Last and with a default, so cases without a verification can leave it out; its kernel is
    // then 0, which gives the general message. In the filled cases the expected value comes before
    // the computed one: 123.46, 123.45 reads "checksum 1.2345e+02, expected 1.2346e+02".
    tb_verification_failure_t verification{};
};

TEST_F(AppExplainStoppedBenchmarkTest, SaysWhyOnStandardError) {
    // Fixes the limit that the first case's message quotes, so the text does not depend on the
    // machine running the test.
    context->machine.max_thread_count = 64;
    // The digits of a checksum grow until the two values look different: four decimals separate
    // 123.45 from 123.46, but would show -1.000003e-7 and -1e-7 alike, so that case expects six.
    // For a lack of memory the thread numbers choose the text: 2 of 4 names an engine thread, 0 of
    // 0 the verification of the given build.
    const stopped_case_t cases[] = {
        {"too many threads",
         TB_STATUS_TOO_MANY_THREADS,
         {0, 100, 0},
         "",
         "tamrel_benchmark: cannot run 100 threads: this machine can run at most 64 engine "
         "threads\n"},
        {"thread start",
         TB_STATUS_THREAD_START_FAILED,
         {2, 4, EAGAIN},
         "\n",
         "tamrel_benchmark: cannot start thread 2 of 4: Resource temporarily unavailable\n"},
        {"other status",
         TB_STATUS_NULL_POINTER,
         {0, 0, 0},
         "\n",
         "tamrel_benchmark: the benchmark stopped: a required pointer was null\n"},
        {"unknown status",
         99,
         {0, 0, 0},
         "\n",
         "tamrel_benchmark: the benchmark stopped: unknown status\n"},
        // Nothing runs after a failed verification, so no progress line needs ending.
        {"wrong checksum",
         TB_STATUS_VERIFICATION_FAILED,
         {0, 0, 0},
         "",
         "tamrel_benchmark: the Optimized build computes a wrong result in kernel 12 (First "
         "difference), long loops: checksum 1.2345e+02, expected 1.2346e+02; its speed would not "
         "be trustworthy\n",
         {TB_OPTIMIZED, 0, 12, TB_VERIFIED_CHECKSUM, 123.46, 123.45}},
        {"checksum within a millionth: as many digits as tell them apart",
         TB_STATUS_VERIFICATION_FAILED,
         {0, 0, 0},
         "",
         "tamrel_benchmark: the Non optimized build computes a wrong result in kernel 1 (Hydro "
         "fragment), medium loops: checksum -1.000003e-07, expected -1.000000e-07; its speed would "
         "not be trustworthy\n",
         {TB_NON_OPTIMIZED, 1, 1, TB_VERIFIED_CHECKSUM, -1e-7, -1.000003e-7}},
        {"wrong operation count",
         TB_STATUS_VERIFICATION_FAILED,
         {0, 0, 0},
         "",
         "tamrel_benchmark: the Non optimized build counts a wrong number of operations in kernel "
         "24 (Find location of first minimum in array), short loops: 10001, expected 10000; its "
         "speed would not be trustworthy\n",
         {TB_NON_OPTIMIZED, 2, 24, TB_VERIFIED_OPERATIONS, 10000.0, 10001.0}},
        {"verification failure without a kernel",
         TB_STATUS_VERIFICATION_FAILED,
         {0, 0, 0},
         "\n",
         "tamrel_benchmark: the benchmark stopped: an engine build computed a wrong result in its "
         "verification\n"},
        {"engine thread without memory",
         TB_STATUS_ENGINE_OUT_OF_MEMORY,
         {2, 4, ENOMEM},
         "\n",
         "tamrel_benchmark: engine thread 2 of 4 cannot get its memory: Cannot allocate memory\n"},
        {"verification pass without memory",
         TB_STATUS_ENGINE_OUT_OF_MEMORY,
         {0, 0, ENOMEM},
         "",
         "tamrel_benchmark: the verification of the Optimized build cannot get its memory: Cannot "
         "allocate memory\n",
         {TB_OPTIMIZED, 0, 0, 0, 0.0, 0.0}},
    };
    for (const stopped_case_t& c : cases) {
        // Both records are overwritten in each pass, even by zeros, because the context is shared
        // by all cases and would otherwise carry the previous failure along.
        context->last->outcome.run_failure = c.failure;
        context->last->outcome.verification_failure = c.verification;
        // Captured separately, since the line end that closes the progress line belongs on
        // standard output and the message on standard error. Each pass must also fetch both texts,
        // as GoogleTest allows only one capture per stream at a time.
        CaptureStdout();
        CaptureStderr();
        // True means that the benchmark stopped, which holds for the unknown status 99 as well.
        EXPECT_TRUE(app_explain_stopped_benchmark(context, c.status)) << c.name;
        EXPECT_EQ(GetCapturedStderr(), c.err) << c.name;
        EXPECT_EQ(GetCapturedStdout(), c.out) << c.name;
    }
}

TEST_F(AppExplainStoppedBenchmarkTest, FinishedBenchmarkNeedsNoExplanation) {
    CaptureStdout();
    CaptureStderr();
    // With an OK status the result is false and nothing is written, not even the line end that
    // would close a progress line.
    EXPECT_FALSE(app_explain_stopped_benchmark(context, TB_STATUS_OK));
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(GetCapturedStdout(), "");
}

// The console: progress line, running parameters, the warnings before a benchmark (shared
// processors, misleading conditions), the summary and why a benchmark stopped.

} // namespace
