// The public interface as a whole: every function the public headers declare answers a null
// context or a null pointer for its answer with TB_STATUS_NULL_POINTER, instead of crashing.
#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

// Checks the public interface from two sides: one test calls functions with a chosen pointer null,
// the other checks that the list of such calls matches the headers. The headers are read as plain
// text, and the names after each export mark are gathered into a set. That set is compared in both
// directions with the functions named in the case table and in the short list of functions without
// pointers. The calls share one real context and a group of global objects that serve as the valid
// arguments.
const char* const PUBLIC_HEADERS[] = {"tamrel_benchmark.h", "types.h", "constants.h", "export.h"};

// The function named by the declaration that starts at a TB_API mark: the word before its first
// parenthesis. Empty for a table (no parenthesis before the semicolon) or another prefix.
std::string declared_name(const std::string& text, std::size_t mark) {
    // Looks for the first parenthesis after the mark, wherever the line breaks fall, so a return
    // type or name on a following line is found too.
    const std::size_t parenthesis = text.find('(', mark);
    // If no semicolon follows, find returns the largest possible value, so the comparison is false
    // and the parenthesis counts as part of the declaration.
    if (parenthesis == std::string::npos || text.find(';', mark) < parenthesis) {
        return "";
    }
    std::size_t start = parenthesis;
    // Walks back from the parenthesis over letters, digits and underscores. For a declaration
    // containing tb_init( it stops before the t and yields tb_init. The name must touch its
    // parenthesis: with a space between them the walk would end at once and the name would be
    // empty. The cast is needed because isalnum is undefined for negative char values.
    while (start > mark && (std::isalnum(static_cast<unsigned char>(text[start - 1])) != 0 ||
                            text[start - 1] == '_')) {
        --start;
    }
    const std::string name = text.substr(start, parenthesis - start);
    // A search that may start only at position 0 is a test for the prefix, so a macro or attribute
    // followed by a parenthesis is dropped here.
    return name.rfind("tb_", 0) == 0 ? name : "";
}

// The names of the functions that the public headers declare.
std::set<std::string> declared_functions() {
    // The trailing space is part of the mark, so a longer identifier that begins with the same
    // letters is not taken for it.
    const std::string mark = "TB_API ";
    std::set<std::string> names;
    for (const char* header : PUBLIC_HEADERS) {
        // The directory comes from a macro that the build must define as a string literal.
        std::ifstream file(std::string(TB_PUBLIC_HEADER_DIR) + "/" + header);
        // An unreadable header would add no names and make the comparison weaker without notice,
        // so it is reported as a failure. The function returns a value, which rules out the ASSERT
        // form here.
        EXPECT_TRUE(file.good()) << header;
        // The extra parentheses around the first iterator keep the line from being parsed as a
        // function declaration.
        const std::string text((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        // Continues one character after each mark, so every mark is visited once and the loop ends
        // when none is left. The same name declared twice still counts once in the set.
        for (std::size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + 1)) {
            const std::string name = declared_name(text, at);
            if (!name.empty()) {
                names.insert(name);
            }
        }
    }
    return names;
}

// One call with one missing pointer. The call is a plain function pointer, so the lambdas in the
// table cannot capture anything: they reach only their parameter and the globals below.
struct null_case_t {
    const char* function;
    // Which pointer is null.
    const char* pointer;
    // Calls the function with that pointer null and every other argument valid.
    int (*call)(tb_context_t* context);
    // A status for most functions, but 0 for those that return a count.
    int expected;
};

// Stand as the valid arguments in the calls. As globals they start out zeroed, and they outlive
// every call in the table. The calls are expected to stop before they use the contents, so no test
// fills them in.
tb_result_t g_result;
tb_system_info_t g_info;
tb_benchmark_settings_t g_settings;
tb_run_failure_t g_run_failure;
tb_verification_failure_t g_verification_failure;
tb_measurement_warnings_t g_warnings;
tb_build_info_t g_build_info;
tb_benchmark_record_t g_benchmark_record;
tb_engine_copy_t g_engine_copy;
tb_warning_texts_t g_warning_texts;
tb_sweep_record_t g_sweep;
// Has the full capacity that is passed along with it, so the stated size is true even if a call
// were to write.
int g_counts[TB_SWEEP_CAPACITY];
int g_count;
const tb_benchmark_settings_t SETTINGS = {TB_MODE_FULL, 1, 0.5};
// Never written: every call below stops at its null pointer first.
const char UNUSED_PATH[] = "never_written.report";

// A valid callback for the row whose context is null, so that the context is the pointer being
// tested.
int progress(void*, int, const char*) {
    return 0;
}

// A row whose lambda ignores its parameter passes null for the context or needs none; a row that
// names it c uses the real context and leaves out another pointer. A function may have several
// rows, one for each pointer it refuses. When both context and comment are null in tb_set_comment,
// the context decides the answer: the null pointer status, not the refusal that a null comment
// alone gives.
const null_case_t NULL_CASES[] = {
    {"tb_cleanup", "context", [](tb_context_t*) { return tb_cleanup(nullptr); },
     TB_STATUS_NULL_POINTER},
    {"tb_set_core_count_limit", "context",
     [](tb_context_t*) { return tb_set_core_count_limit(nullptr, 1); }, TB_STATUS_NULL_POINTER},
    {"tb_set_progress_callback", "context",
     [](tb_context_t*) { return tb_set_progress_callback(nullptr, nullptr, progress); },
     TB_STATUS_NULL_POINTER},
    {"tb_set_execution_time", "context",
     [](tb_context_t*) { return tb_set_execution_time(nullptr, 0.5); }, TB_STATUS_NULL_POINTER},
    {"tb_set_execution_mode", "context",
     [](tb_context_t*) { return tb_set_execution_mode(nullptr, TB_MODE_FULL); },
     TB_STATUS_NULL_POINTER},
    {"tb_set_optimization", "context",
     [](tb_context_t*) { return tb_set_optimization(nullptr, TB_OPTIMIZED); },
     TB_STATUS_NULL_POINTER},
    {"tb_set_placement", "context",
     [](tb_context_t*) { return tb_set_placement(nullptr, TB_PLACEMENT_SCHEDULER); },
     TB_STATUS_NULL_POINTER},
    {"tb_set_comment", "context", [](tb_context_t*) { return tb_set_comment(nullptr, "text"); },
     TB_STATUS_NULL_POINTER},
    {"tb_set_comment", "context and comment",
     [](tb_context_t*) { return tb_set_comment(nullptr, nullptr); }, TB_STATUS_NULL_POINTER},
    // The comment is an argument, not an answer: a null one is refused as it always was.
    {"tb_set_comment", "comment", [](tb_context_t* c) { return tb_set_comment(c, nullptr); },
     TB_STATUS_REFUSED},
    {"tb_get_system_info", "context",
     [](tb_context_t*) { return tb_get_system_info(nullptr, &g_info); }, TB_STATUS_NULL_POINTER},
    {"tb_get_system_info", "info", [](tb_context_t* c) { return tb_get_system_info(c, nullptr); },
     TB_STATUS_NULL_POINTER},
    {"tb_get_settings", "context",
     [](tb_context_t*) { return tb_get_settings(nullptr, &g_settings); }, TB_STATUS_NULL_POINTER},
    {"tb_get_settings", "settings", [](tb_context_t* c) { return tb_get_settings(c, nullptr); },
     TB_STATUS_NULL_POINTER},
    {"tb_run_benchmark", "context",
     [](tb_context_t*) { return tb_run_benchmark(nullptr, &g_result); }, TB_STATUS_NULL_POINTER},
    {"tb_run_benchmark", "result", [](tb_context_t* c) { return tb_run_benchmark(c, nullptr); },
     TB_STATUS_NULL_POINTER},
    {"tb_get_run_failure", "context",
     [](tb_context_t*) { return tb_get_run_failure(nullptr, &g_run_failure); },
     TB_STATUS_NULL_POINTER},
    {"tb_get_run_failure", "failure",
     [](tb_context_t* c) { return tb_get_run_failure(c, nullptr); }, TB_STATUS_NULL_POINTER},
    {"tb_get_verification_failure", "context",
     [](tb_context_t*) { return tb_get_verification_failure(nullptr, &g_verification_failure); },
     TB_STATUS_NULL_POINTER},
    {"tb_get_verification_failure", "failure",
     [](tb_context_t* c) { return tb_get_verification_failure(c, nullptr); },
     TB_STATUS_NULL_POINTER},
    // A count, not a status: no thread can run without a context.
    {"tb_get_max_thread_count", "context",
     [](tb_context_t*) { return tb_get_max_thread_count(nullptr); }, 0},
    {"tb_get_measurement_warnings", "context",
     [](tb_context_t*) { return tb_get_measurement_warnings(nullptr, &g_warnings); },
     TB_STATUS_NULL_POINTER},
    {"tb_get_measurement_warnings", "warnings",
     [](tb_context_t* c) { return tb_get_measurement_warnings(c, nullptr); },
     TB_STATUS_NULL_POINTER},
    {"tb_get_build_info", "context",
     [](tb_context_t*) { return tb_get_build_info(nullptr, TB_OPTIMIZED, &g_build_info); },
     TB_STATUS_NULL_POINTER},
    {"tb_get_build_info", "info",
     [](tb_context_t* c) { return tb_get_build_info(c, TB_OPTIMIZED, nullptr); },
     TB_STATUS_NULL_POINTER},
    {"tb_get_warning_texts", "context",
     [](tb_context_t*) { return tb_get_warning_texts(nullptr, &g_warning_texts); },
     TB_STATUS_NULL_POINTER},
    {"tb_get_warning_texts", "warnings",
     [](tb_context_t* c) { return tb_get_warning_texts(c, nullptr); }, TB_STATUS_NULL_POINTER},
    {"tb_get_run_warning_texts", "context",
     [](tb_context_t*) { return tb_get_run_warning_texts(nullptr, &g_warning_texts); },
     TB_STATUS_NULL_POINTER},
    {"tb_get_run_warning_texts", "warnings",
     [](tb_context_t* c) { return tb_get_run_warning_texts(c, nullptr); }, TB_STATUS_NULL_POINTER},
    {"tb_get_benchmark_record", "context",
     [](tb_context_t*) { return tb_get_benchmark_record(nullptr, &g_benchmark_record); },
     TB_STATUS_NULL_POINTER},
    {"tb_get_benchmark_record", "record",
     [](tb_context_t* c) { return tb_get_benchmark_record(c, nullptr); }, TB_STATUS_NULL_POINTER},
    {"tb_benchmark_print_json", "record",
     [](tb_context_t*) { return tb_benchmark_print_json(g_result, nullptr, UNUSED_PATH); },
     TB_STATUS_NULL_POINTER},
    {"tb_benchmark_print_json", "path",
     [](tb_context_t*) { return tb_benchmark_print_json(g_result, &g_benchmark_record, nullptr); },
     TB_STATUS_NULL_POINTER},
    {"tb_get_optimized_copy_count", "context",
     [](tb_context_t*) { return tb_get_optimized_copy_count(nullptr); }, 0},
    {"tb_get_optimized_copy", "context",
     [](tb_context_t*) { return tb_get_optimized_copy(nullptr, 0, &g_engine_copy); },
     TB_STATUS_NULL_POINTER},
    {"tb_get_optimized_copy", "copy",
     [](tb_context_t* c) { return tb_get_optimized_copy(c, 0, nullptr); }, TB_STATUS_NULL_POINTER},
    {"tb_set_optimized_target", "context",
     [](tb_context_t*) { return tb_set_optimized_target(nullptr, "x86-64"); },
     TB_STATUS_NULL_POINTER},
    {"tb_set_optimized_target", "target",
     [](tb_context_t* c) { return tb_set_optimized_target(c, nullptr); }, TB_STATUS_NULL_POINTER},
    {"tb_benchmark_print_report", "record",
     [](tb_context_t*) { return tb_benchmark_print_report(0, g_result, nullptr, UNUSED_PATH); },
     TB_STATUS_NULL_POINTER},
    {"tb_benchmark_print_report", "path",
     [](tb_context_t*) {
         // The record is valid here, so only the path can be the reason for the answer.
         return tb_benchmark_print_report(0, g_result, &g_benchmark_record, nullptr);
     },
     TB_STATUS_NULL_POINTER},
    {"tb_result_print_text", "path",
     [](tb_context_t*) { return tb_result_print_text(g_result, nullptr); }, TB_STATUS_NULL_POINTER},
    {"tb_benchmark_print_html", "record",
     [](tb_context_t*) { return tb_benchmark_print_html(g_result, nullptr, UNUSED_PATH); },
     TB_STATUS_NULL_POINTER},
    {"tb_benchmark_print_html", "path",
     [](tb_context_t*) { return tb_benchmark_print_html(g_result, &g_benchmark_record, nullptr); },
     TB_STATUS_NULL_POINTER},
    {"tb_result_print_html", "path",
     [](tb_context_t*) { return tb_result_print_html(g_result, nullptr); }, TB_STATUS_NULL_POINTER},
    {"tb_result_print_json", "settings",
     [](tb_context_t*) { return tb_result_print_json(g_result, nullptr, UNUSED_PATH); },
     TB_STATUS_NULL_POINTER},
    {"tb_result_print_json", "path",
     [](tb_context_t*) { return tb_result_print_json(g_result, &SETTINGS, nullptr); },
     TB_STATUS_NULL_POINTER},
    {"tb_check_report_path", "path", [](tb_context_t*) { return tb_check_report_path(nullptr); },
     TB_STATUS_NULL_POINTER},
    {"tb_write_report_file", "path",
     [](tb_context_t*) { return tb_write_report_file(nullptr, "page", 4); },
     TB_STATUS_NULL_POINTER},
    {"tb_write_report_file", "data",
     [](tb_context_t*) { return tb_write_report_file(UNUSED_PATH, nullptr, 4); },
     TB_STATUS_NULL_POINTER},
    {"tb_html_escape", "text",
     [](tb_context_t*) {
         // A real buffer with its true size, so the missing text is met before the size could
         // matter. The last argument is null in the other tb_html_escape row as well.
         char out[8];
         return tb_html_escape(nullptr, out, sizeof out, nullptr);
     },
     TB_STATUS_NULL_POINTER},
    {"tb_html_escape", "out",
     [](tb_context_t*) { return tb_html_escape("<", nullptr, 8, nullptr); },
     TB_STATUS_NULL_POINTER},
    {"tb_set_sweep", "context", [](tb_context_t*) { return tb_set_sweep(nullptr, g_counts, 1); },
     TB_STATUS_NULL_POINTER},
    {"tb_get_sweep", "context",
     [](tb_context_t*) { return tb_get_sweep(nullptr, g_counts, TB_SWEEP_CAPACITY, &g_count); },
     TB_STATUS_NULL_POINTER},
    {"tb_get_sweep", "count",
     [](tb_context_t* c) { return tb_get_sweep(c, g_counts, TB_SWEEP_CAPACITY, nullptr); },
     TB_STATUS_NULL_POINTER},
    {"tb_get_suggested_sweep", "context",
     [](tb_context_t*) {
         // The capacity given is the length of g_counts, and the count has a valid address, which
         // leaves the context as the missing part.
         return tb_get_suggested_sweep(nullptr, g_counts, TB_SWEEP_CAPACITY, &g_count);
     },
     TB_STATUS_NULL_POINTER},
    {"tb_get_suggested_sweep", "counts",
     [](tb_context_t* c) { return tb_get_suggested_sweep(c, nullptr, 4, &g_count); },
     TB_STATUS_NULL_POINTER},
    {"tb_get_sweep_record", "context",
     [](tb_context_t*) { return tb_get_sweep_record(nullptr, &g_sweep); }, TB_STATUS_NULL_POINTER},
    {"tb_get_sweep_record", "sweep",
     [](tb_context_t* c) { return tb_get_sweep_record(c, nullptr); }, TB_STATUS_NULL_POINTER},
    {"tb_sweep_median", "repetitions",
     [](tb_context_t*) { return tb_sweep_median(nullptr, 1, &g_sweep); }, TB_STATUS_NULL_POINTER},
    {"tb_sweep_median", "median",
     [](tb_context_t*) { return tb_sweep_median(&g_sweep, 1, nullptr); }, TB_STATUS_NULL_POINTER},
    {"tb_result_median", "results",
     [](tb_context_t*) { return tb_result_median(nullptr, 1, &g_result); }, TB_STATUS_NULL_POINTER},
    {"tb_result_median", "median",
     [](tb_context_t*) { return tb_result_median(&g_result, 1, nullptr); }, TB_STATUS_NULL_POINTER},
    {"tb_repetitions_print_html", "repetitions",
     [](tb_context_t*) {
         // The number of repetitions is 1, not 0, so the null array cannot pass as an empty list.
         return tb_repetitions_print_html(nullptr, 1, &g_benchmark_record, UNUSED_PATH);
     },
     TB_STATUS_NULL_POINTER},
    {"tb_repetitions_print_html", "record",
     [](tb_context_t*) { return tb_repetitions_print_html(&g_result, 1, nullptr, UNUSED_PATH); },
     TB_STATUS_NULL_POINTER},
    {"tb_repetitions_print_html", "path",
     [](tb_context_t*) {
         // The address of the single global result serves as an array of one, matching the count
         // of 1.
         return tb_repetitions_print_html(&g_result, 1, &g_benchmark_record, nullptr);
     },
     TB_STATUS_NULL_POINTER},
};

// The functions that take no pointer at all.
const char* const POINTERLESS_FUNCTIONS[] = {"tb_init", "tb_status_text", "tb_score_precision",
                                             "tb_remove_unfinished_reports", "tb_report_suffix"};

TEST(PublicInterfaceTest, NullPointersAreAnsweredWithAStatus) {
    tb_context_t* context = tb_init();
    // Must end the test on failure, since the rows that use the context need a real one.
    ASSERT_NE(context, nullptr);
    // All rows run on the same context, one after the other. The tb_cleanup row passes null and
    // not this context, so it stays alive for the later rows. A wrong answer is reported with
    // function and pointer, and the loop goes on to the next row.
    for (const null_case_t& c : NULL_CASES) {
        EXPECT_EQ(c.call(context), c.expected) << c.function << " with a null " << c.pointer;
    }
    tb_cleanup(context);
}

// A function added to the interface without a row above fails here, so none can crash on a null
// pointer unnoticed.
TEST(PublicInterfaceTest, EveryDeclaredFunctionHasItsNullCases) {
    // Starts from the functions without pointers, so that they count as covered although the table
    // has no row for them.
    std::set<std::string> covered(std::begin(POINTERLESS_FUNCTIONS),
                                  std::end(POINTERLESS_FUNCTIONS));
    for (const null_case_t& c : NULL_CASES) {
        // Several rows for one function collapse into one entry. The check therefore asks for at
        // least one row per function, not for one row per pointer.
        covered.insert(c.function);
    }
    const std::set<std::string> declared = declared_functions();
    // Guards against a wrong mark or directory: with no names found, the loop over the declared
    // functions would pass without checking anything.
    EXPECT_FALSE(declared.empty());
    for (const std::string& name : declared) {
        EXPECT_EQ(covered.count(name), 1u) << name << " has no null pointer case";
    }
    // The opposite direction catches rows and list entries whose function was renamed or is no
    // longer declared in the headers that are read.
    for (const std::string& name : covered) {
        EXPECT_EQ(declared.count(name), 1u) << name << " is not declared in a public header";
    }
}

} // namespace
