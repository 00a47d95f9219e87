// The page follows the report's look: the library's palette, the same red for what is worse,
// and a chart that is an SVG drawing in a fixed coordinate space, so it scales with the page
// and needs no script, font or file of its own.
#include "fleet_html.h"

#include "brellwin/tamrel_benchmark/palette.h"
#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Builds the whole fleet page as one string and hands it to the library's writer. The ranked table
// comes in finished: the HTML table and the chart both walk its rows in the order given and take a
// row's rank from its position, so nothing here sorts or judges outliers. Texts taken from
// records, paths and warnings pass through the escaper on their way into the markup, while
// coordinates are formatted as plain numbers. One scale, worked out from the largest score, places
// the bars, the median line and the outlier bound, so they can be compared by eye.
constexpr char TITLE[] = "Brellwin Tamrel benchmark fleet";
constexpr char BAR_COLOUR[] = TB_PALETTE_BLUE;
constexpr char OUTLIER_COLOUR[] = TB_PALETTE_WORSE;
constexpr char TEXT_COLOUR[] = TB_PALETTE_TEXT;
constexpr char GRID_COLOUR[] = TB_PALETTE_GRID;
constexpr char STRIPE_COLOUR[] = TB_PALETTE_STRIPE;
constexpr char MEDIAN_COLOUR[] = TB_PALETTE_DARK_GREY;

// The palette macros must be string literals, since they are joined with their neighbours here.
// The class names are repeated by hand in the functions that write the rows, warnings and chart,
// so rename them in both places.
constexpr char STYLE[] =
    "body { font-family: sans-serif; color: " TB_PALETTE_TEXT "; margin: 2em; }\n"
    "table { border-collapse: collapse; margin-bottom: 2em; }\n"
    "th { background-color: " TB_PALETTE_BLUE "; color: " TB_PALETTE_LIGHT_TEXT
    "; padding: 4px 8px; text-align: left; }\n"
    "td { border: 1px solid " TB_PALETTE_BLUE "; padding: 3px 8px; }\n"
    "td.number { text-align: right; }\n"
    "tr.outlier td { color: " TB_PALETTE_WORSE "; font-weight: bold; }\n"
    "tr.refused td { color: " TB_PALETTE_NOTE "; }\n"
    "p.warning { color: " TB_PALETTE_WORSE "; }\n"
    "svg.fleet_chart { width: 100%; max-width: 1000px; height: auto; }\n";

// Layout of the chart, in viewBox units: the record's name, the bar, its value and ratio.
constexpr double WIDTH = 840.0;
// Names are anchored at their end, so they grow leftwards from here and stay 8 units clear of the
// bars; the values start the same distance after the longest bar.
constexpr double NAME_RIGHT = 236.0;
constexpr double BAR_LEFT = 244.0;
constexpr double BAR_RIGHT = 680.0;
constexpr double VALUE_LEFT = 688.0;
constexpr double TITLE_BASELINE = 18.0;
constexpr double ROWS_TOP = 34.0;
constexpr double ROW_HEIGHT = 22.0;
constexpr double BAR_HEIGHT = 14.0;
// Has to hold the two labels below the rows, whose baselines are 16 and 32 units down.
constexpr double BOTTOM_MARGIN = 40.0;
constexpr size_t MAX_NAME_CHARACTERS = 36;

// Through the library's escaper, so the page escapes as the benchmark's reports do.
std::string escaped(const std::string& text) {
    // The first call has no buffer and only measures. The second gets length + 1 because the
    // terminating null lands on the one the string already keeps after its characters.
    size_t length = 0;
    tb_html_escape(text.c_str(), nullptr, 0, &length);
    std::string out(length, '\0');
    tb_html_escape(text.c_str(), out.data(), length + 1, nullptr);
    return out;
}

// Takes plain text, not markup: whatever is passed gets escaped. The flag only selects the
// right-aligned class.
std::string cell(const std::string& text, bool number = false) {
    return std::string(number ? "<td class=\"number\">" : "<td>") + escaped(text) + "</td>";
}

std::string number_text(int decimals, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The shortest text that reads back as the same number, for the data attributes.
std::string exact_text(double value) {
    char text[64];
    // to_chars writes no terminating null, so the string is built from the range it filled.
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end.ptr);
}

// The name a record goes by in the chart: its file's name without the folder and ".json",
// after its host where the file's name does not hold it; cut to fit its column.
std::string chart_name(const FleetRow& row) {
    const std::string& path = row.entry->path;
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    // The size test leaves a file called just ".json" with its name instead of an empty one.
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) {
        name.erase(name.size() - 5);
    }
    const std::string& host = row.entry->record.host;
    // Tells apart files of the same name from different hosts: "runs/a.json" from host "box1"
    // becomes "box1: a".
    if (!host.empty() && name.find(host) == std::string::npos) {
        name = host + ": " + name;
    }
    size_t characters = 0;
    for (size_t at = 0; at < name.size(); ++at) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the cut
        // falls before the first byte of the 37th character and never inside one. A name of
        // exactly 36 characters stays whole.
        if ((static_cast<unsigned char>(name[at]) & 0xC0) != 0x80 &&
            ++characters > MAX_NAME_CHARACTERS) {
            return name.substr(0, at) + "...";
        }
    }
    return name;
}

std::string table_html(const FleetTable& table) {
    std::string html =
        "<table>\n<tr><th>Rank</th><th>Score</th><th>Ratio</th><th>Build</th><th>Mode</th>"
        "<th>Threads</th><th>Overall</th>"
        "<th>Optimized</th><th>Single core</th><th>Multi core</th><th>Flag</th>"
        "<th>Host</th><th>Processor</th><th>Comment</th><th>File</th></tr>\n";
    for (size_t index = 0; index < table.rows.size(); ++index) {
        const FleetRow& row = table.rows[index];
        const Record& record = row.entry->record;
        html += row.outlier ? "<tr class=\"outlier\">" : "<tr>";
        // The cells must keep the order of the header's 15 columns. The build indexes the name
        // array directly, so it has to be a valid build number.
        html += cell(std::to_string(index + 1), true) + cell(fleet_score_text(row.score), true) +
                cell(fleet_ratio_text(row.ratio), true) + cell(TB_OPTIMIZATION_NAMES[row.build]) +
                cell(fleet_mode_text(record)) + cell(fleet_threads_text(record), true) +
                cell(fleet_score_text(record.builds[TB_NON_OPTIMIZED].score), true) +
                cell(fleet_score_text(record.builds[TB_OPTIMIZED].score), true) +
                cell(fleet_score_text(fleet_run_score(record, TB_RUN_SINGLE_CORE)), true) +
                cell(fleet_score_text(fleet_run_score(record, TB_RUN_MULTI_CORE)), true) +
                cell(row.outlier ? "outlier" : "") +
                cell(record.host.empty() ? "unknown" : record.host) + cell(record.cpu_name) +
                cell(record.comment) + cell(row.entry->path) + "</tr>\n";
    }
    for (const FleetProblem& problem : table.refused) {
        const std::string refusal = fleet_refusal(problem);
        // The spans add up to the header's 15 columns: 10 for the reason, 1 for the flag, 3 empty
        // and 1 for the file. A new column means changing them too.
        html += "<tr class=\"refused\"><td colspan=\"10\">" + refusal + ": " +
                escaped(problem.reason) + "</td>" + cell(refusal) + "<td colspan=\"3\"></td>" +
                cell(problem.entry->path) + "</tr>\n";
    }
    return html + "</table>\n";
}

// Units of width per point of score: with a largest score of 872, the 436 units between the bar
// edges give 0.5. Without a usable score it returns 0, which also makes the chart leave out the
// median and bound lines.
double bar_scale(const FleetTable& table) {
    double largest = 0.0;
    for (const FleetRow& row : table.rows) {
        if (std::isfinite(row.score) && row.score > largest) {
            largest = row.score;
        }
    }
    return largest > 0.0 ? (BAR_RIGHT - BAR_LEFT) / largest : 0.0;
}

// The extra text goes into the tag as it is, so it must be ready-made attributes with a leading
// space, or empty.
std::string vertical_line(double x, double top, double bottom, const char* colour,
                          const char* extra) {
    return "<line x1=\"" + number_text(2, x) + "\" y1=\"" + number_text(1, top) + "\" x2=\"" +
           number_text(2, x) + "\" y2=\"" + number_text(1, bottom) + "\" stroke=\"" + colour +
           "\" stroke-width=\"1\"" + extra + "/>\n";
}

std::string chart_row(const FleetRow& row, size_t index, double scale) {
    // The row at index 2 starts at 34 + 2 * 22 = 78 and its text sits at 78 + 11 + 4 = 93; the 4
    // lowers the baseline so that the letters look centred.
    const double top = ROWS_TOP + ROW_HEIGHT * static_cast<double>(index);
    const double middle = top + ROW_HEIGHT / 2.0 + 4.0;
    const char* colour = row.outlier ? OUTLIER_COLOUR : BAR_COLOUR;
    std::string svg;
    // Drawn first because SVG paints later elements over earlier ones; after the bar, the stripe
    // would cover it.
    if (index % 2 == 1) {
        svg += "<rect x=\"0\" y=\"" + number_text(1, top) + "\" width=\"" + number_text(0, WIDTH) +
               "\" height=\"" + number_text(1, ROW_HEIGHT) + "\" fill=\"" + STRIPE_COLOUR +
               "\"/>\n";
    }
    svg += "<text x=\"" + number_text(1, NAME_RIGHT) + "\" y=\"" + number_text(1, middle) +
           "\" text-anchor=\"end\" fill=\"" + colour + "\">" + escaped(chart_name(row)) +
           "</text>\n";
    // A width must be a number and not negative, so a row without such a score keeps its name and
    // value but gets no bar.
    if (std::isfinite(row.score) && row.score > 0.0) {
        svg += "<rect class=\"" + std::string(row.outlier ? "bar outlier" : "bar") +
               "\" data-rank=\"" + std::to_string(index + 1) + "\" data-score=\"" +
               exact_text(row.score) + "\" x=\"" + number_text(1, BAR_LEFT) + "\" y=\"" +
               number_text(1, top + (ROW_HEIGHT - BAR_HEIGHT) / 2.0) + "\" width=\"" +
               number_text(2, row.score * scale) + "\" height=\"" + number_text(1, BAR_HEIGHT) +
               "\" fill=\"" + colour + "\"/>\n";
    }
    svg += "<text x=\"" + number_text(1, VALUE_LEFT) + "\" y=\"" + number_text(1, middle) +
           "\" fill=\"" + colour + "\">" +
           escaped(fleet_score_text(row.score) + "  x" + fleet_ratio_text(row.ratio)) +
           (row.outlier ? "  outlier" : "") + "</text>\n";
    return svg;
}

std::string chart_svg(const FleetTable& table) {
    // Three rows end at 34 + 3 * 22 = 100, which makes the drawing 140 high.
    const double rows_bottom = ROWS_TOP + ROW_HEIGHT * static_cast<double>(table.rows.size());
    const double height = rows_bottom + BOTTOM_MARGIN;
    const double scale = bar_scale(table);
    std::string svg = "<svg class=\"fleet_chart\" xmlns=\"http://www.w3.org/2000/svg\" "
                      "viewBox=\"0 0 " +
                      number_text(0, WIDTH) + " " + number_text(0, height) +
                      "\" role=\"img\" font-family=\"sans-serif\" font-size=\"12\" fill=\"" +
                      TEXT_COLOUR + "\">\n";
    svg += "<title>Scores of the fleet, ranked; outliers in red</title>\n";
    svg += "<text x=\"" + number_text(1, BAR_LEFT) + "\" y=\"" + number_text(1, TITLE_BASELINE) +
           "\" font-weight=\"bold\">Score, ranked; ratio to the fleet's median</text>\n";
    for (size_t index = 0; index < table.rows.size(); ++index) {
        svg += chart_row(table.rows[index], index, scale);
    }
    // The lines follow the rows so that stripes and bars do not hide them.
    svg += vertical_line(BAR_LEFT, ROWS_TOP, rows_bottom, GRID_COLOUR, "");
    // A fleet without a median has NaN here and gets neither line. With a scale of 0.5, a median
    // of 600 lands at 244 + 300 = 544.
    if (std::isfinite(table.median) && scale > 0.0) {
        const double median_x = BAR_LEFT + table.median * scale;
        svg += vertical_line(median_x, ROWS_TOP, rows_bottom, MEDIAN_COLOUR, "");
        svg += "<text x=\"" + number_text(2, median_x) + "\" y=\"" +
               number_text(1, rows_bottom + 16.0) + "\" text-anchor=\"middle\">median</text>\n";
        // False for NaN as well as for a bound of 0 or less, which would fall on or left of the
        // bars' starting edge. Its label sits lower than the median's so that the two do not
        // overlap when the lines are close.
        if (table.bound > 0.0) {
            const double bound_x = BAR_LEFT + table.bound * scale;
            svg += vertical_line(bound_x, ROWS_TOP, rows_bottom, OUTLIER_COLOUR,
                                 " stroke-dasharray=\"4 3\"");
            svg += "<text x=\"" + number_text(2, bound_x) + "\" y=\"" +
                   number_text(1, rows_bottom + 32.0) + "\" text-anchor=\"middle\" fill=\"" +
                   OUTLIER_COLOUR + "\">outlier bound</text>\n";
        }
    }
    return svg + "</svg>\n";
}

} // namespace

std::string fleet_html(const FleetTable& table) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>" +
                       std::string(TITLE) + "</title>\n<style>\n" + STYLE +
                       "</style>\n</head>\n<body>\n<h1>" + TITLE + "</h1>\n";
    html +=
        "<p>" + std::to_string(table.rows.size()) +
        " records, ranked by score (the overall score; for a Manual benchmark its Manual "
        "run's score; of the Optimized build where only that one has a score, as Build "
        "says" +
        std::string(fleet_has_sweep(table) ? "; for a sweep its score at its highest count" : "") +
        ") and its ratio to the median.</p>\n";
    for (const std::string& line : table.warnings) {
        html += "<p class=\"warning\">" + escaped(line) + "</p>\n";
    }
    html += table_html(table);
    html += "<p>" + escaped(fleet_summary_line(table)) + "</p>\n";
    html += "<p>" + escaped(fleet_count_line(table)) + "</p>\n";
    html += chart_svg(table);
    return html + "</body>\n</html>\n";
}

int fleet_write_html(const char* path, const FleetTable& table) {
    const std::string page = fleet_html(table);
    return tb_write_report_file(path, page.data(), page.size());
}
