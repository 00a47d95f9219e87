// The plain-text report: a head of system information, then a score line, summary lines and a
// table for each build. Written in binary mode so the CR LF line ends reach the file unchanged.
#include "text.h"

#include "writers.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "report_file.h"
#include "scaling.h"
#include "tables.h"

#include <cerrno>
#include <string>

namespace tamrel {

namespace {

constexpr char LINE_END[] = "\r\n";
// The widths and the dashes below must change together. A first cell is a space and 14 characters,
// hence 15 dashes; another cell is 12 characters and a space, hence 13.
constexpr int FIRST_CELL_WIDTH = 14;
constexpr int CELL_WIDTH = 12;
constexpr char FIRST_CELL_DASHES[] = "---------------";
constexpr char CELL_DASHES[] = "-------------";

constexpr char TITLE[] = "Tamrel Benchmark report";
// Head lines and summary lines share this label column.
constexpr char LABELLED_TEXT_FORMAT[] = "%-18s - %s\r\n";
// The label is padded by hand to the 18 characters and space of the shared label column, as in the
// overall line below.
constexpr char CORE_COUNT_FORMAT[] = "Logical cores      - %u\r\n";
constexpr char OVERALL_FORMAT[] = "OVERALL RESULT     - %.*f\r\n";
constexpr char OPTIMIZED_FORMAT[] = "Optimized score - %.*f (optimized ratio x%.1f)\r\n";
// Has no line end, because write_summary_lines may add the ratio before it closes the line.
constexpr char SUMMARY_FORMAT[] = "%-18s - %-6.*f";
constexpr char MP_RATIO_FORMAT[] = " (MP ratio x%.1f)";
constexpr char SWEEP_FORMAT[] = "%-18s - %-6.*f (speed-up x%.2f)\r\n";

void end_line(ReportFile* out) {
    report_printf(out, "%s", LINE_END);
}

void write_head(ReportFile* out, const tb_result_t& result) {
    report_printf(out, "%s%s%s", TITLE, LINE_END, LINE_END);
    report_printf(out, LABELLED_TEXT_FORMAT, "Version", tables_text(result.system.version));
    // The copy is a temporary that lives until the end of the full call, so its text may be passed
    // here but must not be kept in a pointer.
    report_printf(out, LABELLED_TEXT_FORMAT, "Date", tables_field_text(result.date).text);
    report_printf(out, LABELLED_TEXT_FORMAT, "Compiler", tables_text(result.system.compiler));
    report_printf(out, CORE_COUNT_FORMAT, static_cast<unsigned>(result.core_count));
    report_printf(out, LABELLED_TEXT_FORMAT, "CPU name", tables_text(result.system.cpu_name));
    report_printf(out, LABELLED_TEXT_FORMAT, "Comment", tables_field_text(result.comment).text);
}

void write_score_line(ReportFile* out, const tb_result_t& result, int build) {
    const tb_optimization_result_t& block = result.optimizations[build];
    // The non-optimized build gives the overall result; the other build's line also carries its
    // ratio.
    if (build == TB_NON_OPTIMIZED) {
        report_printf(out, OVERALL_FORMAT, tb_score_precision(block.score), block.score);
    } else {
        report_printf(out, OPTIMIZED_FORMAT, tb_score_precision(block.score), block.score,
                      block.ratio);
    }
}

// kinds must hold count entries as filled by tables_present_runs; a run type without a valid run
// gets no line.
void write_summary_lines(ReportFile* out, const tb_optimization_result_t& block, const int* kinds,
                         int count) {
    for (int column = 0; column < count; ++column) {
        const int kind = kinds[column];
        const tb_run_result_t& run = block.runs[kind];
        report_printf(out, SUMMARY_FORMAT, TB_RUN_TYPE_NAMES[kind], tb_score_precision(run.score),
                      run.score);
        // A single-thread run is its own reference, so its ratio says nothing.
        if (kind != TB_RUN_SINGLE_CORE) {
            report_printf(out, MP_RATIO_FORMAT, run.ratio);
        }
        end_line(out);
    }
}

// One function serves both parts of the table. A non-null statistic is read from each run and
// kernel is ignored; with a null statistic the cell is the speed of that kernel.
void write_values_row(ReportFile* out, const tb_optimization_result_t& block, const int* kinds,
                      int count, double tb_run_result_t::*statistic, int kernel) {
    for (int column = 0; column < count; ++column) {
        const tb_run_result_t& run = block.runs[kinds[column]];
        const double value = statistic != nullptr ? run.*statistic : run.kernels[kernel];
        report_check(out, text_print_float_cell(out->file, value));
    }
    end_line(out);
}

void write_table(ReportFile* out, const tb_optimization_result_t& block, int build,
                 const int* kinds, int count) {
    report_check(out, text_print_table_divider(out->file, count));
    report_check(out, text_print_str_first_cell(out->file, TB_OPTIMIZATION_NAMES[build]));
    // The heading and the value rows walk the same kinds in the same order, which keeps each
    // figure under its run type.
    for (int column = 0; column < count; ++column) {
        report_check(out, text_print_str_cell(out->file, TB_RUN_TYPE_NAMES[kinds[column]]));
    }
    end_line(out);
    report_check(out, text_print_table_divider(out->file, count));
    for (const ReportStatistic& statistic : REPORT_STATISTICS) {
        report_check(out, text_print_str_first_cell(out->file, statistic.label));
        write_values_row(out, block, kinds, count, statistic.value, 0);
    }
    report_check(out, text_print_table_divider(out->file, count));
    const int kernel_count = TB_KERNEL_COUNT;
    for (int kernel = 0; kernel < kernel_count; ++kernel) {
        // Kernels are indexed from 0 but numbered from 1 in the report.
        report_check(out, text_print_int_first_cell(out->file, kernel + 1));
        write_values_row(out, block, kinds, count, nullptr, kernel);
    }
    report_check(out, text_print_table_divider(out->file, count));
}

// A sweep's line per count, after the lines of its first run.
void write_sweep_lines(ReportFile* out, const tb_benchmark_record_t& record, int build) {
    if (record.sweep == nullptr) {
        return;
    }
    // The list is empty for a build that was not swept, so no line is written. A score of 380 over
    // a reference of 100 gives "4 threads", "380" and "(speed-up x3.80)".
    for (const ScalingPoint& point : scaling_points(*record.sweep, build)) {
        const std::string label =
            std::to_string(point.threads) + (point.threads == 1 ? " thread" : " threads");
        report_printf(out, SWEEP_FORMAT, label.c_str(), tb_score_precision(point.score),
                      point.score, point.speed_up);
    }
}

void write_block(ReportFile* out, const tb_result_t& result, const tb_benchmark_record_t& record,
                 int build) {
    const tb_optimization_result_t& block = result.optimizations[build];
    int kinds[TB_RUN_TYPE_COUNT];
    // Only the first count entries of kinds are set; the rest stay uninitialised, so both are
    // passed on together.
    const int count = tables_present_runs(block, kinds);
    end_line(out);
    write_score_line(out, result, build);
    end_line(out);
    write_summary_lines(out, block, kinds, count);
    write_sweep_lines(out, record, build);
    end_line(out);
    write_table(out, block, build, kinds, count);
}

} // namespace

// Returns the result of the last print, not the total length. A negative result ends the loop and
// is returned, so the caller's report_check sees the failure.
int text_print_table_divider(std::FILE* file, int count) {
    int written = std::fprintf(file, "+%s", FIRST_CELL_DASHES);
    for (int column = 0; column < count && written >= 0; ++column) {
        written = std::fprintf(file, "+%s", CELL_DASHES);
    }
    return written < 0 ? written : std::fprintf(file, "+%s", LINE_END);
}

// Left-aligned and padded to the width. A longer text is not cut, so it would push the bar and the
// rest of the row to the right.
int text_print_str_first_cell(std::FILE* file, const char* text) {
    return std::fprintf(file, "| %-*s|", FIRST_CELL_WIDTH, text);
}

// Right-aligned, so headings end in the same column as the figures below them.
int text_print_str_cell(std::FILE* file, const char* text) {
    return std::fprintf(file, "%*s |", CELL_WIDTH, text);
}

int text_print_float_cell(std::FILE* file, double value) {
    // The first tb_score_precision argument sets the decimals from the value itself, so figures in
    // one column can differ in decimals: 250 and 12.5 both end at the same place.
    return std::fprintf(file, "%*.*f |", CELL_WIDTH, tb_score_precision(value), value);
}

int text_print_int_first_cell(std::FILE* file, int number) {
    return std::fprintf(file, "| %-*i|", FIRST_CELL_WIDTH, number);
}

int text_write(const tb_result_t& result, const tb_benchmark_record_t& record, const char* path) {
    ReportFile out;
    if (!report_open(&out, path, "wb")) {
        // errno is read straight after the failed open, before another call can change it.
        return report_failure_status(errno);
    }
    write_head(&out, result);
    // Each build gets a block, even one without valid runs; its table then has just the first
    // column.
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        write_block(&out, result, record, build);
    }
    // The writers above return nothing, so the status handed to the caller is the one from closing
    // the report.
    return report_close(&out);
}

} // namespace tamrel
