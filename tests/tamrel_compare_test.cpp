// The compare tool, run as a program on pairs of records: same records, moved kernels, run types
// on one side only, files that are no record, and bad command lines.
#include "report_fixture.h"
#include "run_program.h"
#include "test_support.h"

#include <nlohmann/json.hpp>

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
    "Usage: tamrel_compare [-p <percent>] OLD.json NEW.json\n"
    "Compares two JSON records of the Brellwin Tamrel Benchmark: the scores, MP ratios and\n"
    "kernel speeds of every run type both hold, old, new and new/old.\n"
    "\t -p <percent> ..... mark figures that moved by more than this  [default 5]\n"
    "\t -h, --help   ..... show this text\n";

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

std::string usage_error(const std::string& message) {
    return "tamrel_compare: " + message + "\n" + USAGE_TEXT;
}

const std::vector<std::string> OLD_NEW = {"old.json", "new.json"};

std::vector<CompareCase> compare_cases() {
    return {
        // Records that hold the same figures: every ratio 1, nothing marked.
        {"same_record", OLD_NEW, pair_of(full_6_record), 0, "same", "", ""},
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
         0, "same_with_nulls", "", ""},
        {"one_kernel_doubled", OLD_NEW,
         pair_of(manual_record, [](Json& r) { scale_kernel(r, 2, 2.0); }), 0, "kernel_doubled", "",
         ""},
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
         ""},
        // The new benchmark ran on 4 threads without the Optimized Quad core run.
        {"run_type_on_one_side", OLD_NEW,
         pair_of(full_6_record,
                 [](Json& r) {
                     r["settings"]["threads"] = 4;
                     r["builds"][1]["runs"].erase(2);
                     r["builds"][0]["runs"].erase(0);
                 }),
         0, "one_side", "", ""},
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
        {"empty_file", OLD_NEW, bad_new_file(""), 1, nullptr, "",
         "tamrel_compare: 'new.json': not JSON (error at byte 1)\n"},
        {"malformed", OLD_NEW, bad_new_file("{\"format\": 1,\n \"system\": {]"), 1, nullptr, "",
         "tamrel_compare: 'new.json': not JSON (error at byte 27)\n"},
        {"not_an_object", OLD_NEW, bad_new_file("[1, 2]"), 1, nullptr, "",
         "tamrel_compare: 'new.json': not a benchmark record (no format version)\n"},
        {"newer_format", OLD_NEW, bad_new_record([](Json& r) { r["format"] = 2; }), 1, nullptr, "",
         "tamrel_compare: 'new.json': format version 2 is newer than this program reads (1)\n"},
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
        {"speed_as_text", OLD_NEW,
         bad_new_record([](Json& r) { kernel_speed(r, 0, 0, 4) = "fast"; }), 1, nullptr, "",
         "tamrel_compare: 'new.json': not a benchmark record: "
         "'builds[0].runs[0].kernels[4].speed' is not a number\n"},
        {"unknown_run_type", OLD_NEW,
         bad_new_record([](Json& r) { r["builds"][0]["runs"][0]["name"] = "Octa core"; }), 1,
         nullptr, "",
         "tamrel_compare: 'new.json': not a benchmark record: 'builds[0].runs[0].name' names no "
         "run type ('Octa core')\n"},
        // The old file is checked first.
        {"both_bad", OLD_NEW,
         [](const std::string& directory) {
             write_text(directory, "old.json", "nonsense");
             write_text(directory, "new.json", "nonsense");
         },
         1, nullptr, "", "tamrel_compare: 'old.json': not JSON (error at byte 2)\n"},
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
         usage_error("unexpected argument 'c.json'")},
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
            expect_golden(std::string("compare_") + c.golden + ".txt", run.out);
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
    EXPECT_EQ(count_of(run.out, "slower"), 1u) << "only in the closing line";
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

TEST(TamrelCompare, FileThatNeverEndsIsRefused) {
    const program_run_t run =
        run_program(TB_COMPARE_PATH, {"/dev/zero", "/dev/zero"}, COMPARE_SECONDS);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "tamrel_compare: '/dev/zero': too large to be a benchmark record\n");
}

TEST(TamrelCompare, OutputThatCannotBeWrittenFails) {
    run_options_t options;
    options.prepare = pair_of(manual_record);
    const program_run_t run = run_program(
        "/bin/sh", {"-c", std::string("'") + TB_COMPARE_PATH + "' old.json new.json > /dev/full"},
        COMPARE_SECONDS, options);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "tamrel_compare: cannot write the comparison: No space left on device\n");
}

} // namespace
