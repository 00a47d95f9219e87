#include "export_csv.h"

#include "table_export.h"

#include <cstdio>

namespace {

std::string spread_number(const CompareSpread& spread, double value) {
    return spread.count >= 2 ? export_number(value) : std::string();
}

std::string figure_name(const CompareFigure& figure) {
    if (figure.kernel < 0) {
        return figure.label;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%3i.", figure.kernel + 1);
    return number;
}

ExportCells figure_cells(const CompareSection& section, const CompareFigure& figure) {
    return {section.name,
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

} // namespace

std::string export_csv(const Comparison& comparison) {
    std::string text =
        export_csv_line({"section", "figure", "kernel", "old", "new", "new_over_old", "p", "mark",
                         "old_cv", "old_min", "old_max", "new_cv", "new_min", "new_max"});
    for (const CompareSection& section : comparison.sections) {
        if (section.copy) {
            ExportCells cells(14);
            cells[0] = section.name;
            cells[1] = "copy";
            cells[7] = comparison_copy_text(section);
            text += export_csv_line(cells);
            continue;
        }
        for (const CompareFigure& figure : section.figures) {
            text += export_csv_line(figure_cells(section, figure));
        }
    }
    return text;
}
