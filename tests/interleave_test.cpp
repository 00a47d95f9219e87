// The interleaved runner of tamrel_compare, run as a program: over the real benchmark at a tiny
// time per kernel, and over small scripts that stand for a benchmark and log how they were run.
#include "run_program.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using test_support::count_of;

namespace {

constexpr double SERIES_SECONDS = 300.0;

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A stand-in for the benchmark in the run's folder, "./bench.sh". It is started as
// ./bench.sh -q -o BASE ARG..., logs its arguments to order.log and, unless the body stops it,
// writes measured records (up to 4 a side): quiet ones for old-K, busy ones (half the speed) for
// new-K, and the text and HTML reports beside them as the benchmark does.
std::function<void(const std::string&)> stand_in(const std::string& body = "") {
    return [body](const std::string& directory) {
        const std::string path = directory + "/bench.sh";
        write_file(path, "#!/bin/sh\n"
                         "echo \"$*\" >> order.log\n"
                         "base=$3\n" +
                             body +
                             "number=${base#*-}\n"
                             "case $base in\n"
                             "  old-*) source=$(echo quiet_a1 quiet_a3 quiet_a4 quiet_a5 | "
                             "cut -d ' ' -f $number) ;;\n"
                             "  *) source=busy_$number ;;\n"
                             "esac\n"
                             "cp " TB_TEST_DATA_DIR "/measured/$source.json \"$base.json\"\n"
                             "echo report > \"$base.txt\"\n"
                             "echo page > \"$base.html\"\n");
        chmod(path.c_str(), 0755);
    };
}

std::vector<std::string> series(int count, const std::vector<std::string>& old_arguments = {},
                                const std::vector<std::string>& new_arguments = {}) {
    std::vector<std::string> arguments = {"--interleave", std::to_string(count), "./bench.sh"};
    arguments.insert(arguments.end(), old_arguments.begin(), old_arguments.end());
    arguments.emplace_back("--");
    arguments.emplace_back("./bench.sh");
    arguments.insert(arguments.end(), new_arguments.begin(), new_arguments.end());
    return arguments;
}

std::vector<std::string> with_options(std::vector<std::string> options,
                                      const std::vector<std::string>& arguments) {
    options.insert(options.end(), arguments.begin(), arguments.end());
    return options;
}

std::vector<std::string> records_left(const program_run_t& run) {
    std::vector<std::string> records;
    for (const std::string& name : run.files) {
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) {
            records.push_back(name);
        }
    }
    return sorted(records);
}

// The real benchmark on both sides, two runs each: the records are its own, and the comparison
// is the one tamrel_compare makes of them when they are given as files.
TEST(Interleave, RunsTheBenchmarkAlternatelyAndComparesItsRecords) {
    const std::vector<std::string> benchmark = {TB_BENCHMARK_PATH, "-t", "0.001", "-j", "1", "-b",
                                                "optimized"};
    std::vector<std::string> arguments = {"--markdown", "--interleave", "2"};
    arguments.insert(arguments.end(), benchmark.begin(), benchmark.end());
    arguments.emplace_back("--");
    arguments.insert(arguments.end(), benchmark.begin(), benchmark.end());
    const program_run_t run = run_program(TB_COMPARE_PATH, arguments, SERIES_SECONDS);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(records_left(run),
              (std::vector<std::string>{"new-1.json", "new-2.json", "old-1.json", "old-2.json"}));
    EXPECT_EQ(run.files.size(), 12u) << "each record with its text and HTML reports";
    for (const char* line :
         {"tamrel_compare: run 1 of 4: old-1.json\n", "tamrel_compare: run 2 of 4: new-1.json\n",
          "tamrel_compare: run 3 of 4: new-2.json\n", "tamrel_compare: run 4 of 4: old-2.json\n"}) {
        EXPECT_EQ(count_of(run.err, line), 1u) << line;
    }
    EXPECT_EQ(run.err.find("Optimized"), std::string::npos) << "the benchmark's console is quiet";

    run_options_t copies;
    copies.prepare = [&run](const std::string& directory) {
        for (const auto& [name, content] : run.contents) {
            write_file(directory + "/" + name, content);
        }
    };
    const program_run_t again =
        run_program(TB_COMPARE_PATH,
                    {"--markdown", "old-1.json", "old-2.json", "--", "new-1.json", "new-2.json"},
                    SERIES_SECONDS, copies);
    EXPECT_EQ(again.exit_status, 0);
    EXPECT_FALSE(run.out.empty());
    EXPECT_EQ(run.out, again.out);
}

// Each program is started with -q and -o first, in the order A B B A A B, and every output
// option reaches the comparison: the new side at half the speed fails the job.
TEST(Interleave, AlternatesTheSidesAndJudgesTheSeries) {
    run_options_t options;
    std::string order;
    options.prepare = stand_in();
    const program_run_t run = run_program(
        TB_COMPARE_PATH, with_options({"--fail-if-slower", "-q"}, series(4, {"a"}, {"b"})),
        SERIES_SECONDS, options);
    EXPECT_EQ(run.exit_status, 3) << run.err;
    EXPECT_EQ(run.contents.at("order.log"), "-q -o old-1 a\n-q -o new-1 b\n-q -o new-2 b\n"
                                            "-q -o old-2 a\n-q -o old-3 a\n-q -o new-3 b\n"
                                            "-q -o new-4 b\n-q -o old-4 a\n");
    EXPECT_EQ(records_left(run),
              (std::vector<std::string>{"new-1.json", "new-2.json", "new-3.json", "new-4.json",
                                        "old-1.json", "old-2.json", "old-3.json", "old-4.json"}));
    EXPECT_EQ(run.err.find("run 1 of 8"), std::string::npos) << "-q: no line per run";
    EXPECT_NE(run.out.find("old-4.json"), std::string::npos);
}

// A run that fails stops the series with its program's message; the records before it stay.
TEST(Interleave, AFailedRunStopsTheSeriesAndKeepsTheRecords) {
    run_options_t options;
    options.prepare = stand_in("if [ $base = new-2 ]; then echo 'bench: broken' >&2; exit 4; fi\n"
                               "if [ $base = old-2 ]; then exit 0; fi\n");
    program_run_t run = run_program(TB_COMPARE_PATH, series(3), SERIES_SECONDS, options);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("bench: broken\ntamrel_compare: run 3 of 6 (new-2.json): './bench.sh' "
                           "exited with status 4; the series stops, the 2 records made so far "
                           "are kept\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(records_left(run), (std::vector<std::string>{"new-1.json", "old-1.json"}));
    EXPECT_EQ(count_of(run.contents.at("order.log"), "\n"), 3u);

    // A run that ends well but leaves no record fails as well.
    options.prepare = stand_in("if [ $base = old-2 ]; then exit 0; fi\n");
    run = run_program(TB_COMPARE_PATH, series(3), SERIES_SECONDS, options);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.err.find("run 4 of 6 (old-2.json): './bench.sh' exited with status 0 but "
                           "wrote no record 'old-2.json'"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(records_left(run).size(), 3u);

    run = run_program(TB_COMPARE_PATH, {"--interleave", "1", "./missing", "--", "./missing"},
                      SERIES_SECONDS);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.err.find("run 1 of 2 (old-1.json): cannot run './missing': No such file or "
                           "directory"),
              std::string::npos)
        << run.err;
}

// A signal while a run goes is passed to the program (here a script that sends it to the runner
// and then waits), which ends without its record; the runner then ends by the same signal.
TEST(Interleave, ASignalEndsTheRunningProgramAndTheSeries) {
    run_options_t options;
    options.prepare = stand_in("if [ $base = new-1 ]; then kill -TERM $PPID; sleep 20; fi\n");
    const program_run_t run = run_program(TB_COMPARE_PATH, series(2), SERIES_SECONDS, options);
    EXPECT_EQ(run.exit_status, 128 + SIGTERM);
    EXPECT_LT(run.seconds, 15.0) << "the script's sleep was ended";
    EXPECT_EQ(records_left(run), std::vector<std::string>{"old-1.json"});
    EXPECT_NE(run.err.find("tamrel_compare: stopped by signal 15"), std::string::npos) << run.err;
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;
    // A file already in the folder, or null.
    const char* existing;
    // What standard error says after "tamrel_compare: ".
    std::string message;
    int exit_status = 2;
};

std::vector<RefusalCase> refusal_cases() {
    const std::string exists = "exists: the series writes old-1.json to new-2.json here and "
                               "replaces nothing; move the files away or run in another folder";
    const std::string output = "': the runner names each run's record itself";
    const std::string repeat = "': the runner repeats the runs itself (--interleave N)";
    return {
        {"record_exists", series(2), "new-2.json", "'new-2.json' " + exists},
        {"report_exists", series(2), "old-1.html", "'old-1.html' " + exists},
        {"output", series(2, {"-o", "x"}), nullptr, "the old command line has '-o" + output},
        {"output_attached", series(2, {"-ox"}), nullptr, "the old command line has '-ox" + output},
        {"output_in_cluster", series(2, {}, {"-qo", "x"}), nullptr,
         "the new command line has '-qo" + output},
        {"output_long", series(2, {"--output=x"}), nullptr,
         "the old command line has '--output=x" + output},
        {"repetitions", series(2, {}, {"-r", "3"}), nullptr,
         "the new command line has '-r" + repeat},
        {"repetitions_long", series(2, {"--repetitions", "3"}), nullptr,
         "the old command line has '--repetitions" + repeat},
        {"repetitions_abbreviated", series(2, {"--rep=3"}), nullptr,
         "the old command line has '--rep=3" + repeat},
        {"no_count", {"--interleave"}, nullptr, "option '--interleave' needs a value"},
        {"zero", series(0), nullptr, "invalid number of runs '0' (a whole number from 1 to 1000)"},
        {"words", {"--interleave=five", "a", "--", "b"}, nullptr, "invalid number of runs 'five'"},
        {"one_side",
         {"--interleave", "2", "./bench.sh"},
         nullptr,
         "'--interleave N' needs OLD_PROGRAM [ARG...] -- NEW_PROGRAM [ARG...]"},
        {"no_new_program",
         {"--interleave", "2", "./bench.sh", "--"},
         nullptr,
         "the new command line names no program"},
        {"records_too", with_options({"a.json"}, series(2)), nullptr,
         "'--interleave' compares the records it makes, no others"},
        {"quiet_alone",
         {"-q", "a.json", "b.json"},
         nullptr,
         "option '-q' quiets the runs of --interleave"},
        {"fleet", with_options({"--fleet"}, series(2)), nullptr,
         "'--interleave' compares the records it makes, no others"},
    };
}

// Refused before the first run, with status 2 (4 for a series that can reach no verdict):
// nothing is started and nothing written.
TEST(Interleave, RefusesBeforeTheFirstRun) {
    for (const RefusalCase& c : refusal_cases()) {
        SCOPED_TRACE(c.name);
        run_options_t options;
        options.prepare = [&c](const std::string& directory) {
            stand_in()(directory);
            if (c.existing != nullptr) {
                write_file(directory + "/" + c.existing, "mine\n");
            }
        };
        const program_run_t run =
            run_program(TB_COMPARE_PATH, c.arguments, SERIES_SECONDS, options);
        EXPECT_EQ(run.exit_status, c.exit_status);
        EXPECT_EQ(run.err.rfind("tamrel_compare: " + c.message, 0), 0u) << run.err;
        EXPECT_EQ(run.contents.count("order.log"), 0u);
        if (c.existing != nullptr) {
            EXPECT_EQ(run.contents.at(c.existing), "mine\n");
        }
    }
}

// A value that looks like an option is the value of the option before it.
TEST(Interleave, AValueThatLooksLikeAnOptionIsNoOption) {
    run_options_t options;
    options.prepare = stand_in();
    const program_run_t run = run_program(TB_COMPARE_PATH, series(1, {"-c", "-o"}, {"--com", "-r"}),
                                          SERIES_SECONDS, options);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.contents.at("order.log"), "-q -o old-1 -c -o\n-q -o new-1 --com -r\n");
}

} // namespace
