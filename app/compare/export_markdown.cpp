/*
 * Builds the Markdown form of a comparison as one string: a heading with the outcome and record
 * counts, lines for the judged scores, the warnings as quotes, then the figures. head_cells
 * settles which columns exist, and figure_cells repeats its conditions on the spread flag and the
 * judgement, so that rows and head have equally many cells. One table function runs twice with
 * different predicates: the figures of no single kernel stand in the open, those of the kernels in
 * a collapsed block.
 */
#include "export_markdown.h"

#include "table_export.h"

#include <cmath>
#include <cstdio>

namespace {

// A negative kernel index marks a figure that belongs to no single kernel. Kernel indexes count
// from 0 but are shown from 1, so index 0 becomes "1." followed by the name, if there is one.
std::string figure_name(const CompareFigure& figure) {
    if (figure.kernel < 0) {
        return figure.label;
    }
    const std::string number = std::to_string(figure.kernel + 1) + ".";
    return figure.kernel_name.empty() ? number : number + " " + figure.kernel_name;
}

// Each head needs its flag in right at the same position, or the rule under the table no longer
// fits the columns. With spreads and a tested judgement this makes 6 + 4 + 1 + 1 = 12 columns,
// without both 7.
ExportCells head_cells(const Comparison& c, std::vector<bool>* right) {
    const bool pair = c.judgement == COMPARE_PAIR;
    ExportCells heads = {
        "Run",    "Threads", "Figure", pair ? "Old" : "Old median", pair ? "New" : "New median",
        "New/old"};
    *right = {false, true, false, true, true, true};
    if (c.spread) {
        heads.insert(heads.end(), {"Old CV", "Old min-max", "New CV", "New min-max"});
        right->insert(right->end(), {true, true, true, true});
    }
    if (c.judgement == COMPARE_TESTED) {
        heads.emplace_back("p");
        right->push_back(true);
    }
    heads.emplace_back("Mark");
    right->push_back(false);
    return heads;
}

// The order and the two conditions must stay those of head_cells; a column added there needs its
// cell here.
ExportCells figure_cells(const Comparison& c, const CompareSection& section,
                         const CompareFigure& figure) {
    ExportCells cells = {section.name,
                         comparison_threads_text(section),
                         figure_name(figure),
                         comparison_value_text(figure.kind, figure.old_median),
                         comparison_value_text(figure.kind, figure.new_median),
                         comparison_ratio_text(figure.ratio)};
    if (c.spread) {
        cells.insert(cells.end(), {comparison_variation_text(figure.old_spread),
                                   comparison_range_text(figure.kind, figure.old_spread),
                                   comparison_variation_text(figure.new_spread),
                                   comparison_range_text(figure.kind, figure.new_spread)});
    }
    if (c.judgement == COMPARE_TESTED) {
        cells.push_back(comparison_p_text(figure.p));
    }
    cells.push_back(comparison_mark_text(figure));
    return cells;
}

// A copy names only what it copies.
ExportCells copy_cells(size_t columns, const CompareSection& section) {
    // Sized by the head, so the row stays complete whichever optional columns are on; the copy's
    // text lands in the last one, under Mark.
    ExportCells cells(columns);
    cells[0] = section.name;
    cells[1] = comparison_threads_text(section);
    cells[2] = "copy";
    cells.back() = comparison_copy_text(section);
    return cells;
}

// One line per judged score: its ratio, p, records per side and verdict.
std::string score_line(const VerdictItem& item) {
    return "- **" + export_markdown_text(item.name) + "**: new/old " +
           comparison_ratio_text(item.ratio) + ", " + verdict_p_text(item.adjusted_p) + ", " +
           std::to_string(item.old_count) + " against " + std::to_string(item.new_count) +
           " records: " + (item.slower ? "**slower**" : "not slower") + "\n";
}

std::string summary(const Verdict& verdict) {
    std::string text;
    for (const VerdictItem& item : verdict.scores) {
        text += score_line(item);
    }
    // Kernels get a line only when slower; the count below accounts for the others.
    for (const VerdictItem& item : verdict.kernels) {
        if (item.slower) {
            text += score_line(item);
        }
    }
    if (verdict.settings.kernels) {
        text += "- Kernels judged: " + std::to_string(verdict.kernels.size()) +
                ", with Holm's correction\n";
    }
    // The extra line break ends the list; without the blank line Markdown would draw the verdict
    // into the last bullet.
    return text + "\n**Verdict**: " + export_markdown_text(verdict.summary) + ".\n\n" +
           "Decided by the " + export_markdown_text(verdict.method) + ".\n";
}

// The rows of the figures that chosen picks, under the table's head.
template <typename Choice>
std::string table(const Comparison& comparison, const ExportCells& heads,
                  const std::vector<bool>& right, Choice chosen) {
    std::string text = export_markdown_row(heads) + export_markdown_rule(right);
    for (const CompareSection& section : comparison.sections) {
        if (section.copy) {
            // A copied section has no figures to test, so a null pointer asks the predicate
            // whether this table takes copies.
            text += chosen(nullptr) ? export_markdown_row(copy_cells(heads.size(), section)) : "";
            continue;
        }
        for (const CompareFigure& figure : section.figures) {
            if (chosen(&figure)) {
                text += export_markdown_row(figure_cells(comparison, section, figure));
            }
        }
    }
    return text;
}

// The noise count and the p threshold are named only where the rank test ran.
std::string kernel_summary(const Comparison& c) {
    const CompareTally& k = c.kernels;
    return std::to_string(k.compared) + " compared, " + std::to_string(k.faster) + " faster, " +
           std::to_string(k.slower) + " slower" +
           (c.judgement == COMPARE_TESTED ? ", " + std::to_string(k.noise) + " within noise" : "") +
           " (marked by the threshold" +
           (c.judgement == COMPARE_TESTED ? " and p < " + comparison_general_text(c.alpha) : "") +
           ", each kernel on its own)";
}

} // namespace

std::string export_markdown(const Comparison& comparison, const Verdict& verdict) {
    std::vector<bool> right;
    const ExportCells heads = head_cells(comparison, &right);
    std::string text =
        "## Benchmark comparison: " + std::string(verdict_outcome_text(verdict.outcome)) + "\n\n" +
        std::to_string(comparison.old_side->records.size()) + " old against " +
        std::to_string(comparison.new_side->records.size()) + " new records.\n\n";
    text += summary(verdict);
    if (!comparison.warnings.empty()) {
        text += "\n";
        for (const std::string& warning : comparison.warnings) {
            text += "> " + export_markdown_text(warning) + "\n";
        }
    }
    // Accepting null here, and refusing it in the second table, lists each copied section exactly
    // once.
    text += "\n" + table(comparison, heads, right, [](const CompareFigure* figure) {
                return figure == nullptr || figure->kernel < 0;
            });
    if (comparison.kernels.compared == 0) {
        return text;
    }
    // The blank line after the summary tag matters: without it Markdown would treat the table as
    // part of the HTML block and show its raw text.
    return text + "\n<details>\n<summary>Kernels: " + kernel_summary(comparison) +
           "</summary>\n\n" +
           table(comparison, heads, right,
                 [](const CompareFigure* figure) {
                     return figure != nullptr && figure->kernel >= 0;
                 }) +
           "\n</details>\n";
}
