// tamrel_compare's command line in the forms getopt_long reads: values joined or apart, long
// names abbreviated, options before and after the files and "--", and what it refuses.
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What one call left behind: the returned status, the command it filled and the text it wrote to
// stderr. The argument strings die when parse returns, so the tests depend on command holding its
// own copies of what they read.
struct Parsed {
    int status;
    CommandLine command;
    std::string err;
};

Parsed parse(std::vector<std::string> arguments) {
    // getopt_long starts reading at argv[1], so a program name has to fill argv[0]. It goes in
    // before the pointers are taken, because an insertion can move the strings.
    arguments.insert(arguments.begin(), "tamrel_compare");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    // argv ends with a null pointer that argc does not count: two files give an argc of 3 and four
    // entries.
    argv.push_back(nullptr);
    Parsed parsed = {};
    // gtest allows one stderr capture at a time, so this one is ended before parse returns.
    testing::internal::CaptureStderr();
    parsed.status =
        command_line_parse(static_cast<int>(arguments.size()), argv.data(), &parsed.command);
    parsed.err = testing::internal::GetCapturedStderr();
    return parsed;
}

using Paths = std::vector<std::string>;

TEST(CommandLine, ReadsTheUsualFormsOfOptions) {
    // Rows that give no percentage expect 5.0. Without "--" two files make one old and one new;
    // with it, the files before it are old and those after it new. "--fail-if" is just long enough
    // to tell --fail-if-slower from --failed.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        double percent;
        CompareFormat format;
        bool fail_if_slower;
        Paths old_paths;
        Paths new_paths;
    } cases[] = {
        {"two files", {"a.json", "b.json"}, 5.0, COMPARE_TEXT, false, {"a.json"}, {"b.json"}},
        {"value joined",
         {"-p3", "a.json", "b.json"},
         3.0,
         COMPARE_TEXT,
         false,
         {"a.json"},
         {"b.json"}},
        {"long value with =", {"--percent=2.5", "a", "b"}, 2.5, COMPARE_TEXT, false, {"a"}, {"b"}},
        {"long value apart", {"a", "--percent", "7", "b"}, 7.0, COMPARE_TEXT, false, {"a"}, {"b"}},
        {"abbreviated", {"--fail-if", "--js", "a", "b"}, 5.0, COMPARE_JSON, true, {"a"}, {"b"}},
        {"sides", {"--csv", "a", "b", "--", "c"}, 5.0, COMPARE_CSV, false, {"a", "b"}, {"c"}},
        {"options after the sides",
         {"a", "--", "c", "d", "--markdown", "-p", "1"},
         1.0,
         COMPARE_MARKDOWN,
         false,
         {"a"},
         {"c", "d"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed parsed = parse(c.arguments);
        // A failed ASSERT leaves the whole test, so the rows after it are not tried.
        ASSERT_EQ(parsed.status, 0);
        EXPECT_EQ(parsed.command.action, COMMAND_COMPARE);
        EXPECT_EQ(parsed.command.output.percent, c.percent);
        EXPECT_EQ(parsed.command.output.format, c.format);
        EXPECT_EQ(parsed.command.output.fail_if_slower, c.fail_if_slower);
        EXPECT_EQ(parsed.command.old_paths, c.old_paths);
        EXPECT_EQ(parsed.command.new_paths, c.new_paths);
    }
}

TEST(CommandLine, HelpAndVersionAreActionsAndTheFleetKeepsItsRecords) {
    // "-x" is refused in a comparison, but after --help it no longer changes the action.
    EXPECT_EQ(parse({"a.json", "--help", "-x"}).command.action, COMMAND_HELP);
    EXPECT_EQ(parse({"--vers"}).command.action, COMMAND_VERSION);
    // The failure text holds a colon and a space and must arrive whole. "p" is the value of
    // --html, so it must not turn up among the records.
    const Parsed fleet = parse({"--fleet", "--csv", "a", "--failed=n7: died", "b", "--html", "p"});
    ASSERT_EQ(fleet.status, 0);
    EXPECT_EQ(fleet.command.action, COMMAND_FLEET);
    EXPECT_EQ(fleet.command.output.format, COMPARE_CSV);
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(fleet.command.old_paths, (Paths{"a", "b"}));
    EXPECT_EQ(fleet.command.failures, (std::vector<std::string>{"n7: died"}));
    EXPECT_TRUE(fleet.command.html_given);
    EXPECT_EQ(fleet.command.html, "p");
}

TEST(CommandLine, RefusesWhatItCannotReadWithTheUsageStatus) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"-x", "a", "b"}, "unknown option '-x'"},
        {{"--frobnicate=1", "a", "b"}, "unknown option '--frobnicate'"},
        {{"--csv=yes", "a", "b"}, "option '--csv' takes no value"},
        {{"a", "b", "--perc"}, "option '--perc' needs a value"},
        {{"a", "b", "-p"}, "option '-p' needs a value"},
        {{"-p", "5%", "a", "b"}, "invalid percentage '5%' (a finite number, not negative)"},
        {{"--csv", "--json", "a", "b"}, "one form"},
        {{"a", "--", "b", "--", "c"}, "'--' may separate the sides only once"},
        {{"a", "--"}, "each side of '--' needs one or more records"},
        {{"--fleet", "--json", "a"}, "option '--json' belongs to a comparison"},
        {{"--fail", "a", "b"}, "ambiguous option '--fail' (--fail-if-slower, --failed)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Parsed parsed = parse(c.arguments);
        const std::string& err = parsed.err;
        EXPECT_EQ(parsed.status, COMPARE_EXIT_USAGE);
        // rfind with position 0 can match only at the start, so this checks that the message
        // begins with the program's name.
        EXPECT_EQ(err.rfind("tamrel_compare: ", 0), 0u) << err;
        // A substring is enough, so a row may give just a telling part of the message, such as
        // "one form".
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_NE(err.find(COMMAND_LINE_USAGE), std::string::npos);
    }
}

} // namespace
