// The command-line parser: settings, refusals and help requests.
#include "options.h"
#include "usage_text.h"

#include "brellwin/tamrel_benchmark/types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
    int status;
    AppArgs args;
    std::string message;
};

Parsed parse(std::vector<std::string> words) {
    words.insert(words.begin(), "tamrel_benchmark");
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    Parsed parsed{};
    char message[256] = "";
    parsed.status = app_parse_args_explained(&parsed.args, static_cast<int>(words.size()),
                                             argv.data(), message, sizeof message);
    parsed.message = message;
    // The texts point into the argument vector, which ends here.
    parsed.args.comment = parsed.args.comment != nullptr ? "(set)" : nullptr;
    return parsed;
}

struct Expected {
    std::vector<std::string> words;
    int status;
    int core_count;
    double execution_time;
    int execution_mode;
    bool has_comment;
};

TEST(AppParseTest, CommandLinesGiveTheirSettings) {
    const Expected cases[] = {
        {{}, 0, 0, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"-j", "0"}, 0, 0, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"-j", "3"}, 0, 3, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"-j", "12cores"}, 0, 12, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"-t", "0.25"}, 0, 0, 0.25, TB_MODE_MANUAL, false},
        {{"-t", "0"}, 0, 0, 0.0, TB_MODE_MANUAL, false},
        {{"-t", "0.5s"}, 0, 0, 0.5, TB_MODE_MANUAL, false},
        {{"-t", " 2"}, 0, 0, 2.0, TB_MODE_MANUAL, false},
        // A value with no number in it is a typo, not a count or a time of 0.
        {{"-j", "abc"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"-j", ""}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"-t", "soon"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_MANUAL, false},
        {{"-t", "abc"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_MANUAL, false},
        {{"-t", ""}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_MANUAL, false},
        {{"-t", "2", "-w"}, 0, 0, 2.0, TB_MODE_WORKSTATION, false},
        {{"-w", "-t", "2"}, 0, 0, 2.0, TB_MODE_MANUAL, false},
        {{"-c", "-w"}, 0, 0, APP_TIME_NOT_GIVEN, TB_MODE_FULL, true},
        {{"-c"}, 0, 0, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"-w", "-c"}, 0, 0, APP_TIME_NOT_GIVEN, TB_MODE_WORKSTATION, false},
        // Parsing stops at the first argument it cannot use; later ones are not read.
        {{"-j", "2", "-j4", "-w"}, -1, 2, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"-x", "-w"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"--verbose"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"-"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"report"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"-wx"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"-w", "-o"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_WORKSTATION, false},
        {{"-t"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"-j"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"-t", "-1"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_MANUAL, false},
        {{"-t", "inf"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_MANUAL, false},
        {{"-t", "nan"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_MANUAL, false},
        {{"-t", "1e999"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_MANUAL, false},
        {{"-j", "99999999999"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        // A negative count would run no thread and report a score of 0 as a success.
        {{"-j", "-1"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"-j", "2", "-j", "-3cores"}, -1, 2, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"-j", "-0"}, 0, 0, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"-j", "-abc"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        // At most an hour per kernel.
        {{"-t", "3600"}, 0, 0, 3600.0, TB_MODE_MANUAL, false},
        {{"-t", "3600.001"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_MANUAL, false},
        {{"-t", "3601"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_MANUAL, false},
        {{"-t", "1e12"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_MANUAL, false},
        {{"-t", "1e300"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_MANUAL, false},
        {{"-t", "0.001"}, 0, 0, 0.001, TB_MODE_MANUAL, false},
    };
    for (const Expected& c : cases) {
        std::string line;
        for (const std::string& word : c.words) {
            line += " " + word;
        }
        const Parsed parsed = parse(c.words);
        EXPECT_EQ(parsed.status, c.status) << line;
        EXPECT_EQ(parsed.args.core_count, c.core_count) << line;
        EXPECT_EQ(parsed.args.execution_time, c.execution_time) << line;
        EXPECT_EQ(parsed.args.execution_mode, c.execution_mode) << line;
        EXPECT_EQ(parsed.args.comment != nullptr, c.has_comment) << line;
        EXPECT_EQ(parsed.message.empty(), c.status == 0) << line << ": " << parsed.message;
    }
}

TEST(AppParseTest, TextOptionsPointIntoTheArguments) {
    char program[] = "tamrel_benchmark";
    char o[] = "-o";
    char name[] = "out/run1";
    char c[] = "-c";
    char comment[] = "quiet machine";
    char* argv[] = {program, o, name, c, comment, nullptr};
    AppArgs args;
    ASSERT_EQ(app_parse_args(&args, 5, argv), 0);
    EXPECT_EQ(args.report_name, name);
    EXPECT_EQ(args.comment, comment);

    char* bare[] = {program, nullptr};
    ASSERT_EQ(app_parse_args(&args, 1, bare), 0);
    EXPECT_STREQ(args.report_name, "tamrel_benchmark_report");
    EXPECT_EQ(args.comment, nullptr);
}

TEST(AppParseTest, PlacementIsTheTopologyUnlessTheSchedulerIsAskedFor) {
    const struct {
        std::vector<std::string> words;
        int status;
        int placement;
    } cases[] = {
        {{}, 0, TB_PLACEMENT_TOPOLOGY},
        {{"--placement", "scheduler", "-j", "4"}, 0, TB_PLACEMENT_SCHEDULER},
        {{"--placement", "scheduler", "--placement", "topology"}, 0, TB_PLACEMENT_TOPOLOGY},
        {{"--placement", "cores"}, -1, TB_PLACEMENT_TOPOLOGY},
        {{"--placement"}, -1, TB_PLACEMENT_TOPOLOGY},
    };
    for (const auto& c : cases) {
        const Parsed parsed = parse(c.words);
        EXPECT_EQ(parsed.status, c.status) << c.words.size();
        EXPECT_EQ(parsed.args.placement, c.placement) << c.words.size();
    }
    EXPECT_EQ(parse({"--placement", "cores"}).message,
              "invalid placement 'cores' (scheduler or topology)");
    EXPECT_EQ(parse({"--placement"}).message, "option '--placement' needs a value");
}

TEST(AppParseTest, RefusalNamesTheArgument) {
    const struct {
        std::vector<std::string> words;
        const char* message;
    } cases[] = {
        {{"-x"}, "unknown option '-x'"},
        {{"-j4"}, "unknown option '-j4'"},
        {{"--verbose"}, "unknown option '--verbose'"},
        {{"report"}, "unexpected argument 'report'"},
        {{"-o"}, "option '-o' needs a value"},
        {{"-t", "-1"},
         "invalid execution time '-1' (seconds per kernel: a finite number, not negative)"},
        {{"-j", "99999999999"}, "invalid number of cores '99999999999'"},
        {{"-j", "abc"}, "invalid number of cores 'abc'"},
        {{"-t", "abc"},
         "invalid execution time 'abc' (seconds per kernel: a finite number, not negative)"},
        {{"-j", "-1"}, "invalid number of cores '-1' (not negative; 0 for automatic detection)"},
        {{"-t", "3601"}, "the time per kernel must be at most 3600 seconds: '3601'"},
        {{"-t", "1e300"}, "the time per kernel must be at most 3600 seconds: '1e300'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse(c.words).message, c.message);
    }
}

TEST(AppParseTest, NullRecordIsRefused) {
    char program[] = "tamrel_benchmark";
    char* argv[] = {program, nullptr};
    EXPECT_EQ(app_parse_args(nullptr, 1, argv), -1);
}

// The parser returns the help request and prints nothing; app_main prints the usage text
// (cli_test runs the program with --help).
TEST(AppParseTest, HelpIsAResultAndPrintsNothing) {
    for (const char* request : {"-h", "--help"}) {
        char program[] = "tamrel_benchmark";
        char w[] = "-w";
        std::string help = request;
        char bad[] = "-x";
        char* argv[] = {program, w, &help[0], bad, nullptr};
        AppArgs args;
        testing::internal::CaptureStdout();
        EXPECT_EQ(app_parse_args(&args, 4, argv), APP_PARSE_HELP) << request;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << request;
    }
}

TEST(AppParseTest, UsageTextIsExact) {
    EXPECT_STREQ(G_HELP_TEXT, EXPECTED_USAGE_TEXT);
    // The added options only follow the seven lines every version begins with.
    EXPECT_EQ(std::string(G_HELP_TEXT).rfind(EXPECTED_SPECIFIED_USAGE_TEXT, 0), 0u);
}

struct AddedExpected {
    std::vector<std::string> words;
    // The message of a refusal, empty when the line is used.
    std::string refusal;
    int repetitions;
    int build;
    int quiet;
    int show_version;
};

TEST(AppParseTest, AddedOptionsGiveTheirSettingsInShortAndLongForm) {
    const int none = APP_BUILD_NOT_GIVEN;
    const AddedExpected cases[] = {
        {{}, "", 0, none, 0, 0},
        {{"-r", "5"}, "", 5, none, 0, 0},
        {{"--repetitions", "1000"}, "", 1000, none, 0, 0},
        {{"-q"}, "", 0, none, 1, 0},
        {{"--quiet", "-w"}, "", 0, none, 1, 0},
        {{"-t", "0.2", "-b", "optimized"}, "", 0, TB_OPTIMIZED, 0, 0},
        {{"-b", "both", "-t", "0.2"}, "", 0, TB_BOTH_BUILDS, 0, 0},
        {{"--build", "nonoptimized", "-t", "1"}, "", 0, TB_NON_OPTIMIZED, 0, 0},
        // The version ends the reading, as a help request does: nothing after it is looked at.
        {{"-q", "--version", "-x"}, "", 0, none, 1, 1},
        {{"-r", "0"},
         "invalid number of repetitions '0' (a whole number from 1 to 1000)",
         0,
         none,
         0,
         0},
        {{"-r", "1001"},
         "invalid number of repetitions '1001' (a whole number from 1 to 1000)",
         0,
         none,
         0,
         0},
        {{"-r", "5x"},
         "invalid number of repetitions '5x' (a whole number from 1 to 1000)",
         0,
         none,
         0,
         0},
        {{"-r"}, "option '-r' needs a value", 0, none, 0, 0},
        {{"--repetitions"}, "option '--repetitions' needs a value", 0, none, 0, 0},
        {{"-t", "1", "-b", "fast"},
         "invalid build 'fast' (nonoptimized, optimized or both)",
         0,
         none,
         0,
         0},
        // A Full or Workstation benchmark runs both builds anyway: a choice would go unheeded.
        {{"-b", "optimized"},
         "option '-b' chooses the build of a Manual benchmark (-t); a Full or Workstation "
         "benchmark runs both builds",
         0,
         TB_OPTIMIZED,
         0,
         0},
        {{"-t", "1", "-b", "optimized", "-w", "-c"},
         "option '-b' chooses the build of a Manual benchmark (-t); a Full or Workstation "
         "benchmark runs both builds",
         0,
         TB_OPTIMIZED,
         0,
         0},
        {{"-qq"}, "unknown option '-qq'", 0, none, 0, 0},
        {{"--quiet=1"}, "unknown option '--quiet=1'", 0, none, 0, 0},
        {{"--versions"}, "unknown option '--versions'", 0, none, 0, 0},
    };
    for (const AddedExpected& c : cases) {
        std::string line;
        for (const std::string& word : c.words) {
            line += " " + word;
        }
        const Parsed parsed = parse(c.words);
        EXPECT_EQ(parsed.status, c.refusal.empty() ? 0 : -1) << line;
        EXPECT_EQ(parsed.message, c.refusal) << line;
        EXPECT_EQ(parsed.args.repetitions, c.repetitions) << line;
        EXPECT_EQ(parsed.args.build, c.build) << line;
        EXPECT_EQ(parsed.args.quiet, c.quiet) << line;
        EXPECT_EQ(parsed.args.show_version, c.show_version) << line;
    }
}

// Without -t the time per kernel is whatever the library holds, not a copy kept by the front end.
TEST(AppParseTest, TimeNotGivenIsTakenFromTheLibrary) {
    tb_context_t* context = tb_init();
    ASSERT_NE(context, nullptr);
    Parsed none = parse({});
    app_take_library_defaults(&none.args, context);
    EXPECT_EQ(none.args.execution_time, 0.5);

    ASSERT_EQ(tb_set_execution_time(context, 2.0), TB_STATUS_OK);
    Parsed later = parse({"-w"});
    app_take_library_defaults(&later.args, context);
    EXPECT_EQ(later.args.execution_time, 2.0);

    Parsed given = parse({"-t", "0"});
    app_take_library_defaults(&given.args, context);
    EXPECT_EQ(given.args.execution_time, 0.0);
    tb_cleanup(context);
}

} // namespace
