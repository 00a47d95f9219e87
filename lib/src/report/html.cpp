// The HTML report: one self-contained page with an embedded style sheet, written in one pass
// with tab indentation and LF line ends, ending in the kernel speed charts and, when the
// benchmark's record is given, the engine builds it ran with. Every text from the records is
// escaped.
#include "html.h"

#include "writers.h"

#include "brellwin/tamrel_benchmark/palette.h"
#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "chart.h"
#include "repetitions.h"
#include "report_file.h"
#include "scaling.h"
#include "tables.h"
#include "topology_section.h"

#include <cerrno>

namespace tamrel {

namespace {

// Turns one benchmark result into markup by walking it top to bottom while writing straight to the
// open file; nothing is buffered or revisited. Both entry points, html_write and
// tb_repetitions_print_html, end in write_html_file, which opens the file, runs write_page and
// returns what closing reports. The functions between them share one HtmlWriter, whose depth is
// the current nesting, so each open_element needs its close_element in reverse order. Record texts
// pass through html_write_escaped, while tags, attributes and style rules are constants printed as
// they stand. tb_html_escape applies the same character table to a caller's buffer.
constexpr char HTML_NAMESPACE[] = "http://www.w3.org/1999/xhtml";
// The page's texts (the comment, the processor name) are UTF-8; declared first in the head, it
// keeps a browser that falls back to a legacy encoding for local files from showing mojibake.
constexpr char CHARSET_DECLARATION[] = "<meta charset=\"utf-8\">";
constexpr char TITLE[] = "Brellwin Tamrel benchmark results";
constexpr char BANNER[] = "Brellwin Tamrel benchmark";
constexpr char OVERALL_LABEL[] = "Overall score";
constexpr char OPTIMIZED_LABEL[] = "Optimized score";
constexpr char OPTIMIZED_RATIO_LABEL[] = "Optimized ratio x";
constexpr char MP_RATIO_LABEL[] = "MP ratio x";
// The star takes its number of decimals from an int argument that has to come before the value.
constexpr char SCORE_FORMAT[] = "%.*f";
constexpr char MISSING_SCORE[] = "N/A";
constexpr char MISSING_RATIO[] = "-";
constexpr char KERNEL_NUMBER_FORMAT[] = "%i.";

constexpr char THIN_FONT[] = "class=\"thin_font\"";
constexpr char BUILDS_SECTION[] = "id=\"engine_builds\" style=\"margin-top: 2.5em;\"";
constexpr char BUILDS_TITLE[] = "Engine builds";
constexpr char NO_TARGET[] = "none";
const char* const BUILD_COLUMNS[] = {"Build", "Instruction-set target", "Architecture", "Flags"};
constexpr char WIDE_VALUE[] = "colspan=\"4\"";

// Both strings are printed unescaped: a style element's content is raw text, so character
// references in place of the font names' quotes would not be decoded there.
struct StyleRule {
    const char* selector;
    const char* declarations;
};

// Text alignment is inherited, so the rules work as layers: the container centres the headings,
// table and p turn back to left, and the tile divs centre their scores again inside the table.
const StyleRule STYLE_SHEET[] = {
    {"body", "font-family: system-ui, -apple-system, \"Segoe UI\", Roboto, \"Helvetica Neue\", "
             "Arial, \"Noto Sans\", \"Liberation Sans\", sans-serif, \"Apple Color Emoji\", "
             "\"Segoe UI Emoji\", \"Segoe UI Symbol\", \"Noto Color Emoji\""},
    {".container", "margin-left: auto; margin-right: auto; min-width: 30em; max-width: 50em; "
                   "text-align: center;"},
    {".thin_font", "font-weight: 300; margin: auto;"},
    {".white_on_blue", "background-color: " TB_PALETTE_BLUE "; color: " TB_PALETTE_LIGHT_TEXT ";"},
    {".white_on_grey", "background-color: " TB_PALETTE_GREY "; color: " TB_PALETTE_LIGHT_TEXT ";"},
    {"table.blue_border td", "border: 1px solid " TB_PALETTE_BLUE ";"},
    {"table.grey_border td", "border: 1px solid " TB_PALETTE_GREY ";"},
    {"h1", "font-size: 5em;"},
    {"h2", "font-size: 3em;"},
    {"h3", "font-size: 1.8em;"},
    {"h4", "font-size: 1.2em;"},
    {".row_spacer", "border: none; height: 1.5em;"},
    {"table", "border-collapse: collapse; border-width: 0; width: 100%; text-align: left;"},
    {"p", "text-align: left;"},
    {".logo", "text-align: left; padding: 10px;"},
    {".no_border", "border: none;"},
    {".sub_result_div", "text-align: center; padding-bottom: 10px;"},
};

// How each build's tiles and table look; the heading text is the build's name.
struct BlockStyle {
    // Complete attribute strings, quotes included, ready to be placed after the tag name.
    const char* table_attributes;
    const char* heading_attributes;
    const char* tile_attributes;
    // True puts an empty row, given its height by the row_spacer rule, above the table's heading
    // rows.
    bool spacer_row;
};

// Indexed by build number, so the entries have to stay in the order of the optimization constants.
const BlockStyle BLOCK_STYLES[TB_OPTIMIZATION_COUNT] = {
    {"class=\"blue_border\"", "class=\"white_on_blue\"", "class=\"sub_result_div white_on_blue\"",
     true},
    {"class=\"grey_border\"", "class=\"white_on_grey\"", "class=\"sub_result_div white_on_grey\"",
     false},
};

struct Tile {
    const char* name;
    // Index into the runs of a build's result block; the tile's place on the page comes from its
    // position in TILES instead.
    int kind;
};

enum { TILE_ROWS = 2, TILES_PER_ROW = 2 };
const Tile TILES[TILE_ROWS][TILES_PER_ROW] = {
    {{"Singlecore", TB_RUN_SINGLE_CORE}, {"Multicore", TB_RUN_MULTI_CORE}},
    {{"Quadcore", TB_RUN_QUAD_CORE}, {"Workstation", TB_RUN_WORKSTATION}},
};

// Holds borrowed pointers, so the texts behind both members must outlive the loop that writes the
// rows.
struct SystemRow {
    const char* label;
    const char* value;
};

enum { SYSTEM_ROW_COUNT = 6 };

// Wide enough for any double in "%.0f" (309 digits) and the longest fixed text around it.
enum { NUMBER_TEXT_SIZE = 400 };

// Wrapping the array in a struct lets the format functions return it by value. A temporary lives
// to the end of the full expression, so format_score(x).text may go straight into a call but must
// not be kept as a pointer afterwards.
struct NumberText {
    char text[NUMBER_TEXT_SIZE];
};

NumberText format_score(double value) {
    NumberText number;
    std::snprintf(number.text, sizeof number.text, SCORE_FORMAT, tb_score_precision(value), value);
    return number;
}

// The label followed by the ratio at one decimal.
NumberText format_ratio(const char* label, double ratio) {
    NumberText number;
    // One decimal is rounded, not cut: the label "MP ratio x" with a ratio of 7.96 gives "MP ratio
    // x8.0".
    std::snprintf(number.text, sizeof number.text, "%s%.1f", label, ratio);
    return number;
}

struct HtmlWriter {
    ReportFile out;
    // Number of tabs before the next line written; open_element raises it and close_element lowers
    // it.
    int depth;
};

void indent(HtmlWriter* w) {
    for (int level = 0; level < w->depth; ++level) {
        report_check(&w->out, std::fputc('\t', w->out.file));
    }
}

// Attributes go out exactly as given, without escaping, so text from a result or record must not
// be passed here. Null leaves out the blank after the tag name as well.
void write_start_tag(HtmlWriter* w, const char* tag, const char* attributes) {
    if (attributes != nullptr) {
        report_printf(&w->out, "<%s %s>", tag, attributes);
    } else {
        report_printf(&w->out, "<%s>", tag);
    }
}

void open_element(HtmlWriter* w, const char* tag, const char* attributes = nullptr) {
    indent(w);
    write_start_tag(w, tag, attributes);
    report_printf(&w->out, "\n");
    // Raised after the tag is written, so the contents sit one tab deeper than the tag itself.
    // Nothing checks the nesting: a forgotten close_element shifts every later line and leaves the
    // element open.
    ++w->depth;
}

void close_element(HtmlWriter* w, const char* tag) {
    // Lowered before indenting, so the end tag lines up with its start tag: a div opened at depth
    // 2 has its contents at 3 tabs and its end tag at 2.
    --w->depth;
    indent(w);
    report_printf(&w->out, "</%s>\n", tag);
}

// An element on one line holding text, escaped.
void write_element(HtmlWriter* w, const char* tag, const char* attributes, const char* text) {
    indent(w);
    write_start_tag(w, tag, attributes);
    report_check(&w->out, html_write_escaped(w->out.file, text));
    report_printf(&w->out, "</%s>\n", tag);
}

void write_cell(HtmlWriter* w, const char* text) {
    write_element(w, "td", nullptr, text);
}

// Writes its own markup because write_element would escape the inner b tags and show them as text.
void write_bold_cell(HtmlWriter* w, const char* text) {
    indent(w);
    report_printf(&w->out, "<td><b>");
    report_check(&w->out, html_write_escaped(w->out.file, text));
    report_printf(&w->out, "</b></td>\n");
}

void write_head(HtmlWriter* w) {
    open_element(w, "head");
    indent(w);
    // Printed directly, as a meta element has no end tag and write_element would add one.
    report_printf(&w->out, "%s\n", CHARSET_DECLARATION);
    write_element(w, "title", nullptr, TITLE);
    open_element(w, "style");
    for (const StyleRule& rule : STYLE_SHEET) {
        indent(w);
        report_printf(&w->out, "%s { %s }\n", rule.selector, rule.declarations);
    }
    close_element(w, "style");
    close_element(w, "head");
}

void write_banner(HtmlWriter* w) {
    open_element(w, "div", "class=\"logo white_on_blue\"");
    write_element(w, "h3", THIN_FONT, BANNER);
    close_element(w, "div");
}

void write_system_table(HtmlWriter* w, const tb_result_t& result) {
    char core_count[NUMBER_TEXT_SIZE];
    std::snprintf(core_count, sizeof core_count, "%i", result.core_count);
    // Kept in named locals, like core_count, because the rows below store pointers to these texts
    // and are read later in the loop.
    const auto date = tables_field_text(result.date);
    const auto comment = tables_field_text(result.comment);
    // Filled in reading order, so the two entries on each source line become two consecutive table
    // rows: Version, Date, Compiler and so on.
    const SystemRow rows[SYSTEM_ROW_COUNT] = {
        {"Version", tables_text(result.system.version)},   {"Date", date.text},
        {"Compiler", tables_text(result.system.compiler)}, {"Logical cores", core_count},
        {"CPU name", tables_text(result.system.cpu_name)}, {"Comment", comment.text},
    };
    open_element(w, "table", "class=\"blue_border\"");
    indent(w);
    report_printf(&w->out, "<thead></thead>\n");
    open_element(w, "tbody");
    for (const SystemRow& row : rows) {
        open_element(w, "tr");
        write_cell(w, row.label);
        write_element(w, "td", WIDE_VALUE, row.value);
        close_element(w, "tr");
    }
    close_element(w, "tbody");
    close_element(w, "table");
}

// A score heading: the number (or its stand-in), a sub-line and a label.
void write_score_box(HtmlWriter* w, const char* number_tag, const char* number, const char* ratio,
                     const char* label) {
    write_element(w, number_tag, THIN_FONT, number);
    // Null and empty differ here: null omits the sub-line, while an empty string still writes an
    // empty h4 element, as happens for an optimized score without a ratio.
    if (ratio != nullptr) {
        write_element(w, "h4", THIN_FONT, ratio);
    }
    write_element(w, "h3", THIN_FONT, label);
}

void write_overall_score(HtmlWriter* w, const tb_result_t& result) {
    open_element(w, "div");
    // The overall score is that of the non-optimized build. It is printed even when it is 0,
    // unlike the optimized score, which then shows as N/A.
    write_score_box(w, "h1", format_score(result.optimizations[TB_NON_OPTIMIZED].score).text,
                    nullptr, OVERALL_LABEL);
    close_element(w, "div");
}

void write_optimized_score(HtmlWriter* w, const tb_result_t& result) {
    const tb_optimization_result_t& block = result.optimizations[TB_OPTIMIZED];
    // Formatted in advance and used only if the score is not 0. A ratio of 0 is replaced by a
    // value-initialized NumberText, whose text is the empty string.
    const NumberText score = format_score(block.score);
    // NaN compares unequal to 0, so it is shown as printed.
    const NumberText ratio =
        block.ratio != 0.0 ? format_ratio(OPTIMIZED_RATIO_LABEL, block.ratio) : NumberText{};
    open_element(w, "div");
    write_score_box(w, "h2", block.score != 0.0 ? score.text : MISSING_SCORE, ratio.text,
                    OPTIMIZED_LABEL);
    close_element(w, "div");
}

void write_tile(HtmlWriter* w, const tb_optimization_result_t& block, const Tile& tile,
                const char* attributes) {
    const tb_run_result_t& run = block.runs[tile.kind];
    // Validity decides what is shown, not the score's value, so a valid run that scored 0 shows
    // its number. A quad-core run that is not valid gives "N/A", "-" and "Quadcore"; a valid
    // single-core run gives its score, "-" and "Singlecore".
    const bool present = run.valid != 0;
    const NumberText score = format_score(run.score);
    const NumberText ratio = format_ratio(MP_RATIO_LABEL, run.ratio);
    // The single-thread run is the reference of every ratio, so its tile shows none.
    const bool ratio_shown = present && tile.kind != TB_RUN_SINGLE_CORE;
    open_element(w, "td", "class=\"no_border\"");
    open_element(w, "div", attributes);
    write_score_box(w, "h2", present ? score.text : MISSING_SCORE,
                    ratio_shown ? ratio.text : MISSING_RATIO, tile.name);
    close_element(w, "div");
    close_element(w, "td");
}

void write_tiles(HtmlWriter* w, const tb_result_t& result, int build) {
    open_element(w, "div");
    // The table carries no border class, so the coloured cell borders of the result tables do not
    // reach the tiles.
    open_element(w, "table");
    for (const auto& row : TILES) {
        open_element(w, "tr");
        for (const Tile& tile : row) {
            write_tile(w, result.optimizations[build], tile, BLOCK_STYLES[build].tile_attributes);
        }
        close_element(w, "tr");
    }
    close_element(w, "table");
    close_element(w, "div");
}

// Maps table columns to run slots: column c shows block->runs[kinds[c]]. Heading, statistic and
// kernel rows all take their columns from here, which keeps them aligned.
struct TableColumns {
    const tb_optimization_result_t* block;
    int kinds[TB_RUN_TYPE_COUNT];
    // Number of entries of kinds in use; those from count on are not set and must not be read.
    int count;
};

// Writes one cell per column, choosing the figure by statistic: a member pointer picks that
// statistic of each run and kernel is ignored, a null one picks the speed of the given kernel.
void write_value_cells(HtmlWriter* w, const TableColumns& columns,
                       double tb_run_result_t::*statistic, int kernel) {
    for (int column = 0; column < columns.count; ++column) {
        const tb_run_result_t& run = columns.block->runs[columns.kinds[column]];
        write_cell(w,
                   format_score(statistic != nullptr ? run.*statistic : run.kernels[kernel]).text);
    }
}

void write_heading_rows(HtmlWriter* w, const TableColumns& columns, int build) {
    const BlockStyle& style = BLOCK_STYLES[build];
    open_element(w, "tr", style.heading_attributes);
    // Empty cell above the kernel number column. Each row has 2 + count cells, so with three runs
    // present every row needs five.
    write_cell(w, "");
    write_bold_cell(w, TB_OPTIMIZATION_NAMES[build]);
    for (int column = 0; column < columns.count; ++column) {
        write_cell(w, TB_RUN_TYPE_NAMES[columns.kinds[column]]);
    }
    close_element(w, "tr");
    for (const ReportStatistic& statistic : REPORT_STATISTICS) {
        open_element(w, "tr");
        write_cell(w, "");
        write_cell(w, statistic.label);
        write_value_cells(w, columns, statistic.value, 0);
        close_element(w, "tr");
    }
}

void write_kernel_rows(HtmlWriter* w, const TableColumns& columns, int build) {
    open_element(w, "tr", BLOCK_STYLES[build].heading_attributes);
    write_cell(w, "#");
    write_cell(w, "Kernel name");
    // Blank cells carry the heading's background across the run columns, whose names already stand
    // in the first heading row.
    for (int column = 0; column < columns.count; ++column) {
        write_cell(w, "");
    }
    close_element(w, "tr");
    for (int kernel = 0; kernel < TB_KERNEL_COUNT; ++kernel) {
        char number[NUMBER_TEXT_SIZE];
        // Kernels are indexed from 0 but numbered from 1, so index 0 shows as "1.".
        std::snprintf(number, sizeof number, KERNEL_NUMBER_FORMAT, kernel + 1);
        open_element(w, "tr");
        write_cell(w, number);
        write_cell(w, TB_KERNEL_NAMES[kernel]);
        write_value_cells(w, columns, nullptr, kernel);
        close_element(w, "tr");
    }
}

void write_results_table(HtmlWriter* w, const tb_result_t& result, int build) {
    TableColumns columns;
    columns.block = &result.optimizations[build];
    // Fills kinds and returns how many runs there are to show. With a count of 0 the table is
    // still written, holding just the labels and kernel names.
    columns.count = tables_present_runs(*columns.block, columns.kinds);
    open_element(w, "table", BLOCK_STYLES[build].table_attributes);
    if (BLOCK_STYLES[build].spacer_row) {
        indent(w);
        report_printf(&w->out, "<tr class=\"row_spacer\"></tr>\n");
    }
    write_heading_rows(w, columns, build);
    write_kernel_rows(w, columns, build);
    close_element(w, "table");
}

void write_line_break(HtmlWriter* w) {
    indent(w);
    report_printf(&w->out, "<br>\n");
}

// Goes by the record's runs, not the result's, and is true as soon as one of the build's slots is
// valid.
bool build_ran(const tb_benchmark_record_t& record, int build) {
    for (const tb_run_record_t& run : record.runs[build]) {
        if (run.valid != 0) {
            return true;
        }
    }
    return false;
}

void write_build_row(HtmlWriter* w, int build, const tb_build_info_t& info) {
    const auto target = tables_field_text(info.target);
    const auto architecture = tables_field_text(info.architecture);
    const auto flags = tables_field_text(info.flags);
    open_element(w, "tr");
    write_cell(w, TB_OPTIMIZATION_NAMES[build]);
    // An empty target is spelled out as "none"; an empty architecture or flags text leaves its
    // cell blank.
    write_cell(w, target.text[0] != '\0' ? target.text : NO_TARGET);
    write_cell(w, architecture.text);
    write_cell(w, flags.text);
    close_element(w, "tr");
}

// What each build that ran was compiled as, so two pages tell whether their Optimized figures
// come from the same code.
void write_build_section(HtmlWriter* w, const tb_benchmark_record_t& record) {
    // Returns before anything is written, so a record without machine details, or one in which
    // neither build ran, gets no title and no table consisting of headings alone.
    if (record.machine_known == 0 ||
        !(build_ran(record, TB_NON_OPTIMIZED) || build_ran(record, TB_OPTIMIZED))) {
        return;
    }
    open_element(w, "div", BUILDS_SECTION);
    write_element(w, "h3", THIN_FONT, BUILDS_TITLE);
    open_element(w, "table", "class=\"grey_border\"");
    open_element(w, "tbody");
    open_element(w, "tr");
    for (const char* column : BUILD_COLUMNS) {
        write_bold_cell(w, column);
    }
    close_element(w, "tr");
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        if (build_ran(record, build)) {
            write_build_row(w, build, record.builds[build]);
        }
    }
    close_element(w, "tbody");
    close_element(w, "table");
    close_element(w, "div");
}

// The order of calls is the order on the page. Sections from other sources receive the file and
// the current depth instead of the HtmlWriter, so they have to close whatever they open before
// returning. A null record or null repetitions leaves out the sections that depend on it.
void write_body(HtmlWriter* w, const tb_result_t& result, const tb_benchmark_record_t* record,
                const RepetitionSet* repetitions) {
    open_element(w, "body");
    open_element(w, "div", "class=\"container\"");
    write_banner(w);
    write_system_table(w, result);
    write_overall_score(w, result);
    write_line_break(w);
    write_tiles(w, result, TB_NON_OPTIMIZED);
    open_element(w, "div");
    write_results_table(w, result, TB_NON_OPTIMIZED);
    write_line_break(w);
    write_optimized_score(w, result);
    write_line_break(w);
    write_tiles(w, result, TB_OPTIMIZED);
    write_results_table(w, result, TB_OPTIMIZED);
    close_element(w, "div");
    // The charts come after all the tables and tiles, which stay as they are.
    chart_write_section(&w->out, w->depth, result);
    if (record != nullptr) {
        write_build_section(w, *record);
        topology_section_write(&w->out, w->depth, *record);
    }
    if (repetitions != nullptr) {
        repetitions_write_section(&w->out, w->depth, *repetitions);
    }
    if (record != nullptr) {
        scaling_write_section(&w->out, w->depth, *record);
    }
    close_element(w, "div");
    close_element(w, "body");
}

void write_page(HtmlWriter* w, const tb_result_t& result, const tb_benchmark_record_t* record,
                const RepetitionSet* repetitions) {
    report_printf(&w->out, "\n<html xmlns=\"%s\">\n", HTML_NAMESPACE);
    // Set by hand because the html tag is printed directly rather than by open_element; head and
    // body then start at one tab.
    w->depth = 1;
    write_head(w);
    write_body(w, result, record, repetitions);
    // The page ends with its closing tag, without a line break after it.
    report_printf(&w->out, "</html>");
}

struct CharacterReference {
    char character;
    const char* reference;
};

// Each input character is looked up once and the output is never scanned again, so the ampersand
// of a written "&lt;" is not escaped a second time and the order of entries does not matter.
const CharacterReference CHARACTER_REFERENCES[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"},
};

const char* character_reference(char c) {
    for (const CharacterReference& entry : CHARACTER_REFERENCES) {
        if (entry.character == c) {
            return entry.reference;
        }
    }
    // Null means the character stands for itself.
    return nullptr;
}

} // namespace

int html_write_escaped(std::FILE* file, const char* text) {
    int result = 0;
    // Stops at the first failed write and returns its negative result; empty text writes nothing
    // and returns 0. Bytes of multi-byte UTF-8 characters match no table entry and pass through
    // unchanged.
    for (const char* c = text; *c != '\0' && result >= 0; ++c) {
        const char* reference = character_reference(*c);
        result = reference != nullptr ? std::fputs(reference, file)
                                      : std::fputc(static_cast<unsigned char>(*c), file);
    }
    return result;
}

} // namespace tamrel

using namespace tamrel;

// Reports the full escaped length in length, without the terminator, even when out is too small. A
// null out with size 0 therefore measures, and a buffer of that length plus one holds everything.
// For "a<b" and size 4, out receives "a&l" and length is 6, so a cut can fall inside a reference.
extern "C" int tb_html_escape(const char* text, char* out, size_t size, size_t* length) {
    if (text == nullptr || (out == nullptr && size > 0)) {
        return TB_STATUS_NULL_POINTER;
    }
    size_t whole = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        const char* reference = character_reference(*c);
        // Gives a plain character the same string form as a reference, so one loop copies and
        // counts both.
        const char single[2] = {*c, '\0'};
        for (const char* part = reference != nullptr ? reference : single; *part != '\0'; ++part) {
            // Keeps the last byte for the terminator. Written as an addition because size - 1
            // would wrap around for a size of 0 and let the copy run without a limit.
            if (whole + 1 < size) {
                out[whole] = *part;
            }
            ++whole;
        }
    }
    if (size > 0) {
        // Ends right after the text if it fitted, otherwise in the buffer's last byte.
        out[whole < size ? whole : size - 1] = '\0';
    }
    if (length != nullptr) {
        *length = whole;
    }
    return TB_STATUS_OK;
}

namespace tamrel {

namespace {

int write_html_file(const tb_result_t& result, const tb_benchmark_record_t* record,
                    const char* path, const RepetitionSet* repetitions = nullptr) {
    HtmlWriter w;
    w.depth = 0;
    if (!report_open(&w.out, path, "w")) {
        // errno is read directly after the failed open, before another call can change it.
        return report_failure_status(errno);
    }
    write_page(&w, result, record, repetitions);
    return report_close(&w.out);
}

} // namespace

int html_write(const tb_result_t& result, const tb_benchmark_record_t& record, const char* path) {
    // Leaves repetitions at its null default, so this page has no repetitions section.
    return write_html_file(result, &record, path);
}

} // namespace tamrel

using namespace tamrel;

extern "C" int tb_repetitions_print_html(const tb_result_t* repetitions, int count,
                                         const tb_benchmark_record_t* record, const char* path) {
    if (repetitions == nullptr || record == nullptr || path == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    tb_result_t median;
    // Computed before the file is opened, so refused repetitions leave a file already at path
    // untouched.
    if (tb_result_median(repetitions, count, &median) != TB_STATUS_OK) {
        return TB_STATUS_REFUSED;
    }
    // The tables, tiles and charts show the median, while the single repetitions reach the page
    // through this set. It borrows the caller's array and record, which is enough because the page
    // is finished before this function returns.
    const RepetitionSet set = {repetitions, count, record};
    return write_html_file(median, record, path, &set);
}
