// The table of the report writers: its suffixes in writing order, and each row writing what its
// named print function writes.
#include "report/writers.h"

#include "report_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace tamrel;

namespace {

using namespace report_fixture;

TEST(WritersTest, SuffixesComeInWritingOrderAndOnlyForTheirNumbers) {
    EXPECT_STREQ(tb_report_suffix(0), ".html");
    EXPECT_STREQ(tb_report_suffix(1), ".txt");
    EXPECT_STREQ(tb_report_suffix(2), ".json");
    EXPECT_EQ(tb_report_suffix(-1), nullptr);
    EXPECT_EQ(tb_report_suffix(TB_REPORT_COUNT), nullptr);
    const tb_result_t result = full_6();
    const tb_benchmark_record_t record = {};
    // These are the nearest numbers outside the valid range on either side. The cast gives both
    // the type int, since a braced list in a range for needs elements of one type.
    for (const int refused : {-1, static_cast<int>(TB_REPORT_COUNT)}) {
        EXPECT_EQ(tb_benchmark_print_report(refused, result, &record, "never_written.report"),
                  TB_STATUS_REFUSED);
    }
}

// Returns the whole text that print writes, passing it through a temporary file. Every call uses
// the same path, but each reads and removes the file before returning, so two calls in one
// comparison do not disturb each other.
std::string written_by(int (*print)(const tb_result_t& result, const tb_benchmark_record_t& record,
                                    const char* path),
                       const tb_result_t& result, const tb_benchmark_record_t& record) {
    const std::string path = temp_path("writers_test.report");
    // An ASSERT would not compile here, because it returns without a value and this function
    // returns a string.
    EXPECT_EQ(print(result, record, path.c_str()), TB_STATUS_OK);
    std::string text = read_file(path);
    std::remove(path.c_str());
    return text;
}

// The three adapters give the print functions one common signature, with the record taken by
// reference. The text report takes no record, so print_text drops it.
int print_html(const tb_result_t& result, const tb_benchmark_record_t& record, const char* path) {
    return tb_benchmark_print_html(result, &record, path);
}
int print_text(const tb_result_t& result, const tb_benchmark_record_t& /*record*/,
               const char* path) {
    return tb_result_print_text(result, path);
}
int print_json(const tb_result_t& result, const tb_benchmark_record_t& record, const char* path) {
    return tb_benchmark_print_json(result, &record, path);
}

TEST(WritersTest, EachReportIsWhatItsPrintFunctionWrites) {
    const tb_result_t result = full_6();
    tb_benchmark_record_t record = {};
    record.machine_known = 1;
    record.runs[TB_NON_OPTIMIZED][TB_RUN_SINGLE_CORE] = {1, 1, 0.5, -1};
    std::snprintf(record.builds[TB_NON_OPTIMIZED].flags, sizeof record.builds[0].flags, "-O0");
    // The order must follow the report numbers, 0 for .html, 1 for .txt and 2 for .json, or a
    // report would be compared with another kind. A new kind needs its entry here too, since a
    // missing one would be left empty.
    const ReportWriter named[TB_REPORT_COUNT] = {print_html, print_text, print_json};
    for (int report = 0; report < TB_REPORT_COUNT; ++report) {
        SCOPED_TRACE(tb_report_suffix(report));
        // The lambda captures report, so it cannot convert to the plain function pointer that
        // written_by takes. That is why the steps of written_by are repeated below, with a path of
        // their own.
        const auto by_number = [report](const tb_result_t& r, const tb_benchmark_record_t& b,
                                        const char* path) {
            return tb_benchmark_print_report(report, r, &b, path);
        };
        // The named function is the reference for two routes: the writer in the table row here,
        // and the call by number below.
        EXPECT_EQ(written_by(named[report], result, record),
                  written_by(REPORT_KINDS[report].write, result, record));
        const std::string path = temp_path("writers_test_by_number.report");
        ASSERT_EQ(by_number(result, record, path.c_str()), TB_STATUS_OK);
        const std::string by_number_text = read_file(path);
        std::remove(path.c_str());
        EXPECT_EQ(by_number_text, written_by(named[report], result, record));
    }
}

} // namespace
