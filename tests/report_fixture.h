// Hand-built result records for the report tests, and golden-file helpers. The values are
// deterministic and chosen to reach every precision of the score rule; they need not be a
// consistent benchmark.
#ifndef TAMREL_TESTS_REPORT_FIXTURE_H
#define TAMREL_TESTS_REPORT_FIXTURE_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace report_fixture {

inline tb_run_result_t make_run(double score, double ratio) {
    tb_run_result_t run{};
    run.valid = 1;
    run.score = score;
    run.ratio = ratio;
    run.maximum = score * 2.75;
    run.average = score * 1.25;
    run.geometric = score;
    run.harmonic = score * 0.5;
    run.minimum = score * 0.0625;
    for (int kernel = 0; kernel < TB_KERNEL_COUNT; ++kernel) {
        run.kernels[kernel] = score * ((kernel * 7) % TB_KERNEL_COUNT + 1) / 12.0;
    }
    return run;
}

struct RunSpec {
    int kind;
    double score;
    double ratio;
};

// Sets a block's score and ratio and makes the listed runs present in it.
inline void set_block(tb_result_t* result, int build, double score, double ratio,
                      std::initializer_list<RunSpec> runs) {
    tb_optimization_result_t& block = result->optimizations[build];
    block.score = score;
    block.ratio = ratio;
    for (const RunSpec& run : runs) {
        block.runs[run.kind] = make_run(run.score, run.ratio);
    }
}

inline tb_result_t make_record(int core_count, const char* comment = "Golden record") {
    tb_result_t result{};
    result.system.compiler = "g++ (Debian 12.2.0-14) 12.2.0";
    result.system.version = "3.3.0";
    result.system.cpu_name = "Test Processor 3000 @ 3.00GHz";
    result.system.logical_cores = 8;
    std::strncpy(result.date, "09:05 03/02/2024", sizeof result.date - 1);
    std::strncpy(result.comment, comment, sizeof result.comment - 1);
    result.core_count = core_count;
    return result;
}

// Full on one thread: the multi- and quad-thread slots hold copies of the single-thread run.
inline tb_result_t full_1() {
    tb_result_t result = make_record(1);
    set_block(&result, 0, 101.0, 1.0,
              {{TB_RUN_SINGLE_CORE, 101.0, 1.0},
               {TB_RUN_MULTI_CORE, 101.0, 1.0},
               {TB_RUN_QUAD_CORE, 101.0, 1.0}});
    set_block(&result, 1, 262.5, 2.6,
              {{TB_RUN_SINGLE_CORE, 262.5, 1.0},
               {TB_RUN_MULTI_CORE, 262.5, 1.0},
               {TB_RUN_QUAD_CORE, 262.5, 1.0}});
    return result;
}

// Full on two threads: the quad-thread slot holds a copy of the multi-thread run.
inline tb_result_t full_2() {
    tb_result_t result = make_record(2);
    set_block(&result, 0, 76.1, 1.0,
              {{TB_RUN_SINGLE_CORE, 48.5, 1.0},
               {TB_RUN_MULTI_CORE, 95.25, 1.96},
               {TB_RUN_QUAD_CORE, 95.25, 1.96}});
    set_block(&result, 1, 14.95, 0.196,
              {{TB_RUN_SINGLE_CORE, 9.5, 1.0},
               {TB_RUN_MULTI_CORE, 18.75, 1.97},
               {TB_RUN_QUAD_CORE, 18.75, 1.97}});
    return result;
}

inline tb_result_t full_6() {
    tb_result_t result = make_record(6);
    set_block(&result, 0, 281.0, 1.0,
              {{TB_RUN_SINGLE_CORE, 101.0, 1.0},
               {TB_RUN_QUAD_CORE, 390.0, 3.86},
               {TB_RUN_MULTI_CORE, 560.0, 5.54}});
    set_block(&result, 1, 3360.0, 11.96,
              {{TB_RUN_SINGLE_CORE, 1210.0, 1.0},
               {TB_RUN_QUAD_CORE, 4700.0, 3.88},
               {TB_RUN_MULTI_CORE, 6650.0, 5.50}});
    return result;
}

inline tb_result_t workstation_8() {
    tb_result_t result = make_record(8);
    set_block(&result, 0, 304.0, 1.0,
              {{TB_RUN_SINGLE_CORE, 99.0, 1.0},
               {TB_RUN_MULTI_CORE, 742.0, 7.49},
               {TB_RUN_QUAD_CORE, 391.0, 3.95},
               {TB_RUN_WORKSTATION, 755.0, 7.63}});
    set_block(&result, 1, 2432.0, 8.0,
              {{TB_RUN_SINGLE_CORE, 792.0, 1.0},
               {TB_RUN_MULTI_CORE, 5936.0, 7.49},
               {TB_RUN_QUAD_CORE, 3128.0, 3.95},
               {TB_RUN_WORKSTATION, 6040.0, 7.63}});
    return result;
}

// A Manual run of the Optimized build: the Non optimized block holds no run at all, and the
// optimized ratio is the NaN of 0 / 0.
inline tb_result_t manual_optimized() {
    tb_result_t result = make_record(3);
    set_block(&result, 1, 0.0, std::numeric_limits<double>::quiet_NaN(),
              {{TB_RUN_MANUAL, 245.0, 0.0}});
    return result;
}

// Scores on the precision limits, numbers wider than a cell, infinities and NaNs, different
// run types in the two blocks and a zero optimized score and ratio.
inline tb_result_t edges() {
    tb_result_t result = make_record(4);
    set_block(&result, 0, 100.0, 1.0,
              {{TB_RUN_MANUAL, 1.0, 1.0},
               {TB_RUN_SINGLE_CORE, 100.0, 1.0},
               {TB_RUN_WORKSTATION, 10.0, 0.1}});
    set_block(&result, 1, 0.0, 0.0,
              {{TB_RUN_QUAD_CORE, 0.0, 0.0}, {TB_RUN_MULTI_CORE, 1e15, 123456789.25}});
    double* kernels = result.optimizations[1].runs[TB_RUN_MULTI_CORE].kernels;
    kernels[0] = std::numeric_limits<double>::infinity();
    kernels[1] = -std::numeric_limits<double>::infinity();
    kernels[2] = std::numeric_limits<double>::quiet_NaN();
    kernels[3] = -std::numeric_limits<double>::quiet_NaN();
    kernels[4] = 100.4;
    kernels[5] = -2.5;
    return result;
}

struct GoldenCase {
    const char* name;
    tb_result_t (*make)();
};

// Test listings show the case name, not the raw bytes of the case.
inline void PrintTo(const GoldenCase& golden_case, std::ostream* out) {
    *out << golden_case.name;
}

inline const GoldenCase GOLDEN_CASES[] = {
    {"full_1", full_1},
    {"full_2", full_2},
    {"full_6", full_6},
    {"workstation_8", workstation_8},
    {"manual_optimized", manual_optimized},
    {"edges", edges},
};

inline std::string golden_case_name(const ::testing::TestParamInfo<GoldenCase>& info) {
    return info.param.name;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A path in the test's temporary folder, unique per process so parallel runs do not collide.
inline std::string temp_path(const std::string& name) {
    return ::testing::TempDir() + "tb_report_" + std::to_string(getpid()) + "_" + name;
}

// Compares content with tests/data/<file>; TB_UPDATE_GOLDEN=1 rewrites the file instead.
inline void expect_golden(const std::string& file, const std::string& content) {
    const std::string path = std::string(TB_TEST_DATA_DIR) + "/" + file;
    const char* update = std::getenv("TB_UPDATE_GOLDEN");
    if (update != nullptr && std::strcmp(update, "1") == 0) {
        write_file(path, content);
        return;
    }
    const std::string expected = read_file(path);
    ASSERT_FALSE(expected.empty())
        << "missing golden file " << path << " (run with TB_UPDATE_GOLDEN=1 to create it)";
    EXPECT_EQ(expected, content) << "output differs from " << path;
}

// Runs write on a memory-backed stream and returns what it wrote.
template <typename Write> std::string capture(Write write) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    write(file);
    std::fclose(file);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// Writes the record with a report writer into a temporary file and returns the file's bytes.
inline std::string render(int (*writer)(tb_result_t, const char*), const tb_result_t& result,
                          const std::string& name) {
    const std::string path = temp_path(name);
    EXPECT_EQ(writer(result, path.c_str()), TB_STATUS_OK);
    std::string content = read_file(path);
    std::remove(path.c_str());
    return content;
}

// Every start tag in text that begins with start (such as "<rect class=\"bar "), whole.
inline std::vector<std::string> tags_of(const std::string& text, const std::string& start) {
    std::vector<std::string> tags;
    for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
        tags.push_back(text.substr(at, text.find('>', at) + 1 - at));
    }
    return tags;
}

// The value of a double-quoted attribute of a start tag; empty when the tag has none.
inline std::string attribute_of(const std::string& tag, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const size_t start = tag.find(key);
    if (start == std::string::npos) {
        return "";
    }
    const size_t value = start + key.size();
    return tag.substr(value, tag.find('"', value) - value);
}

} // namespace report_fixture

#endif
