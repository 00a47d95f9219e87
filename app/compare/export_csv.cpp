/*
 * Writes a comparison and its verdict as one CSV table in which every line has the same 15
 * columns. The header comes first, then the sections in their order, one line per figure or a
 * single line for a copied section, and last the verdict's items and its result. Cells are tied to
 * the header by position alone, so a column added or moved must change in the header, in
 * figure_cells and in the numbered cells of the other lines together.
 */
#include "export_csv.h"

#include "table_export.h"

namespace {

std::string spread_number(const CompareSpread& spread, double value) {
    // The extremes and the variation have no meaning below 2 values, so the cell stays empty
    // whatever the fields hold.
    return spread.count >= 2 ? export_number(value) : std::string();
}

// A kernel's figure is its number.
std::string figure_name(const CompareFigure& figure) {
    // Kernels count from 0 inside and from 1 in the table: kernel 0 is written as 1, kernel 23 as
    // 24.
    return figure.kernel < 0 ? figure.label : std::to_string(figure.kernel + 1);
}

ExportCells figure_cells(const CompareSection& section, const CompareFigure& figure) {
    return {section.name,
            comparison_threads_text(section),
            figure_name(figure),
            export_csv_text(figure.kernel_name),
            export_number(figure.old_median),
            export_number(figure.new_median),
            export_number(figure.ratio),
            export_number(figure.p),
            comparison_mark_text(figure),
            spread_number(figure.old_spread, figure.old_spread.variation),
            spread_number(figure.old_spread, figure.old_spread.minimum),
            spread_number(figure.old_spread, figure.old_spread.maximum),
            spread_number(figure.new_spread, figure.new_spread.variation),
            spread_number(figure.new_spread, figure.new_spread.minimum),
            spread_number(figure.new_spread, figure.new_spread.maximum)};
}

// A judged score or kernel: its medians, ratio, (adjusted) p and whether it is slower.
ExportCells verdict_cells(const Comparison& c, const VerdictItem& item) {
    // The item holds indexes, not a copy of the figure, so the verdict must have been made from
    // this same comparison.
    const CompareFigure& figure = c.sections[item.section].figures[item.figure];
    ExportCells cells(15);
    cells[0] = "Verdict";
    cells[2] = export_csv_text(item.name);
    cells[4] = export_number(figure.old_median);
    cells[5] = export_number(figure.new_median);
    cells[6] = export_number(item.ratio);
    // The p column holds the adjusted p here, but the figure's own p in the lines above, so the
    // two can differ for one kernel.
    cells[7] = export_number(item.adjusted_p);
    cells[8] = item.slower ? "slower" : "not slower";
    return cells;
}

std::string verdict_lines(const Comparison& c, const Verdict& verdict) {
    std::string text;
    for (const auto* items : {&verdict.scores, &verdict.kernels}) {
        for (const VerdictItem& item : *items) {
            text += export_csv_line(verdict_cells(c, item));
        }
    }
    ExportCells result(15);
    result[0] = "Verdict";
    result[2] = "Result";
    result[3] = verdict.method;
    result[8] = verdict_outcome_text(verdict.outcome);
    return text + export_csv_line(result);
}

} // namespace

std::string export_csv(const Comparison& comparison, const Verdict& verdict) {
    std::string text = export_csv_line({"section", "threads", "figure", "kernel", "old", "new",
                                        "new_over_old", "p", "mark", "old_cv", "old_min", "old_max",
                                        "new_cv", "new_min", "new_max"});
    for (const CompareSection& section : comparison.sections) {
        if (section.copy) {
            ExportCells cells(15);
            cells[0] = section.name;
            cells[1] = comparison_threads_text(section);
            cells[2] = "copy";
            cells[8] = comparison_copy_text(section);
            text += export_csv_line(cells);
            // A copied section ends here, so its figures are not written even if it holds some.
            continue;
        }
        for (const CompareFigure& figure : section.figures) {
            text += export_csv_line(figure_cells(section, figure));
        }
    }
    return text + verdict_lines(comparison, verdict);
}
