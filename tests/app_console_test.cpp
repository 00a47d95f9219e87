// The console: progress line, running parameters, the warnings before a benchmark (shared
// processors, misleading conditions), the summary and why a benchmark stopped.
#include "app.h"
#include "context.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// The only test that calls app_callback: its remembered width starts at 0 here.
TEST(AppCallbackTest, BlanksThePreviousLineBeforeDrawingTheNext) {
    // A remembered width of 0 still draws one blank between the two carriage returns, so the first
    // expected text holds a single space.
    CaptureStdout();
    EXPECT_EQ(app_callback(nullptr, 5, "a longer message"), 0);
    EXPECT_EQ(GetCapturedStdout(), "\r \r[  5%] - a longer message");

    // The previous print was 26 characters, carriage return included.
    CaptureStdout();
    // The shorter text must not leave the tail of "a longer message" on screen, hence blanks for
    // the whole previous print before the new line is drawn.
    app_callback(nullptr, 42, "short");
    EXPECT_EQ(GetCapturedStdout(), "\r" + std::string(26, ' ') + "\r[ 42%] - short");

    // The width follows the last print, not the longest one: a carriage return, 6 characters of "[
    // 42%]", 3 of " - " and 5 of "short" make 15.
    CaptureStdout();
    // The first argument is not a readable address, so the callback has to ignore it rather than
    // follow it; the output keeps the same form as with null.
    app_callback(reinterpret_cast<void*>(0x1), 100, "Done!");
    EXPECT_EQ(GetCapturedStdout(), "\r" + std::string(15, ' ') + "\r[100%] - Done!");
}

// Builds a result whose overall score equals its single core score, so a summary prints that
// number twice. Multi core and Quad core get the same figures; Manual and Workstation stay zeroed
// and therefore give no line.
tb_result_t full_result(double single, double multi, double ratio) {
    tb_result_t result;
    std::memset(&result, 0, sizeof result);
    tb_optimization_result_t& block = result.optimizations[TB_NON_OPTIMIZED];
    block.score = single;
    block.runs[TB_RUN_SINGLE_CORE] = {1, single, 1.0, 0, 0, 0, 0, 0, {0}};
    block.runs[TB_RUN_MULTI_CORE] = {1, multi, ratio, 0, 0, 0, 0, 0, {0}};
    block.runs[TB_RUN_QUAD_CORE] = {1, multi, ratio, 0, 0, 0, 0, 0, {0}};
    // The Optimized block is never shown.
    result.optimizations[TB_OPTIMIZED].score = 777.0;
    // Marked as run on purpose: a summary that read this block would gain a Workstation line or
    // the score 777, and the exact comparisons would fail.
    result.optimizations[TB_OPTIMIZED].runs[TB_RUN_WORKSTATION].valid = 1;
    return result;
}

// Returns the whole standard output of the summary, so callers compare every blank and line end as
// well as the figures.
std::string summary_of(const tb_result_t& result) {
    CaptureStdout();
    app_print_run_results(result);
    return GetCapturedStdout();
}

// Decimals shrink as the score grows: three for 0.98765, two for 5.4321, one for 56.789, none for
// 1234.56. A score of exactly 100 still keeps one decimal. The text is padded on the right to six
// characters, and a longer one such as 1234567 is left uncut.
TEST(AppPrintRunResultsTest, ScoresFollowThePrecisionRule) {
    const struct {
        double score;
        const char* printed;
    } cases[] = {
        {1234.56, "1235  "}, {56.789, "56.8  "}, {5.4321, "5.43  "},
        {0.98765, "0.988 "}, {100.0, "100.0 "},  {1234567.0, "1234567"},
    };
    for (const auto& c : cases) {
        const std::string printed = c.printed;
        // Single core shows no MP ratio although full_result stores 1.0 for it; the other two
        // lines do.
        EXPECT_EQ(summary_of(full_result(c.score, 2.0, 0.5)),
                  "OVERALL RESULT - " + printed + "\n\nSingle core    - " + printed +
                      "\nMulti core     - 2.00   (MP ratio x0.5)\n"
                      "Quad core      - 2.00   (MP ratio x0.5)\n")
            << c.score;
    }
}

TEST(AppPrintRunResultsTest, ManualBenchmarkShowsItsOnlyRun) {
    tb_result_t result;
    std::memset(&result, 0, sizeof result);
    result.optimizations[TB_NON_OPTIMIZED].runs[TB_RUN_MANUAL] = {1, 321.9, 0.0, 0,  0,
                                                                  0, 0,     0,   {0}};
    EXPECT_EQ(summary_of(result),
              "OVERALL RESULT - 0.000 \n\nManual         - 322    (MP ratio x0.0)\n");
}

TEST(AppPrintRunResultsTest, RunsInRunTypeOrderWithWorkstationLast) {
    // 75.25 lies exactly halfway between two one-decimal figures and is exact in binary, so printf
    // rounds it to the even digit: 75.2, not 75.3.
    tb_result_t result = full_result(10.0, 75.25, 7.525);
    result.optimizations[TB_NON_OPTIMIZED].runs[TB_RUN_WORKSTATION] = {1, 80.0, 8.0, 0,  0,
                                                                       0, 0,    0,   {0}};
    EXPECT_EQ(summary_of(result), "OVERALL RESULT - 10.00 \n\n"
                                  "Single core    - 10.00 \n"
                                  "Multi core     - 75.2   (MP ratio x7.5)\n"
                                  "Quad core      - 75.2   (MP ratio x7.5)\n"
                                  "Workstation    - 80.0   (MP ratio x8.0)\n");
}

// A context that names a test processor with 12 logical processors.
class ConsoleContextTest : public testing::Test {
  protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use the context
    // without checking it.
    void SetUp() override {
        context = benchmark_create_context(test_support::heap_text("Test CPU"), 12);
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override { tb_cleanup(context); }

    // Each test runs on a new fixture object with its own context, so a field changed by one test,
    // such as max_thread_count, does not reach the next.
    tb_context_t* context = nullptr;
};

class AppPrintRunParametersTest : public ConsoleContextTest {
  protected:
    // Passes a comment that the block is expected to leave out, which lets a test search the
    // returned text for it.
    std::string parameters_of(int core_count, double seconds, int mode) {
        const app_args_t args = {core_count, seconds, mode, "a comment", "out/report"};
        CaptureStdout();
        app_print_run_parameters(args, context);
        return GetCapturedStdout();
    }
};

// A core count of 0 asks for the automatic count: the block then shows the context's 12 and adds
// "(auto)".
TEST_F(AppPrintRunParametersTest, AutomaticCountShowsTheDetectedOne) {
    EXPECT_EQ(parameters_of(0, 0.5, TB_MODE_FULL), "Running parameters:\n"
                                                   "Report file: .................. out/report\n"
                                                   "CPU: .......................... Test CPU\n"
                                                   "Logical cores: ................ 12 (auto)\n"
                                                   "Execution time per kernel: .... 0.5 second(s)\n"
                                                   "Execution mode: ............... Full\n");
}

TEST_F(AppPrintRunParametersTest, ShowsTheSettingsNotTheContext) {
    // The context keeps its own settings; the block shows what the user asked for.
    const std::string text = parameters_of(40, 0.25, TB_MODE_WORKSTATION);
    // The line end right after 40 also proves that a count given by the user gets no "(auto)",
    // even when it exceeds the 12 processors of the context.
    EXPECT_NE(text.find("Logical cores: ................ 40\n"), std::string::npos) << text;
    // One decimal is shown and 0.25 is an exact tie, so it rounds to the even digit, 0.2.
    EXPECT_NE(text.find("Execution time per kernel: .... 0.2 second(s)\n"), std::string::npos);
    EXPECT_NE(text.find("Execution mode: ............... Workstation\n"), std::string::npos);
    EXPECT_EQ(text.find("comment"), std::string::npos);

    const std::string manual = parameters_of(3, 2.0, TB_MODE_MANUAL);
    EXPECT_NE(manual.find("Logical cores: ................ 3\n"), std::string::npos) << manual;
    EXPECT_NE(manual.find("Execution mode: ............... Manual\n"), std::string::npos);
}

using AppExplainStoppedBenchmarkTest = ConsoleContextTest;

// One row of the table below. Rows are filled by position, so the verification record stays last:
// its default lets rows that need none leave it out.
struct stopped_case_t {
    const char* name;
    // A plain int, so that a row can pass 99, a number without a status text.
    int status;
    // As the expected texts show, it holds the thread concerned, the number of threads asked for
    // and the errno value: {2, 4, EAGAIN} reads "thread 2 of 4".
    tb_run_failure_t failure;
    // What the console shows: a line end on standard output ends the progress line first.
    const char* out;
    const char* err;
    tb_verification_failure_t verification{};
};

// The records choose the wording. Thread 0 in an out of memory failure means the verification ran
// short, and the build comes from the verification record. Kernel 0 in a failed verification names
// no kernel, so the general status text is used. In that record the expected figure precedes the
// computed one, and the second number picks long, medium or short loops (0, 1, 2).
TEST_F(AppExplainStoppedBenchmarkTest, SaysWhyOnStandardError) {
    // The limit quoted by the "too many threads" message comes from this field.
    context->max_thread_count = 64;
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
        // Both records are replaced on every pass because the cases share one context; otherwise
        // the kernel 24 failure would still be there for the case that must name no kernel.
        context->run_failure = c.failure;
        context->verification_failure = c.verification;
        CaptureStdout();
        CaptureStderr();
        // EXPECT rather than ASSERT lets a failed case go on to end both captures; GoogleTest
        // allows one capture per stream at a time, so the next case could not start with one still
        // open.
        EXPECT_TRUE(app_explain_stopped_benchmark(context, c.status)) << c.name;
        EXPECT_EQ(GetCapturedStderr(), c.err) << c.name;
        EXPECT_EQ(GetCapturedStdout(), c.out) << c.name;
    }
}

TEST_F(AppExplainStoppedBenchmarkTest, FinishedBenchmarkNeedsNoExplanation) {
    CaptureStdout();
    CaptureStderr();
    // False tells the caller that there was nothing to explain, and neither stream may receive
    // even a line end.
    EXPECT_FALSE(app_explain_stopped_benchmark(context, TB_STATUS_OK));
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(GetCapturedStdout(), "");
}

// The console: progress line, running parameters, the warnings before a benchmark (shared
// processors, misleading conditions), the summary and why a benchmark stopped.
} // namespace
