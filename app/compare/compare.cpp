// The comparison table. Every figure gets a line of old, new and new/old in fixed columns; a
// kernel line ends with the kernel's name, so the numbers stay aligned whatever its length.
// With several records on a side the figures are medians, which one slow or fast repetition
// cannot move, and with enough of them a rank test says whether a move is more than noise.
#include "compare.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "differences.h"
#include "mann_whitney.h"
#include "table_export.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>

namespace {

constexpr char ROW_FORMAT[] = "%-18s%12s %12s %9s";
constexpr char SPREAD_FORMAT[] = " %7s %19s %7s %19s";
constexpr char P_FORMAT[] = " %8s";
constexpr char MISSING[] = "n/a";
constexpr char NO_RATIO[] = "-";
constexpr int MARK_WIDTH = 6;
constexpr int TESTED_MARK_WIDTH = 12;
constexpr double SIGNIFICANCE = 0.05;
constexpr char WITHIN_NOISE[] = "within noise";

// How a figure's move is judged: one record against one, medians of too few records for the
// rank test (both by the threshold alone), or medians with the rank test.
enum Verdict { VERDICT_PAIR, VERDICT_TOO_FEW, VERDICT_TESTED };

enum Mark { MARK_NONE, MARK_UP, MARK_DOWN, MARK_NOISE };

// The marks of a figure that moved up or down: speeds get faster or slower, ratios higher or
// lower.
struct Marks {
    const char* up;
    const char* down;
};

const Marks SPEED_MARKS = {"faster", "slower"};
const Marks RATIO_MARKS = {"higher", "lower"};

struct Text {
    char text[400];
};

// Scores and speeds at the reports' precision; a value the record held as null is missing.
Text format_speed(double value) {
    Text formatted;
    if (std::isnan(value)) {
        std::snprintf(formatted.text, sizeof formatted.text, "%s", MISSING);
    } else {
        std::snprintf(formatted.text, sizeof formatted.text, "%.*f", tb_score_precision(value),
                      value);
    }
    return formatted;
}

Text format_ratio_value(double value) {
    Text formatted;
    if (std::isnan(value)) {
        std::snprintf(formatted.text, sizeof formatted.text, "%s", MISSING);
    } else {
        std::snprintf(formatted.text, sizeof formatted.text, "%.2f", value);
    }
    return formatted;
}

// Tallies the kernels that moved, for the closing line.
struct Tally {
    int compared;
    int faster;
    int slower;
    int noise;
};

// How far one side's values of a figure spread: over the values that are numbers, the
// coefficient of variation (sample standard deviation over the mean) and the extremes; shown
// only for a side of 2 or more such values.
struct Spread {
    int count;
    double variation;
    double minimum;
    double maximum;
};

// One line of the table as the CSV and Markdown forms take it.
struct Row {
    std::string section;
    std::string figure;
    std::string kernel;
    double old_value;
    double new_value;
    // 0 when there is no ratio.
    double ratio;
    // NaN when there is no rank test.
    double p;
    std::string old_text;
    std::string new_text;
    std::string ratio_text;
    std::string p_text;
    std::string mark;
    Spread old_spread;
    Spread new_spread;
    std::string old_spread_text[2];
    std::string new_spread_text[2];
};

struct Printer {
    std::string text;
    double percent;
    Verdict verdict;
    Tally kernels;
    // Whether the rows show each side's spread: some side has 2 or more records.
    bool spread;
    // The heading the rows below belong to ("Scores", "Non optimized, Single core").
    std::string section;
    std::vector<Row> rows;
    CompareOutcome outcome;
};

std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf into a string of whatever length the text needs.
std::string format_text(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (size > 0) {
        text.assign(static_cast<size_t>(size) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(size));
    }
    va_end(again);
    return text;
}

void end_row(Printer* p, std::string row) {
    const size_t last = row.find_last_not_of(' ');
    row.erase(last == std::string::npos ? 0 : last + 1);
    p->text += row + "\n";
}

// The values of one figure across the records of a side.
using Values = std::vector<double>;

template <typename Figure> Values values_of(const CompareSide& side, Figure figure) {
    Values values;
    for (const Record& record : side.records) {
        values.push_back(figure(record));
    }
    return values;
}

Values numbers_of(Values values) {
    values.erase(std::remove_if(values.begin(), values.end(),
                                [](double value) { return std::isnan(value); }),
                 values.end());
    return values;
}

Spread spread_of(const Values& all) {
    const Values values = numbers_of(all);
    Spread spread = {static_cast<int>(values.size()), NAN, NAN, NAN};
    if (values.size() < 2) {
        return spread;
    }
    spread.minimum = *std::min_element(values.begin(), values.end());
    spread.maximum = *std::max_element(values.begin(), values.end());
    double sum = 0.0;
    for (const double value : values) {
        sum += value;
    }
    const double mean = sum / static_cast<double>(values.size());
    double squares = 0.0;
    for (const double value : values) {
        squares += (value - mean) * (value - mean);
    }
    const double deviation = std::sqrt(squares / static_cast<double>(values.size() - 1));
    spread.variation = mean != 0.0 && std::isfinite(deviation) ? deviation / std::fabs(mean) : NAN;
    return spread;
}

// The median of the values that are not NaN (a record held the figure as null); NaN when
// there is none.
double median_of(Values values) {
    values.erase(std::remove_if(values.begin(), values.end(),
                                [](double value) { return std::isnan(value); }),
                 values.end());
    if (values.empty()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// new/old when both are known and neither is 0 (a score of 0 is one the benchmark did not
// measure, such as the overall score of a Manual run); 0 when there is no such ratio.
double ratio_of(double old_value, double new_value) {
    const double ratio = new_value / old_value;
    return std::isfinite(old_value) && std::isfinite(new_value) && old_value != 0.0 &&
                   new_value != 0.0 && std::isfinite(ratio)
               ? ratio
               : 0.0;
}

// Whether the figure moved by more than the threshold, and which way.
Mark movement(const Printer& p, double old_value, double new_value) {
    if (ratio_of(old_value, new_value) == 0.0 ||
        !(std::fabs(new_value - old_value) > p.percent / 100.0 * std::fabs(old_value))) {
        return MARK_NONE;
    }
    return new_value > old_value ? MARK_UP : MARK_DOWN;
}

// The rank test's p-value as text ("-" when there is none) and the mark it allows: a move
// beyond the threshold stands only with p < SIGNIFICANCE; p at or above it is noise.
Mark tested_mark(Mark moved, bool has_ratio, const Values& old_values, const Values& new_values,
                 Text* p_text, double* p_value) {
    RankTest test = {};
    if (!has_ratio || !rank_test(old_values, new_values, &test)) {
        std::snprintf(p_text->text, sizeof p_text->text, "%s", NO_RATIO);
        return MARK_NONE;
    }
    *p_value = test.p;
    if (test.p < 0.0001) {
        std::snprintf(p_text->text, sizeof p_text->text, "<0.0001");
    } else {
        std::snprintf(p_text->text, sizeof p_text->text, "%.4f", test.p);
    }
    if (test.p >= SIGNIFICANCE) {
        return MARK_NOISE;
    }
    return moved;
}

const char* mark_text(Mark mark, const Marks& marks) {
    switch (mark) {
        case MARK_UP:
            return marks.up;
        case MARK_DOWN:
            return marks.down;
        case MARK_NOISE:
            return WITHIN_NOISE;
        case MARK_NONE:
            break;
    }
    return "";
}

// The way a figure's values print: speeds at the reports' precision, ratios with 2 decimals.
using Formatter = Text (*)(double value);

// The coefficient of variation in percent, and "min-max"; "-" for a side without a spread.
void spread_texts(const Spread& spread, Formatter format, std::string texts[2]) {
    if (spread.count < 2) {
        texts[0] = NO_RATIO;
        texts[1] = NO_RATIO;
        return;
    }
    texts[0] = std::isnan(spread.variation) ? std::string(NO_RATIO)
                                            : format_text("%.1f%%", spread.variation * 100.0);
    texts[1] = std::string(format(spread.minimum).text) + "-" + format(spread.maximum).text;
}

// The score a side's noise is judged by: the overall score, or for a Manual benchmark, which has
// none, its Manual run's (of the build that ran it).
double noise_score(const Record& record) {
    const double overall = record.builds[TB_NON_OPTIMIZED].score;
    if (std::isfinite(overall) && overall > 0.0) {
        return overall;
    }
    for (const RecordBuild& build : record.builds) {
        if (build.runs[TB_RUN_MANUAL].present) {
            return build.runs[TB_RUN_MANUAL].score;
        }
    }
    return overall;
}

// One line: label, old, new, new/old, each side's spread where a side has several records, the
// p-value where the rank test runs, the mark and a name after it (a kernel's).
Mark write_row(Printer* p, const char* label, const Values& old_values, const Values& new_values,
               Formatter format, const Marks& marks, const std::string& name = std::string()) {
    Row row = {};
    row.section = p->section;
    row.figure = label;
    row.kernel = name;
    row.old_value = median_of(old_values);
    row.new_value = median_of(new_values);
    row.ratio = ratio_of(row.old_value, row.new_value);
    row.p = NAN;
    row.old_text = format(row.old_value).text;
    row.new_text = format(row.new_value).text;
    row.ratio_text = row.ratio != 0.0 ? format_text("%.3f", row.ratio) : NO_RATIO;
    Mark mark = movement(*p, row.old_value, row.new_value);
    std::string line = format_text(ROW_FORMAT, label, row.old_text.c_str(), row.new_text.c_str(),
                                   row.ratio_text.c_str());
    if (p->spread) {
        row.old_spread = spread_of(old_values);
        row.new_spread = spread_of(new_values);
        spread_texts(row.old_spread, format, row.old_spread_text);
        spread_texts(row.new_spread, format, row.new_spread_text);
        line += format_text(SPREAD_FORMAT, row.old_spread_text[0].c_str(),
                            row.old_spread_text[1].c_str(), row.new_spread_text[0].c_str(),
                            row.new_spread_text[1].c_str());
    }
    int mark_width = MARK_WIDTH;
    if (p->verdict == VERDICT_TESTED) {
        Text p_text;
        mark = tested_mark(mark, row.ratio != 0.0, old_values, new_values, &p_text, &row.p);
        row.p_text = p_text.text;
        line += format_text(P_FORMAT, p_text.text);
        mark_width = TESTED_MARK_WIDTH;
    }
    row.mark = mark_text(mark, marks);
    // Only speeds count as slower: a lower MP ratio or optimized ratio is no slower machine.
    p->outcome.slower = p->outcome.slower || (mark == MARK_DOWN && &marks == &SPEED_MARKS);
    end_row(p, line + format_text("  %-*s  ", mark_width, row.mark.c_str()) + name);
    p->rows.push_back(row);
    return mark;
}

void write_speed_row(Printer* p, const char* label, const Values& old_values,
                     const Values& new_values) {
    write_row(p, label, old_values, new_values, format_speed, SPEED_MARKS);
}

void write_ratio_row(Printer* p, const char* label, const Values& old_values,
                     const Values& new_values) {
    write_row(p, label, old_values, new_values, format_ratio_value, RATIO_MARKS);
}

void write_column_heads(Printer* p) {
    if (p->verdict == VERDICT_PAIR) {
        end_row(p, format_text(ROW_FORMAT, "", "Old", "New", "New/old"));
        return;
    }
    std::string row = format_text(ROW_FORMAT, "", "Old median", "New median", "New/old");
    if (p->spread) {
        row += format_text(SPREAD_FORMAT, "Old CV", "Old min-max", "New CV", "New min-max");
    }
    if (p->verdict == VERDICT_TESTED) {
        row += format_text(P_FORMAT, "p");
    }
    end_row(p, row);
}

std::string threads_text(int threads) {
    if (threads < 0) {
        return "unknown threads";
    }
    return std::to_string(threads) + (threads == 1 ? " thread" : " threads");
}

std::string time_text(double seconds) {
    if (std::isnan(seconds)) {
        return "unknown time per kernel";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%g s per kernel", seconds);
    return text;
}

std::string settings_text(const Record& record) {
    return format_text(
        "%s, %s, %s, %s, version %s", record.mode.c_str(), threads_text(record.threads).c_str(),
        time_text(record.time_per_kernel).c_str(), record.date.c_str(), record.version.c_str());
}

// The distinct values of a text across a side's records, joined by " / "; empty texts are
// left out, and "unknown" stands for none when unknown is given.
std::string side_text(const CompareSide& side, std::string (*text)(const Record& record),
                      const char* unknown = "") {
    std::vector<std::string> values;
    for (const Record& record : side.records) {
        const std::string value = text(record);
        if (!value.empty() && std::find(values.begin(), values.end(), value) == values.end()) {
            values.push_back(value);
        }
    }
    std::string joined;
    for (const std::string& value : values) {
        joined += (joined.empty() ? "" : " / ") + value;
    }
    return joined.empty() ? unknown : joined;
}

std::string cpu_name(const Record& record) {
    return record.cpu_name;
}

std::string comment(const Record& record) {
    return record.comment;
}

std::string host(const Record& record) {
    return record.host;
}

bool any_host(const CompareInput& input) {
    return !side_text(*input.old_side, host).empty() || !side_text(*input.new_side, host).empty();
}

void write_side_head(Printer* p, const char* role, const CompareSide& side, bool show_host) {
    if (side.records.size() == 1) {
        p->text += format_text("%s: %s\n", role, side.paths[0].c_str());
        p->text += format_text("     %s\n", settings_text(side.records[0]).c_str());
    } else {
        p->text += format_text("%s: %zu records\n", role, side.records.size());
        for (size_t index = 0; index < side.records.size(); ++index) {
            p->text += format_text("     %s: %s\n", side.paths[index].c_str(),
                                   settings_text(side.records[index]).c_str());
        }
    }
    if (show_host) {
        p->text += format_text("     Host: %s\n", side_text(side, host, "unknown").c_str());
    }
    p->text += format_text("     CPU: %s\n", side_text(side, cpu_name).c_str());
    const std::string comments = side_text(side, comment);
    if (!comments.empty()) {
        p->text += format_text("     Comment: %s\n", comments.c_str());
    }
}

bool same_settings(const Record& a, const Record& b) {
    return a.mode == b.mode && a.threads == b.threads &&
           (a.time_per_kernel == b.time_per_kernel ||
            (std::isnan(a.time_per_kernel) && std::isnan(b.time_per_kernel)));
}

bool all_same_settings(const CompareInput& input) {
    const Record& first = input.old_side->records[0];
    for (const CompareSide* side : {input.old_side, input.new_side}) {
        for (const Record& record : side->records) {
            if (!same_settings(first, record)) {
                return false;
            }
        }
    }
    return true;
}

RecordGroup group_of(const CompareSide& side) {
    RecordGroup group;
    for (const Record& record : side.records) {
        group.push_back(&record);
    }
    return group;
}

void write_verdict_head(Printer* p, const CompareInput& input) {
    const size_t old_count = input.old_side->records.size();
    const size_t new_count = input.new_side->records.size();
    switch (p->verdict) {
        case VERDICT_PAIR:
            p->text +=
                format_text("Marked: figures that moved by more than %g %%.\n\n", p->percent);
            return;
        case VERDICT_TOO_FEW:
            p->text += format_text(
                "Medians of %zu old and %zu new records: too few to tell noise from change (the "
                "rank test needs at least %i on each side).\n",
                old_count, new_count, RANK_TEST_MIN_SAMPLES);
            p->text +=
                format_text("Marked: medians that moved by more than %g %%.\n\n", p->percent);
            return;
        case VERDICT_TESTED:
            p->text += format_text(
                "Medians of %zu old and %zu new records; p: two-sided Mann-Whitney U test of each "
                "figure (%s).\n",
                old_count, new_count,
                old_count + new_count <= static_cast<size_t>(RANK_TEST_EXACT_MAX_TOTAL)
                    ? "exact"
                    : "normal approximation with tie correction");
            p->text += format_text("Marked: medians that moved by more than %g %% with p < %g; "
                                   "\"%s\": p >= %g.\n\n",
                                   p->percent, SIGNIFICANCE, WITHIN_NOISE, SIGNIFICANCE);
            return;
    }
}

// A warning naming the side when its score varies by more than COMPARE_NOISY_PERCENT; empty
// when it does not or the side has a single record.
std::string noisy_side_warning(const char* role, const CompareSide& side) {
    const Spread spread = spread_of(values_of(side, noise_score));
    if (spread.count < 2 || !(spread.variation * 100.0 > COMPARE_NOISY_PERCENT)) {
        return std::string();
    }
    return format_text("Warning: the %s side's score varies by %.1f %% (coefficient of variation "
                       "of %i records, %s to %s), more than %g %%: its medians stand on noisy "
                       "repetitions",
                       role, spread.variation * 100.0, spread.count,
                       format_speed(spread.minimum).text, format_speed(spread.maximum).text,
                       COMPARE_NOISY_PERCENT);
}

void write_head(Printer* p, const CompareInput& input) {
    const bool show_host = any_host(input);
    write_side_head(p, "Old", *input.old_side, show_host);
    write_side_head(p, "New", *input.new_side, show_host);
    if (!all_same_settings(input)) {
        p->text +=
            format_text("The settings differ: each run type that both records hold is compared.\n");
    }
    std::vector<std::string> warnings =
        record_differences({group_of(*input.old_side), group_of(*input.new_side)});
    for (const auto& [role, side] :
         {std::pair<const char*, const CompareSide*>{"old", input.old_side},
          {"new", input.new_side}}) {
        const std::string noisy = noisy_side_warning(role, *side);
        if (!noisy.empty()) {
            warnings.push_back(noisy);
        }
    }
    for (const std::string& line : warnings) {
        p->text += line + "\n";
    }
    p->outcome.warnings = warnings;
    write_verdict_head(p, input);
}

void write_scores(Printer* p, const CompareInput& input) {
    const CompareSide& old_side = *input.old_side;
    const CompareSide& new_side = *input.new_side;
    const auto overall = [](const Record& r) { return r.builds[TB_NON_OPTIMIZED].score; };
    const auto optimized = [](const Record& r) { return r.builds[TB_OPTIMIZED].score; };
    const auto ratio = [](const Record& r) { return r.builds[TB_OPTIMIZED].optimized_ratio; };
    p->section = "Scores";
    write_column_heads(p);
    write_speed_row(p, "Overall score", values_of(old_side, overall), values_of(new_side, overall));
    write_speed_row(p, "Optimized score", values_of(old_side, optimized),
                    values_of(new_side, optimized));
    write_ratio_row(p, "Optimized ratio", values_of(old_side, ratio), values_of(new_side, ratio));
}

void write_run(Printer* p, const CompareInput& input, int build, int kind) {
    const RecordRun& old_run = input.old_side->records[0].builds[build].runs[kind];
    const RecordRun& new_run = input.new_side->records[0].builds[build].runs[kind];
    p->text += format_text("\n%s, %s (old: %s, %s; new: %s, %s)\n", TB_OPTIMIZATION_NAMES[build],
                           TB_RUN_TYPE_NAMES[kind], threads_text(old_run.threads).c_str(),
                           time_text(old_run.time_per_kernel).c_str(),
                           threads_text(new_run.threads).c_str(),
                           time_text(new_run.time_per_kernel).c_str());
    p->section = std::string(TB_OPTIMIZATION_NAMES[build]) + ", " + TB_RUN_TYPE_NAMES[kind];
    const auto run_of = [build, kind](const Record& r) -> const RecordRun& {
        return r.builds[build].runs[kind];
    };
    const auto score = [&run_of](const Record& r) { return run_of(r).score; };
    const auto mp_ratio = [&run_of](const Record& r) { return run_of(r).mp_ratio; };
    write_column_heads(p);
    write_speed_row(p, "Score", values_of(*input.old_side, score),
                    values_of(*input.new_side, score));
    write_ratio_row(p, "MP ratio", values_of(*input.old_side, mp_ratio),
                    values_of(*input.new_side, mp_ratio));
    for (int kernel = 0; kernel < TB_KERNEL_COUNT; ++kernel) {
        char number[16];
        std::snprintf(number, sizeof number, "%3i.", kernel + 1);
        const auto speed = [&run_of, kernel](const Record& r) { return run_of(r).kernels[kernel]; };
        const Mark mark = write_row(p, number, values_of(*input.old_side, speed),
                                    values_of(*input.new_side, speed), format_speed, SPEED_MARKS,
                                    new_run.kernel_names[kernel]);
        ++p->kernels.compared;
        p->kernels.faster += mark == MARK_UP ? 1 : 0;
        p->kernels.slower += mark == MARK_DOWN ? 1 : 0;
        p->kernels.noise += mark == MARK_NOISE ? 1 : 0;
    }
}

// How many records of a side hold the run type.
size_t holding(const CompareSide& side, int build, int kind) {
    size_t count = 0;
    for (const Record& record : side.records) {
        count += record.builds[build].runs[kind].present ? 1 : 0;
    }
    return count;
}

bool all_hold(const CompareSide& side, int build, int kind) {
    return holding(side, build, kind) == side.records.size();
}

// The run types for which chosen(build, kind) holds, as "Optimized Single core, ...".
template <typename Choice> std::string run_names(Choice chosen) {
    std::string names;
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        for (int kind = 0; kind < TB_RUN_TYPE_COUNT; ++kind) {
            if (chosen(build, kind)) {
                names += (names.empty() ? "" : ", ") + std::string(TB_OPTIMIZATION_NAMES[build]) +
                         " " + TB_RUN_TYPE_NAMES[kind];
            }
        }
    }
    return names;
}

// The run types that every record of the first side holds and no record of the second; "none".
std::string only_in(const CompareSide& first, const CompareSide& second) {
    const std::string names = run_names([&first, &second](int build, int kind) {
        return all_hold(first, build, kind) && holding(second, build, kind) == 0;
    });
    return names.empty() ? "none" : names;
}

// The run types that some records of the side hold and others do not; they are not compared.
std::string held_by_some(const CompareSide& side) {
    return run_names([&side](int build, int kind) {
        const size_t count = holding(side, build, kind);
        return count > 0 && count < side.records.size();
    });
}

// The run type a side's slot is a copy of (in any of its records), -1 when every record's run
// filled it itself.
int copy_source(const CompareSide& side, int build, int kind) {
    for (const Record& record : side.records) {
        const int source = record.builds[build].runs[kind].copy_of;
        if (source >= 0) {
            return source;
        }
    }
    return -1;
}

// A slot that repeats another run's figures on a side: comparing it again would count that run
// twice, so it is named and left out of the tests and the tally.
void write_copy(Printer* p, int build, int kind, int old_source, int new_source) {
    std::string what;
    if (old_source == new_source) {
        what = std::string("a copy of ") + TB_RUN_TYPE_NAMES[old_source] + " on both sides";
    } else {
        for (const auto& [role, source] :
             {std::pair<const char*, int>{"old", old_source}, {"new", new_source}}) {
            if (source >= 0) {
                what += (what.empty() ? "" : ", ") + std::string("a copy of ") +
                        TB_RUN_TYPE_NAMES[source] + " on the " + role + " side";
            }
        }
    }
    p->text += format_text("\n%s, %s: %s, not compared again\n", TB_OPTIMIZATION_NAMES[build],
                           TB_RUN_TYPE_NAMES[kind], what.c_str());
    Row row = {};
    row.section = std::string(TB_OPTIMIZATION_NAMES[build]) + ", " + TB_RUN_TYPE_NAMES[kind];
    row.figure = "copy";
    row.old_value = NAN;
    row.new_value = NAN;
    row.p = NAN;
    row.mark = what;
    p->rows.push_back(row);
}

void write_runs(Printer* p, const CompareInput& input) {
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        for (int kind = 0; kind < TB_RUN_TYPE_COUNT; ++kind) {
            if (!all_hold(*input.old_side, build, kind) ||
                !all_hold(*input.new_side, build, kind)) {
                continue;
            }
            const int old_source = copy_source(*input.old_side, build, kind);
            const int new_source = copy_source(*input.new_side, build, kind);
            if (old_source >= 0 || new_source >= 0) {
                write_copy(p, build, kind, old_source, new_source);
                continue;
            }
            write_run(p, input, build, kind);
        }
    }
}

void write_tally(Printer* p) {
    const Tally& k = p->kernels;
    switch (p->verdict) {
        case VERDICT_PAIR:
            p->text +=
                format_text("Kernels that moved by more than %g %%: %i of %i (%i %s, %i %s).\n",
                            p->percent, k.faster + k.slower, k.compared, k.faster, SPEED_MARKS.up,
                            k.slower, SPEED_MARKS.down);
            return;
        case VERDICT_TOO_FEW:
            p->text +=
                format_text("Kernels whose medians moved by more than %g %%: %i of %i (%i %s, "
                            "%i %s); too few records to tell noise from change.\n",
                            p->percent, k.faster + k.slower, k.compared, k.faster, SPEED_MARKS.up,
                            k.slower, SPEED_MARKS.down);
            return;
        case VERDICT_TESTED:
            p->text +=
                format_text("Kernels that moved by more than %g %% with p < %g: %i of %i (%i "
                            "%s, %i %s); %s: %i.\n",
                            p->percent, SIGNIFICANCE, k.faster + k.slower, k.compared, k.faster,
                            SPEED_MARKS.up, k.slower, SPEED_MARKS.down, WITHIN_NOISE, k.noise);
            return;
    }
}

void write_closing(Printer* p, const CompareInput& input) {
    const char* plural = p->verdict == VERDICT_PAIR ? "record" : "records";
    p->text += format_text("\nOnly in the old %s: %s\n", plural,
                           only_in(*input.old_side, *input.new_side).c_str());
    p->text += format_text("Only in the new %s: %s\n", plural,
                           only_in(*input.new_side, *input.old_side).c_str());
    for (const auto& [role, side] :
         {std::pair<const char*, const CompareSide*>{"old", input.old_side},
          {"new", input.new_side}}) {
        const std::string some = held_by_some(*side);
        if (!some.empty()) {
            p->text += format_text("In only some of the %s records, not compared: %s\n", role,
                                   some.c_str());
        }
    }
    if (p->kernels.compared == 0) {
        p->text += format_text("No run type is in %s records: no kernel was compared.\n",
                               p->verdict == VERDICT_PAIR ? "both" : "all");
        return;
    }
    write_tally(p);
}

Verdict verdict_of(const CompareInput& input) {
    const size_t old_count = input.old_side->records.size();
    const size_t new_count = input.new_side->records.size();
    const size_t needed = RANK_TEST_MIN_SAMPLES;
    if (old_count == 1 && new_count == 1) {
        return VERDICT_PAIR;
    }
    return old_count >= needed && new_count >= needed ? VERDICT_TESTED : VERDICT_TOO_FEW;
}

// ---- the table as CSV and as Markdown ----

std::string csv_spread_number(const Spread& spread, double value) {
    return spread.count >= 2 ? export_number(value) : std::string();
}

std::string table_as_csv(const Printer& p) {
    std::string text =
        export_csv_line({"section", "figure", "kernel", "old", "new", "new_over_old", "p", "mark",
                         "old_cv", "old_min", "old_max", "new_cv", "new_min", "new_max"});
    for (const Row& row : p.rows) {
        text +=
            export_csv_line({row.section, row.figure, row.kernel, export_number(row.old_value),
                             export_number(row.new_value),
                             row.ratio != 0.0 ? export_number(row.ratio) : "", export_number(row.p),
                             row.mark, csv_spread_number(row.old_spread, row.old_spread.variation),
                             csv_spread_number(row.old_spread, row.old_spread.minimum),
                             csv_spread_number(row.old_spread, row.old_spread.maximum),
                             csv_spread_number(row.new_spread, row.new_spread.variation),
                             csv_spread_number(row.new_spread, row.new_spread.minimum),
                             csv_spread_number(row.new_spread, row.new_spread.maximum)});
    }
    return text;
}

// The columns as the text table has them: the rank test's and the spreads' only where they
// apply.
std::string table_as_markdown(const Printer& p) {
    const bool tested = p.verdict == VERDICT_TESTED;
    ExportCells heads = {"Run", "Figure", p.verdict == VERDICT_PAIR ? "Old" : "Old median",
                         p.verdict == VERDICT_PAIR ? "New" : "New median", "New/old"};
    std::vector<bool> right = {false, false, true, true, true};
    if (p.spread) {
        heads.insert(heads.end(), {"Old CV", "Old min-max", "New CV", "New min-max"});
        right.insert(right.end(), {true, true, true, true});
    }
    if (tested) {
        heads.emplace_back("p");
        right.push_back(true);
    }
    heads.emplace_back("Mark");
    right.push_back(false);
    std::string text = export_markdown_row(heads) + export_markdown_rule(right);
    for (const Row& row : p.rows) {
        const bool copy = row.figure == "copy";
        ExportCells cells = {row.section,
                             row.kernel.empty() ? row.figure : row.figure + " " + row.kernel,
                             row.old_text, row.new_text, row.ratio_text};
        if (p.spread) {
            cells.insert(cells.end(), {row.old_spread_text[0], row.old_spread_text[1],
                                       row.new_spread_text[0], row.new_spread_text[1]});
        }
        if (tested) {
            cells.push_back(row.p_text);
        }
        cells.push_back(row.mark);
        if (copy) {
            // A copy names only what it copies.
            std::fill(cells.begin() + 1, cells.end() - 1, std::string());
            cells[1] = "copy";
        }
        text += export_markdown_row(cells);
    }
    return text;
}

} // namespace

int compare_print(std::FILE* out, const CompareInput& input, CompareOutcome* outcome) {
    Printer p = {std::string(),
                 input.percent,
                 verdict_of(input),
                 {0, 0, 0, 0},
                 input.old_side->records.size() >= 2 || input.new_side->records.size() >= 2,
                 std::string(),
                 {},
                 {false, {}}};
    write_head(&p, input);
    write_scores(&p, input);
    write_runs(&p, input);
    write_closing(&p, input);
    if (outcome != nullptr) {
        *outcome = p.outcome;
    }
    switch (input.format) {
        case COMPARE_CSV:
            return std::fputs(table_as_csv(p).c_str(), out);
        case COMPARE_MARKDOWN:
            return std::fputs(table_as_markdown(p).c_str(), out);
        case COMPARE_TEXT:
            break;
    }
    return std::fputs(p.text.c_str(), out);
}
