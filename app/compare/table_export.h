// The comparison table in the forms a review or a spreadsheet takes: CSV and Markdown.
#ifndef TAMREL_APP_COMPARE_TABLE_EXPORT_H
#define TAMREL_APP_COMPARE_TABLE_EXPORT_H

#include <string>
#include <vector>

using ExportCells = std::vector<std::string>;

// One CSV line: cells quoted when they hold a separator, a quote or a line end (quotes doubled).
std::string export_csv_line(const ExportCells& cells);
// One Markdown table row: cells between bars, with the bars and backslashes in them escaped.
std::string export_markdown_row(const ExportCells& cells);
// The line under a Markdown table's head; right says which columns are right-aligned.
std::string export_markdown_rule(const std::vector<bool>& right);
// A number at full precision (the shortest text that reads back as the same double); empty when
// it is not finite.
std::string export_number(double value);

#endif
