#include "export_markdown.h"

#include "table_export.h"

#include <cstdio>

namespace {

std::string figure_name(const CompareFigure& figure) {
    if (figure.kernel < 0) {
        return figure.label;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%3i.", figure.kernel + 1);
    return figure.kernel_name.empty() ? number : number + (" " + figure.kernel_name);
}

ExportCells head_cells(const Comparison& c, std::vector<bool>* right) {
    const bool pair = c.judgement == COMPARE_PAIR;
    ExportCells heads = {"Run", "Figure", pair ? "Old" : "Old median", pair ? "New" : "New median",
                         "New/old"};
    *right = {false, false, true, true, true};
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

ExportCells figure_cells(const Comparison& c, const CompareSection& section,
                         const CompareFigure& figure) {
    ExportCells cells = {
        section.name, figure_name(figure), comparison_value_text(figure.kind, figure.old_median),
        comparison_value_text(figure.kind, figure.new_median), comparison_ratio_text(figure.ratio)};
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
    ExportCells cells(columns);
    cells[0] = section.name;
    cells[1] = "copy";
    cells.back() = comparison_copy_text(section);
    return cells;
}

} // namespace

std::string export_markdown(const Comparison& comparison) {
    std::vector<bool> right;
    const ExportCells heads = head_cells(comparison, &right);
    std::string text = export_markdown_row(heads) + export_markdown_rule(right);
    for (const CompareSection& section : comparison.sections) {
        if (section.copy) {
            text += export_markdown_row(copy_cells(heads.size(), section));
            continue;
        }
        for (const CompareFigure& figure : section.figures) {
            text += export_markdown_row(figure_cells(comparison, section, figure));
        }
    }
    return text;
}
