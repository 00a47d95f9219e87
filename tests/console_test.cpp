// The console: progress line, running parameters and the summary.
#include "console.h"

#include "console_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace tamrel;

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The only test that calls app_callback: its remembered width starts at 0 here.
TEST(AppCallbackTest, BlanksThePreviousLineBeforeDrawingTheNext) {
    // The three prints below share the remembered width, so their order matters. A width of 0
    // still draws one blank between the carriage returns.
    CaptureStdout();
    EXPECT_EQ(app_callback(nullptr, 5, "a longer message"), 0);
    EXPECT_EQ(GetCapturedStdout(), "\r \r[  5%] - a longer message");

    // The previous print was 26 characters, carriage return included.
    CaptureStdout();
    // The next width comes from this shorter line: 1 for the carriage return, 6 for "[ 42%]", 3
    // for " - " and 5 for "short" make the 15 blanks expected below.
    app_callback(nullptr, 42, "short");
    EXPECT_EQ(GetCapturedStdout(), "\r" + std::string(26, ' ') + "\r[ 42%] - short");

    CaptureStdout();
    // 0x1 points to no object, so the callback must not read through its first argument; the line
    // looks the same as with null.
    app_callback(reinterpret_cast<void*>(0x1), 100, "Done!");
    EXPECT_EQ(GetCapturedStdout(), "\r" + std::string(15, ' ') + "\r[100%] - Done!");
}

// Builds a result with three runs in the Non optimized block. The block's score equals the
// single-core score, so the first two scores of the summary are the same number.
tb_result_t full_result(double single, double multi, double ratio) {
    tb_result_t result;
    // Runs that are not filled in below stay all zero, and the summary prints no line for them.
    // That is why Manual and Workstation are absent from the expected texts that use this result
    // unchanged.
    std::memset(&result, 0, sizeof result);
    tb_optimization_result_t& block = result.optimizations[TB_NON_OPTIMIZED];
    block.score = single;
    block.runs[TB_RUN_SINGLE_CORE] = {1, single, 1.0, 0, 0, 0, 0, 0, {0}};
    block.runs[TB_RUN_MULTI_CORE] = {1, multi, ratio, 0, 0, 0, 0, 0, {0}};
    block.runs[TB_RUN_QUAD_CORE] = {1, multi, ratio, 0, 0, 0, 0, 0, {0}};
    // The Optimized block is never shown.
    result.optimizations[TB_OPTIMIZED].score = 777.0;
    // Marked valid so that the run would have a line if the summary looked at this block's
    // Workstation run; the exact comparisons would then fail.
    result.optimizations[TB_OPTIMIZED].runs[TB_RUN_WORKSTATION].valid = 1;
    return result;
}

std::string summary_of(const tb_result_t& result) {
    CaptureStdout();
    app_print_run_results(result);
    return GetCapturedStdout();
}

TEST(AppPrintRunResultsTest, ScoresFollowThePrecisionRule) {
    // Larger scores get fewer decimals: 1234.56 none, 56.789 one, 5.4321 two and 0.98765 three. A
    // score of exactly 100 still has one. The text is padded on the right to six characters, and a
    // longer one such as 1234567 is printed whole.
    const struct {
        double score;
        const char* printed;
    } cases[] = {
        {1234.56, "1235  "}, {56.789, "56.8  "}, {5.4321, "5.43  "},
        {0.98765, "0.988 "}, {100.0, "100.0 "},  {1234567.0, "1234567"},
    };
    for (const auto& c : cases) {
        const std::string printed = c.printed;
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
    // The block's own score stays zero, so the heading reads 0.000 even though the run has a
    // score. 321.9 is above 100 and rounds to 322, and the ratio is printed although it is zero.
    result.optimizations[TB_NON_OPTIMIZED].runs[TB_RUN_MANUAL] = {1, 321.9, 0.0, 0,  0,
                                                                  0, 0,     0,   {0}};
    EXPECT_EQ(summary_of(result),
              "OVERALL RESULT - 0.000 \n\nManual         - 322    (MP ratio x0.0)\n");
}

// -b optimized or both: the Optimized build's Manual run follows the Non optimized block's lines.
TEST(AppPrintRunResultsTest, ManualRunOfTheOptimizedBuildIsShownAfterTheBlock) {
    tb_result_t result;
    std::memset(&result, 0, sizeof result);
    result.optimizations[TB_OPTIMIZED].runs[TB_RUN_MANUAL] = {1, 4321.0, 0.0, 0, 0, 0, 0, 0, {0}};
    EXPECT_EQ(summary_of(result),
              "OVERALL RESULT - 0.000 \n\nOptimized Manual - 4321   (MP ratio x0.0)\n");
    // Added to the same result after the Optimized run, yet printed before it: the order comes
    // from the summary, not from the assignments.
    result.optimizations[TB_NON_OPTIMIZED].runs[TB_RUN_MANUAL] = {1, 321.9, 0.0, 0,  0,
                                                                  0, 0,     0,   {0}};
    EXPECT_EQ(summary_of(result), "OVERALL RESULT - 0.000 \n\nManual         - 322    (MP ratio "
                                  "x0.0)\nOptimized Manual - 4321   (MP ratio x0.0)\n");
}

TEST(AppRepetitionCallbackTest, ShowsTheSeriesPercentageAndTheRepetition) {
    // Repetition 2 of 4 at 50 percent means one and a half of four are done, which is 37.5 percent
    // and is shown cut to 37.
    AppRepetition repetition = {2, 4};
    CaptureStdout();
    app_repetition_callback(&repetition, 50, "Manual");
    const std::string line = GetCapturedStdout();
    // What comes before the last carriage return only blanks an earlier line and depends on its
    // width, so it is left out of the comparison.
    EXPECT_EQ(line.substr(line.rfind('\r')), "\r[ 37%] - Repetition 2/4 | Manual");
}

TEST(AppPrintRunResultsTest, RunsInRunTypeOrderWithWorkstationLast) {
    // 75.25 lies exactly between two one-decimal values and is expected as 75.2, the even
    // neighbour. 10.0 is on a limit and keeps two decimals.
    tb_result_t result = full_result(10.0, 75.25, 7.525);
    result.optimizations[TB_NON_OPTIMIZED].runs[TB_RUN_WORKSTATION] = {1, 80.0, 8.0, 0,  0,
                                                                       0, 0,    0,   {0}};
    EXPECT_EQ(summary_of(result), "OVERALL RESULT - 10.00 \n\n"
                                  "Single core    - 10.00 \n"
                                  "Multi core     - 75.2   (MP ratio x7.5)\n"
                                  "Quad core      - 75.2   (MP ratio x7.5)\n"
                                  "Workstation    - 80.0   (MP ratio x8.0)\n");
}

// The block shows the settings as the library holds them once the command line's are applied:
// the thread count that an automatic setting (0) gives, and the time per kernel without -t.
class AppPrintRunParametersTest : public ConsoleContextTest {
  protected:
    // Applies the count and the time to the context as well as to args, then returns the printed
    // block. The context lives as long as the test, so a later call starts from what an earlier
    // one set. The mode goes into args alone.
    std::string parameters_of(int core_count, double seconds, int mode) {
        AppArgs args = {};
        args.core_count = core_count;
        args.execution_time = seconds;
        args.execution_mode = mode;
        args.comment = "a comment";
        args.report_name = "out/report";
        args.build = APP_BUILD_NOT_GIVEN;
        args.placement = TB_PLACEMENT_TOPOLOGY;
        tb_set_core_count_limit(context, core_count);
        // With no time given the context is left alone, so the block has to show whatever time it
        // already holds.
        if (seconds != APP_TIME_NOT_GIVEN) {
            tb_set_execution_time(context, seconds);
        }
        CaptureStdout();
        app_print_run_parameters(args, context);
        return GetCapturedStdout();
    }
};

TEST_F(AppPrintRunParametersTest, AutomaticCountShowsTheDetectedOne) {
    // The whole block is compared, so an extra line, such as one for the comment, would fail here.
    // The 12 is the fixture's processor count.
    EXPECT_EQ(parameters_of(0, 0.5, TB_MODE_FULL), "Running parameters:\n"
                                                   "Report file: .................. out/report\n"
                                                   "CPU: .......................... Test CPU\n"
                                                   "Logical cores: ................ 12 (auto)\n"
                                                   "Execution time per kernel: .... 0.5 second(s)\n"
                                                   "Execution mode: ............... Full\n");
}

TEST_F(AppPrintRunParametersTest, ShowsTheSettingsAsTheLibraryHoldsThem) {
    // 40 is more than the 12 processors of the fixture and is still shown as asked, without
    // "(auto)". 0.25 is a tie at one decimal and is expected as 0.2.
    const std::string text = parameters_of(40, 0.25, TB_MODE_WORKSTATION);
    EXPECT_NE(text.find("Logical cores: ................ 40\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Execution time per kernel: .... 0.2 second(s)\n"), std::string::npos);
    EXPECT_NE(text.find("Execution mode: ............... Workstation\n"), std::string::npos);
    // parameters_of puts "a comment" into args, and the block must not show it.
    EXPECT_EQ(text.find("comment"), std::string::npos);

    const std::string manual = parameters_of(3, 2.0, TB_MODE_MANUAL);
    EXPECT_NE(manual.find("Logical cores: ................ 3\n"), std::string::npos) << manual;
    EXPECT_NE(manual.find("Execution mode: ............... Manual\n"), std::string::npos);
}

// Without -t the time per kernel is whatever the library holds, not a copy kept by the front end.
TEST_F(AppPrintRunParametersTest, TimeNotGivenIsTheLibrarys) {
    // The fixture makes a new context for each test, so the 0.5 expected here is the time a
    // context starts with.
    const std::string fresh = parameters_of(0, APP_TIME_NOT_GIVEN, TB_MODE_FULL);
    EXPECT_NE(fresh.find("Execution time per kernel: .... 0.5 second(s)\n"), std::string::npos)
        << fresh;
    // Changes the time in the library only, while args still says that none was given. The 2.0
    // expected below can therefore come only from the context.
    ASSERT_EQ(tb_set_execution_time(context, 2.0), TB_STATUS_OK);
    const std::string later = parameters_of(0, APP_TIME_NOT_GIVEN, TB_MODE_WORKSTATION);
    EXPECT_NE(later.find("Execution time per kernel: .... 2.0 second(s)\n"), std::string::npos)
        << later;
}

} // namespace
