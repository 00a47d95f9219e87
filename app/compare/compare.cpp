// The comparison table. Every figure gets a line of old, new and new/old in fixed columns; a
// kernel line ends with the kernel's name, so the numbers stay aligned whatever its length.
#include "compare.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

constexpr char ROW_FORMAT[] = "%-18s%12s %12s %9s";
constexpr char MISSING[] = "n/a";
constexpr char NO_RATIO[] = "-";
constexpr int MARK_WIDTH = 6;

enum Movement { MOVED_NOT, MOVED_UP, MOVED_DOWN };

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
};

struct Printer {
    std::string text;
    double percent;
    Tally kernels;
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
Movement movement(const Printer& p, double old_value, double new_value) {
    if (ratio_of(old_value, new_value) == 0.0 ||
        !(std::fabs(new_value - old_value) > p.percent / 100.0 * std::fabs(old_value))) {
        return MOVED_NOT;
    }
    return new_value > old_value ? MOVED_UP : MOVED_DOWN;
}

// One line: label, old, new, new/old, the mark and a name after it (a kernel's).
Movement write_row(Printer* p, const char* label, const Text& old_text, const Text& new_text,
                   double old_value, double new_value, const Marks& marks,
                   const std::string& name = std::string()) {
    const double ratio = ratio_of(old_value, new_value);
    Text ratio_text;
    std::snprintf(ratio_text.text, sizeof ratio_text.text, "%.3f", ratio);
    const Movement moved = movement(*p, old_value, new_value);
    const char* mark = moved == MOVED_UP ? marks.up : moved == MOVED_DOWN ? marks.down : "";
    end_row(p, format_text(ROW_FORMAT, label, old_text.text, new_text.text,
                           ratio != 0.0 ? ratio_text.text : NO_RATIO) +
                   format_text("  %-*s  ", MARK_WIDTH, mark) + name);
    return moved;
}

void write_speed_row(Printer* p, const char* label, double old_value, double new_value) {
    write_row(p, label, format_speed(old_value), format_speed(new_value), old_value, new_value,
              SPEED_MARKS);
}

void write_ratio_row(Printer* p, const char* label, double old_value, double new_value) {
    write_row(p, label, format_ratio_value(old_value), format_ratio_value(new_value), old_value,
              new_value, RATIO_MARKS);
}

void write_column_heads(Printer* p) {
    end_row(p, format_text(ROW_FORMAT, "", "Old", "New", "New/old"));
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

void write_record_head(Printer* p, const char* role, const char* path, const Record& record) {
    p->text += format_text("%s: %s\n", role, path);
    p->text +=
        format_text("     %s, %s, %s, %s, version %s\n", record.mode.c_str(),
                    threads_text(record.threads).c_str(), time_text(record.time_per_kernel).c_str(),
                    record.date.c_str(), record.version.c_str());
    p->text += format_text("     CPU: %s\n", record.cpu_name.c_str());
    if (!record.comment.empty()) {
        p->text += format_text("     Comment: %s\n", record.comment.c_str());
    }
}

bool same_settings(const Record& a, const Record& b) {
    return a.mode == b.mode && a.threads == b.threads &&
           (a.time_per_kernel == b.time_per_kernel ||
            (std::isnan(a.time_per_kernel) && std::isnan(b.time_per_kernel)));
}

void write_head(Printer* p, const CompareInput& input) {
    write_record_head(p, "Old", input.old_path, *input.old_record);
    write_record_head(p, "New", input.new_path, *input.new_record);
    if (!same_settings(*input.old_record, *input.new_record)) {
        p->text +=
            format_text("The settings differ: each run type that both records hold is compared.\n");
    }
    p->text += format_text("Marked: figures that moved by more than %g %%.\n\n", p->percent);
}

void write_scores(Printer* p, const Record& old_record, const Record& new_record) {
    const RecordBuild& old_base = old_record.builds[TB_NON_OPTIMIZED];
    const RecordBuild& new_base = new_record.builds[TB_NON_OPTIMIZED];
    const RecordBuild& old_optimized = old_record.builds[TB_OPTIMIZED];
    const RecordBuild& new_optimized = new_record.builds[TB_OPTIMIZED];
    write_column_heads(p);
    write_speed_row(p, "Overall score", old_base.score, new_base.score);
    write_speed_row(p, "Optimized score", old_optimized.score, new_optimized.score);
    write_ratio_row(p, "Optimized ratio", old_optimized.optimized_ratio,
                    new_optimized.optimized_ratio);
}

void write_run(Printer* p, int build, int kind, const RecordRun& old_run,
               const RecordRun& new_run) {
    p->text += format_text("\n%s, %s (old: %s, %s; new: %s, %s)\n", TB_OPTIMIZATION_NAMES[build],
                           TB_RUN_TYPE_NAMES[kind], threads_text(old_run.threads).c_str(),
                           time_text(old_run.time_per_kernel).c_str(),
                           threads_text(new_run.threads).c_str(),
                           time_text(new_run.time_per_kernel).c_str());
    write_column_heads(p);
    write_speed_row(p, "Score", old_run.score, new_run.score);
    write_ratio_row(p, "MP ratio", old_run.mp_ratio, new_run.mp_ratio);
    for (int kernel = 0; kernel < TB_KERNEL_COUNT; ++kernel) {
        char number[16];
        std::snprintf(number, sizeof number, "%3i.", kernel + 1);
        const double old_speed = old_run.kernels[kernel];
        const double new_speed = new_run.kernels[kernel];
        const Movement moved =
            write_row(p, number, format_speed(old_speed), format_speed(new_speed), old_speed,
                      new_speed, SPEED_MARKS, new_run.kernel_names[kernel]);
        ++p->kernels.compared;
        p->kernels.faster += moved == MOVED_UP ? 1 : 0;
        p->kernels.slower += moved == MOVED_DOWN ? 1 : 0;
    }
}

// The run types that only the first record holds, as "Optimized Single core, ..."; "none".
std::string only_in(const Record& first, const Record& second) {
    std::string names;
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        for (int kind = 0; kind < TB_RUN_TYPE_COUNT; ++kind) {
            if (first.builds[build].runs[kind].present &&
                !second.builds[build].runs[kind].present) {
                names += (names.empty() ? "" : ", ") + std::string(TB_OPTIMIZATION_NAMES[build]) +
                         " " + TB_RUN_TYPE_NAMES[kind];
            }
        }
    }
    return names.empty() ? "none" : names;
}

void write_runs(Printer* p, const Record& old_record, const Record& new_record) {
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        for (int kind = 0; kind < TB_RUN_TYPE_COUNT; ++kind) {
            const RecordRun& old_run = old_record.builds[build].runs[kind];
            const RecordRun& new_run = new_record.builds[build].runs[kind];
            if (old_run.present && new_run.present) {
                write_run(p, build, kind, old_run, new_run);
            }
        }
    }
}

void write_closing(Printer* p, const Record& old_record, const Record& new_record) {
    p->text +=
        format_text("\nOnly in the old record: %s\n", only_in(old_record, new_record).c_str());
    p->text += format_text("Only in the new record: %s\n", only_in(new_record, old_record).c_str());
    if (p->kernels.compared == 0) {
        p->text += format_text("No run type is in both records: no kernel was compared.\n");
        return;
    }
    p->text += format_text("Kernels that moved by more than %g %%: %i of %i (%i %s, %i %s).\n",
                           p->percent, p->kernels.faster + p->kernels.slower, p->kernels.compared,
                           p->kernels.faster, SPEED_MARKS.up, p->kernels.slower, SPEED_MARKS.down);
}

} // namespace

int compare_print(std::FILE* out, const CompareInput& input) {
    Printer p = {std::string(), input.percent, {0, 0, 0}};
    write_head(&p, input);
    write_scores(&p, *input.old_record, *input.new_record);
    write_runs(&p, *input.old_record, *input.new_record);
    write_closing(&p, *input.old_record, *input.new_record);
    return std::fputs(p.text.c_str(), out);
}
