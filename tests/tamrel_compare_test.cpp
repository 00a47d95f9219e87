// The compare tool, run as a program on pairs of records: same records, moved kernels, run types
// on one side only, files that are no record, and bad command lines.
#include "report_fixture.h"
#include "run_program.h"
#include "test_support.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace report_fixture;
using test_support::count_of;
using Json = nlohmann::json;

namespace {

constexpr double COMPARE_SECONDS = 60.0;

const char USAGE_TEXT[] =
    "Usage: tamrel_compare [OPTION...] OLD.json NEW.json\n"
    "       tamrel_compare [OPTION...] OLD.json... -- NEW.json...\n"
    "       tamrel_compare [OPTION...] [-q] --interleave N OLD_PROGRAM [ARG...] -- NEW_PROGRAM\n"
    "                      [ARG...]\n"
    "       tamrel_compare --fleet [--csv] [--html <page>] [--failed <note>] RECORD.json...\n"
    "Compares JSON records of the Brellwin Tamrel Benchmark: the scores, MP ratios and\n"
    "kernel speeds of every run type both sides hold, old, new and new/old; with several\n"
    "records on a side their medians, and with 4 or more on each side a rank test of each.\n"
    "The verdict: a score is slower when its median fell by more than the threshold and the\n"
    "two-sided Mann-Whitney U test over the records gives p < alpha.\n"
    "\t -p, --percent <percent> mark figures that moved by more than this  [default 5]\n"
    "\t --alpha <alpha> ... the rank test's level for marks and the verdict  [default 0.05]\n"
    "\t --kernels     ..... the verdict judges every kernel too, with Holm's correction\n"
    "\t --fleet       ..... one ranked row per record, outliers flagged\n"
    "\t --csv         ..... the comparison's or the fleet's table as CSV\n"
    "\t --markdown    ..... the comparison's table as Markdown\n"
    "\t --json        ..... the comparison as one JSON document\n"
    "\t --fail-if-slower .. exit status 3 when the verdict is slower, 4 when there is none\n"
    "\t --interleave N .... run the two programs alternately, N times each; compare\n"
    "\t -q, --quiet   ..... with --interleave: no line on standard error per run\n"
    "\t --html <page> ..... with --fleet: also write the table and a chart as a page\n"
    "\t --failed <note> ... with --fleet: a benchmark that made no record, 'NAME: reason'\n"
    "\t -h, --help    ..... show this text\n"
    "\t --version     ..... show the version\n"
    "Exit status: 0 done, 1 a record refused or no output, 2 a bad command line,\n"
    "3 the fleet has outliers, or --fail-if-slower and the verdict is slower,\n"
    "4 --fail-if-slower and no verdict (too few records, or nothing compared).\n";

// What a comparison of one record against one says beside its table.
const char PAIR_NOTE[] =
    "tamrel_compare: one record on each side cannot tell noise from change; give 4 or more on "
    "each side (OLD... -- NEW...) for a rank test\n";

// The record the library writes for a hand-built result.
Json record_of(const tb_result_t& result, const tb_benchmark_settings_t& settings) {
    const std::string path = temp_path("compare_input.json");
    EXPECT_EQ(tb_result_print_json(result, &settings, path.c_str()), TB_STATUS_OK);
    const std::string text = read_file(path);
    std::remove(path.c_str());
    return Json::parse(text);
}

Json full_6_record() {
    return record_of(full_6(), {TB_MODE_FULL, 6, 0.5});
}

// One thread: the Multi core and Quad core slots are copies of Single core.
Json full_1_record() {
    return record_of(full_1(), {TB_MODE_FULL, 1, 0.5});
}

// A Manual run of the Non optimized build: one run of 24 kernels.
Json manual_record() {
    tb_result_t result = make_record(1, "");
    set_block(&result, TB_NON_OPTIMIZED, 0.0, 1.0, {{TB_RUN_MANUAL, 105.5, 0.0}});
    return record_of(result, {TB_MODE_MANUAL, 1, 0.05});
}

Json& kernel_speed(Json& record, size_t build, size_t run, size_t kernel) {
    return record["builds"][build]["runs"][run]["kernels"][kernel]["speed"];
}

// Multiplies the speed of a kernel (from 0) of the first run of the first build.
void scale_kernel(Json& record, size_t kernel, double factor) {
    Json& speed = kernel_speed(record, 0, 0, kernel);
    speed = speed.get<double>() * factor;
}

struct CompareCase {
    const char* name;
    std::vector<std::string> arguments;
    // The files written into the program's working directory first.
    std::function<void(const std::string& directory)> prepare;
    int exit_status;
    // Standard output: the golden file tests/data/compare_<golden>.txt, or this exact text.
    const char* golden;
    std::string out;
    std::string err;
};

void write_record(const std::string& directory, const char* name, const Json& record) {
    write_file(directory + "/" + name, record.dump(2) + "\n");
}

void write_text(const std::string& directory, const char* name, const std::string& text) {
    write_file(directory + "/" + name, text);
}

// Both files from one record, the second changed by change.
std::function<void(const std::string&)> pair_of(Json (*make)(),
                                                std::function<void(Json&)> change = nullptr) {
    return [make, change](const std::string& directory) {
        Json old_record = make();
        Json new_record = old_record;
        if (change) {
            change(new_record);
        }
        write_record(directory, "old.json", old_record);
        write_record(directory, "new.json", new_record);
    };
}

// A record as format 1 wrote it: none of the keys format 2 added.
void as_format_1(Json& record) {
    record["format"] = 1;
    for (const char* key : {"host_name", "kernel_release", "architecture", "memory_bytes",
                            "usable_cores", "frequency_governor", "frequency_driver", "warnings",
                            "start_time", "end_time", "wall_time"}) {
        record["system"].erase(key);
    }
    for (Json& build : record["builds"]) {
        for (const char* key :
             {"compile_flags", "instruction_set_target", "architecture", "verification"}) {
            build.erase(key);
        }
    }
}

// A good old record beside a new file of the given text.
std::function<void(const std::string&)> bad_new_file(const std::string& text) {
    return [text](const std::string& directory) {
        write_record(directory, "old.json", manual_record());
        write_text(directory, "new.json", text);
    };
}

std::function<void(const std::string&)> bad_new_record(std::function<void(Json&)> change) {
    return [change](const std::string& directory) {
        Json record = manual_record();
        write_record(directory, "old.json", record);
        change(record);
        write_record(directory, "new.json", record);
    };
}

// A good old record beside the golden Full record with its topology and places
// (tests/data/record_full_6.json), changed.
std::function<void(const std::string&)> bad_new_topology(std::function<void(Json&)> change) {
    return [change](const std::string& directory) {
        write_record(directory, "old.json", manual_record());
        std::ifstream golden(TB_TEST_DATA_DIR "/record_full_6.json");
        Json record = Json::parse(golden);
        change(record);
        write_record(directory, "new.json", record);
    };
}

std::string not_a_record(const std::string& what) {
    return "tamrel_compare: 'new.json': not a benchmark record: " + what + "\n";
}

std::string usage_error(const std::string& message) {
    return "tamrel_compare: " + message + "\n" + USAGE_TEXT;
}

const std::vector<std::string> OLD_NEW = {"old.json", "new.json"};

// Records of real benchmarks on the development machine (-t 0.2 -j 1, Manual) while other
// builds and measurements ran on it: quiet_a and quiet_b alternated on CPUs 0-11 (quiet_a2 and
// quiet_b2 met a busy moment), busy_ beside a busy loop on the benchmark's one CPU, which halves
// every speed; format1_ as the program wrote them before format 2.
std::vector<std::string> measured(const std::vector<std::string>& names) {
    std::vector<std::string> files;
    for (const std::string& name : names) {
        files.push_back(name + ".json");
    }
    return files;
}

const std::vector<std::string> QUIET_A = {"quiet_a1", "quiet_a2", "quiet_a3", "quiet_a4"};
const std::vector<std::string> QUIET_B = {"quiet_b1", "quiet_b2", "quiet_b3", "quiet_b4"};
const std::vector<std::string> BUSY = {"busy_1", "busy_2", "busy_3", "busy_4"};
const std::vector<std::string> FORMAT_1 = {"format1_1", "format1_2", "format1_3", "format1_4"};
const std::vector<std::string> MORE_QUIET = {"quiet_a5"};
// Four quiet records that met no busy moment.
const std::vector<std::string> UNDISTURBED = {"quiet_a1", "quiet_a3", "quiet_a4", "quiet_a5"};

// The measured records copied into the working directory.
std::function<void(const std::string&)>
measured_records(std::function<void(const std::string&)> more = nullptr) {
    return [more](const std::string& directory) {
        for (const auto* set : {&QUIET_A, &QUIET_B, &BUSY, &FORMAT_1, &MORE_QUIET}) {
            for (const std::string& name : *set) {
                write_file(
                    directory + "/" + name + ".json",
                    read_file(std::string(TB_TEST_DATA_DIR) + "/measured/" + name + ".json"));
            }
        }
        if (more) {
            more(directory);
        }
    };
}

// The arguments of two sides of records.
std::vector<std::string> sides(const std::vector<std::string>& old_names,
                               const std::vector<std::string>& new_names) {
    std::vector<std::string> arguments = measured(old_names);
    arguments.emplace_back("--");
    const std::vector<std::string> more = measured(new_names);
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// A fleet of eight: seven quiet records and one beside a busy loop.
const std::vector<std::string> FLEET = {"quiet_a1", "quiet_b4", "quiet_a3", "quiet_a4",
                                        "quiet_b1", "quiet_a5", "busy_3",   "quiet_b3"};

std::vector<std::string> with_options(std::vector<std::string> options,
                                      const std::vector<std::string>& files) {
    options.insert(options.end(), files.begin(), files.end());
    return options;
}

const char CHANGE_WARNINGS[] =
    "tamrel_compare: Warning: the usable processor counts differ (12 against 1): a benchmark on "
    "the detected count runs other thread counts\n"
    "tamrel_compare: Warning: the new side's score varies by 14.0 % (coefficient of variation of "
    "4 records, 459 to 626), more than 5 %: its medians stand on noisy repetitions\n"
    "tamrel_compare: Warning: the new side's score moved by +15.8 % from the earlier to the later "
    "half of its 4 records (by start time, medians 539 and 624), more than 5 %: the machine "
    "drifted during that series; run the two sides alternately to tell drift from change\n";

std::vector<CompareCase> compare_cases() {
    return {
        // Records that hold the same figures: every ratio 1, nothing marked.
        {"same_record", OLD_NEW, pair_of(full_6_record), 0, "same", "", PAIR_NOTE},
        // The same figures in format 2 against format 1 read the same.
        {"format_2_against_format_1", OLD_NEW, pair_of(full_6_record, as_format_1), 0, "same", "",
         PAIR_NOTE},
        // Null speeds and ratios (NaN and infinities in the benchmark) have no ratio.
        // The Optimized Quad core slot is one that no run filled: unknown threads and time.
        {"same_record_with_nulls", OLD_NEW, pair_of([] {
             Json record = record_of(edges(), {TB_MODE_WORKSTATION, 4, 0.5});
             Json& quad_core = record["builds"][1]["runs"][1];
             quad_core["threads"] = nullptr;
             quad_core["time_per_kernel"] = nullptr;
             quad_core["copy_of"] = nullptr;
             return record;
         }),
         0, "same_with_nulls", "", PAIR_NOTE},
        {"one_kernel_doubled", OLD_NEW,
         pair_of(manual_record, [](Json& r) { scale_kernel(r, 2, 2.0); }), 0, "kernel_doubled", "",
         PAIR_NOTE},
        // 4 % is within the default 5 %, beyond 3 %; a halved kernel is slower.
        {"small_moves_and_threshold",
         {"-p", "3", "old.json", "new.json"},
         pair_of(manual_record,
                 [](Json& r) {
                     scale_kernel(r, 0, 1.04);
                     scale_kernel(r, 1, 1.02);
                     scale_kernel(r, 5, 0.5);
                 }),
         0,
         "threshold",
         "",
         PAIR_NOTE},
        // The new benchmark ran on 4 threads without the Optimized Quad core run.
        {"run_type_on_one_side", OLD_NEW,
         pair_of(full_6_record,
                 [](Json& r) {
                     r["settings"]["threads"] = 4;
                     r["builds"][1]["runs"].erase(2);
                     r["builds"][0]["runs"].erase(0);
                 }),
         0, "one_side", "", PAIR_NOTE},
        // Another compiler and version: warned in the head, compared all the same.
        {"measured_differently", OLD_NEW,
         pair_of(manual_record,
                 [](Json& r) {
                     r["system"]["compiler"] = "clang version 16.0.6";
                     r["system"]["version"] = "3.4.0";
                 }),
         0, "differences", "", PAIR_NOTE},
        // Medians and the rank test: pure noise between two sets of the same machine and build,
        // and a halved speed.
        {"noise", sides(QUIET_A, QUIET_B), measured_records(), 0, "noise", "", ""},
        {"real_change", sides(UNDISTURBED, BUSY), measured_records(), 0, "change", "", ""},
        // A run type that only some records of a side hold is named, not compared.
        {"run_type_in_some_records", sides({"quiet_a1", "no_runs"}, {"quiet_b1", "quiet_b3"}),
         measured_records([](const std::string& directory) {
             Json record = Json::parse(read_file(directory + "/quiet_a3.json"));
             record["builds"][0]["runs"] = Json::array();
             write_record(directory, "no_runs.json", record);
         }),
         0, "some_records", "", ""},
        // Format 1 names no host, target or processor count: unknown, and no warning for them.
        {"format_1_against_format_2", sides(FORMAT_1, QUIET_B), measured_records(), 0,
         "format1_format2", "", ""},
        // Two and three records: medians and threshold marks, no p-values.
        {"too_few_for_the_test", sides({"quiet_a1", "quiet_a2"}, {"busy_1", "busy_2", "quiet_b1"}),
         measured_records(), 0, "too_few", "", ""},
        // Copies of Single core (one thread) are named and not compared: 24 kernels per build.
        {"copies_left_out", OLD_NEW,
         pair_of(full_1_record, [](Json& r) { scale_kernel(r, 3, 0.5); }), 0, "copies", "",
         PAIR_NOTE},
        // CI's forms: a slower kernel fails the run with --fail-if-slower; the table alone as CSV
        // or Markdown, spreads and all.
        {"fail_if_slower", with_options({"--fail-if-slower"}, sides(UNDISTURBED, BUSY)),
         measured_records(), 3, "change", "", ""},
        {"fail_if_slower_without_a_slower_figure",
         with_options({"--fail-if-slower"}, sides(QUIET_A, QUIET_B)), measured_records(), 0,
         "noise", "", ""},
        {"csv", with_options({"--csv"}, sides(UNDISTURBED, BUSY)), measured_records(), 0,
         "change_csv", "", CHANGE_WARNINGS},
        {"markdown", with_options({"--markdown"}, sides(UNDISTURBED, BUSY)), measured_records(), 0,
         "change_markdown", "", ""},
        {"json", with_options({"--json"}, sides(UNDISTURBED, BUSY)), measured_records(), 0,
         "change_json", "", ""},
        // A side whose score spreads by more than 5 %: named in the head, and on standard error
        // when the table goes alone.
        {"noisy_side", sides({"quiet_a1", "busy_1", "quiet_a3"}, QUIET_B), measured_records(), 0,
         "noisy_side", "", ""},
        {"noisy_side_csv",
         with_options({"--csv"}, sides({"quiet_a1", "busy_1", "quiet_a3"}, QUIET_B)),
         measured_records(), 0, "noisy_side_csv", "",
         "tamrel_compare: Warning: the usable processor counts differ (12 / 1 against 12): a "
         "benchmark on the detected count runs other thread counts\n"
         "tamrel_compare: Warning: the old side's score varies by 46.0 % (coefficient of "
         "variation of 3 records, 459 to 1255), more than 5 %: its medians stand on noisy "
         "repetitions\n"
         "tamrel_compare: Warning: the new side's score varies by 19.4 % (coefficient of "
         "variation of 4 records, 786 to 1240), more than 5 %: its medians stand on noisy "
         "repetitions\n"},
        {"fleet", with_options({"--fleet"}, measured(FLEET)), measured_records(), 3, "fleet", "",
         ""},
        {"fleet_csv", with_options({"--fleet", "--csv"}, measured(FLEET)), measured_records(), 3,
         "fleet_csv", "", ""},
        // Alike records flag nothing.
        {"fleet_without_outliers", with_options({"--fleet"}, measured(UNDISTURBED)),
         measured_records(), 0, "fleet_alike", "", ""},
        // Records of other thread counts are ranked, with a warning.
        {"fleet_of_thread_counts",
         {"--fleet", "old.json", "new.json"},
         pair_of(manual_record,
                 [](Json& r) {
                     r["settings"]["threads"] = 4;
                     r["builds"][0]["runs"][0]["score"] = 422.0;
                 }),
         0,
         "fleet_threads",
         "",
         ""},
        // A file that is no record is named in the table and on standard error; the others are
        // all ranked.
        {"fleet_with_a_refused_file",
         with_options({"--fleet"}, {"quiet_a1.json", "cut.json", "busy_1.json", "absent.json"}),
         measured_records([](const std::string& directory) {
             const std::string record = read_file(directory + "/quiet_a2.json");
             write_text(directory, "cut.json", record.substr(0, 2000));
         }),
         1, "fleet_refused", "",
         "tamrel_compare: 'cut.json': truncated: the JSON ends at byte 2000 before it is "
         "complete\n"
         "tamrel_compare: 'absent.json': No such file or directory\n"
         "tamrel_compare: Records: 4 given, 2 read, 2 refused.\n"},
        // A benchmark that made no record is named with its reason, its control characters
        // blank, in the table and the count.
        {"fleet_with_a_failed_benchmark",
         {"--fleet", "quiet_a1.json", "--failed",
          "node7.2: tamrel_benchmark: the Optimized build computes a wrong result\x1b[2J",
          "quiet_b1.json"},
         measured_records(),
         1,
         "fleet_failed",
         "",
         "tamrel_compare: 'node7.2': failed: tamrel_benchmark: the Optimized build computes a "
         "wrong result [2J\n"
         "tamrel_compare: Records: 2 given, 2 read, 0 refused; 1 benchmark failed.\n"},
        // One bad record among several stops the comparison, named with the count.
        {"side_with_a_refused_file", sides({"quiet_a1", "quiet_a2", "cut"}, QUIET_B),
         measured_records([](const std::string& directory) {
             write_text(directory, "cut.json", "{\"format\": 1, \"system\": {\"version\"");
         }),
         1, nullptr, "",
         "tamrel_compare: 'cut.json': truncated: the JSON ends at byte 34 before it is "
         "complete\n"
         "tamrel_compare: 7 records given, 6 read, 1 refused: nothing compared\n"},
        {"missing_file",
         {"old.json", "absent.json"},
         bad_new_file(""),
         1,
         nullptr,
         "",
         "tamrel_compare: 'absent.json': No such file or directory\n"},
        {"folder",
         {"old.json", "."},
         bad_new_file(""),
         1,
         nullptr,
         "",
         "tamrel_compare: '.': Is a directory\n"},
        // A FIFO without a writer would block the read for ever.
        {"fifo", OLD_NEW,
         [](const std::string& directory) {
             write_record(directory, "old.json", manual_record());
             ASSERT_EQ(mkfifo((directory + "/new.json").c_str(), 0600), 0);
         },
         1, nullptr, "", "tamrel_compare: 'new.json': a FIFO, not a regular file\n"},
        // Refused before parsing, which would hold a frame for every open bracket.
        {"deep_nesting", OLD_NEW, bad_new_file(std::string(16000000, '[')), 1, nullptr, "",
         "tamrel_compare: 'new.json': not a benchmark record: nested more than 32 levels "
         "deep\n"},
        {"truncated", OLD_NEW, bad_new_file(manual_record().dump(2).substr(0, 500)), 1, nullptr, "",
         "tamrel_compare: 'new.json': truncated: the JSON ends at byte 500 before it is "
         "complete\n"},
        {"empty_file", OLD_NEW, bad_new_file(""), 1, nullptr, "",
         "tamrel_compare: 'new.json': not JSON (error at byte 1)\n"},
        {"malformed", OLD_NEW, bad_new_file("{\"format\": 1,\n \"system\": {]"), 1, nullptr, "",
         "tamrel_compare: 'new.json': not JSON (error at byte 27)\n"},
        {"not_an_object", OLD_NEW, bad_new_file("[1, 2]"), 1, nullptr, "",
         "tamrel_compare: 'new.json': not a benchmark record (no format version)\n"},
        {"newer_format", OLD_NEW, bad_new_record([](Json& r) { r["format"] = 4; }), 1, nullptr, "",
         "tamrel_compare: 'new.json': format version 4 is newer than this program reads (3)\n"},
        {"format_zero", OLD_NEW, bad_new_record([](Json& r) { r["format"] = 0; }), 1, nullptr, "",
         "tamrel_compare: 'new.json': unknown format version 0\n"},
        {"format_as_text", OLD_NEW, bad_new_record([](Json& r) { r["format"] = "1"; }), 1, nullptr,
         "", "tamrel_compare: 'new.json': not a benchmark record (no format version)\n"},
        {"no_builds", OLD_NEW, bad_new_record([](Json& r) { r.erase("builds"); }), 1, nullptr, "",
         "tamrel_compare: 'new.json': not a benchmark record: 'builds' is not a list of 2 "
         "builds\n"},
        {"short_kernel_list", OLD_NEW,
         bad_new_record([](Json& r) { r["builds"][0]["runs"][0]["kernels"].erase(23); }), 1,
         nullptr, "",
         "tamrel_compare: 'new.json': not a benchmark record: 'builds[0].runs[0].kernels' is not "
         "a list of 24 kernels\n"},
        // The JSON library's own text would name its exception class.
        {"number_out_of_range", OLD_NEW,
         bad_new_file("{\"format\": 2, \"system\": {\"wall_time\": 1e999}}"), 1, nullptr, "",
         "tamrel_compare: 'new.json': a number in the record is out of range\n"},
        {"speed_as_text", OLD_NEW,
         bad_new_record([](Json& r) { kernel_speed(r, 0, 0, 4) = "fast"; }), 1, nullptr, "",
         "tamrel_compare: 'new.json': not a benchmark record: "
         "'builds[0].runs[0].kernels[4].speed' is not a number\n"},
        {"unknown_run_type", OLD_NEW,
         bad_new_record([](Json& r) { r["builds"][0]["runs"][0]["name"] = "Octa core"; }), 1,
         nullptr, "",
         "tamrel_compare: 'new.json': not a benchmark record: 'builds[0].runs[0].name' names no "
         "run type ('Octa core')\n"},
        // The topology and the threads' places are checked as strictly as the rest, and no number
        // in them overflows what reads it.
        {"placement_as_text", OLD_NEW,
         bad_new_topology([](Json& r) { r["builds"][0]["runs"][0]["placement"] = "garbage"; }), 1,
         nullptr, "",
         not_a_record(
             "'builds[0].runs[0].placement' is not a list of a place per thread, or null")},
        {"place_per_thread", OLD_NEW,
         bad_new_topology([](Json& r) { r["builds"][0]["runs"][1]["placement"].erase(0); }), 1,
         nullptr, "",
         not_a_record(
             "'builds[0].runs[1].placement' is not a list of a place per thread, or null")},
        {"core_kind_out_of_range", OLD_NEW, bad_new_topology([](Json& r) {
             r["builds"][0]["runs"][0]["placement"][0]["core_kind"] = 999;
         }),
         1, nullptr, "",
         not_a_record("'builds[0].runs[0].placement[0].core_kind' is not a whole number from 0 "
                      "to 1, or null")},
        {"core_kind_without_a_topology", OLD_NEW,
         bad_new_topology([](Json& r) { r["system"]["topology"] = nullptr; }), 1, nullptr, "",
         not_a_record("'builds[0].runs[0].placement[0].core_kind' is not null, or the index of a "
                      "kind of core in system.topology")},
        {"negative_packages", OLD_NEW,
         bad_new_topology([](Json& r) { r["system"]["topology"]["packages"] = -1; }), 1, nullptr,
         "", not_a_record("'system.topology.packages' is not a whole number from 0 to 2147483647")},
        {"cpu_near_2_to_63", OLD_NEW, bad_new_topology([](Json& r) {
             r["system"]["topology"]["core_kinds"][0]["cpus"] = {0, 9223372036854775807LL};
         }),
         1, nullptr, "",
         not_a_record("'system.topology.core_kinds[0].cpus' is not a list of CPU numbers, "
                      "ascending, from 0 to 1048576")},
        {"cpu_beyond_2_to_63", OLD_NEW, bad_new_topology([](Json& r) {
             r["builds"][0]["runs"][0]["placement"][0]["cpus"] = {18446744073709551615ULL};
         }),
         1, nullptr, "",
         not_a_record("'builds[0].runs[0].placement[0].cpus' is not a list of CPU numbers, "
                      "ascending, from 0 to 1048576")},
        {"cache_of_negative_size", OLD_NEW, bad_new_topology([](Json& r) {
             r["system"]["topology"]["caches"][0]["size_bytes"] = -5000;
         }),
         1, nullptr, "",
         not_a_record("'system.topology.caches[0].size_bytes' is not a whole number from 0 to "
                      "2^53, or null")},
        // Every file is checked and named.
        {"both_bad", OLD_NEW,
         [](const std::string& directory) {
             write_text(directory, "old.json", "nonsense");
             write_text(directory, "new.json", "nonsense");
         },
         1, nullptr, "",
         "tamrel_compare: 'old.json': not JSON (error at byte 2)\n"
         "tamrel_compare: 'new.json': not JSON (error at byte 2)\n"},
        {"help", {"-h"}, nullptr, 0, nullptr, USAGE_TEXT, ""},
        {"long_help", {"old.json", "--help"}, nullptr, 0, nullptr, USAGE_TEXT, ""},
        {"no_arguments",
         {},
         nullptr,
         2,
         nullptr,
         "",
         usage_error("two records are needed, the old and the new one")},
        {"one_file",
         {"old.json"},
         nullptr,
         2,
         nullptr,
         "",
         usage_error("two records are needed, the old and the new one")},
        {"three_files",
         {"a.json", "b.json", "c.json"},
         nullptr,
         2,
         nullptr,
         "",
         usage_error("unexpected argument 'c.json' (several records on a side are given as "
                     "OLD... -- NEW...)")},
        {"unknown_option",
         {"-x", "a.json", "b.json"},
         nullptr,
         2,
         nullptr,
         "",
         usage_error("unknown option '-x'")},
        {"percent_without_value",
         {"a.json", "b.json", "-p"},
         nullptr,
         2,
         nullptr,
         "",
         usage_error("option '-p' needs a value")},
        {"percent_not_a_number",
         {"-p", "five", "a.json", "b.json"},
         nullptr,
         2,
         nullptr,
         "",
         usage_error("invalid percentage 'five' (a finite number, not negative)")},
        {"negative_percent",
         {"-p", "-1", "a.json", "b.json"},
         nullptr,
         2,
         nullptr,
         "",
         usage_error("invalid percentage '-1' (a finite number, not negative)")},
        {"infinite_percent",
         {"-p", "inf", "a.json", "b.json"},
         nullptr,
         2,
         nullptr,
         "",
         usage_error("invalid percentage 'inf' (a finite number, not negative)")},
        {"empty_side",
         {"a.json", "--"},
         nullptr,
         2,
         nullptr,
         "",
         usage_error("each side of '--' needs one or more records")},
        {"two_separators",
         {"a.json", "--", "b.json", "--", "c.json"},
         nullptr,
         2,
         nullptr,
         "",
         usage_error("'--' may separate the sides only once")},
        {"markdown_of_a_fleet",
         {"--fleet", "--markdown", "a.json"},
         nullptr,
         2,
         nullptr,
         "",
         usage_error("option '--markdown' belongs to a comparison, not the fleet view")},
        {"fail_if_slower_of_a_fleet",
         {"--fleet", "--fail-if-slower", "a.json"},
         nullptr,
         2,
         nullptr,
         "",
         usage_error("option '--fail-if-slower' belongs to a comparison, not the fleet view")},
        {"csv_and_markdown",
         {"--csv", "--markdown", "a.json", "b.json"},
         nullptr,
         2,
         nullptr,
         "",
         usage_error("the comparison is written in one form: --csv, --markdown or --json")},
        {"html_without_page",
         {"--fleet", "a.json", "--html"},
         nullptr,
         2,
         nullptr,
         "",
         usage_error("option '--html' needs a value")},
        {"empty_fleet",
         {"--fleet"},
         nullptr,
         2,
         nullptr,
         "",
         usage_error("the fleet view needs one or more records")},
        {"fleet_with_sides",
         {"--fleet", "a.json", "--", "b.json"},
         nullptr,
         2,
         nullptr,
         "",
         usage_error("'--' separates the sides of a comparison, not a fleet")},
    };
}

TEST(TamrelCompare, ComparesRecordsOrSaysWhatIsWrong) {
    for (const CompareCase& c : compare_cases()) {
        SCOPED_TRACE(c.name);
        run_options_t options;
        options.prepare = c.prepare;
        const program_run_t run =
            run_program(TB_COMPARE_PATH, c.arguments, COMPARE_SECONDS, options);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_status, c.exit_status);
        EXPECT_EQ(run.err, c.err);
        if (c.golden != nullptr) {
            // "NAME_csv", "NAME_markdown" and "NAME_json" are the goldens NAME.csv, NAME.md and
            // NAME.json.
            std::string golden = c.golden;
            std::string suffix = ".txt";
            for (const auto& [form, file_suffix] :
                 {std::pair<std::string, const char*>{"_csv", ".csv"},
                  {"_markdown", ".md"},
                  {"_json", ".json"}}) {
                if (golden.size() > form.size() &&
                    golden.compare(golden.size() - form.size(), form.size(), form) == 0) {
                    golden.resize(golden.size() - form.size());
                    suffix = file_suffix;
                }
            }
            expect_golden("compare_" + golden + suffix, run.out);
        } else {
            EXPECT_EQ(run.out, c.out);
        }
    }
}

// What the golden files show, checked on its own terms.
TEST(TamrelCompare, SameRecordsMarkNothingAndMovedKernelsAreMarked) {
    run_options_t options;
    options.prepare = pair_of(full_6_record);
    program_run_t run = run_program(TB_COMPARE_PATH, OLD_NEW, COMPARE_SECONDS, options);
    EXPECT_EQ(count_of(run.out, " 1.000"), 3u + 6u * 26u);
    EXPECT_EQ(count_of(run.out, "faster"), 1u) << "only in the closing line";
    EXPECT_EQ(count_of(run.out, "slower"), 2u) << "only in the closing line and the verdict's rule";
    EXPECT_NE(run.out.find("Kernels that moved by more than 5 %: 0 of 144 (0 faster, 0 slower)."),
              std::string::npos);

    options.prepare = pair_of(manual_record, [](Json& r) { scale_kernel(r, 2, 2.0); });
    run = run_program(TB_COMPARE_PATH, OLD_NEW, COMPARE_SECONDS, options);
    EXPECT_NE(run.out.find("\n  3.                       132          264     2.000  faster  "
                           "Inner product\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(count_of(run.out, "  faster  "), 1u);
}

// Escape sequences in a record's texts reach the terminal as blanks: C0, DEL and C1.
TEST(TamrelCompare, ControlCharactersOfARecordAreShownAsBlanks) {
    run_options_t options;
    options.prepare = pair_of(manual_record, [](Json& r) {
        r["system"]["comment"] = "\x1b]0;owned\x07 red\x7f";
        r["system"]["cpu_name"] = "CPU\xc2\x9b"
                                  "2J name";
    });
    const program_run_t run = run_program(TB_COMPARE_PATH, OLD_NEW, COMPARE_SECONDS, options);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_NE(run.out.find("     Comment:  ]0;owned  red \n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("     CPU: CPU 2J name\n"), std::string::npos) << run.out;
    for (const char c : run.out) {
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    }
}

// Every CSV row has as many fields as the header, refused and failed rows too; a text cell that
// a spreadsheet would run as a formula is neutralised; a record whose score is no result (0,
// negative, null; for a Manual record its Manual score) is a failed row with its reason.
TEST(TamrelCompare, FleetCsvKeepsItsColumnsAndRunsNoFormula) {
    run_options_t options;
    options.prepare = [](const std::string& directory) {
        Json good = manual_record();
        good["system"]["host_name"] = "=HYPERLINK(\"http://x/\",\"y\")";
        good["system"]["cpu_name"] = "@SUM(A1)";
        good["system"]["comment"] = "+1, -1";
        write_record(directory, "good.json", good);
        Json zero = manual_record();
        zero["system"]["host_name"] = "zero";
        zero["builds"][0]["runs"][0]["score"] = 0;
        write_record(directory, "zero.json", zero);
        Json negative = full_6_record();
        negative["system"]["host_name"] = "negative";
        negative["builds"][0]["score"] = -3.5;
        write_record(directory, "negative.json", negative);
        Json null_score = full_6_record();
        null_score["system"]["host_name"] = "null";
        null_score["builds"][0]["score"] = nullptr;
        write_record(directory, "null.json", null_score);
    };
    const program_run_t run =
        run_program(TB_COMPARE_PATH,
                    {"--fleet", "--csv", "good.json", "zero.json", "missing.json", "negative.json",
                     "null.json", "--failed", "=node9: -rf reason"},
                    COMPARE_SECONDS, options);
    EXPECT_EQ(run.exit_status, 1);
    const std::string header = "rank,file,host,processor,comment,score,ratio_to_median,overall,"
                               "optimized,single_core,multi_core,status,reason,build\n";
    const std::string processor = full_6().system.cpu_name;
    EXPECT_EQ(
        run.out,
        header +
            "1,good.json,\"'=HYPERLINK(\"\"http://x/\"\",\"\"y\"\")\",\"'@SUM(A1)\",\"'+1, -1\","
            "105.5,1,,,,,ok,,Non optimized\n"
            ",zero.json,zero," +
            processor +
            ",,,,,,,,failed,no score: its Manual score is 0,\n"
            ",missing.json,,,,,,,,,,refused,No such file or directory,\n"
            ",negative.json,negative," +
            processor +
            ",Golden record,,,,,,,failed,no score: its overall score is -3.5,\n"
            ",null.json,null," +
            processor +
            ",Golden record,,,,,,,failed,no score: its overall score is null,\n"
            ",\"'=node9\",,,,,,,,,,failed,\"'-rf reason\",\n");
    EXPECT_EQ(run.err, "tamrel_compare: 'missing.json': No such file or directory\n"
                       "tamrel_compare: '=node9': failed: -rf reason\n"
                       "tamrel_compare: 'zero.json': failed: no score: its Manual score is 0\n"
                       "tamrel_compare: 'negative.json': failed: no score: its overall score is "
                       "-3.5\n"
                       "tamrel_compare: 'null.json': failed: no score: its overall score is null\n"
                       "tamrel_compare: Records: 5 given, 4 read, 1 refused; 4 benchmarks "
                       "failed.\n");
    size_t lines = 0;
    for (size_t at = 0; at < run.out.size(); at = run.out.find('\n', at) + 1) {
        ++lines;
    }
    EXPECT_EQ(lines, 7u);

    // A fleet in which no record holds a score ranks nothing and fails.
    const program_run_t none =
        run_program(TB_COMPARE_PATH, {"--fleet", "zero.json"}, COMPARE_SECONDS, options);
    EXPECT_EQ(none.exit_status, 1);
    EXPECT_NE(none.out.find("No record holds a score: nothing is ranked.\n"
                            "Failed: zero.json: no score: its Manual score is 0\n"),
              std::string::npos)
        << none.out;
}

// --fail-if-slower's statuses: 3 slower, 0 not slower, and 4 where no verdict can be reached (too
// few records for the test to reach alpha, or nothing compared), with a message that says why;
// without --fail-if-slower the status is 0 whatever the verdict.
TEST(TamrelCompare, FailIfSlowerHasAStatusForEveryVerdict) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int exit_status;
        const char* err;
    } cases[] = {
        {"slower", with_options({"--fail-if-slower"}, sides(UNDISTURBED, BUSY)), 3, ""},
        {"not slower", with_options({"--fail-if-slower"}, sides(QUIET_A, QUIET_B)), 0, ""},
        {"one against one",
         {"--fail-if-slower", "quiet_a1.json", "busy_1.json"},
         4,
         "1 old and 1 new records are too few for the test to reach p < 0.05; give 4 or more on "
         "each side"},
        {"three against three",
         with_options({"--fail-if-slower"},
                      sides({"quiet_a1", "quiet_a3", "quiet_a4"}, {"busy_1", "busy_2", "busy_3"})),
         4, "give 4 or more on each side"},
        {"alpha beyond four records",
         with_options({"--fail-if-slower", "--alpha", "0.01"}, sides(UNDISTURBED, BUSY)), 4,
         "give 5 or more on each side"},
        {"kernels beyond four records, no score slower",
         with_options({"--fail-if-slower", "--kernels"}, sides(QUIET_A, QUIET_B)), 4,
         "over the kernels compared; give 7 or more on each side"},
        {"kernels, a score slower",
         with_options({"--fail-if-slower", "--kernels"}, sides(UNDISTURBED, BUSY)), 3, ""},
        {"nothing compared", with_options({"--fail-if-slower"}, sides(QUIET_A, {"no_runs"})), 4,
         "nothing was compared"},
        {"no verdict asked for", {"quiet_a1.json", "busy_1.json"}, 0, ""},
    };
    run_options_t options;
    options.prepare = measured_records([](const std::string& directory) {
        Json record = Json::parse(read_file(directory + "/quiet_b1.json"));
        record["builds"][0]["runs"] = Json::array();
        write_record(directory, "no_runs.json", record);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const program_run_t run =
            run_program(TB_COMPARE_PATH, c.arguments, COMPARE_SECONDS, options);
        EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        if (c.exit_status == 4) {
            EXPECT_NE(run.err.find("tamrel_compare: --fail-if-slower: no verdict: "),
                      std::string::npos)
                << run.err;
        }
    }
}

// Every form says the verdict with its test, alpha, correction and records per side; the JSON
// document holds it as values.
TEST(TamrelCompare, EveryFormSaysWhatWasDecidedAndHow) {
    run_options_t options;
    options.prepare = measured_records();
    for (const char* form : {"", "--csv", "--markdown", "--json"}) {
        SCOPED_TRACE(form);
        std::vector<std::string> arguments = sides(UNDISTURBED, BUSY);
        if (form[0] != '\0') {
            arguments.insert(arguments.begin(), form);
        }
        const program_run_t run = run_program(TB_COMPARE_PATH, arguments, COMPARE_SECONDS, options);
        EXPECT_EQ(run.exit_status, 0);
        for (const char* part : {"two-sided Mann-Whitney U test (exact)", "alpha 0.05",
                                 "correction: none", "4 old and 4 new records"}) {
            EXPECT_NE(run.out.find(part), std::string::npos) << part;
        }
    }
    const program_run_t run = run_program(
        TB_COMPARE_PATH, with_options({"--json", "--kernels"}, sides(UNDISTURBED, BUSY)),
        COMPARE_SECONDS, options);
    const Json document = Json::parse(run.out);
    const Json& verdict = document.at("verdict");
    EXPECT_EQ(verdict.at("outcome"), "slower");
    EXPECT_EQ(verdict.at("alpha"), 0.05);
    EXPECT_EQ(verdict.at("records").at("old"), 4);
    EXPECT_EQ(verdict.at("needed_per_side"), 7);
    EXPECT_EQ(verdict.at("kernels").size(), 24u);
    EXPECT_NE(verdict.at("correction").get<std::string>().find("Holm"), std::string::npos);
    EXPECT_EQ(document.at("sides").at("new").at("files").size(), 4u);
}

// Kernel names from a record reach the comparison's CSV as text, never as a formula; numbers
// carry no padding.
TEST(TamrelCompare, ComparisonCsvRunsNoFormula) {
    run_options_t options;
    options.prepare = pair_of(manual_record, [](Json& r) {
        r["builds"][0]["runs"][0]["kernels"][0]["name"] = "=HYPERLINK(\"http://x/\")";
        r["builds"][0]["runs"][0]["kernels"][1]["name"] = "+1+1";
        r["builds"][0]["runs"][0]["kernels"][2]["name"] = "@SUM(A1)";
    });
    const program_run_t run =
        run_program(TB_COMPARE_PATH, {"--csv", "old.json", "new.json"}, COMPARE_SECONDS, options);
    EXPECT_EQ(run.exit_status, 0);
    // The section, its threads, the kernel's number and its name.
    EXPECT_NE(run.out.find("\"Non optimized, Manual\",1,1,\"'=HYPERLINK(\"\"http://x/\"\")\","),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(",2,\"'+1+1\","), std::string::npos);
    EXPECT_NE(run.out.find(",3,\"'@SUM(A1)\","), std::string::npos);
    EXPECT_EQ(run.out.find(",  "), std::string::npos) << "no padding";
}

// Records of -b optimized, which hold only the Optimized build, are ranked by its score, and the
// Build column says so.
TEST(TamrelCompare, FleetRanksRecordsOfTheOptimizedBuildAlone) {
    run_options_t options;
    options.prepare = [](const std::string& directory) {
        Json optimized =
            Json::parse(read_file(std::string(TB_TEST_DATA_DIR) + "/record_manual_optimized.json"));
        write_record(directory, "o1.json", optimized);
        optimized["builds"][1]["runs"][0]["score"] =
            optimized["builds"][1]["runs"][0]["score"].get<double>() * 0.98;
        write_record(directory, "o2.json", optimized);
        write_record(directory, "n1.json", manual_record());
    };
    for (const char* form : {"--fleet", "--csv"}) {
        SCOPED_TRACE(form);
        std::vector<std::string> arguments = {"--fleet", "o1.json", "o2.json", "n1.json"};
        if (std::string(form) == "--csv") {
            arguments.insert(arguments.begin(), form);
        }
        const program_run_t run = run_program(TB_COMPARE_PATH, arguments, COMPARE_SECONDS, options);
        EXPECT_NE(run.exit_status, 1) << run.err;
        EXPECT_EQ(run.out.find("Failed"), std::string::npos) << run.out;
        for (const auto& [file, build] :
             {std::pair<std::string, std::string>{"o1.json", "Optimized"},
              {"o2.json", "Optimized"},
              {"n1.json", "Non optimized"}}) {
            const size_t at = run.out.find(file);
            ASSERT_NE(at, std::string::npos) << run.out;
            const std::string line = run.out.substr(
                run.out.rfind('\n', at) + 1, run.out.find('\n', at) - run.out.rfind('\n', at));
            EXPECT_NE(line.find(build), std::string::npos) << line;
            EXPECT_EQ(line.find("Non optimized") != std::string::npos, build == "Non optimized")
                << line;
        }
    }
}

// Two records a.json and b.json, and a victim file that a page must never replace.
void fleet_pair(const std::string& directory) {
    write_record(directory, "a.json", manual_record());
    write_record(directory, "b.json", manual_record());
    write_text(directory, "victim", "DATA\n");
}

// The page is refused before any record is read, as the benchmark refuses its reports' paths: a
// device, a FIFO or a link; a record given as the page, or a forgotten page name that makes the
// first record the page; and a record given twice, under one name or two. Nothing is replaced.
TEST(TamrelCompare, FleetPageAndRecordsThatWouldLoseDataAreRefused) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::function<void(const std::string&)> plant;
        int exit_status;
        std::string err;
    } cases[] = {
        {"device",
         {"--fleet", "--html", "/dev/null", "a.json"},
         nullptr,
         1,
         "tamrel_compare: cannot write the page '/dev/null': it is a device, not a regular file\n"},
        {"FIFO",
         {"--fleet", "--html", "page.html", "a.json"},
         [](const std::string& directory) {
             ASSERT_EQ(mkfifo((directory + "/page.html").c_str(), 0600), 0);
         },
         1,
         "tamrel_compare: cannot write the page 'page.html': it is a FIFO, not a regular file\n"},
        {"link",
         {"--fleet", "--html", "page.html", "a.json"},
         [](const std::string& directory) {
             ASSERT_EQ(symlink("victim", (directory + "/page.html").c_str()), 0);
         },
         1,
         "tamrel_compare: cannot write the page 'page.html': it is a symbolic link, not a "
         "regular file\n"},
        {"page among the records",
         {"--fleet", "--html", "b.json", "a.json", "b.json"},
         nullptr,
         2,
         "tamrel_compare: the page 'b.json' is the record 'b.json': name the page after --html\n"},
        {"forgotten page name",
         {"--fleet", "--html", "a.json", "b.json"},
         nullptr,
         2,
         "tamrel_compare: the page 'a.json' would replace a benchmark record: name the page "
         "after --html\n"},
        {"record without .json as the page",
         {"--fleet", "--html", "record", "b.json"},
         [](const std::string& directory) { write_record(directory, "record", manual_record()); },
         2,
         "tamrel_compare: the page 'record' would replace a benchmark record: name the page "
         "after --html\n"},
        {"the same file twice",
         {"--fleet", "a.json", "b.json", "a.json"},
         nullptr,
         2,
         "tamrel_compare: 'a.json' is given twice: each record counts once in a fleet\n"},
        {"one file under two names",
         {"--fleet", "a.json", "b.json", "./a.json"},
         nullptr,
         2,
         "tamrel_compare: 'a.json' and './a.json' are the same file: each record counts once in "
         "a fleet\n"},
        {"a hard link",
         {"--fleet", "a.json", "b.json", "c.json"},
         [](const std::string& directory) {
             ASSERT_EQ(link((directory + "/b.json").c_str(), (directory + "/c.json").c_str()), 0);
         },
         2,
         "tamrel_compare: 'b.json' and 'c.json' are the same file: each record counts once in a "
         "fleet\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run_options_t options;
        options.prepare = [&c](const std::string& directory) {
            fleet_pair(directory);
            if (c.plant) {
                c.plant(directory);
            }
        };
        const program_run_t run =
            run_program(TB_COMPARE_PATH, c.arguments, COMPARE_SECONDS, options);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.exit_status, c.exit_status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "") << "refused before anything is read";
        EXPECT_EQ(run.contents.at("victim"), "DATA\n");
        EXPECT_EQ(run.contents.at("a.json"), manual_record().dump(2) + "\n");
        EXPECT_EQ(run.contents.at("b.json"), manual_record().dump(2) + "\n");
    }
    struct stat device {};
    ASSERT_EQ(stat("/dev/null", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
}

// The page is written as the benchmark's reports are: with the mode the umask gives, and not at
// all when a signal ends the program while it is written, which leaves the previous page and no
// temporary file.
TEST(TamrelCompare, FleetPageIsWrittenAsTheReportsAre) {
    // In a folder the test keeps, so that the page's mode can be looked at.
    const std::string folder = temp_path("fleet_page_mode");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    fleet_pair(folder);
    const mode_t saved = umask(022);
    program_run_t run = run_program(
        TB_COMPARE_PATH,
        {"--fleet", "--html", folder + "/page.html", folder + "/a.json", folder + "/b.json"},
        COMPARE_SECONDS);
    umask(saved);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    struct stat page {};
    ASSERT_EQ(stat((folder + "/page.html").c_str(), &page), 0);
    EXPECT_EQ(page.st_mode & 0777, 0644u);
    EXPECT_EQ(read_file(folder + "/page.html").rfind("<!DOCTYPE html>", 0), 0u);
    std::filesystem::remove_all(folder);
}

TEST(TamrelCompare, FleetPageInterruptedBySignalLeavesThePreviousPage) {
    if (!TB_TEST_HOOKS_BUILT) {
        GTEST_SKIP() << "this build has no test switches (TB_TEST_HOOKS)";
    }
    run_options_t options;
    options.prepare = [](const std::string& directory) {
        fleet_pair(directory);
        write_text(directory, "page.html", "previous page\n");
    };
    options.environment = {"TB_TEST_SIGNAL_WHILE_WRITING=" + std::to_string(SIGTERM)};
    program_run_t run =
        run_program(TB_COMPARE_PATH, {"--fleet", "--html", "page.html", "a.json", "b.json"},
                    COMPARE_SECONDS, options);
    EXPECT_EQ(run.exit_status, 128 + SIGTERM);
    EXPECT_EQ(run.contents.at("page.html"), "previous page\n");
    std::sort(run.files.begin(), run.files.end());
    EXPECT_EQ(run.files, (std::vector<std::string>{"a.json", "b.json", "page.html", "victim"}));
}

TEST(TamrelCompare, FileThatNeverEndsIsRefused) {
    const program_run_t run =
        run_program(TB_COMPARE_PATH, {"/dev/zero", "/dev/zero"}, COMPARE_SECONDS);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "tamrel_compare: '/dev/zero': a device, not a regular file\n"
                       "tamrel_compare: '/dev/zero': a device, not a regular file\n");
}

// Every form and every option that writes to standard output fails with a message when it
// cannot be written.
TEST(TamrelCompare, OutputThatCannotBeWrittenFails) {
    const struct {
        const char* arguments;
        std::string err;
    } cases[] = {
        {"old.json new.json", std::string(PAIR_NOTE) + "tamrel_compare: cannot write the "
                                                       "comparison: No space left on device\n"},
        {"--json old.json new.json", std::string(PAIR_NOTE) + "tamrel_compare: cannot write the "
                                                              "comparison: No space left on "
                                                              "device\n"},
        {"--fleet old.json new.json",
         "tamrel_compare: cannot write the fleet: No space left on device\n"},
        {"-h", "tamrel_compare: cannot write the usage text: No space left on device\n"},
        {"--version", "tamrel_compare: cannot write the version: No space left on device\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        run_options_t options;
        options.prepare = pair_of(manual_record);
        const program_run_t run = run_program(
            "/bin/sh",
            {"-c", std::string("'") + TB_COMPARE_PATH + "' " + c.arguments + " > /dev/full"},
            COMPARE_SECONDS, options);
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, c.err);
    }
}

} // namespace

namespace {

// Two sweeps of 1 and 2 threads (real records): their runs paired by thread count, the first as
// the Manual run and the second in a section of its own, and the CSV's threads column saying
// which; a sweep against a record of one run compares the Manual runs alone.
TEST(TamrelCompare, SweepsArePairedByThreadCount) {
    run_options_t options;
    options.prepare = [](const std::string& directory) {
        for (const char* name : {"sweep_1", "sweep_2", "quiet_a1"}) {
            write_file(directory + "/" + name + ".json",
                       read_file(std::string(TB_TEST_DATA_DIR) + "/measured/" + name + ".json"));
        }
    };
    const program_run_t run = run_program(
        TB_COMPARE_PATH, {"--csv", "sweep_1.json", "sweep_2.json"}, COMPARE_SECONDS, options);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("section,threads,figure,kernel,old,new,", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("\n\"Non optimized, Manual\",1,Score,,"), std::string::npos);
    EXPECT_NE(run.out.find("\n\"Non optimized, Manual, 2 threads\",2,Score,,"), std::string::npos);
    EXPECT_EQ(count_of(run.out, "\n\"Non optimized, Manual, 2 threads\",2,"), 26u);
    // The Markdown's Threads column and its summary name each point of the sweep.
    const program_run_t markdown = run_program(
        TB_COMPARE_PATH, {"--markdown", "sweep_1.json", "sweep_2.json"}, COMPARE_SECONDS, options);
    ASSERT_EQ(markdown.exit_status, 0) << markdown.err;
    EXPECT_NE(markdown.out.find("\n| Run | Threads | Figure |"), std::string::npos);
    EXPECT_NE(markdown.out.find("\n| Non optimized, Manual, 2 threads | 2 | Score | 1108 | 1220 |"),
              std::string::npos)
        << markdown.out;
    EXPECT_NE(markdown.out.find("**Non optimized Manual score at 1 thread**"), std::string::npos);
    EXPECT_NE(markdown.out.find("**Non optimized Manual score at 2 threads**"), std::string::npos);
    const program_run_t text =
        run_program(TB_COMPARE_PATH, {"sweep_1.json", "quiet_a1.json"}, COMPARE_SECONDS, options);
    ASSERT_EQ(text.exit_status, 0) << text.err;
    EXPECT_EQ(text.out.find("2 threads ("), std::string::npos) << text.out;

    // The fleet ranks a sweep by its score at its highest count (2 threads: 1220 and 1108), and
    // says so.
    const program_run_t fleet = run_program(
        TB_COMPARE_PATH, {"--fleet", "sweep_1.json", "sweep_2.json"}, COMPARE_SECONDS, options);
    ASSERT_EQ(fleet.exit_status, 0) << fleet.err;
    EXPECT_NE(fleet.out.find("; for a sweep its score at its highest count)"), std::string::npos)
        << fleet.out;
    const std::size_t first = fleet.out.find("\n   1   1220  ");
    const std::size_t second = fleet.out.find("\n   2   1108  ");
    ASSERT_NE(first, std::string::npos) << fleet.out;
    ASSERT_NE(second, std::string::npos) << fleet.out;
    EXPECT_NE(fleet.out.find("  Sweep        2  ", first), std::string::npos) << fleet.out;
}

} // namespace
