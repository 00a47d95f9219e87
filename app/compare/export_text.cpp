/*
 * Lays out a comparison as plain text in columns of fixed width. The head describes each side's
 * records and states the rule for marking figures; then each section brings its own table, or one
 * line if it is a copy, and the closing names what was left out and tallies the kernels. Heads and
 * figure lines share the same printf formats, and the judgement and the spread flag decide which
 * optional columns join in. The helpers return strings, which export_text joins in print order.
 */
#include "export_text.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "mann_whitney.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

// These formats serve the heads and the figure lines alike, which keeps the two aligned. The
// widths are minimums: a longer text is not cut but pushes the rest of its line to the right.
constexpr char ROW_FORMAT[] = "%-18s%12s %12s %9s";
constexpr char SPREAD_FORMAT[] = " %7s %19s %7s %19s";
constexpr char P_FORMAT[] = " %8s";
constexpr int MARK_WIDTH = 6;
// Wide enough for "within noise", which has 12 characters.
constexpr int TESTED_MARK_WIDTH = 12;

// Declared apart from its definition because GCC does not accept the attribute in this place on a
// definition. It makes the compiler check the arguments against the format, which is parameter 1,
// with the values from parameter 2 on.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf into a string of whatever length the text needs.
std::string format_text(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs a copy of its own, taken
    // beforehand.
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    // The size leaves out the terminating null, so the buffer is one longer and is cut back
    // afterwards: "abc" gives size 3, a buffer of 4 and a string of 3. An empty result or a
    // formatting error (a negative size) gives an empty string.
    if (size > 0) {
        text.assign(static_cast<size_t>(size) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(size));
    }
    va_end(again);
    return text;
}

// A line without its trailing blanks.
std::string line_of(std::string row) {
    const size_t last = row.find_last_not_of(' ');
    // A row of blanks alone has no last character to keep and is erased from 0, leaving just the
    // line break.
    row.erase(last == std::string::npos ? 0 : last + 1);
    return row + "\n";
}

// A negative count stands for one that is not known.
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
    return format_text("%g s per kernel", seconds);
}

std::string settings_text(const Record& record) {
    // The temporary strings behind these c_str() calls live until the whole call has returned, so
    // the pointers stay valid while the text is formatted.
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
        // The search keeps the values in the order they first appear: records with A, B, A give "A
        // / B".
        if (!value.empty() && std::find(values.begin(), values.end(), value) == values.end()) {
            values.push_back(value);
        }
    }
    std::string joined;
    for (const std::string& value : values) {
        joined += (joined.empty() ? "" : " / ") + value;
    }
    // With the default the result is empty when no record has a value; side_head and head use that
    // as their test for leaving a line out.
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

// paths and records run in parallel: paths[i] names the file of records[i], so both need the same
// length. A single record has its path on the role's line, several are listed below their count.
std::string side_head(const char* role, const CompareSide& side, bool show_host) {
    std::string text;
    if (side.records.size() == 1) {
        text += format_text("%s: %s\n", role, side.paths[0].c_str());
        text += format_text("     %s\n", settings_text(side.records[0]).c_str());
    } else {
        text += format_text("%s: %zu records\n", role, side.records.size());
        for (size_t index = 0; index < side.records.size(); ++index) {
            text += format_text("     %s: %s\n", side.paths[index].c_str(),
                                settings_text(side.records[index]).c_str());
        }
    }
    if (show_host) {
        text += format_text("     Host: %s\n", side_text(side, host, "unknown").c_str());
    }
    text += format_text("     CPU: %s\n", side_text(side, cpu_name).c_str());
    const std::string comments = side_text(side, comment);
    if (!comments.empty()) {
        text += format_text("     Comment: %s\n", comments.c_str());
    }
    return text;
}

std::string judgement_head(const Comparison& c) {
    const size_t old_count = c.old_side->records.size();
    const size_t new_count = c.new_side->records.size();
    switch (c.judgement) {
        case COMPARE_PAIR:
            // With one record per side there are no medians, so the text speaks of figures.
            return format_text("Marked: figures that moved by more than %g %%.\n\n", c.percent);
        case COMPARE_TOO_FEW:
            return format_text("Medians of %zu old and %zu new records: too few to tell noise from "
                               "change (the rank test needs at least %i on each side).\n",
                               old_count, new_count, RANK_TEST_MIN_SAMPLES) +
                   format_text("Marked: medians that moved by more than %g %%.\n\n", c.percent);
        case COMPARE_TESTED:
            break;
    }
    // Reached only for a tested comparison. The wording leaves no gap between change and noise:
    // with an alpha of 0.05, a p of exactly 0.05 counts as noise.
    return format_text("Medians of %zu old and %zu new records; p: two-sided Mann-Whitney U test "
                       "of each figure (%s).\n",
                       old_count, new_count,
                       c.exact ? "exact" : "normal approximation with tie correction") +
           format_text("Marked: medians that moved by more than %g %% with p < %g; \"within "
                       "noise\": p >= %g.\n\n",
                       c.percent, c.alpha, c.alpha);
}

std::string head(const Comparison& c) {
    // One known host on either side turns the line on for both, so a side without any shows
    // "unknown" instead of lacking the line.
    const bool show_host =
        !side_text(*c.old_side, host).empty() || !side_text(*c.new_side, host).empty();
    std::string text = side_head("Old", *c.old_side, show_host);
    text += side_head("New", *c.new_side, show_host);
    if (c.settings_differ) {
        text += "The settings differ: each run type that both records hold is compared.\n";
    }
    for (const std::string& line : c.warnings) {
        text += line + "\n";
    }
    return text + judgement_head(c);
}

// A pair returns before the spread heads, whereas figure_line looks at c.spread alone; the columns
// of a pair therefore line up only while c.spread is off.
std::string column_heads(const Comparison& c) {
    if (c.judgement == COMPARE_PAIR) {
        return line_of(format_text(ROW_FORMAT, "", "Old", "New", "New/old"));
    }
    std::string row = format_text(ROW_FORMAT, "", "Old median", "New median", "New/old");
    if (c.spread) {
        row += format_text(SPREAD_FORMAT, "Old CV", "Old min-max", "New CV", "New min-max");
    }
    if (c.judgement == COMPARE_TESTED) {
        row += format_text(P_FORMAT, "p");
    }
    return line_of(row);
}

// One line: label, old, new, new/old, each side's spread, the p-value, the mark and the kernel's
// name after it.
std::string figure_line(const Comparison& c, const CompareFigure& figure) {
    // Kernel index 0 is shown as "  1."; the padding to three digits keeps the dots below each
    // other.
    const std::string label =
        figure.kernel >= 0 ? format_text("%3i.", figure.kernel + 1) : figure.label;
    std::string line = format_text(ROW_FORMAT, label.c_str(),
                                   comparison_value_text(figure.kind, figure.old_median).c_str(),
                                   comparison_value_text(figure.kind, figure.new_median).c_str(),
                                   comparison_ratio_text(figure.ratio).c_str());
    if (c.spread) {
        line += format_text(SPREAD_FORMAT, comparison_variation_text(figure.old_spread).c_str(),
                            comparison_range_text(figure.kind, figure.old_spread).c_str(),
                            comparison_variation_text(figure.new_spread).c_str(),
                            comparison_range_text(figure.kind, figure.new_spread).c_str());
    }
    int mark_width = MARK_WIDTH;
    if (c.judgement == COMPARE_TESTED) {
        line += format_text(P_FORMAT, comparison_p_text(figure.p).c_str());
        mark_width = TESTED_MARK_WIDTH;
    }
    // The mark is padded so that the kernel names start in one column. Where no name follows,
    // line_of removes the padding again.
    return line_of(line +
                   format_text("  %-*s  ", mark_width, comparison_mark_text(figure).c_str()) +
                   figure.kernel_name);
}

std::string section_text(const Comparison& c, const CompareSection& section) {
    std::string text;
    // A section with a negative build gets neither a title nor the check for a copy; its table
    // follows the head directly, which already ends with a blank line.
    if (section.build >= 0) {
        if (section.copy) {
            return format_text("\n%s: %s, not compared again\n", section.name.c_str(),
                               comparison_copy_text(section).c_str());
        }
        text += format_text(
            "\n%s (old: %s, %s; new: %s, %s)\n", section.name.c_str(),
            threads_text(section.old_threads).c_str(), time_text(section.old_time).c_str(),
            threads_text(section.new_threads).c_str(), time_text(section.new_time).c_str());
    }
    text += column_heads(c);
    for (const CompareFigure& figure : section.figures) {
        text += figure_line(c, figure);
    }
    return text;
}

// Moved kernels are the faster and the slower ones added up: 2 faster and 3 slower of 24 compared
// read "5 of 24". Those within noise are counted apart, and only after a rank test.
std::string tally(const Comparison& c) {
    const CompareTally& k = c.kernels;
    switch (c.judgement) {
        case COMPARE_PAIR:
            return format_text("Kernels that moved by more than %g %%: %i of %i (%i faster, %i "
                               "slower).\n",
                               c.percent, k.faster + k.slower, k.compared, k.faster, k.slower);
        case COMPARE_TOO_FEW:
            return format_text("Kernels whose medians moved by more than %g %%: %i of %i (%i "
                               "faster, %i slower); too few records to tell noise from change.\n",
                               c.percent, k.faster + k.slower, k.compared, k.faster, k.slower);
        case COMPARE_TESTED:
            break;
    }
    return format_text("Kernels that moved by more than %g %% with p < %g: %i of %i (%i faster, %i "
                       "slower); within noise: %i.\n",
                       c.percent, c.alpha, k.faster + k.slower, k.compared, k.faster, k.slower,
                       k.noise);
}

// The names joined by ", "; none when there is none.
std::string names_text(const std::vector<std::string>& names, const char* none) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return names.empty() ? none : text;
}

std::string closing(const Comparison& c) {
    const char* plural = c.judgement == COMPARE_PAIR ? "record" : "records";
    std::string text =
        format_text("\nOnly in the old %s: %s\n", plural, names_text(c.only_old, "none").c_str());
    text += format_text("Only in the new %s: %s\n", plural, names_text(c.only_new, "none").c_str());
    // The pairs hold pointers, so the name lists are not copied. The type written out for the
    // first element is what lets the compiler deduce that of the list.
    for (const auto& [role, some] :
         {std::pair<const char*, const std::vector<std::string>*>{"old", &c.some_old},
          {"new", &c.some_new}}) {
        if (!some->empty()) {
            text += format_text("In only some of the %s records, not compared: %s\n", role,
                                names_text(*some, "").c_str());
        }
    }
    // Without a compared kernel the tally would read "0 of 0", so the reason takes its place.
    if (c.kernels.compared == 0) {
        return text + format_text("No run type is in %s records: no kernel was compared.\n",
                                  c.judgement == COMPARE_PAIR ? "both" : "all");
    }
    return text + tally(c);
}

} // namespace

std::string export_text(const Comparison& comparison, const Verdict& verdict) {
    std::string text = head(comparison);
    for (const CompareSection& section : comparison.sections) {
        text += section_text(comparison, section);
    }
    // The full stops are added here, so the verdict's summary and method are expected to come
    // without one.
    return text + closing(comparison) + "\nVerdict: " + verdict.summary + ".\nDecided by the " +
           verdict.method + ".\n";
}
