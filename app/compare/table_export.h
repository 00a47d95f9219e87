// The cells of the tables in the forms a review or a spreadsheet takes: CSV and Markdown. The
// comparison's exporters and the fleet share them, so both encode and guard cells alike.
#ifndef TAMREL_APP_COMPARE_TABLE_EXPORT_H
#define TAMREL_APP_COMPARE_TABLE_EXPORT_H

#include <string>
#include <vector>

using ExportCells = std::vector<std::string>;

// One CSV line, one field per cell (empty ones too): a cell is quoted when it holds a separator,
// a quote or a line end, or begins with the ' of export_csv_text; quotes are doubled.
std::string export_csv_line(const ExportCells& cells);
// A text cell from a record: one that a spreadsheet would run as a formula (it begins with
// =, +, -, @, a tab or a carriage return) gets a ' in front, which spreadsheets take as "text".
// Numbers written by export_number are not passed through it (a negative number stays one).
std::string export_csv_text(const std::string& text);
// One Markdown table row: cells between bars, with the bars and backslashes in them escaped.
std::string export_markdown_row(const ExportCells& cells);
// A text from the records or the command line as Markdown shows it literally within a line (a
// list item or a quote): the characters that Markdown would take as emphasis, code, links or
// table cells get a backslash, and < and & become entities.
std::string export_markdown_text(const std::string& text);
// The line under a Markdown table's head; right says which columns are right-aligned.
std::string export_markdown_rule(const std::vector<bool>& right);
// A number at full precision (the shortest text that reads back as the same double); empty when
// it is not finite.
std::string export_number(double value);

#endif
