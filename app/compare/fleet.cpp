// The fleet table. The bound is robust: a median and the median absolute deviation, which one
// sick node (or several) cannot drag along the way a mean and a standard deviation would.
#include "fleet.h"

#include "brellwin/tamrel_benchmark/statistics.h"
#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "differences.h"
#include "table_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// NaN fails the test in measured(), so an unknown score needs no flag of its own on its way
// through the table.
constexpr double NOT_KNOWN = std::numeric_limits<double>::quiet_NaN();
constexpr char NOT_MEASURED[] = "-";
constexpr char OUTLIER[] = "outlier";
constexpr char UNKNOWN[] = "unknown";

// Zero, negative, infinite and NaN scores all count as no result. Ranking, printed scores and CSV
// cells share this test, so a score that cannot be ranked is not printed as a number in a score
// column either.
bool measured(double score) {
    return std::isfinite(score) && score > 0.0;
}

bool is_manual(const Record& record) {
    return record.mode == TB_EXECUTION_MODE_NAMES[TB_MODE_MANUAL];
}

// A build's score: the overall score, or for a Manual benchmark, which has none, its Manual
// run's score.
double build_score(const Record& record, int build) {
    // A sweep ranks by its score at its highest count, the figure of the whole machine.
    const std::vector<RecordRun>& sweep = record.builds[build].sweep_runs;
    // The sweep is checked before the mode, so it decides even for a Manual record. Taking the
    // last run as the highest count relies on sweep_runs being in ascending order of threads.
    if (!record.sweep.empty()) {
        return sweep.empty() ? NOT_KNOWN : sweep.back().score;
    }
    if (!is_manual(record)) {
        return record.builds[build].score;
    }
    const RecordRun& run = record.builds[build].runs[TB_RUN_MANUAL];
    // The score field of a run that is not present must not be read as a result, hence NaN.
    return run.present ? run.score : NOT_KNOWN;
}

// A build counts as run once one of its runs is present, whatever score came out.
bool build_ran(const Record& record, int build) {
    for (const RecordRun& run : record.builds[build].runs) {
        if (run.present) {
            return true;
        }
    }
    return false;
}

// The Non optimized build's score, or where only the Optimized build ran (-b optimized) its
// score; *build says which. A build that ran without a real score is no result, not a reason to
// rank by the other build.
double score_of(const Record& record, int* build) {
    *build = TB_NON_OPTIMIZED;
    // The fallback needs a Non optimized build without any run. If that build ran but scored 0,
    // the record fails even when the Optimized build scored 12. If neither ran, the choice stays
    // with Non optimized.
    if (!build_ran(record, TB_NON_OPTIMIZED) && build_ran(record, TB_OPTIMIZED)) {
        *build = TB_OPTIMIZED;
    }
    return build_score(record, *build);
}

// Why a record's score is no result, for its failed row.
std::string unscored_reason(const Record& record, int build, double score) {
    // The text names the score that was looked at, for example "no score: its Optimized overall
    // score is 0". NaN is written as null.
    char value[64];
    std::snprintf(value, sizeof value, "%g", score);
    return std::string("no score: its ") + (build == TB_OPTIMIZED ? "Optimized " : "") +
           (is_manual(record) ? "Manual" : "overall") + " score is " +
           (std::isnan(score) ? "null" : value);
}

// Cells of a text table; numbers are right-aligned, texts left-aligned.
struct Column {
    const char* head;
    bool right;
};

// Build, Mode and Threads stand beside the score they ranked by: a Manual run's score of 4 threads,
// a Workstation overall score and an Optimized build's score are not the same measure.
const Column TEXT_COLUMNS[] = {
    {"Rank", true},        {"Score", true},      {"Ratio", true},   {"Build", false},
    {"Mode", false},       {"Threads", true},    {"Overall", true}, {"Optimized", true},
    {"Single core", true}, {"Multi core", true}, {"Flag", false},   {"Host", false},
    {"Processor", false},  {"Comment", false},   {"File", false},
};
// table_text reads this many cells from each line, so text_cells must return one per entry of
// TEXT_COLUMNS, in the same order.
constexpr size_t TEXT_COLUMN_COUNT = sizeof TEXT_COLUMNS / sizeof TEXT_COLUMNS[0];

using Cells = std::vector<std::string>;

// Characters, not bytes, so that names in UTF-8 line up.
size_t shown_width(const std::string& text) {
    size_t width = 0;
    for (const char c : text) {
        // Continuation bytes in UTF-8 have the form 10xxxxxx, which the mask 0xC0 reduces to 0x80;
        // they are skipped. An "é" of the two bytes C3 A9 thus counts as 1.
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return width;
}

std::string padded(const std::string& text, size_t width, bool right) {
    // The inner min keeps the unsigned subtraction from wrapping around: at width 5 a text of 3
    // gets 2 blanks, and one of 8 gets none instead of a huge number.
    const std::string blanks(width - std::min(width, shown_width(text)), ' ');
    return right ? blanks + text : text + blanks;
}

// Two passes are needed, since a column's width is known only after all lines, the heads among
// them, have been measured.
std::string table_text(const std::vector<Cells>& lines) {
    size_t widths[TEXT_COLUMN_COUNT] = {};
    for (const Cells& cells : lines) {
        for (size_t column = 0; column < TEXT_COLUMN_COUNT; ++column) {
            widths[column] = std::max(widths[column], shown_width(cells[column]));
        }
    }
    std::string text;
    for (const Cells& cells : lines) {
        std::string line;
        for (size_t column = 0; column < TEXT_COLUMN_COUNT; ++column) {
            line += (column == 0 ? "" : "  ") +
                    padded(cells[column], widths[column], TEXT_COLUMNS[column].right);
        }
        // On a line of blanks the search returns npos, and adding 1 wraps it to 0, so the whole
        // line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}

} // namespace

bool fleet_has_sweep(const FleetTable& table) {
    // Only ranked rows are looked at; a sweep among the refused records does not count.
    return std::any_of(table.rows.begin(), table.rows.end(),
                       [](const FleetRow& row) { return !row.entry->record.sweep.empty(); });
}

std::string fleet_mode_text(const Record& record) {
    // A sweep replaces the recorded mode because its rank comes from the sweep's score, not from
    // the mode's.
    return record.sweep.empty() ? record.mode : "Sweep";
}

std::string fleet_threads_text(const Record& record) {
    // Only a negative count is unknown; 0 is printed as it stands.
    return record.threads >= 0 ? std::to_string(record.threads) : UNKNOWN;
}

namespace {

std::string or_unknown(const std::string& text) {
    return text.empty() ? UNKNOWN : text;
}

// The rank is the row's place after sorting, so equal scores still get different, consecutive
// ranks. Build tells which build the score came from; the single core and multi core cells come
// from the Non optimized build in any case.
Cells text_cells(const FleetRow& row, size_t rank) {
    const Record& record = row.entry->record;
    return {std::to_string(rank),
            fleet_score_text(row.score),
            fleet_ratio_text(row.ratio),
            TB_OPTIMIZATION_NAMES[row.build],
            fleet_mode_text(record),
            fleet_threads_text(record),
            fleet_score_text(record.builds[TB_NON_OPTIMIZED].score),
            fleet_score_text(record.builds[TB_OPTIMIZED].score),
            fleet_score_text(fleet_run_score(record, TB_RUN_SINGLE_CORE)),
            fleet_score_text(fleet_run_score(record, TB_RUN_MULTI_CORE)),
            row.outlier ? OUTLIER : "",
            or_unknown(record.host),
            record.cpu_name,
            record.comment,
            row.entry->path};
}

std::string csv_measured(double score) {
    // CSV leaves the cell empty where the text table shows "-", so a numeric column holds nothing
    // but numbers.
    return measured(score) ? export_number(score) : "";
}

// The deviation at the scores' precision; 0 is a deviation, not a score that was not measured.
std::string deviation_text(double deviation) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", tb_score_precision(deviation), deviation);
    return text;
}

// The distinct thread count settings of the records, as "1 / 4 / 8".
std::string thread_counts(const RecordGroup& group) {
    std::vector<int> counts;
    for (const Record* record : group) {
        if (std::find(counts.begin(), counts.end(), record->threads) == counts.end()) {
            counts.push_back(record->threads);
        }
    }
    // Sorting makes the text independent of the order in which the files were given.
    std::sort(counts.begin(), counts.end());
    std::string text;
    for (const int count : counts) {
        text += (text.empty() ? "" : " / ") + std::to_string(count);
    }
    return text;
}

} // namespace

// Reads the Non optimized build only, so a record ranked by its Optimized build because the other
// never ran has no value here. kind indexes the runs and must be one of the TB_RUN_ values.
double fleet_run_score(const Record& record, int kind) {
    const RecordRun& run = record.builds[TB_NON_OPTIMIZED].runs[kind];
    return run.present ? run.score : NOT_KNOWN;
}

// "failed" covers benchmarks that failed and records read without a usable score; "refused" is
// left for records that could not be taken in.
const char* fleet_refusal(const FleetProblem& problem) {
    return problem.failed ? "failed" : "refused";
}

std::string fleet_score_text(double score) {
    if (!measured(score)) {
        return NOT_MEASURED;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", tb_score_precision(score), score);
    return text;
}

std::string fleet_ratio_text(double ratio) {
    // Unlike a score, a ratio only has to be finite; NaN and infinity become "-".
    if (!std::isfinite(ratio)) {
        return NOT_MEASURED;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", ratio);
    return text;
}

// Rows, problems and the group hold pointers into entries, so the caller must keep that vector
// alive and unchanged for as long as the table is used.
FleetTable fleet_table(const std::vector<FleetEntry>& entries) {
    FleetTable table = {};
    RecordGroup group;
    std::vector<double> scores;
    for (const FleetEntry& entry : entries) {
        // A failed benchmark left no record to count as given. Of 5 entries with 1 failed and 1
        // unreadable, 4 are given, 3 read and 1 failed. The refused count, given minus read,
        // relies on failed entries not being marked as read.
        table.given += entry.failed ? 0 : 1;
        if (!entry.read) {
            table.refused.push_back({&entry, entry.failed, entry.reason});
            table.failed += entry.failed ? 1 : 0;
            continue;
        }
        table.read += 1;
        // Joins the group before its score is checked, so a record without a score still takes
        // part in the warnings about differences.
        group.push_back(&entry.record);
        int build = TB_NON_OPTIMIZED;
        const double score = score_of(entry.record, &build);
        if (!measured(score)) {
            // Such a record has already been counted as read; it is listed with the refused ones
            // but marked and counted as failed.
            table.refused.push_back({&entry, true, unscored_reason(entry.record, build, score)});
            table.failed += 1;
            continue;
        }
        // Ratio and outlier are placeholders until the median of all scores is known.
        table.rows.push_back({&entry, score, build, NOT_KNOWN, false});
        scores.push_back(score);
    }
    table.median = tb_median(scores.data(), scores.size());
    std::vector<double> deviations;
    deviations.reserve(scores.size());
    // Only the values in scores matter from here on, not their order, as each row carries its own
    // score.
    for (const double score : scores) {
        deviations.push_back(std::fabs(score - table.median));
    }
    table.deviation = tb_median(deviations.data(), deviations.size());
    // The lower of the two limits wins, so a score must fall below both to be flagged. If the
    // constants were 5 and 0.1, a median of 100 with a deviation of 1 would give min(95, 90) = 90.
    // The share protects a nearly uniform fleet, where a deviation close to 0 would flag trifles;
    // a deviation of 25 would give -25, which no ranked score can fall below.
    table.bound = std::min(table.median - FLEET_OUTLIER_DEVIATIONS * table.deviation,
                           (1.0 - FLEET_OUTLIER_SHARE) * table.median);
    for (FleetRow& row : table.rows) {
        row.ratio = row.score / table.median;
        // A score exactly at the bound is not an outlier.
        row.outlier = row.score < table.bound;
        table.outliers += row.outlier ? 1 : 0;
    }
    // Best first; equal scores in the order given.
    std::stable_sort(table.rows.begin(), table.rows.end(),
                     [](const FleetRow& a, const FleetRow& b) { return a.score > b.score; });
    table.warnings = record_differences({group});
    const std::string threads = thread_counts(group);
    // The separator appears only between two distinct counts, so finding it means that the counts
    // differ.
    if (threads.find(" / ") != std::string::npos) {
        table.warnings.push_back("Warning: the thread counts differ (" + threads +
                                 "): the scores compare thread counts as well as machines");
    }
    return table;
}

std::string fleet_summary_line(const FleetTable& table) {
    // Ranked scores are above 0, so a median that is not measured means there were none.
    if (!measured(table.median)) {
        return "No record holds a score: nothing is ranked.";
    }
    char rule[160];
    // The share is shown as a percentage: 0.1 would read "10 %". Both endings below quote this
    // rule.
    std::snprintf(rule, sizeof rule, "more than %g deviations and at least %g %% below the median",
                  FLEET_OUTLIER_DEVIATIONS, FLEET_OUTLIER_SHARE * 100.0);
    std::string line = "Median score " + fleet_score_text(table.median) +
                       ", median absolute deviation " + deviation_text(table.deviation) + "; ";
    // A bound of 0 or less lies under every ranked score, so the line says that nothing can be
    // flagged instead of naming a limit.
    if (!measured(table.bound)) {
        return line + "the scores spread too widely to flag any record (" + rule + ").";
    }
    line += "outliers are below " + fleet_score_text(table.bound) + " (" + rule + "): ";
    if (table.outliers == 0) {
        return line + "none.";
    }
    std::string names;
    // The rows are sorted by now, so the outliers are named from the best score down.
    for (const FleetRow& row : table.rows) {
        if (row.outlier) {
            names += (names.empty() ? "" : ", ") + row.entry->path;
        }
    }
    return line + std::to_string(table.outliers) + " (" + names + ").";
}

// Read and failed can overlap: with 4 given and 3 read, one of them without a score, the line says
// 1 refused and 1 failed.
std::string fleet_count_line(const FleetTable& table) {
    const size_t failed = static_cast<size_t>(table.failed);
    const std::string line = "Records: " + std::to_string(table.given) + " given, " +
                             std::to_string(table.read) + " read, " +
                             std::to_string(table.given - table.read) + " refused";
    if (failed == 0) {
        return line + ".";
    }
    return line + "; " + std::to_string(failed) +
           (failed == 1 ? " benchmark failed." : " benchmarks failed.");
}

// The text is built completely and written in one call. The result is that of fputs, negative on a
// write error, so callers can detect a failed output.
int fleet_print_text(std::FILE* out, const FleetTable& table) {
    std::string text =
        "Fleet of " + std::to_string(table.rows.size()) +
        " records, ranked by score (the overall score; for a Manual benchmark its Manual run's "
        "score; of the Optimized build where only that one has a score, as Build says" +
        std::string(fleet_has_sweep(table) ? "; for a sweep its score at its highest count" : "") +
        ") and its ratio to the median.\n";
    for (const std::string& line : table.warnings) {
        text += line + "\n";
    }
    std::vector<Cells> lines;
    Cells heads;
    for (const Column& column : TEXT_COLUMNS) {
        heads.emplace_back(column.head);
    }
    // The heads go through table_text as the first line, so a column is never narrower than its
    // head.
    lines.push_back(heads);
    for (size_t index = 0; index < table.rows.size(); ++index) {
        lines.push_back(text_cells(table.rows[index], index + 1));
    }
    text += "\n" + table_text(lines) + "\n" + fleet_summary_line(table) + "\n";
    for (const FleetProblem& problem : table.refused) {
        text += (problem.failed ? "Failed: " : "Refused: ") + problem.entry->path + ": " +
                problem.reason + "\n";
    }
    text += fleet_count_line(table) + "\n";
    return std::fputs(text.c_str(), out);
}

// The head line, the ranked rows and the refused rows each list 14 cells in the same order; a new
// column has to be added in all three. The result is that of fputs, as in fleet_print_text.
int fleet_print_csv(std::FILE* out, const FleetTable& table) {
    std::string text = export_csv_line({"rank", "file", "host", "processor", "comment", "score",
                                        "ratio_to_median", "overall", "optimized", "single_core",
                                        "multi_core", "status", "reason", "build"});
    for (size_t index = 0; index < table.rows.size(); ++index) {
        const FleetRow& row = table.rows[index];
        const Record& record = row.entry->record;
        // Paths and texts out of the records pass through export_csv_text; numbers and fixed words
        // go in as they are.
        text += export_csv_line(
            {std::to_string(index + 1), export_csv_text(row.entry->path),
             export_csv_text(record.host), export_csv_text(record.cpu_name),
             export_csv_text(record.comment), csv_measured(row.score), export_number(row.ratio),
             csv_measured(record.builds[TB_NON_OPTIMIZED].score),
             csv_measured(record.builds[TB_OPTIMIZED].score),
             csv_measured(fleet_run_score(record, TB_RUN_SINGLE_CORE)),
             csv_measured(fleet_run_score(record, TB_RUN_MULTI_CORE)), row.outlier ? OUTLIER : "ok",
             "", TB_OPTIMIZATION_NAMES[row.build]});
    }
    for (const FleetProblem& problem : table.refused) {
        // Host, processor and comment are filled in only if the record was read, as for one that
        // merely lacked a score. Rank, scores and build stay empty for each of these rows.
        const bool read = problem.entry->read;
        const Record& record = problem.entry->record;
        text += export_csv_line({"", export_csv_text(problem.entry->path),
                                 read ? export_csv_text(record.host) : "",
                                 read ? export_csv_text(record.cpu_name) : "",
                                 read ? export_csv_text(record.comment) : "", "", "", "", "", "",
                                 "", fleet_refusal(problem), export_csv_text(problem.reason), ""});
    }
    return std::fputs(text.c_str(), out);
}
