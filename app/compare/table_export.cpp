/*
 * Builds CSV and Markdown output as plain strings, with no state kept between calls. For CSV the
 * caller passes a record's text through export_csv_text first, and export_csv_line then quotes the
 * result where needed. Markdown differs: export_markdown_row does its own escaping, so text
 * already passed through export_markdown_text would have its new backslashes escaped again.
 */
#include "table_export.h"

#include <charconv>
#include <cmath>
#include <cstring>

std::string export_csv_line(const ExportCells& cells) {
    std::string line;
    for (size_t index = 0; index < cells.size(); ++index) {
        const std::string& cell = cells[index];
        line += index == 0 ? "" : ",";
        if (cell.find_first_of(",\"\r\n") == std::string::npos &&
            (cell.empty() || cell[0] != '\'')) {
            line += cell;
            continue;
        }
        line += '"';
        for (const char c : cell) {
            line += c == '"' ? "\"\"" : std::string(1, c);
        }
        line += '"';
    }
    return line + "\n";
}

std::string export_csv_text(const std::string& text) {
    // strchr also finds the terminating null of its search string, so a text that begins with a
    // null character has to be excluded first.
    return !text.empty() && text[0] != '\0' && std::strchr("=+-@\t\r", text[0]) != nullptr
               ? "'" + text
               : text;
}

std::string export_markdown_row(const ExportCells& cells) {
    std::string row = "|";
    for (const std::string& cell : cells) {
        row += " ";
        for (const char c : cell) {
            row += c == '|' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        }
        row += " |";
    }
    return row + "\n";
}

std::string export_markdown_text(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        if (c == '<') {
            shown += "&lt;";
        } else if (c == '&') {
            shown += "&amp;";
        } else if (c != '\0' && std::strchr("\\`*_[]|~", c) != nullptr) {
            shown += std::string("\\") + c;
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string export_markdown_rule(const std::vector<bool>& right) {
    std::string rule = "|";
    for (const bool aligned_right : right) {
        rule += aligned_right ? "---:|" : "---|";
    }
    return rule + "\n";
}

std::string export_number(double value) {
    if (!std::isfinite(value)) {
        return "";
    }
    char text[64];
    // The shortest form of a double fits well within 64 characters. to_chars writes no terminator,
    // so the length comes from end.ptr.
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end.ptr);
}
