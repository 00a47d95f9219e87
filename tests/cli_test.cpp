// The real program from the command line: help, refused arguments, whole benchmarks, the
// refusal of a thread count the machine cannot hold, report files that are replaced whole or
// not at all, the processor count under taskset, an unwritable console, the warnings before a
// benchmark, and a build that computes wrong results or a thread without memory (planted
// through the test switches of a build with TB_TEST_HOOKS).
#include "console.h"
#include "run_program.h"
#include "test_support.h"
#include "usage_text.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

using test_support::count_of;

const char* const USAGE_TEXT = EXPECTED_USAGE_TEXT;

const double QUICK_SECONDS = 30.0;
const double BENCHMARK_SECONDS = 500.0;

program_run_t run_with(const std::vector<std::string>& arguments, double timeout,
                       const run_options_t& options = {}) {
    return run_program(TB_PROGRAM_PATH, arguments, timeout, options);
}

// What the program says on standard error before every benchmark with the default settings on
// this machine with this build (a sanitizer build, for one, says so); the warnings test checks
// the texts themselves.
std::string measurement_warnings() {
    tb_context_t* context = tb_init();
    if (context == nullptr) {
        return "(no warnings)";
    }
    testing::internal::CaptureStderr();
    app_warn_before_benchmark(context);
    tb_cleanup(context);
    return testing::internal::GetCapturedStderr();
}

const std::string WARNINGS = measurement_warnings();

// The line that names the three reports of a benchmark under base in the run's folder.
std::string reports_written(const program_run_t& run,
                            const std::string& base = "tamrel_benchmark_report") {
    const std::string path = run.directory + "/" + base;
    return "tamrel_benchmark: reports written: " + path + ".html, " + path + ".txt, " + path +
           ".json\n";
}

std::string joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        text += "[" + argument + "]";
    }
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', begin)) {
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    if (begin < text.size()) {
        lines.push_back(text.substr(begin));
    }
    return lines;
}

TEST(CliTest, HelpPrintsTheUsageTextAndRunsNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {"-h"}, {"--help"}, {"-w", "-h"}, {"-j", "3", "-c", "x", "--help"}, {"-qh"}};
    for (const auto& arguments : cases) {
        const program_run_t run = run_with(arguments, QUICK_SECONDS);
        SCOPED_TRACE(joined(arguments));
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.out, USAGE_TEXT);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.files.empty());
    }
}

struct refusal_case_t {
    std::vector<std::string> arguments;
    // What the error line must name.
    std::string named;
};

TEST(CliTest, BadArgumentsAreRefusedWithTheUsageText) {
    const std::vector<refusal_case_t> cases = {
        {{"-x"}, "'-x'"},
        {{"--verbose"}, "'--verbose'"},
        {{"-"}, "'-'"},
        {{"-wx"}, "'-x' in '-wx'"},
        {{"--quiet=1"}, "'--quiet=1'"},
        {{"-w", "--", "-q"}, "'-q'"},
        {{"report"}, "'report'"},
        {{"-x", "-h"}, "'-x'"},
        {{"-o"}, "'-o'"},
        {{"-j", "2", "-t"}, "'-t'"},
        {{"-j"}, "'-j'"},
        {{"-t", "-1"}, "'-1'"},
        {{"-t", "inf"}, "'inf'"},
        {{"-t", "nan"}, "'nan'"},
        {{"-j", "99999999999"}, "'99999999999'"},
        {{"-j", "-1"}, "'-1' (not negative"},
        {{"-t", "3601"}, "at most 3600 seconds: '3601'"},
        {{"-t", "1e300"}, "at most 3600 seconds: '1e300'"},
        // A value with no number in it would run a benchmark of no time, or an automatic count.
        {{"-t", "abc"}, "'abc'"},
        {{"-j", "abc"}, "'abc'"},
        {{"-r", "0"}, "repetitions '0'"},
        {{"-b", "optimized"}, "option '-b'"},
        {{"-t", "1", "--build", "all"}, "build 'all'"},
        // A sweep is a series of Manual runs; a list needs whole counts between its commas.
        {{"-j", "1,2", "-w"}, "Workstation benchmark (-w)"},
        {{"--sweep", "-w"}, "Workstation benchmark (-w)"},
        {{"-j", "1,,2"}, "'1,,2'"},
        {{"-j", "0,2"}, "'0,2'"},
        {{"--sweep", "-j", "1,2"}, "'--sweep'"},
    };
    for (const refusal_case_t& c : cases) {
        const program_run_t run = run_with(c.arguments, QUICK_SECONDS);
        SCOPED_TRACE(joined(c.arguments));
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_EQ(run.out, "");
        const size_t line_end = run.err.find('\n');
        ASSERT_NE(line_end, std::string::npos) << run.err;
        const std::string error_line = run.err.substr(0, line_end);
        EXPECT_EQ(error_line.rfind("tamrel_benchmark: ", 0), 0u) << error_line;
        EXPECT_NE(error_line.find(c.named), std::string::npos) << error_line;
        EXPECT_EQ(run.err.substr(line_end + 1), USAGE_TEXT);
        EXPECT_TRUE(run.files.empty());
    }
}

TEST(CliTest, ThreadCountBeyondTheMachineIsRefusedBeforeAnythingRuns) {
    const program_run_t run = run_with({"-j", "100000"}, QUICK_SECONDS);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 1);
    const std::string prefix =
        "tamrel_benchmark: cannot run 100000 threads: this machine can run at most ";
    ASSERT_EQ(run.err.rfind(WARNINGS + prefix, 0), 0u) << run.err;
    const std::string rest = run.err.substr(WARNINGS.size() + prefix.size());
    const int most = std::atoi(rest.c_str());
    EXPECT_GE(most, 1);
    EXPECT_EQ(rest, std::to_string(most) + " engine threads\n");
    EXPECT_EQ(run.out.find('\r'), std::string::npos) << "no progress may be shown";
    EXPECT_EQ(run.out.find("OVERALL RESULT"), std::string::npos);
    EXPECT_TRUE(run.files.empty());
}

// Checks the parameters block, the progress line and the summary of a finished benchmark;
// returns the summary lines after OVERALL RESULT.
std::vector<std::string> check_benchmark_output(const program_run_t& run, const char* mode,
                                                size_t progress_calls) {
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, WARNINGS + reports_written(run));
    const size_t progress_start = run.out.find('\r');
    const size_t progress_end = run.out.find("\n\n", progress_start);
    if (progress_start == std::string::npos || progress_end == std::string::npos) {
        ADD_FAILURE() << run.out;
        return {};
    }
    const std::vector<std::string> parameters = lines_of(run.out.substr(0, progress_start));
    EXPECT_EQ(parameters.size(), 6u);
    EXPECT_EQ(parameters[0], "Running parameters:");
    EXPECT_EQ(parameters[1], "Report file: .................. tamrel_benchmark_report");
    EXPECT_EQ(parameters[2].rfind("CPU: .......................... ", 0), 0u);
    EXPECT_EQ(parameters[3], "Logical cores: ................ 2");
    EXPECT_EQ(parameters[4], "Execution time per kernel: .... 0.0 second(s)");
    EXPECT_EQ(parameters[5], std::string("Execution mode: ............... ") + mode);

    const std::string progress = run.out.substr(progress_start, progress_end - progress_start);
    EXPECT_EQ(count_of(progress, "\r["), progress_calls);
    EXPECT_EQ(progress.substr(progress.rfind('\r')), "\r[100%] - Done!");

    const std::vector<std::string> summary = lines_of(run.out.substr(progress_end + 2));
    if (summary.size() < 3) {
        ADD_FAILURE() << run.out;
        return {};
    }
    EXPECT_EQ(summary[0].rfind("OVERALL RESULT - ", 0), 0u) << summary[0];
    EXPECT_EQ(summary[1], "");
    return std::vector<std::string>(summary.begin() + 2, summary.end());
}

// A figure of the JSON record as the text report shows it.
std::string as_shown(const nlohmann::json& number) {
    const double value = number.get<double>();
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", tb_score_precision(value), value);
    return text;
}

// What format 2 adds, from the real program on this machine: the host, the processors the
// process may use, the warnings it printed, both builds' flags and verification, and the times.
void check_machine_facts(const nlohmann::json& record, const std::vector<std::string>& printed) {
    const nlohmann::json& system = record.at("system");
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(system.at("host_name"), host);
    EXPECT_FALSE(system.at("kernel_release").get<std::string>().empty());
    EXPECT_EQ(system.at("usable_cores").at("count"), system.at("detected_cores"));
    EXPECT_GT(system.at("memory_bytes").get<long long>(), 0);
    std::vector<std::string> recorded;
    for (const nlohmann::json& warning : system.at("warnings")) {
        recorded.push_back("tamrel_benchmark: " + warning.get<std::string>());
    }
    EXPECT_EQ(recorded, printed);
    // "YYYY-MM-DDTHH:MM:SS+HH:MM", the date's minute its start.
    const std::string start = system.at("start_time");
    ASSERT_EQ(start.size(), 25u) << start;
    EXPECT_EQ(start.substr(0, 16), system.at("date").get<std::string>());
    EXPECT_TRUE(start[19] == '+' || start[19] == '-') << start;
    EXPECT_EQ(system.at("end_time").get<std::string>().size(), 25u);
    EXPECT_GT(system.at("wall_time").get<double>(), 0.0);
    for (const nlohmann::json& build : record.at("builds")) {
        EXPECT_NE(build.at("compile_flags").get<std::string>().find("-O"), std::string::npos);
        if (!build.at("runs").empty()) {
            EXPECT_EQ(build.at("verification").at("passed"), true) << build.at("name");
        }
    }
    EXPECT_EQ(record.at("builds").at(0).at("verification").at("largest_relative_difference"), 0.0);
}

// What format 3 adds, from the real program on this machine: the topology as hwloc reads it
// (as lstopo shows it: every online CPU, one kind of core) and one place per thread of each run,
// each within the CPUs the process may use.
void check_placement(const nlohmann::json& record) {
    const nlohmann::json& topology = record.at("system").at("topology");
    ASSERT_TRUE(topology.is_object());
    EXPECT_EQ(topology.at("logical_cpus"), sysconf(_SC_NPROCESSORS_ONLN));
    EXPECT_GE(topology.at("cores").get<int>(), 1);
    EXPECT_GE(topology.at("core_kinds").size(), 1u);
    EXPECT_EQ(record.at("settings").at("placement"), "topology");
    cpu_set_t mask;
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    for (const nlohmann::json& build : record.at("builds")) {
        for (const nlohmann::json& run_record : build.at("runs")) {
            const nlohmann::json& placement = run_record.at("placement");
            ASSERT_EQ(placement.size(), run_record.at("threads").get<std::size_t>());
            for (const nlohmann::json& place : placement) {
                ASSERT_FALSE(place.at("cpus").empty());
                for (const nlohmann::json& cpu : place.at("cpus")) {
                    EXPECT_TRUE(CPU_ISSET(cpu.get<std::size_t>(), &mask)) << cpu;
                }
            }
        }
    }
}

// The JSON record beside the other reports, read back: the settings given, the system head and
// the same figures the text report shows.
nlohmann::json check_json_record(const program_run_t& run, const char* mode, double seconds) {
    const char* name = "tamrel_benchmark_report.json";
    if (run.contents.count(name) != 1 || run.contents.count("tamrel_benchmark_report.txt") != 1) {
        ADD_FAILURE() << "no JSON record or text report";
        return nullptr;
    }
    const nlohmann::json record = nlohmann::json::parse(run.contents.at(name));
    const std::string& text = run.contents.at("tamrel_benchmark_report.txt");
    EXPECT_EQ(record.at("format"), 3);
    EXPECT_EQ(record.at("settings").at("mode"), mode);
    check_placement(record);
    check_machine_facts(record, lines_of(WARNINGS));
    EXPECT_EQ(record.at("settings").at("threads"), 2);
    EXPECT_EQ(record.at("settings").at("time_per_kernel"), seconds);
    const nlohmann::json& system = record.at("system");
    const std::string date = system.at("date_text");
    EXPECT_NE(text.find("\r\nDate               - " + date + "\r\n"), std::string::npos) << date;
    // "HH:MM DD/MM/YYYY" as "YYYY-MM-DDTHH:MM".
    EXPECT_EQ(system.at("date"), date.substr(12, 4) + "-" + date.substr(9, 2) + "-" +
                                     date.substr(6, 2) + "T" + date.substr(0, 5));
    EXPECT_EQ(system.at("version"), "3.3.0");
    EXPECT_EQ(system.at("logical_cores"), 2);
    EXPECT_EQ(record.at("builds").size(), 2u);
    for (const nlohmann::json& build : record.at("builds")) {
        for (const nlohmann::json& run_record : build.at("runs")) {
            const std::string run_name = run_record.at("name");
            EXPECT_NE(text.find("\r\n" + run_name + std::string(19 - run_name.size(), ' ') + "- " +
                                as_shown(run_record.at("score"))),
                      std::string::npos)
                << run_name;
            EXPECT_EQ(run_record.at("kernels").size(), 24u);
            for (const nlohmann::json& kernel : run_record.at("kernels")) {
                EXPECT_GT(kernel.at("speed").get<double>(), 0.0);
            }
        }
    }
    return record;
}

// hwloc's two XML readers: libxml2's (from the libhwloc-plugins package, which the README's
// install line brings) and hwloc's own. A named topology must be used or refused alike by both.
const char* const XML_READERS[] = {"HWLOC_LIBXML_IMPORT=1", "HWLOC_LIBXML_IMPORT=0"};

bool process_may_use_cpus_0_to_7() {
    cpu_set_t mask;
    if (sched_getaffinity(0, sizeof mask, &mask) != 0) {
        return false;
    }
    for (std::size_t cpu = 0; cpu < 8; ++cpu) {
        if (!CPU_ISSET(cpu, &mask)) {
            return false;
        }
    }
    return true;
}

// The CPUs this process may use, ascending.
std::vector<int> usable_cpus() {
    cpu_set_t mask;
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(static_cast<std::size_t>(cpu), &mask)) {
                cpus.push_back(cpu);
            }
        }
    }
    return cpus;
}

nlohmann::json first_run_placement(const program_run_t& run) {
    return nlohmann::json::parse(run.contents.at("tamrel_benchmark_report.json"))
        .at("builds")
        .at(0)
        .at("runs")
        .at(0)
        .at("placement");
}

// The placement the real program records under a saved topology (HWLOC_XMLFILE) and the mask of
// its CPUs: the board whose four little cores (CPUs 0-3) come before its four big ones (4-7).
// Four threads take the big cores, one each; a lone thread may run on any big core.
TEST(CliTest, SavedTopologyPlacesTheThreadsOnItsFastCores) {
    const std::string taskset = find_on_path("taskset");
    if (taskset.empty() || !process_may_use_cpus_0_to_7()) {
        GTEST_SKIP() << "the test needs taskset and CPUs 0-7, the saved board's";
    }
    const struct {
        const char* threads;
        nlohmann::json placement;
    } cases[] = {
        {"4",
         nlohmann::json::parse(R"([{"cpus": [4], "core_kind": 1}, {"cpus": [5], "core_kind": 1},
                                        {"cpus": [6], "core_kind": 1}, {"cpus": [7], "core_kind": 1}])")},
        {"1", nlohmann::json::parse(R"([{"cpus": [4, 5, 6, 7], "core_kind": 1}])")},
    };
    for (const char* reader : XML_READERS) {
        run_options_t options;
        options.environment = {"HWLOC_XMLFILE=" TB_TEST_DATA_DIR "/topology/little_first.xml",
                               reader};
        for (const auto& c : cases) {
            const program_run_t run = run_program(
                taskset.c_str(), {"-c", "0-7", TB_PROGRAM_PATH, "-t", "0.001", "-j", c.threads},
                BENCHMARK_SECONDS, options);
            ASSERT_EQ(run.exit_status, 0) << run.err;
            EXPECT_EQ(run.err.find("topology"), std::string::npos) << reader << ": " << run.err;
            const nlohmann::json record =
                nlohmann::json::parse(run.contents.at("tamrel_benchmark_report.json"));
            EXPECT_EQ(first_run_placement(run), c.placement) << reader;
            const nlohmann::json& kinds = record.at("system").at("topology").at("core_kinds");
            EXPECT_EQ(kinds, nlohmann::json::parse(
                                 R"([{"cpus": [0, 1, 2, 3], "efficiency": 0, "name": null},
                                     {"cpus": [4, 5, 6, 7], "efficiency": 1, "name": null}])"))
                << reader;
            EXPECT_EQ(record.at("settings").at("placement"), "topology");
        }
    }
}

// A named topology that cannot be used is refused, never replaced by this machine's: a file that
// holds no topology (under either XML reader), a missing one, a FIFO (refused before it is
// opened, so nothing waits for a writer), a system tree that is no folder. The program says why
// and places the threads in the mask's order, recording no topology.
TEST(CliTest, ANamedTopologyThatCannotBeUsedIsRefused) {
    const struct {
        std::vector<std::string> environment;
        const char* problem;
    } cases[] = {
        {{"HWLOC_XMLFILE=" TB_TEST_DATA_DIR "/report_full_1.txt", XML_READERS[0]},
         "HWLOC_XMLFILE holds no topology hwloc can read"},
        {{"HWLOC_XMLFILE=" TB_TEST_DATA_DIR "/report_full_1.txt", XML_READERS[1]},
         "HWLOC_XMLFILE holds no topology hwloc can read"},
        {{"HWLOC_XMLFILE=/nonexistent.xml"},
         "cannot open HWLOC_XMLFILE: No such file or directory"},
        {{"HWLOC_XMLFILE=fifo"}, "HWLOC_XMLFILE names a FIFO, not a regular file"},
        {{"HWLOC_FSROOT=" TB_TEST_DATA_DIR "/topology/flat.xml"},
         "HWLOC_FSROOT names a regular file, not a folder"},
    };
    for (const auto& c : cases) {
        run_options_t options;
        options.environment = c.environment;
        options.prepare = [](const std::string& directory) {
            ASSERT_EQ(mkfifo((directory + "/fifo").c_str(), 0600), 0);
        };
        const program_run_t run = run_with({"-t", "0.001", "-j", "2"}, BENCHMARK_SECONDS, options);
        ASSERT_FALSE(run.timed_out) << c.problem;
        ASSERT_EQ(run.exit_status, 0) << run.err;
        EXPECT_NE(run.err.find("tamrel_benchmark: the processor topology cannot be used (" +
                               std::string(c.problem) + ")"),
                  std::string::npos)
            << run.err;
        const nlohmann::json record =
            nlohmann::json::parse(run.contents.at("tamrel_benchmark_report.json"));
        EXPECT_TRUE(record.at("system").at("topology").is_null()) << c.problem;
        EXPECT_EQ(record.at("settings").at("placement"), "mask order");
        const std::vector<int> usable = usable_cpus();
        ASSERT_GE(usable.size(), 2u);
        const nlohmann::json two = {{{"cpus", {usable[0]}}, {"core_kind", nullptr}},
                                    {{"cpus", {usable[1]}}, {"core_kind", nullptr}}};
        EXPECT_EQ(first_run_placement(run), two) << c.problem;
    }
}

// A saved topology that leaves out CPUs the process may use places nothing by itself: under a
// mask of CPUs 0-7, one that lists only CPUs 4-7, or 0-2 and 40, leaves every thread its own CPU
// in the mask's order, and the program says why.
TEST(CliTest, ATopologyWithoutEveryUsableCpuLeavesTheThreadsInTheMasksOrder) {
    const std::string taskset = find_on_path("taskset");
    if (taskset.empty() || !process_may_use_cpus_0_to_7()) {
        GTEST_SKIP() << "the test needs taskset and CPUs 0-7";
    }
    nlohmann::json eight = nlohmann::json::array();
    for (int cpu = 0; cpu < 8; ++cpu) {
        eight.push_back({{"cpus", {cpu}}, {"core_kind", nullptr}});
    }
    for (const char* saved : {"partial", "beyond_mask"}) {
        run_options_t options;
        options.environment = {"HWLOC_XMLFILE=" TB_TEST_DATA_DIR "/topology/" + std::string(saved) +
                               ".xml"};
        const program_run_t run =
            run_program(taskset.c_str(), {"-c", "0-7", TB_PROGRAM_PATH, "-t", "0.001", "-j", "0"},
                        BENCHMARK_SECONDS, options);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        EXPECT_NE(run.err.find("the processor topology cannot be used (it does not list every "
                               "CPU this process may use)"),
                  std::string::npos)
            << run.err;
        const nlohmann::json record =
            nlohmann::json::parse(run.contents.at("tamrel_benchmark_report.json"));
        EXPECT_EQ(record.at("settings").at("placement"), "mask order") << saved;
        EXPECT_EQ(first_run_placement(run), eight) << saved;
    }
}

// A binding the system refuses (TB_TEST_BIND_TO_CPU names a CPU the machine does not have) is
// said on standard error, and the record shows where the thread ran: every usable CPU.
TEST(CliTest, ARefusedBindingIsSaidAndRecordedAsItIs) {
    if (!TB_TEST_HOOKS_BUILT) {
        GTEST_SKIP() << "this build has no test switches (TB_TEST_HOOKS)";
    }
    run_options_t options;
    options.environment = {"TB_TEST_BIND_TO_CPU=1000"};
    const program_run_t run = run_with({"-t", "0.001", "-j", "2"}, BENCHMARK_SECONDS, options);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::vector<int> usable = usable_cpus();
    ASSERT_GE(usable.size(), 2u);
    const nlohmann::json placement = first_run_placement(run);
    ASSERT_EQ(placement.size(), 2u);
    for (std::size_t thread = 0; thread < 2; ++thread) {
        EXPECT_EQ(placement.at(thread).at("cpus"), nlohmann::json(usable));
        EXPECT_NE(run.err.find("tamrel_benchmark: thread " + std::to_string(thread + 1) +
                               " of the Non optimized Manual run was placed on CPU " +
                               std::to_string(usable[thread]) + " but ran on CPUs "),
                  std::string::npos)
            << run.err;
    }
    EXPECT_NE(run.err.find("the system refused its binding (Invalid argument)"), std::string::npos)
        << run.err;
}

TEST(CliTest, ManualBenchmarkRunsToTheEnd) {
    const program_run_t run = run_with({"-t", "0.01", "-j", "2"}, BENCHMARK_SECONDS);
    const std::vector<std::string> runs = check_benchmark_output(run, "Manual", 72 + 1);
    EXPECT_NE(run.out.find("\r[  1%] - Manual | Non optimized | Run 1/3 | Kernel 1/24 | "
                           "Hydro fragment"),
              std::string::npos);
    EXPECT_NE(run.out.find("OVERALL RESULT - 0.000 \n"), std::string::npos);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].rfind("Manual         - ", 0), 0u) << runs[0];
    EXPECT_EQ(runs[0].substr(runs[0].size() - 16), " (MP ratio x0.0)");

    // All three reports, from the same record the summary showed.
    ASSERT_EQ(run.contents.count("tamrel_benchmark_report.html"), 1u);
    ASSERT_EQ(run.contents.count("tamrel_benchmark_report.txt"), 1u);
    const std::string& html = run.contents.at("tamrel_benchmark_report.html");
    const std::string& text = run.contents.at("tamrel_benchmark_report.txt");
    EXPECT_EQ(html.substr(html.size() - 7), "</html>");
    EXPECT_EQ(text.rfind("Tamrel Benchmark report\r\n", 0), 0u);
    const std::string manual_score = runs[0].substr(17, runs[0].find(' ', 17) - 17);
    EXPECT_NE(text.find("\r\nManual             - " + manual_score), std::string::npos)
        << manual_score;

    const nlohmann::json record = check_json_record(run, "Manual", 0.01);
    ASSERT_TRUE(record.is_object());
    const nlohmann::json& manual = record.at("builds").at(0).at("runs").at(0);
    EXPECT_EQ(manual.at("name"), "Manual");
    EXPECT_EQ(manual.at("threads"), 2);
    EXPECT_EQ(manual.at("time_per_kernel"), 0.01);
    EXPECT_EQ(as_shown(manual.at("score")), manual_score);
    EXPECT_TRUE(record.at("builds").at(1).at("runs").empty());
}

// A sweep through the real program: one Manual run per count, each with one place per thread,
// read back from its record; the console and the text report add a line per count after the
// lines of the first run, and the page ends with its Scaling section.
TEST(CliTest, SweepOfAListOfCountsRecordsARunPerCount) {
    const program_run_t run = run_with({"-t", "0.001", "-j", "1,2,4", "-q"}, BENCHMARK_SECONDS);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 14u) << run.out;
    EXPECT_EQ(lines[3], "Logical cores: ................ 4");
    EXPECT_EQ(lines[5], "Execution mode: ............... Manual");
    EXPECT_EQ(lines[6], "Thread counts: ................ 1, 2, 4");
    EXPECT_EQ(lines[10].rfind("Manual         - ", 0), 0u) << lines[10];
    const nlohmann::json record =
        nlohmann::json::parse(run.contents.at("tamrel_benchmark_report.json"));
    EXPECT_EQ(record.at("settings").at("sweep"), nlohmann::json::parse("[1, 2, 4]"));
    const nlohmann::json& runs = record.at("builds").at(0).at("runs");
    ASSERT_EQ(runs.size(), 3u);
    const std::string& text = run.contents.at("tamrel_benchmark_report.txt");
    const char* const labels[] = {"1 thread", "2 threads", "4 threads"};
    for (size_t i = 0; i < runs.size(); ++i) {
        const int threads = 1 << i;
        EXPECT_EQ(runs[i].at("name"), "Manual");
        EXPECT_EQ(runs[i].at("threads"), threads);
        EXPECT_EQ(runs[i].at("placement").size(), static_cast<size_t>(threads));
        const std::string score = as_shown(runs[i].at("score"));
        const std::string label = labels[i];
        EXPECT_EQ(
            lines[11 + i].rfind(label + std::string(15 - label.size(), ' ') + "- " + score, 0), 0u)
            << lines[11 + i];
        EXPECT_NE(text.find("\r\n" + label + std::string(19 - label.size(), ' ') + "- " + score),
                  std::string::npos)
            << label;
    }
    EXPECT_TRUE(record.at("builds").at(1).at("runs").empty());
    const std::string& html = run.contents.at("tamrel_benchmark_report.html");
    const size_t section = html.find("<div id=\"scaling\"");
    ASSERT_NE(section, std::string::npos);
    EXPECT_NE(html.find("<svg class=\"scaling_chart\"", section), std::string::npos);
}

// --sweep on the saved hybrid laptop (two fast cores of two CPUs, eight slow cores of one): 1,
// the doubling, the fast cores, the cores and the CPUs; at two threads one sits on each fast core.
TEST(CliTest, SuggestedSweepOnASavedHybridBoardTakesItsCoreCounts) {
    cpu_set_t mask;
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    const std::string taskset = find_on_path("taskset");
    for (std::size_t cpu = 0; cpu < 12; ++cpu) {
        if (!CPU_ISSET(cpu, &mask) || taskset.empty()) {
            GTEST_SKIP() << "the test needs CPUs 0-11, the saved board's, and taskset";
        }
    }
    run_options_t options;
    options.environment = {"HWLOC_XMLFILE=" TB_TEST_DATA_DIR "/topology/hybrid.xml",
                           "HWLOC_THISSYSTEM=1"};
    // The board's CPUs alone, as the machine it was saved from would have them.
    const program_run_t run = run_program(
        taskset.c_str(), {"-c", "0-11", TB_PROGRAM_PATH, "-t", "0.001", "--sweep", "-q"},
        BENCHMARK_SECONDS, options);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const nlohmann::json record =
        nlohmann::json::parse(run.contents.at("tamrel_benchmark_report.json"));
    EXPECT_EQ(record.at("settings").at("sweep"), nlohmann::json::parse("[1, 2, 4, 8, 10, 12]"));
    const nlohmann::json& two = record.at("builds").at(0).at("runs").at(1);
    EXPECT_EQ(two.at("threads"), 2);
    EXPECT_EQ(two.at("placement"), nlohmann::json::parse(R"([{"cpus": [0, 1], "core_kind": 1},
                                                           {"cpus": [2, 3], "core_kind": 1}])"));
}

// Repetitions of a quiet Manual benchmark of both builds: no progress line, a JSON record per
// repetition, and a summary and reports of the medians, with the HTML page's Repetitions section
// after everything else.
TEST(CliTest, QuietRepetitionsOfBothBuildsReportTheirMedians) {
    const program_run_t run =
        run_with({"-r", "2", "-t", "0.01", "-j", "1", "-q", "--build", "both"}, BENCHMARK_SECONDS);
    EXPECT_EQ(run.exit_status, 0);
    const std::string base = run.directory + "/tamrel_benchmark_report";
    EXPECT_EQ(run.err, WARNINGS + "tamrel_benchmark: reports written: " + base + ".html, " + base +
                           ".txt and 2 records " + base + "-1.json to " + base + "-2.json\n");
    EXPECT_EQ(run.out.find('\r'), std::string::npos) << run.out;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 15u) << run.out;
    EXPECT_EQ(lines[6], "Build: ........................ Non optimized and Optimized");
    EXPECT_EQ(lines[7], "Repetitions: .................. 2");
    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(lines[9], "OVERALL RESULT - 0.000 ");
    EXPECT_EQ(lines[11].rfind("Manual         - ", 0), 0u) << lines[11];
    EXPECT_EQ(lines[12].rfind("Optimized Manual - ", 0), 0u) << lines[12];
    EXPECT_EQ(lines[13], "");
    EXPECT_EQ(lines[14], "Medians of 2 repetitions; their spread: tamrel_benchmark_report.html, "
                         "Repetitions.");

    EXPECT_EQ(run.contents.count("tamrel_benchmark_report.json"), 0u);
    ASSERT_EQ(run.contents.count("tamrel_benchmark_report-1.json"), 1u);
    ASSERT_EQ(run.contents.count("tamrel_benchmark_report-2.json"), 1u);
    ASSERT_EQ(run.contents.count("tamrel_benchmark_report.txt"), 1u);
    ASSERT_EQ(run.contents.count("tamrel_benchmark_report.html"), 1u);
    double scores[2][2] = {};
    for (int number = 1; number <= 2; ++number) {
        const nlohmann::json record = nlohmann::json::parse(
            run.contents.at("tamrel_benchmark_report-" + std::to_string(number) + ".json"));
        for (size_t build = 0; build < 2; ++build) {
            const nlohmann::json& runs = record.at("builds").at(build).at("runs");
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_EQ(runs.at(0).at("name"), "Manual");
            scores[number - 1][build] = runs.at(0).at("score").get<double>();
        }
    }
    // The median of two is their mean, as the summary and the text report show it.
    const std::string& text = run.contents.at("tamrel_benchmark_report.txt");
    for (size_t build = 0; build < 2; ++build) {
        const std::string median = as_shown((scores[0][build] + scores[1][build]) / 2.0);
        EXPECT_NE(lines[11 + build].find("- " + median + " "), std::string::npos)
            << lines[11 + build] << " " << median;
        EXPECT_NE(text.find("\r\nManual             - " + median), std::string::npos) << median;
    }
    const std::string& html = run.contents.at("tamrel_benchmark_report.html");
    const size_t section = html.find("<div id=\"repetitions\"");
    ASSERT_NE(section, std::string::npos);
    EXPECT_GT(section, html.find("id=\"engine_builds\""));
    EXPECT_NE(html.find("<td>Optimized Manual</td>", section), std::string::npos);
}

// -b optimized runs the Optimized build alone and shows its Manual score in the summary.
TEST(CliTest, ManualBenchmarkOfTheOptimizedBuildAlone) {
    const program_run_t run =
        run_with({"-t", "0.01", "-j", "1", "-b", "optimized"}, BENCHMARK_SECONDS);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_NE(run.out.find("Manual | Optimized | Run 1/3"), std::string::npos);
    EXPECT_EQ(run.out.find("Non optimized | Run"), std::string::npos);
    EXPECT_NE(run.out.find("\n\nOptimized Manual - "), std::string::npos) << run.out;
    ASSERT_EQ(run.contents.count("tamrel_benchmark_report.json"), 1u);
    const nlohmann::json record =
        nlohmann::json::parse(run.contents.at("tamrel_benchmark_report.json"));
    EXPECT_TRUE(record.at("builds").at(0).at("runs").empty());
    EXPECT_EQ(record.at("builds").at(1).at("runs").at(0).at("name"), "Manual");
    EXPECT_TRUE(record.at("builds").at(0).at("verification").is_null());
}

TEST(CliTest, VersionNamesTheProgramItsCompilerAndEngineCopies) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--version"}, {"-j", "2", "--version", "-x"}}) {
        const program_run_t run = run_with(arguments, QUICK_SECONDS);
        SCOPED_TRACE(joined(arguments));
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.files.empty());
        const std::vector<std::string> lines = lines_of(run.out);
        ASSERT_EQ(lines.size(), 3u) << run.out;
        EXPECT_EQ(lines[0], "tamrel_benchmark (Brellwin Tamrel Benchmark) 3.3.0");
        EXPECT_EQ(lines[1].rfind("Compiler: ", 0), 0u);
        EXPECT_EQ(lines[2].rfind("Optimized build targets: ", 0), 0u);
        EXPECT_NE(lines[2].find(" (runs here)"), std::string::npos);
    }
}

// -t selects Manual mode, so a multi-run benchmark with a short time per kernel is a
// Workstation one: -w after -t keeps the time.
TEST(CliTest, WorkstationBenchmarkRunsEveryPlannedRun) {
    const program_run_t run = run_with({"-t", "0.01", "-w", "-j", "2"}, BENCHMARK_SECONDS);
    const std::vector<std::string> runs = check_benchmark_output(run, "Workstation", 6 * 72 + 1);
    ASSERT_EQ(runs.size(), 4u) << run.out;
    const char* names[] = {"Single core    - ", "Multi core     - ", "Quad core      - ",
                           "Workstation    - "};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(runs[i].rfind(names[i], 0), 0u) << runs[i];
    }
    EXPECT_EQ(runs[0].find("MP ratio"), std::string::npos);
    // Two threads: the Quad core slot shows the Multi core run.
    EXPECT_EQ(runs[1].substr(14), runs[2].substr(14));
    EXPECT_NE(run.out.find("Workstation | Optimized | Run 3/3 | Kernel 24/24 | "),
              std::string::npos);

    const nlohmann::json record = check_json_record(run, "Workstation", 0.01);
    ASSERT_TRUE(record.is_object());
    for (const nlohmann::json& build : record.at("builds")) {
        const nlohmann::json& recorded = build.at("runs");
        ASSERT_EQ(recorded.size(), 4u);
        EXPECT_EQ(recorded.at(0).at("threads"), 1);
        EXPECT_EQ(recorded.at(1).at("threads"), 2);
        // Two threads: the Quad core slot holds the Multi core run.
        EXPECT_EQ(recorded.at(2).at("threads"), 2);
        EXPECT_EQ(recorded.at(2).at("copy_of"), "Multi core");
        EXPECT_EQ(recorded.at(3).at("threads"), 2);
        EXPECT_EQ(recorded.at(3).at("time_per_kernel"), 0.08);
    }

    // Both records name the copy of the optimised engine that ran, as the library gives it.
    tb_context_t* context = tb_init();
    tb_build_info_t optimized;
    ASSERT_EQ(tb_get_build_info(context, TB_OPTIMIZED, &optimized), TB_STATUS_OK);
    tb_cleanup(context);
    EXPECT_EQ(record.at("builds").at(1).at("instruction_set_target"), optimized.target);
    const std::string& html = run.contents.at("tamrel_benchmark_report.html");
    const size_t builds = html.find("<div id=\"engine_builds\"");
    ASSERT_NE(builds, std::string::npos);
    EXPECT_GT(builds, html.find("<div id=\"kernel_charts\""));
    EXPECT_NE(html.find(std::string("<td>Optimized</td>\n\t\t\t\t\t\t\t<td>") + optimized.target +
                            "</td>",
                        builds),
              std::string::npos);
}

// The forms of getopt_long reach the benchmark: a bundle with a joined value, long names with
// '=' and with the next argument as their value, whatever it looks like, and "--".
TEST(CliTest, LongJoinedAndBundledOptionsRunTheBenchmarkTheyName) {
    const program_run_t run = run_with(
        {"-qj1", "--time=0.01", "--output", "-gnu", "--comment", "-w", "--"}, BENCHMARK_SECONDS);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // Quiet as it is, it says where its reports went.
    EXPECT_EQ(run.err, WARNINGS + reports_written(run, "-gnu"));
    EXPECT_EQ(run.out.find('\r'), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Report file: .................. -gnu\n"), std::string::npos);
    EXPECT_NE(run.out.find("Execution mode: ............... Manual\n"), std::string::npos);
    ASSERT_EQ(run.contents.count("-gnu.json"), 1u);
    const nlohmann::json record = nlohmann::json::parse(run.contents.at("-gnu.json"));
    EXPECT_EQ(record.at("system").at("comment"), "-w");
    EXPECT_EQ(record.at("settings").at("threads"), 1);
    EXPECT_EQ(record.at("settings").at("time_per_kernel"), 0.01);
}

TEST(CliTest, CommentAsTheLastArgumentIsAccepted) {
    const program_run_t run = run_with({"-t", "0.01", "-j", "1", "-c"}, BENCHMARK_SECONDS);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, WARNINGS + reports_written(run));
    EXPECT_NE(run.out.find("\r[100%] - Done!\n\n"), std::string::npos);
}

TEST(CliTest, ReportNamedIntoAMissingFolderFailsBeforeTheBenchmark) {
    const program_run_t run = run_with({"-o", "missing/run", "-t", "0.01"}, QUICK_SECONDS);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err,
              "tamrel_benchmark: cannot write the report 'missing/run.html': No such file or "
              "directory\n");
    EXPECT_EQ(run.out, "") << "nothing may run";
    EXPECT_TRUE(run.files.empty());
}

TEST(CliTest, ReportNamedIntoAReadOnlyFolderFailsBeforeTheBenchmark) {
    run_options_t options;
    options.prepare = [](const std::string& directory) {
        mkdir((directory + "/locked").c_str(), 0555);
    };
    std::string program = TB_PROGRAM_PATH;
    std::string program_folder;
    if (geteuid() == 0) {
        // Root writes into any folder, so the program runs as an unprivileged user instead, from
        // a copy that user can reach whatever the folders above the build allow.
        options.user_id = 65534;
        char folder_template[] = "/tmp/tb_cli_program_XXXXXX";
        ASSERT_NE(mkdtemp(folder_template), nullptr);
        program_folder = folder_template;
        chmod(program_folder.c_str(), 0755);
        program = program_folder + "/tamrel_benchmark";
        std::filesystem::copy_file(TB_PROGRAM_PATH, program);
    }
    const program_run_t run =
        run_program(program.c_str(), {"-o", "locked/run", "-t", "0.01"}, QUICK_SECONDS, options);
    if (!program_folder.empty()) {
        std::filesystem::remove_all(program_folder);
    }
    if (run.exit_status == 125 || run.exit_status == 126 || run.exit_status == 127) {
        GTEST_SKIP() << "the program cannot be started as an unprivileged user here";
    }
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err,
              "tamrel_benchmark: cannot write the report 'locked/run.html': Permission denied\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.files, std::vector<std::string>{"locked"});
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A text report that was written to its end: the title first, the last table's divider last.
bool is_whole_text_report(const std::string& text) {
    return text.rfind("Tamrel Benchmark report\r\n", 0) == 0 && text.size() > 3 &&
           text.substr(text.size() - 3) == "+\r\n" &&
           count_of(text, "Tamrel Benchmark report") == 1;
}

bool is_whole_html_report(const std::string& html) {
    return html.size() > 7 && html.substr(html.size() - 7) == "</html>" &&
           count_of(html, "</html>") == 1;
}

TEST(CliTest, LongestTimePerKernelIsAccepted) {
    // The missing folder stops the program after parsing, before anything runs.
    const program_run_t run = run_with({"-t", "3600", "-o", "missing/run"}, QUICK_SECONDS);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err,
              "tamrel_benchmark: cannot write the report 'missing/run.html': No such file or "
              "directory\n");
    EXPECT_EQ(run.out, "");
}

struct planted_entry_t {
    const char* kind;
    // Plants the entry at path in the folder; false when this machine does not allow it.
    bool (*plant)(const std::string& folder, const std::string& path);
    const char* reason;
};

const planted_entry_t PLANTED_ENTRIES[] = {
    {"link to a file",
     [](const std::string& folder, const std::string& path) {
         write_file(folder + "/victim", "DATA\n");
         return symlink("victim", path.c_str()) == 0;
     },
     "it is a symbolic link, not a regular file"},
    {"dangling link",
     [](const std::string&, const std::string& path) {
         return symlink("nowhere", path.c_str()) == 0;
     },
     "it is a symbolic link, not a regular file"},
    {"folder",
     [](const std::string&, const std::string& path) { return mkdir(path.c_str(), 0755) == 0; },
     "it is a folder, not a regular file"},
    // Opening a FIFO for writing waits for a reader: the check must not open it.
    {"FIFO",
     [](const std::string&, const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; },
     "it is a FIFO, not a regular file"},
    {"device",
     [](const std::string&, const std::string& path) {
         return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
     },
     "it is a device, not a regular file"},
};

TEST(CliTest, ReportPathThatIsNoRegularFileIsRefusedBeforeTheBenchmark) {
    for (const planted_entry_t& entry : PLANTED_ENTRIES) {
        for (const char* report : {"run.html", "run.txt", "run.json"}) {
            SCOPED_TRACE(std::string(entry.kind) + " at " + report);
            bool planted = false;
            run_options_t options;
            options.prepare = [&](const std::string& directory) {
                planted = entry.plant(directory, directory + "/" + report);
            };
            const program_run_t run =
                run_with({"-o", "run", "-t", "0.01", "-j", "1"}, QUICK_SECONDS, options);
            if (!planted) {
                // Creating a device needs privileges this machine may not give.
                continue;
            }
            EXPECT_FALSE(run.timed_out);
            EXPECT_EQ(run.exit_status, 1);
            EXPECT_EQ(run.err, std::string("tamrel_benchmark: cannot write the report '") + report +
                                   "': " + entry.reason + "\n");
            EXPECT_EQ(run.out, "") << "nothing may run";
            // Only the planted entries are left, and a link's target is untouched.
            std::vector<std::string> files = run.files;
            std::sort(files.begin(), files.end());
            if (run.contents.count("victim") == 1) {
                EXPECT_EQ(run.contents.at("victim"), "DATA\n");
                EXPECT_EQ(files, (std::vector<std::string>{report, "victim"}));
            } else {
                EXPECT_EQ(files, std::vector<std::string>{report});
            }
        }
    }
}

// A file size limit plays a disk that fills up while the HTML report and the JSON record are
// written. The program starts with SIGXFSZ at its default action, which would end it at the
// first write past the limit; it ignores the signal, so the write fails with EFBIG: the message,
// the previous reports kept as they were, no temporary file, and the text report, which fits,
// still written.
TEST(CliTest, FileSizeLimitFailsTheReportsThatDoNotFitAndKeepsThePreviousOnes) {
    const std::string previous(8000, 'P');
    const std::string previous_record = "{\"format\": 1}\n";
    run_options_t options;
    options.prepare = [&](const std::string& directory) {
        write_file(directory + "/run.html", previous);
        write_file(directory + "/run.json", previous_record);
    };
    options.file_size_limit = 4096;
    const program_run_t run =
        run_with({"-o", "run", "-t", "0.01", "-j", "1"}, BENCHMARK_SECONDS, options);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, WARNINGS +
                           "tamrel_benchmark: cannot write the report 'run.html': File too large\n"
                           "tamrel_benchmark: cannot write the report 'run.json': File too large\n"
                           "tamrel_benchmark: reports written: " +
                           run.directory + "/run.txt\n");
    EXPECT_NE(run.out.find("OVERALL RESULT - "), std::string::npos) << "the summary comes first";
    std::vector<std::string> files = run.files;
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"run.html", "run.json", "run.txt"}));
    ASSERT_EQ(run.contents.count("run.html"), 1u);
    EXPECT_TRUE(run.contents.at("run.html") == previous) << "the previous report was replaced";
    ASSERT_EQ(run.contents.count("run.json"), 1u);
    EXPECT_EQ(run.contents.at("run.json"), previous_record);
    ASSERT_EQ(run.contents.count("run.txt"), 1u);
    EXPECT_LT(run.contents.at("run.txt").size(), 4096u);
    EXPECT_TRUE(is_whole_text_report(run.contents.at("run.txt")));
}

// Two benchmarks that end at about the same time with the same report name: each report file
// left behind is one benchmark's whole report.
TEST(CliTest, TwoBenchmarksWritingTheSameReportsLeaveWholeOnes) {
    const char* script = "\"$0\" -t 0.01 -j 1 -o shared -c first >/dev/null & first=$!; "
                         "\"$0\" -t 0.01 -j 1 -o shared -c second >/dev/null; second=$?; "
                         "wait $first; echo \"$? $second\"";
    const program_run_t run =
        run_program("/bin/sh", {"-c", script, TB_PROGRAM_PATH}, BENCHMARK_SECONDS);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.out, "0 0\n") << run.err;
    // Each says where its reports went, in whichever order the two end.
    std::string err = run.err;
    const std::string written = reports_written(run, "shared");
    for (int benchmark = 0; benchmark < 2; ++benchmark) {
        const size_t at = err.rfind(written);
        ASSERT_NE(at, std::string::npos) << run.err;
        err.erase(at, written.size());
    }
    EXPECT_EQ(err, WARNINGS + WARNINGS);
    std::vector<std::string> files = run.files;
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"shared.html", "shared.json", "shared.txt"}));
    ASSERT_EQ(run.contents.count("shared.txt"), 1u);
    ASSERT_EQ(run.contents.count("shared.html"), 1u);
    const std::string& text = run.contents.at("shared.txt");
    const std::string& html = run.contents.at("shared.html");
    EXPECT_TRUE(is_whole_text_report(text));
    EXPECT_TRUE(is_whole_html_report(html));
    EXPECT_EQ(count_of(text, "Comment            - first\r\n") +
                  count_of(text, "Comment            - second\r\n"),
              1u);
    EXPECT_EQ(count_of(html, ">first<") + count_of(html, ">second<"), 1u);
    ASSERT_EQ(run.contents.count("shared.json"), 1u);
    const std::string comment =
        nlohmann::json::parse(run.contents.at("shared.json")).at("system").at("comment");
    EXPECT_TRUE(comment == "first" || comment == "second") << comment;
}

TEST(CliTest, UnwritableStandardOutputFailsAndTheReportsAreStillWritten) {
    run_options_t options;
    options.output_file = "/dev/full";
    const program_run_t run =
        run_with({"-o", "run", "-t", "0.01", "-j", "1"}, BENCHMARK_SECONDS, options);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, WARNINGS + reports_written(run, "run") +
                           "tamrel_benchmark: cannot write to standard output: No space left on "
                           "device\n");
    ASSERT_EQ(run.contents.count("run.txt"), 1u);
    ASSERT_EQ(run.contents.count("run.html"), 1u);
    EXPECT_TRUE(is_whole_text_report(run.contents.at("run.txt")));
    EXPECT_TRUE(is_whole_html_report(run.contents.at("run.html")));
    ASSERT_EQ(run.contents.count("run.json"), 1u);
    EXPECT_EQ(run.contents.at("run.json").back(), '\n');

    const program_run_t help = run_with({"-h"}, QUICK_SECONDS, options);
    EXPECT_EQ(help.exit_status, 1);
    EXPECT_EQ(help.err,
              "tamrel_benchmark: cannot write to standard output: No space left on device\n");
}

// A reader that closes the pipe early (| head -n 3) fails the console's writes with EPIPE
// instead of ending the program by SIGPIPE: the benchmark finishes, its reports are written,
// and the program says that the console could not be written and exits with status 1.
TEST(CliTest, ClosedPipeAtStandardOutputStillWritesTheReports) {
    const char* script = "{ \"$0\" -o run -t 0.01 -j 1 2>err; echo $? >status; } | head -n 3";
    const program_run_t run =
        run_program("/bin/sh", {"-c", script, TB_PROGRAM_PATH}, BENCHMARK_SECONDS);
    EXPECT_FALSE(run.timed_out);
    const std::vector<std::string> shown = lines_of(run.out);
    ASSERT_EQ(shown.size(), 3u) << run.out;
    EXPECT_EQ(shown[0], "Running parameters:");
    EXPECT_EQ(shown[1], "Report file: .................. run");
    ASSERT_EQ(run.contents.count("status"), 1u);
    EXPECT_EQ(run.contents.at("status"), "1\n");
    ASSERT_EQ(run.contents.count("err"), 1u);
    EXPECT_EQ(run.contents.at("err"),
              WARNINGS + reports_written(run, "run") +
                  "tamrel_benchmark: cannot write to standard output: Broken pipe\n");
    ASSERT_EQ(run.contents.count("run.txt"), 1u);
    ASSERT_EQ(run.contents.count("run.html"), 1u);
    ASSERT_EQ(run.contents.count("run.json"), 1u);
    EXPECT_TRUE(is_whole_text_report(run.contents.at("run.txt")));
    EXPECT_TRUE(is_whole_html_report(run.contents.at("run.html")));
    EXPECT_EQ(run.files.size(), 5u) << "no temporary file is left";
}

// A base name whose last part is empty would write hidden files named only by their suffixes
// (".txt"): refused before the benchmark, in the form of any report that cannot be written.
TEST(CliTest, ReportNameWithoutAFileNameIsRefusedBeforeTheBenchmark) {
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"", "the report name is empty"},
        {"./", "the report name ends with '/' and names no file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("-o '") + c.name + "'");
        const program_run_t run = run_with({"-o", c.name, "-t", "0.01", "-j", "1"}, QUICK_SECONDS);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, std::string("tamrel_benchmark: cannot write the report '") + c.name +
                               "': " + c.reason + "\n");
        EXPECT_EQ(run.out, "") << "nothing may run";
        EXPECT_TRUE(run.files.empty());
    }
}

// A signal that ends the program while a report is written (sent by the test switch between
// the temporary file's last byte and its rename): the temporary file is removed, the previous
// report stays as it was, and the program ends by that very signal, so the shell sees it.
TEST(CliTest, SignalWhileAReportIsWrittenLeavesNoTemporaryFile) {
    if (!TB_TEST_HOOKS_BUILT) {
        GTEST_SKIP() << "this build has no test switches (TB_TEST_HOOKS)";
    }
    const std::string previous = "previous report";
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        run_options_t options;
        options.environment = {"TB_TEST_SIGNAL_WHILE_WRITING=" + std::to_string(signal_number)};
        options.prepare = [&](const std::string& directory) {
            write_file(directory + "/run.html", previous);
        };
        const program_run_t run =
            run_with({"-o", "run", "-t", "0.01", "-j", "1"}, BENCHMARK_SECONDS, options);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_status, 128 + signal_number);
        EXPECT_EQ(run.files, std::vector<std::string>{"run.html"});
        ASSERT_EQ(run.contents.count("run.html"), 1u);
        EXPECT_EQ(run.contents.at("run.html"), previous);
    }

    // A signal the program was started with ignored, as nohup leaves SIGHUP, stays ignored.
    run_options_t options;
    options.environment = {"TB_TEST_SIGNAL_WHILE_WRITING=" + std::to_string(SIGHUP)};
    options.ignored_signals = {SIGHUP};
    const program_run_t run =
        run_with({"-o", "run", "-t", "0.01", "-j", "1"}, BENCHMARK_SECONDS, options);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    std::vector<std::string> files = run.files;
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"run.html", "run.json", "run.txt"}));
}

// The comment reaches the reports as valid text without control characters: the newline, the
// escape and the C1 control (encoded, and as the lone byte an 8-bit terminal reads as CSI)
// become blanks, a byte that is no UTF-8 becomes U+FFFD, the tab stays, and the cut at 127 bytes
// does not split the euro sign that straddles it. All three reports show the same text.
TEST(CliTest, CommentReachesTheReportsCutAtACharacterAndWithoutControlCharacters) {
    const std::string euro = "\xE2\x82\xAC";
    const std::string replacement = "\xEF\xBF\xBD";
    const std::string comment =
        "line one\nline two\x1B[31m\tred\xFF\xC2\x9B\x9B" + std::string(96, 'x') + euro;
    ASSERT_EQ(comment.size(), 129u);
    const std::string shown =
        "line one line two [31m\tred" + replacement + "  " + std::string(96, 'x');
    ASSERT_EQ(shown.size(), 127u);
    const program_run_t run =
        run_with({"-o", "run", "-t", "0.01", "-j", "1", "-c", comment}, BENCHMARK_SECONDS);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    ASSERT_EQ(run.contents.count("run.txt"), 1u);
    ASSERT_EQ(run.contents.count("run.html"), 1u);
    const std::string& text = run.contents.at("run.txt");
    EXPECT_NE(text.find("\r\nComment            - " + shown + "\r\n\r\n"), std::string::npos)
        << text.substr(0, 400);
    EXPECT_EQ(text.find('\x1B'), std::string::npos);
    EXPECT_EQ(text.find('\x9B'), std::string::npos);
    EXPECT_EQ(count_of(text, "\n"), count_of(text, "\r\n")) << "every line ends with CR LF";
    const std::string& html = run.contents.at("run.html");
    EXPECT_NE(html.find(shown), std::string::npos);
    EXPECT_EQ(html.find('\x1B'), std::string::npos);
    EXPECT_EQ(html.find("\xE2\x82"), std::string::npos) << "no part of the euro sign";
    ASSERT_EQ(run.contents.count("run.json"), 1u);
    EXPECT_EQ(nlohmann::json::parse(run.contents.at("run.json")).at("system").at("comment"), shown);
}

// The first CPU this process may use, as taskset numbers it.
int first_allowed_cpu() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return 0;
    }
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(static_cast<size_t>(cpu), &allowed)) {
            return cpu;
        }
    }
    return 0;
}

TEST(CliTest, AutomaticCountUnderTasksetIsTheOneAllowedProcessor) {
    const std::string taskset = find_on_path("taskset");
    if (taskset.empty()) {
        GTEST_SKIP() << "taskset is not installed, so the program cannot be pinned to one CPU";
    }
    const program_run_t run = run_program(
        taskset.c_str(),
        {"-c", std::to_string(first_allowed_cpu()), TB_PROGRAM_PATH, "-o", "run", "-t", "0.01"},
        BENCHMARK_SECONDS);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, WARNINGS + reports_written(run, "run"));
    EXPECT_NE(run.out.find("\nLogical cores: ................ 1 (auto)\n"), std::string::npos)
        << run.out.substr(0, 400);
    ASSERT_EQ(run.contents.count("run.txt"), 1u);
    EXPECT_NE(run.contents.at("run.txt").find("\r\nLogical cores      - 1\r\n"), std::string::npos);
}

// The copy of the optimised engine forced by its target: the program's own copy runs; a target
// it holds no copy of is refused before anything is printed or written.
TEST(CliTest, ForcedOptimisedCopyRunsOrIsRefusedBeforeAnythingRuns) {
    tb_context_t* context = tb_init();
    tb_build_info_t info;
    ASSERT_EQ(tb_get_build_info(context, TB_OPTIMIZED, &info), TB_STATUS_OK);
    std::string copies;
    for (int i = 0; i < tb_get_optimized_copy_count(context); ++i) {
        tb_engine_copy_t copy;
        ASSERT_EQ(tb_get_optimized_copy(context, i, &copy), TB_STATUS_OK);
        copies += (copies.empty() ? "" : " ") + std::string(copy.target);
    }
    tb_cleanup(context);

    run_options_t own;
    own.environment = {std::string("TB_OPTIMIZED_TARGET=") + info.target};
    const program_run_t accepted = run_with({"-t", "0.001", "-j", "1"}, BENCHMARK_SECONDS, own);
    EXPECT_EQ(accepted.exit_status, 0) << accepted.err;
    EXPECT_EQ(accepted.err, WARNINGS + reports_written(accepted));
    EXPECT_EQ(accepted.files.size(), 3u);

    run_options_t unknown;
    unknown.environment = {"TB_OPTIMIZED_TARGET=no-such-target"};
    const program_run_t refused = run_with({"-t", "0.001", "-j", "1"}, QUICK_SECONDS, unknown);
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(refused.err, std::string("tamrel_benchmark: TB_OPTIMIZED_TARGET=no-such-target: "
                                       "this program holds no copy of the optimised engine for "
                                       "that target; it holds: ") +
                               copies + "\n");
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(refused.files.empty());
}

// ---- what the test switches plant (test_hooks.h) ----

// Runs the program with a test switch set; false when this build has no test switches.
bool run_with_switch(const std::string& setting, const std::vector<std::string>& arguments,
                     program_run_t* run) {
    if (!TB_TEST_HOOKS_BUILT) {
        return false;
    }
    run_options_t options;
    options.environment = {setting};
    *run = run_with(arguments, BENCHMARK_SECONDS, options);
    return true;
}

// Nothing ran and nothing was written: the parameters block alone, no progress, no report.
void expect_stopped_before_any_run(const program_run_t& run) {
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(lines_of(run.out).size(), 6u) << run.out;
    EXPECT_EQ(run.out.find('\r'), std::string::npos) << "no progress may be shown";
    EXPECT_TRUE(run.files.empty());
}

TEST(CliTest, ABuildThatComputesAWrongResultRunsNothing) {
    program_run_t run;
    if (!run_with_switch("TB_TEST_CORRUPT_EXPECTED=optimized:12:0", {"-j", "1"}, &run)) {
        GTEST_SKIP() << "this build has no test switches (TB_TEST_HOOKS)";
    }
    expect_stopped_before_any_run(run);
    const std::string prefix = WARNINGS + "tamrel_benchmark: the Optimized build computes a wrong "
                                          "result in kernel 12 (First difference), long loops: "
                                          "checksum ";
    const std::string suffix = "; its speed would not be trustworthy\n";
    ASSERT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
    ASSERT_GT(run.err.size(), prefix.size() + suffix.size());
    EXPECT_EQ(run.err.substr(run.err.size() - suffix.size()), suffix);
    EXPECT_NE(run.err.find(", expected "), std::string::npos);
    EXPECT_EQ(count_of(run.err, "\n"), count_of(WARNINGS, "\n") + 1) << "one line";
}

TEST(CliTest, AVerificationPassWithoutMemoryRunsNothing) {
    program_run_t run;
    if (!run_with_switch("TB_TEST_ENGINE_OUT_OF_MEMORY=0", {"-t", "0.01", "-j", "1"}, &run)) {
        GTEST_SKIP() << "this build has no test switches (TB_TEST_HOOKS)";
    }
    expect_stopped_before_any_run(run);
    EXPECT_EQ(run.err, WARNINGS + "tamrel_benchmark: the verification of the Non optimized build "
                                  "cannot get its memory: Cannot allocate memory\n");
}

TEST(CliTest, AnEngineThreadWithoutMemoryStopsTheBenchmarkWithoutAReport) {
    program_run_t run;
    if (!run_with_switch("TB_TEST_ENGINE_OUT_OF_MEMORY=2", {"-t", "0.01", "-j", "2"}, &run)) {
        GTEST_SKIP() << "this build has no test switches (TB_TEST_HOOKS)";
    }
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, WARNINGS + "tamrel_benchmark: engine thread 2 of 2 cannot get its memory: "
                                  "Cannot allocate memory\n");
    EXPECT_EQ(run.out.find("OVERALL RESULT"), std::string::npos);
    EXPECT_TRUE(run.files.empty());
}

} // namespace
