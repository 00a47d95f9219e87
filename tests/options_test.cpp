// The command-line parser: settings, refusals and help requests.
#include "options.h"
#include "usage_text.h"

#include "brellwin/tamrel_benchmark/types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What one call of parse() leaves for the checks. It stays usable after the argument vector is
// gone, because the texts are copied into the strings below and the two text pointers in args are
// replaced.
struct Parsed {
    int status;
    // Here comment tells only whether one was given (null or not), and report_name is a fixed
    // marker; compare the copied strings for the texts themselves.
    AppArgs args;
    std::string message;
    // The texts the settings point to, kept beyond the argument vector.
    std::string comment;
    std::string report_name;
};

// Runs the parser on words as if they had been typed after the program name. The vector is taken
// by value, so the name can be put in front as argv[0] and the parser gets writable characters
// without touching the caller's table.
Parsed parse(std::vector<std::string> words) {
    words.insert(words.begin(), "tamrel_benchmark");
    // The pointers are gathered only after the insert above, which may move the strings and leave
    // earlier pointers dangling. An empty word is fine too: &word[0] is then its terminating zero,
    // so {"-j", ""} reaches the parser as an empty value.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    // argv ends with a null pointer, as in main; the count passed below is words.size(), which
    // leaves it out.
    argv.push_back(nullptr);
    // Value-initialised, so a field that the parser does not write is compared as zero and not as
    // an indeterminate value.
    Parsed parsed{};
    // It starts empty, so a reading for which the parser writes no message gives an empty string,
    // which the tests take as the sign of an accepted line.
    char message[256] = "";
    parsed.status = app_parse_args_explained(&parsed.args, static_cast<int>(words.size()),
                                             argv.data(), message, sizeof message);
    parsed.message = message;
    // The texts point into the argument vector, which ends here.
    parsed.comment = parsed.args.comment != nullptr ? parsed.args.comment : "";
    // The comment may be null, but this name is copied without a test: the parser has to set it
    // for every outcome, refusals included, since a std::string cannot be built from a null
    // pointer.
    parsed.report_name = parsed.args.report_name;
    // String literals outlive this function, so args can be returned without pointers into the
    // dying words. Null stays null, which keeps "no comment" distinct from "a comment".
    parsed.args.comment = parsed.args.comment != nullptr ? "(set)" : nullptr;
    parsed.args.report_name = "(set)";
    return parsed;
}

// A command line without its program name and the settings expected from it. The rows are filled
// by position, so a new field has to go at the end or into every row.
struct Expected {
    std::vector<std::string> words;
    int status;
    int core_count;
    // Compared for exact equality, so the sentinel for a time not given must not be a NaN. A
    // refused value leaves the sentinel in place.
    double execution_time;
    // The last of the mode options decides: "-t 2 -w" ends as Workstation and keeps the time of 2,
    // while "-w -t 2" ends as Manual. A -t with a bad value has already switched to Manual when it
    // is refused; a -t with no value at all has not.
    int execution_mode;
    bool has_comment;
};

TEST(AppParseTest, CommandLinesGiveTheirSettings) {
    // Refused lines have their settings checked as well, which pins down how far the reading got.
    // For "-j 2 -j x4 -w" the first count of 2 stays, x4 is refused, and -w is never reached, so
    // the mode is still Full. In "-c -w" the second word is the text of the comment, so the mode
    // stays Full there too.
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
        {{"-j", "2", "-j", "x4", "-w"}, -1, 2, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"-x", "-w"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"--verbose"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"-"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        {{"report"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_FULL, false},
        // The letters before an unknown one are read, as the options before it are.
        {{"-wx"}, -1, 0, APP_TIME_NOT_GIVEN, TB_MODE_WORKSTATION, false},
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
        // The rows have no names, so the joined words are printed with a failed check to show
        // which row it was.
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
        // A message goes with a refusal and only with a refusal. Printing it here gives the
        // parser's reason when a line that should pass is refused.
        EXPECT_EQ(parsed.message.empty(), c.status == 0) << line << ": " << parsed.message;
    }
}

// Calls the parser directly, because parse() swaps the text pointers for markers. EXPECT_EQ on two
// char pointers compares addresses, so this shows that the parser keeps pointers into argv and
// makes no copies: the arguments must live as long as the settings are used.
TEST(AppParseTest, TextOptionsPointIntoTheArguments) {
    char program[] = "tamrel_benchmark";
    char o[] = "-o";
    char name[] = "out/run1";
    char c[] = "-c";
    char comment[] = "quiet machine";
    char* argv[] = {program, o, name, c, comment, nullptr};
    // Left uninitialised on purpose of the check: the fields read below must all come from the
    // parser.
    AppArgs args;
    ASSERT_EQ(app_parse_args(&args, 5, argv), 0);
    EXPECT_EQ(args.report_name, name);
    EXPECT_EQ(args.comment, comment);

    // The same record is used again, still holding the name and comment of the first call. A bare
    // command line must put back the default name and a null comment, not leave the old pointers.
    char* bare[] = {program, nullptr};
    ASSERT_EQ(app_parse_args(&args, 1, bare), 0);
    EXPECT_STREQ(args.report_name, "tamrel_benchmark_report");
    EXPECT_EQ(args.comment, nullptr);
}

// Like Expected, but with the texts themselves. parse() turns a null comment into "", so an empty
// comment here means none or one without text.
struct FormExpected {
    std::vector<std::string> words;
    int core_count;
    double execution_time;
    int execution_mode;
    int quiet;
    std::string comment;
    std::string report_name;
};

// The forms people type out of habit: joined values, long names with '=' or a separate value,
// bundled letters and "--"; a value is still the next argument, whatever it looks like.
TEST(AppParseTest, ShortLongJoinedAndBundledFormsGiveTheSameSettings) {
    const double none = APP_TIME_NOT_GIVEN;
    const std::string base = "tamrel_benchmark_report";
    // In a bundle, the letters are read from the left until one takes a value; that value is the
    // rest of the word or, if nothing is left, the next argument. So "-qj2" is quiet with 2
    // threads, and "-wt 0.5s" sets Workstation first and then Manual with 0.5. A long name may be
    // cut short while it fits one option only, as "--thr" does.
    const FormExpected cases[] = {
        {{"-j4"}, 4, none, TB_MODE_FULL, 0, "", base},
        {{"--threads=4"}, 4, none, TB_MODE_FULL, 0, "", base},
        {{"--threads", "4"}, 4, none, TB_MODE_FULL, 0, "", base},
        {{"--thr", "4"}, 4, none, TB_MODE_FULL, 0, "", base},
        {{"-j12cores"}, 12, none, TB_MODE_FULL, 0, "", base},
        {{"--threads=12cores"}, 12, none, TB_MODE_FULL, 0, "", base},
        {{"-qw"}, 0, none, TB_MODE_WORKSTATION, 1, "", base},
        {{"--quiet", "--workstation"}, 0, none, TB_MODE_WORKSTATION, 1, "", base},
        {{"-qj2"}, 2, none, TB_MODE_FULL, 1, "", base},
        {{"-wt", "0.5s"}, 0, 0.5, TB_MODE_MANUAL, 0, "", base},
        {{"-t0.5s"}, 0, 0.5, TB_MODE_MANUAL, 0, "", base},
        {{"--time=0.25", "--workstation"}, 0, 0.25, TB_MODE_WORKSTATION, 0, "", base},
        {{"--time", "2", "-j", "3"}, 3, 2.0, TB_MODE_MANUAL, 0, "", base},
        {{"-oout/x"}, 0, none, TB_MODE_FULL, 0, "", "out/x"},
        {{"--output=out/x"}, 0, none, TB_MODE_FULL, 0, "", "out/x"},
        {{"--output", "-x"}, 0, none, TB_MODE_FULL, 0, "", "-x"},
        {{"-o", "--"}, 0, none, TB_MODE_FULL, 0, "", "--"},
        {{"-c", "-w"}, 0, none, TB_MODE_FULL, 0, "-w", base},
        {{"--comment", "-w"}, 0, none, TB_MODE_FULL, 0, "-w", base},
        {{"--comment=a b", "-q"}, 0, none, TB_MODE_FULL, 1, "a b", base},
        {{"-cnew fan"}, 0, none, TB_MODE_FULL, 0, "new fan", base},
        {{"-j", "-0"}, 0, none, TB_MODE_FULL, 0, "", base},
        {{"--"}, 0, none, TB_MODE_FULL, 0, "", base},
        {{"-w", "--"}, 0, none, TB_MODE_WORKSTATION, 0, "", base},
        // A comment without text, the last argument, leaves the report without one.
        {{"-qc"}, 0, none, TB_MODE_FULL, 1, "", base},
        {{"-w", "--comment"}, 0, none, TB_MODE_WORKSTATION, 0, "", base},
    };
    for (const FormExpected& c : cases) {
        std::string line;
        for (const std::string& word : c.words) {
            line += " " + word;
        }
        const Parsed parsed = parse(c.words);
        // Each row is a line to be accepted, so the table needs no status column.
        EXPECT_EQ(parsed.status, APP_PARSE_OK) << line << ": " << parsed.message;
        EXPECT_EQ(parsed.args.core_count, c.core_count) << line;
        EXPECT_EQ(parsed.args.execution_time, c.execution_time) << line;
        EXPECT_EQ(parsed.args.execution_mode, c.execution_mode) << line;
        EXPECT_EQ(parsed.args.quiet, c.quiet) << line;
        EXPECT_EQ(parsed.comment, c.comment) << line;
        EXPECT_EQ(parsed.report_name, c.report_name) << line;
    }
}

// getopt_long keeps its place between calls; every reading starts from the first argument.
TEST(AppParseTest, EachReadingStartsAfresh) {
    // This reading sets quiet and Workstation and then fails for want of a value, the state most
    // likely to leak. The next one must start at its own first word, with quiet back at 0.
    EXPECT_EQ(parse({"-qw", "-j"}).status, APP_PARSE_ERROR);
    const Parsed again = parse({"-j3"});
    EXPECT_EQ(again.status, APP_PARSE_OK) << again.message;
    EXPECT_EQ(again.args.core_count, 3);
    EXPECT_EQ(again.args.quiet, 0);
    // An unknown letter in a bundle is reported with the whole word, one on its own without it.
    // The second line also shows that nothing of the bundle before it gets into the new message.
    EXPECT_EQ(parse({"-qx"}).message, "unknown option '-x' in '-qx'");
    EXPECT_EQ(parse({"-x"}).message, "unknown option '-x'");
}

// The last placement given wins, and a refused or missing value leaves the topology, which is the
// default.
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
        {{"--placement=scheduler"}, 0, TB_PLACEMENT_SCHEDULER},
        {{"--pl", "scheduler"}, 0, TB_PLACEMENT_SCHEDULER},
    };
    for (const auto& c : cases) {
        const Parsed parsed = parse(c.words);
        EXPECT_EQ(parsed.status, c.status) << c.words.size();
        EXPECT_EQ(parsed.args.placement, c.placement) << c.words.size();
    }
    // A wrong value is quoted along with the choices, whereas a missing value can only be reported
    // by the option's name.
    EXPECT_EQ(parse({"--placement", "cores"}).message,
              "invalid placement 'cores' (scheduler or topology)");
    EXPECT_EQ(parse({"--placement"}).message, "option '--placement' needs a value");
}

// The messages quote what was typed, not the option it stands for: "--thr" without a value is
// reported as '--thr'. "--t" is ambiguous because --threads and --time both begin with it.
// "--threads=" has a value, an empty one, so it is refused as an invalid number and not as a
// missing value.
TEST(AppParseTest, RefusalNamesTheArgument) {
    const struct {
        std::vector<std::string> words;
        const char* message;
    } cases[] = {
        {{"-x"}, "unknown option '-x'"},
        {{"-wx"}, "unknown option '-x' in '-wx'"},
        {{"-P", "scheduler"}, "unknown option '-P'"},
        {{"--verbose"}, "unknown option '--verbose'"},
        {{"--verbose=2"}, "unknown option '--verbose=2'"},
        {{"--t", "1"}, "ambiguous option '--t'"},
        {{"--quiet=1"}, "option '--quiet' takes no value: '--quiet=1'"},
        {{"report"}, "unexpected argument 'report'"},
        {{"-w", "--", "-q"}, "unexpected argument '-q'"},
        {{"-"}, "unexpected argument '-'"},
        {{"-o"}, "option '-o' needs a value"},
        {{"-qo"}, "option '-o' needs a value"},
        {{"--threads"}, "option '--threads' needs a value"},
        {{"--thr"}, "option '--thr' needs a value"},
        {{"--threads="}, "invalid number of cores ''"},
        {{"--time=soon"},
         "invalid execution time 'soon' (seconds per kernel: a finite number, not negative)"},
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

// The arguments are valid here, so the null record is the only reason left for the refusal.
TEST(AppParseTest, NullRecordIsRefused) {
    char program[] = "tamrel_benchmark";
    char* argv[] = {program, nullptr};
    EXPECT_EQ(app_parse_args(nullptr, 1, argv), -1);
}

// The parser returns the help request and prints nothing; app_main prints the usage text
// (cli_test runs the program with --help).
TEST(AppParseTest, HelpIsAResultAndPrintsNothing) {
    // Short, long, bundled and shortened requests must all give the same result.
    for (const char* request : {"-h", "--help", "-qh", "--he"}) {
        char program[] = "tamrel_benchmark";
        char w[] = "-w";
        std::string help = request;
        // On its own this would be refused. The help result therefore shows that the reading ends
        // at the request and later arguments are not looked at.
        char bad[] = "-x";
        char* argv[] = {program, w, &help[0], bad, nullptr};
        AppArgs args;
        // GoogleTest allows one capture of stdout at a time, so every round has to reach
        // GetCapturedStdout; a check that leaves the loop in between would leave the capture open.
        testing::internal::CaptureStdout();
        EXPECT_EQ(app_parse_args(&args, 4, argv), APP_PARSE_HELP) << request;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << request;
    }
}

TEST(AppParseTest, UsageTextIsExact) {
    // The full text must match to the character. The check after it is a prefix test: rfind from
    // position 0 can match only at the start, so it gives 0 or npos.
    EXPECT_STREQ(APP_HELP_TEXT, EXPECTED_USAGE_TEXT);
    // The added options only follow the seven lines every version begins with.
    EXPECT_EQ(std::string(APP_HELP_TEXT).rfind(EXPECTED_SPECIFIED_USAGE_TEXT, 0), 0u);
}

struct AddedExpected {
    std::vector<std::string> words;
    // The message of a refusal, empty when the line is used.
    std::string refusal;
    int repetitions;
    // A refused word leaves APP_BUILD_NOT_GIVEN, but a valid build in an unsuitable mode is still
    // recorded, since that refusal comes after the option was read.
    int build;
    // A flag and not a counter: "-qq" gives 1.
    int quiet;
    int show_version;
};

TEST(AppParseTest, AddedOptionsGiveTheirSettingsInShortAndLongForm) {
    const int none = APP_BUILD_NOT_GIVEN;
    // Whether -b fits the mode can be judged only once the whole line is read: "-b both -t 0.2" is
    // accepted although the mode is still Full at -b, and "-t 1 -b optimized -w -c" is refused
    // because -w comes last. The number of repetitions must be the entire word, so "5x" fails
    // where "-j 12cores" passes. "--vers" is a shortened --version, but "--versions" is longer
    // than the option and matches nothing.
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
        {{"-qq"}, "", 0, none, 1, 0},
        {{"-qr3"}, "", 3, none, 1, 0},
        {{"--rep=7", "-t1", "--build=both"}, "", 7, TB_BOTH_BUILDS, 0, 0},
        {{"--vers"}, "", 0, none, 0, 1},
        {{"--versions"}, "unknown option '--versions'", 0, none, 0, 0},
    };
    for (const AddedExpected& c : cases) {
        std::string line;
        for (const std::string& word : c.words) {
            line += " " + word;
        }
        const Parsed parsed = parse(c.words);
        // An empty refusal stands for an accepted line, so status and message are both checked
        // from one column.
        EXPECT_EQ(parsed.status, c.refusal.empty() ? 0 : -1) << line;
        EXPECT_EQ(parsed.message, c.refusal) << line;
        EXPECT_EQ(parsed.args.repetitions, c.repetitions) << line;
        EXPECT_EQ(parsed.args.build, c.build) << line;
        EXPECT_EQ(parsed.args.quiet, c.quiet) << line;
        EXPECT_EQ(parsed.args.show_version, c.show_version) << line;
    }
}

} // namespace

namespace {

// -j with a comma takes a list of counts: a sweep of them, ascending without repeats, as a series
// of Manual runs (at the default time without -t); --sweep asks for the suggested counts. One
// count without a comma stays one count, and a later one replaces a list.
TEST(AppParseTest, ListOfCountsOrSweepMakeASweepOfManualRuns) {
    // Entries of a list are read more strictly than a single count: "12cores" is 12, but "1,2x" is
    // refused, and so is the 0 in "1,0". Such a list is dropped whole, leaving no counts and not
    // the {1} read before the bad entry. The change to Manual belongs to an accepted line:
    // "--sweep -j 1,2" asks for both kinds of sweep, is refused and stays Full.
    const struct {
        std::vector<std::string> words;
        int status;
        std::vector<int> counts;
        int suggested;
        int execution_mode;
    } cases[] = {
        {{"-j", "1,2,4"}, 0, {1, 2, 4}, 0, TB_MODE_MANUAL},
        {{"-j", "8,2,2,1"}, 0, {1, 2, 8}, 0, TB_MODE_MANUAL},
        {{"--threads=3,5", "-t", "0.1"}, 0, {3, 5}, 0, TB_MODE_MANUAL},
        {{"-j", "12cores"}, 0, {}, 0, TB_MODE_FULL},
        {{"-j", "1,2", "-j", "4"}, 0, {}, 0, TB_MODE_FULL},
        {{"--sweep"}, 0, {}, 1, TB_MODE_MANUAL},
        {{"--sweep", "-b", "both"}, 0, {}, 1, TB_MODE_MANUAL},
        {{"-j", "1,2", "-t", "0.1", "-w"}, -1, {1, 2}, 0, TB_MODE_WORKSTATION},
        {{"--sweep", "-w"}, -1, {}, 1, TB_MODE_WORKSTATION},
        {{"--sweep", "-j", "1,2"}, -1, {1, 2}, 1, TB_MODE_FULL},
        {{"-j", "1,"}, -1, {}, 0, TB_MODE_FULL},
        {{"-j", ",1"}, -1, {}, 0, TB_MODE_FULL},
        {{"-j", "1,0"}, -1, {}, 0, TB_MODE_FULL},
        {{"-j", "1,-2"}, -1, {}, 0, TB_MODE_FULL},
        {{"-j", "1,2x"}, -1, {}, 0, TB_MODE_FULL},
        {{"-j", "1, 2"}, -1, {}, 0, TB_MODE_FULL},
        {{"-j", "1,99999999999"}, -1, {}, 0, TB_MODE_FULL},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& word : c.words) {
            line += " " + word;
        }
        const Parsed parsed = parse(c.words);
        EXPECT_EQ(parsed.status, c.status) << line;
        // Only the first sweep_count entries of the array mean anything, so just those are
        // compared; a count of 0 gives an empty vector.
        EXPECT_EQ(std::vector<int>(parsed.args.sweep_counts,
                                   parsed.args.sweep_counts + parsed.args.sweep_count),
                  c.counts)
            << line;
        EXPECT_EQ(parsed.args.suggested_sweep, c.suggested) << line;
        EXPECT_EQ(parsed.args.execution_mode, c.execution_mode) << line;
        // For a list, core_count is the largest count, which is the last one as the list ascends:
        // "8,2,2,1" gives {1, 2, 8} and 8. The test for an empty list also keeps back() from being
        // called on an empty vector.
        if (c.status == 0 && !c.counts.empty()) {
            EXPECT_EQ(parsed.args.core_count, c.counts.back()) << line;
        }
        EXPECT_EQ(parsed.message.empty(), c.status == 0) << line << ": " << parsed.message;
    }
    // Builds "1,2,3,..." up to one count more than the capacity. All are different, so dropping
    // repeats cannot bring the list back within the limit. The message is expected to quote the
    // list in full and so has to fit the 256 bytes in parse(); a larger capacity makes it longer.
    std::vector<std::string> many = {"-j", "1"};
    for (int count = 2; count <= TB_SWEEP_CAPACITY + 1; ++count) {
        many[1] += "," + std::to_string(count);
    }
    EXPECT_EQ(parse(many).message, "too many thread counts in '" + many[1] + "' (at most " +
                                       std::to_string(TB_SWEEP_CAPACITY) + " different ones)");
}

} // namespace
