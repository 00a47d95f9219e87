// The kernel speed charts. Each chart is an SVG drawing in a fixed coordinate space (its
// viewBox), so it scales with the page; it uses no script, font or file of its own. A kernel's
// row holds the Non optimized and the Optimized bar in the report's two colours, their values,
// and the ratio of the two, so the kernels the optimiser helps stand out.
#include "chart.h"

#include "brellwin/tamrel_benchmark/palette.h"
#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "html.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tamrel {

namespace {

constexpr char SVG_NAMESPACE[] = "http://www.w3.org/2000/svg";
constexpr char SECTION_TITLE[] = "Kernel speeds";
constexpr char AXIS_TITLE[] = "MFLOPS, logarithmic scale";
constexpr char VALUE_TITLE[] = "MFLOPS";
constexpr char RATIO_TITLE[] = "Ratio";
constexpr char RATIO_LEGEND[] = "Ratio: Optimized / Non optimized";
// Starts with a blank because the legend appends it straight to the build's name.
constexpr char NOT_RUN[] = " (not run)";
constexpr char NOT_POSITIVE_NOTE[] = "no bar: not above 0";
constexpr char NOT_FINITE_NOTE[] = "no bar: not a finite number";

constexpr char TEXT_COLOUR[] = TB_PALETTE_TEXT;
constexpr char GRID_COLOUR[] = TB_PALETTE_GRID;
constexpr char MINOR_GRID_COLOUR[] = TB_PALETTE_MINOR_GRID;
constexpr char STRIPE_COLOUR[] = TB_PALETTE_STRIPE;
constexpr char NOTE_COLOUR[] = TB_PALETTE_NOTE;
constexpr char SLOWER_COLOUR[] = TB_PALETTE_WORSE;

// Horizontal layout, in viewBox units: kernel number and name, bars, values, ratio.
constexpr double WIDTH = 800.0;
// A column named by its right edge holds end-anchored text that grows leftwards from there. The
// bars have the 290 units from BAR_LEFT to BAR_RIGHT.
constexpr double NUMBER_RIGHT = 22.0;
constexpr double NAME_LEFT = 28.0;
constexpr double BAR_LEFT = 362.0;
constexpr double BAR_RIGHT = 652.0;
constexpr double VALUE_RIGHT = 714.0;
constexpr double RATIO_RIGHT = 796.0;
constexpr double LEGEND_LEFT = 180.0;
constexpr double LEGEND_SPACING = 170.0;

// Vertical layout: title line, column headings, axis labels, then one row per kernel.
constexpr double TITLE_BASELINE = 18.0;
constexpr double HEADING_BASELINE = 40.0;
constexpr double ROWS_TOP = 62.0;
// Has to hold both bars: the second starts 11 units down and ends at 19, which leaves 3 units
// before the next row.
constexpr double ROW_HEIGHT = 22.0;
constexpr int KERNEL_ROWS = TB_KERNEL_COUNT;
constexpr double BAR_HEIGHT = 8.0;
constexpr double AXIS_LABEL_GAP = 5.0;
constexpr double BOTTOM_LABEL_DROP = 14.0;
constexpr double BOTTOM_MARGIN = 22.0;

// More decades than this get labels on every n-th decade only, and no minor lines.
constexpr int MAX_LABELLED_DECADES = 10;
constexpr int MAX_MINOR_DECADES = 6;
constexpr double MINOR_STEPS[] = {2.0, 5.0};
constexpr double MIN_BAR_DECADES = 0.25;

struct BuildLook {
    const char* bar_class;
    const char* colour;
    // A darker shade of the bar's colour, readable as text on white.
    const char* value_colour;
    // Top of the bar within its kernel's row.
    double bar_offset;
};

// Indexed by build number, so the entries must stand in the order of the build constants.
const BuildLook BUILD_LOOKS[TB_OPTIMIZATION_COUNT] = {
    {"bar nonoptimized", TB_PALETTE_BLUE, TB_PALETTE_DARK_BLUE, 2.0},
    {"bar optimized", TB_PALETTE_GREY, TB_PALETTE_DARK_GREY, 2.0 + BAR_HEIGHT + 1.0},
};

// The output file and the current nesting level, shared by all the writers below. open_group and
// close_group must be paired, or the indentation of everything after them shifts.
struct ChartWriter {
    ReportFile* out;
    int depth;
};

void indent(ChartWriter* w) {
    for (int level = 0; level < w->depth; ++level) {
        // fputc returns a negative EOF on failure, which is what report_check looks for.
        report_check(w->out, std::fputc('\t', w->out->file));
    }
}

void write_escaped(ChartWriter* w, const char* text) {
    report_check(w->out, html_write_escaped(w->out->file, text));
}

// start_tag is the whole tag with its brackets and goes out unescaped, while close_group takes the
// bare element name.
void open_group(ChartWriter* w, const char* start_tag) {
    indent(w);
    report_printf(w->out, "%s\n", start_tag);
    ++w->depth;
}

void close_group(ChartWriter* w, const char* tag) {
    // Lowered before indenting, so the end tag lines up with its start tag.
    --w->depth;
    indent(w);
    report_printf(w->out, "</%s>\n", tag);
}

// One text element on a line of its own; attributes holds its presentation attributes.
void write_text(ChartWriter* w, double x, double y, const char* attributes, const char* text) {
    indent(w);
    // The attributes are written as they are and must already be valid markup; only the text is
    // escaped.
    report_printf(w->out, "<text x=\"%.1f\" y=\"%.1f\"%s%s>", x, y, *attributes != '\0' ? " " : "",
                  attributes);
    write_escaped(w, text);
    report_printf(w->out, "</text>\n");
}

void write_vertical_line(ChartWriter* w, double x, double top, double bottom, const char* colour) {
    indent(w);
    report_printf(w->out,
                  "<line x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\" stroke=\"%s\" "
                  "stroke-width=\"1\"/>\n",
                  x, top, x, bottom, colour);
}

// A text buffer returned by value, so nobody has to free it. It has room for the longest speed
// format_speed can print: the largest negative double with three decimals takes 314 characters.
struct Text {
    char text[400];
};

// Fewer decimals for larger speeds: 1234.6 becomes "1235", 56.78 becomes "56.8" and 5.678 becomes
// "5.68".
Text format_speed(double speed) {
    Text formatted;
    std::snprintf(formatted.text, sizeof formatted.text, "%.*f", tb_score_precision(speed), speed);
    return formatted;
}

// The shortest text that reads back as the same double, for the bars' data attributes.
Text exact_speed(double speed) {
    Text formatted;
    // to_chars writes no terminator, so one byte is held back for the one added below. The
    // shortest form of a double is far shorter than the buffer, so the conversion cannot run out
    // of room.
    const std::to_chars_result end =
        std::to_chars(formatted.text, formatted.text + sizeof formatted.text - 1, speed);
    *end.ptr = '\0';
    return formatted;
}

// "1", "10", "1k", "0.01", then powers for the far decades.
Text decade_label(int exponent) {
    static const char* const SUFFIXES[] = {"", "k", "M", "G", "T"};
    static const char* const ONES[] = {"1", "10", "100"};
    Text label;
    // The remainder picks the digits and the quotient the suffix: exponent 4 gives "10" and "k",
    // so "10k". Exponent 14 gives "100T", the last label the suffixes reach.
    if (exponent >= 0 && exponent < 15) {
        std::snprintf(label.text, sizeof label.text, "%s%s", ONES[exponent % 3],
                      SUFFIXES[exponent / 3]);
    } else if (exponent < 0 && exponent >= -3) {
        // As many decimals as the power needs: exponent -2 prints 0.01 with two. Exponent -4 falls
        // through to "1e-4".
        std::snprintf(label.text, sizeof label.text, "%.*f", -exponent, std::pow(10.0, exponent));
    } else {
        std::snprintf(label.text, sizeof label.text, "1e%i", exponent);
    }
    return label;
}

// The speeds one chart shows: kernel speeds of both builds for one run type, with which of the
// builds ran that type.
struct ChartData {
    int kind;
    bool present[TB_OPTIMIZATION_COUNT];
    const double* kernels[TB_OPTIMIZATION_COUNT];
    ChartAxis axis;
};

// Gathers the speeds of both builds into one list, so they share an axis and their bars can be
// compared by length.
ChartData chart_data(const tb_result_t& result, int kind) {
    ChartData data;
    data.kind = kind;
    double speeds[TB_OPTIMIZATION_COUNT * TB_KERNEL_COUNT];
    int count = 0;
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        const tb_run_result_t& run = result.optimizations[build].runs[kind];
        data.present[build] = run.valid != 0;
        // Points into result, which must outlive the chart data. It is set for a build that did
        // not run as well, so check present before reading through it.
        data.kernels[build] = run.kernels;
        // The speeds of a build that did not run are left out, so they cannot stretch the axis.
        for (int kernel = 0; kernel < TB_KERNEL_COUNT && data.present[build]; ++kernel) {
            speeds[count++] = run.kernels[kernel];
        }
    }
    data.axis = chart_axis(speeds, count);
    return data;
}

double rows_bottom() {
    return ROWS_TOP + ROW_HEIGHT * KERNEL_ROWS;
}

// kernel counts from 0 here: kernel 0 starts at 62 and kernel 1 at 84. Only the printed numbers
// and data attributes count from 1.
double row_top(int kernel) {
    return ROWS_TOP + ROW_HEIGHT * kernel;
}

// speed must be drawable, because the position is taken from its logarithm.
double axis_x(const ChartAxis& axis, double speed) {
    return BAR_LEFT + chart_position(axis, speed, BAR_RIGHT - BAR_LEFT);
}

void write_legend(ChartWriter* w, const ChartData& data) {
    char attributes[200];
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        // The entries start at 180 and 350; each has a swatch 12 units wide, then a gap of 4
        // before its text.
        const double left = LEGEND_LEFT + LEGEND_SPACING * build;
        indent(w);
        report_printf(w->out,
                      "<rect x=\"%.1f\" y=\"%.1f\" width=\"12\" height=\"10\" fill=\"%s\"/>\n",
                      left, TITLE_BASELINE - 9.0, BUILD_LOOKS[build].colour);
        indent(w);
        report_printf(w->out, "<text x=\"%.1f\" y=\"%.1f\">", left + 16.0, TITLE_BASELINE);
        write_escaped(w, TB_OPTIMIZATION_NAMES[build]);
        // A build that did not run keeps its legend entry, and this note explains why its bars are
        // absent.
        write_escaped(w, data.present[build] ? "" : NOT_RUN);
        report_printf(w->out, "</text>\n");
    }
    std::snprintf(attributes, sizeof attributes, "text-anchor=\"end\" font-size=\"10\"");
    write_text(w, RATIO_RIGHT, TITLE_BASELINE, attributes, RATIO_LEGEND);
}

void write_headings(ChartWriter* w, const ChartData& data) {
    indent(w);
    report_printf(w->out, "<text x=\"0\" y=\"%.1f\" font-size=\"15\" font-weight=\"bold\">",
                  TITLE_BASELINE);
    write_escaped(w, TB_RUN_TYPE_NAMES[data.kind]);
    report_printf(w->out, "</text>\n");
    write_legend(w, data);
    write_text(w, NAME_LEFT, HEADING_BASELINE, "font-weight=\"bold\"", "Kernel");
    // Centred over the bars, at 507.
    write_text(w, (BAR_LEFT + BAR_RIGHT) / 2.0, HEADING_BASELINE,
               "text-anchor=\"middle\" font-weight=\"bold\"", AXIS_TITLE);
    write_text(w, VALUE_RIGHT, HEADING_BASELINE, "text-anchor=\"end\" font-weight=\"bold\"",
               VALUE_TITLE);
    write_text(w, RATIO_RIGHT, HEADING_BASELINE, "text-anchor=\"end\" font-weight=\"bold\"",
               RATIO_TITLE);
}

void write_stripes(ChartWriter* w) {
    open_group(w, "<g class=\"stripes\">");
    // Starts at the second kernel, so every other row is shaded and the first stays plain.
    for (int kernel = 1; kernel < TB_KERNEL_COUNT; kernel += 2) {
        indent(w);
        report_printf(w->out,
                      "<rect x=\"0\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>\n",
                      row_top(kernel), WIDTH, ROW_HEIGHT, STRIPE_COLOUR);
    }
    close_group(w, "g");
}

// Decade lines with labels above and below the rows; lighter lines at 2 and 5 times a decade
// when there is room for them.
void write_grid(ChartWriter* w, const ChartAxis& axis) {
    const int decades = axis.high - axis.low;
    // Rounds up, so the steps between labels never exceed the limit: 10 decades give step 1, 11
    // give step 2 and 25 give step 3.
    const int label_step = (decades + MAX_LABELLED_DECADES - 1) / MAX_LABELLED_DECADES;
    open_group(w, "<g class=\"axis\" font-size=\"10\" text-anchor=\"middle\">");
    // Stops before axis.high, since 2 and 5 times the last power would lie beyond the end of the
    // axis.
    for (int exponent = axis.low; exponent < axis.high && decades <= MAX_MINOR_DECADES;
         ++exponent) {
        for (double step : MINOR_STEPS) {
            const double x = axis_x(axis, step * std::pow(10.0, exponent));
            write_vertical_line(w, x, ROWS_TOP, rows_bottom(), MINOR_GRID_COLOUR);
        }
    }
    for (int exponent = axis.low; exponent <= axis.high; ++exponent) {
        // Placed from the exponent directly, with no power or logarithm to round. On an axis from
        // 1 to 10000 the line for 10 stands at 362 + 290 / 4 = 434.5.
        const double x = BAR_LEFT + (BAR_RIGHT - BAR_LEFT) * (exponent - axis.low) / decades;
        write_vertical_line(w, x, ROWS_TOP, rows_bottom(), GRID_COLOUR);
        // Counted from axis.low, so the first line always has a label. The last has one only when
        // the step divides the span: with 11 decades and step 2, the line at the far end has none.
        if ((exponent - axis.low) % label_step == 0) {
            const Text label = decade_label(exponent);
            write_text(w, x, ROWS_TOP - AXIS_LABEL_GAP, "", label.text);
            write_text(w, x, rows_bottom() + BOTTOM_LABEL_DROP, "", label.text);
        }
    }
    close_group(w, "g");
}

// Call this only for a build that ran the type; write_kernel_row checks that.
void write_bar(ChartWriter* w, const ChartData& data, int build, int kernel) {
    const double speed = data.kernels[build][kernel];
    const double top = row_top(kernel) + BUILD_LOOKS[build].bar_offset;
    // Zero, a negative speed, an infinity or NaN has no usable logarithm and would put an invalid
    // width into the drawing, so a short note takes the bar's place.
    if (!chart_is_drawable(speed)) {
        char attributes[100];
        std::snprintf(attributes, sizeof attributes,
                      "class=\"no_bar\" font-size=\"9\" font-style=\"italic\" fill=\"%s\"",
                      NOTE_COLOUR);
        write_text(w, BAR_LEFT + 3.0, top + BAR_HEIGHT - 0.5, attributes,
                   std::isfinite(speed) ? NOT_POSITIVE_NOTE : NOT_FINITE_NOTE);
        return;
    }
    indent(w);
    // The bar starts at the low end of the axis, so a speed ten times higher adds one decade of
    // width instead of making the bar ten times longer. The width is rounded to two decimals;
    // data-speed keeps the exact speed.
    report_printf(w->out,
                  "<rect class=\"%s\" data-kernel=\"%i\" data-speed=\"%s\" x=\"%.1f\" y=\"%.1f\" "
                  "width=\"%.2f\" height=\"%.1f\" fill=\"%s\"/>\n",
                  BUILD_LOOKS[build].bar_class, kernel + 1, exact_speed(speed).text, BAR_LEFT, top,
                  axis_x(data.axis, speed) - BAR_LEFT, BAR_HEIGHT, BUILD_LOOKS[build].colour);
}

// Prints the speed even where write_bar left only a note: a speed of zero shows as "0.000". The
// baseline follows the bar's offset, so each value stands level with its own bar.
void write_value(ChartWriter* w, const ChartData& data, int build, int kernel) {
    const double top = row_top(kernel) + BUILD_LOOKS[build].bar_offset;
    char attributes[100];
    std::snprintf(attributes, sizeof attributes,
                  "text-anchor=\"end\" font-size=\"9.5\" fill=\"%s\"",
                  BUILD_LOOKS[build].value_colour);
    write_text(w, VALUE_RIGHT, top + BAR_HEIGHT - 0.5, attributes,
               format_speed(data.kernels[build][kernel]).text);
}

// Optimized over Non optimized, red when the optimised build is the slower one; empty when a
// build did not run this type, "-" when either speed cannot be compared.
void write_ratio(ChartWriter* w, const ChartData& data, int kernel) {
    if (!data.present[TB_NON_OPTIMIZED] || !data.present[TB_OPTIMIZED]) {
        return;
    }
    const double base = data.kernels[TB_NON_OPTIMIZED][kernel];
    const double optimized = data.kernels[TB_OPTIMIZED][kernel];
    Text ratio_text = {"-"};
    // Computed before the speeds are checked, so it may be infinite or NaN here; it is used only
    // once comparable holds.
    const double ratio = optimized / base;
    // The ratio needs its own check, because two drawable speeds can still overflow or underflow
    // when divided: 1e300 / 1e-300 is infinite.
    const bool comparable =
        chart_is_drawable(base) && chart_is_drawable(optimized) && chart_is_drawable(ratio);
    if (comparable) {
        // 300 over 200 shows as "x1.50", and a ratio of 12.34 as "x12.3".
        std::snprintf(ratio_text.text, sizeof ratio_text.text, "x%.*f", ratio < 10.0 ? 2 : 1,
                      ratio);
    }
    char attributes[120];
    // The colour follows the unrounded ratio, so 0.999 reads "x1.00" but still has the colour of a
    // slower build.
    std::snprintf(attributes, sizeof attributes,
                  "class=\"ratio\" text-anchor=\"end\" font-weight=\"bold\" fill=\"%s\"",
                  comparable && ratio < 1.0 ? SLOWER_COLOUR : TEXT_COLOUR);
    write_text(w, RATIO_RIGHT, row_top(kernel) + 15.0, attributes, ratio_text.text);
}

void write_kernel_row(ChartWriter* w, const ChartData& data, int kernel) {
    char start_tag[64];
    std::snprintf(start_tag, sizeof start_tag, "<g class=\"kernel\" data-kernel=\"%i\">",
                  kernel + 1);
    open_group(w, start_tag);
    char number[16];
    std::snprintf(number, sizeof number, "%i.", kernel + 1);
    // One baseline for number, name and ratio, 15 units into the row, while the two speed values
    // sit at the heights of their bars.
    const double baseline = row_top(kernel) + 15.0;
    write_text(w, NUMBER_RIGHT, baseline, "text-anchor=\"end\"", number);
    write_text(w, NAME_LEFT, baseline, "", TB_KERNEL_NAMES[kernel]);
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        if (data.present[build]) {
            write_bar(w, data, build, kernel);
            write_value(w, data, build, kernel);
        }
    }
    write_ratio(w, data, kernel);
    close_group(w, "g");
}

void write_chart(ChartWriter* w, const ChartData& data) {
    const double height = rows_bottom() + BOTTOM_MARGIN;
    indent(w);
    // Written by hand instead of through open_group, because the run type's name has to be escaped
    // in the middle of the tag. That is why the depth is raised separately below; close_group
    // lowers it again at the end.
    report_printf(w->out, "<svg id=\"kernel_chart_%i\" class=\"kernel_chart\" data-run-type=\"",
                  data.kind);
    write_escaped(w, TB_RUN_TYPE_NAMES[data.kind]);
    report_printf(w->out,
                  "\" xmlns=\"%s\" viewBox=\"0 0 %.0f %.0f\" width=\"100%%\" role=\"img\" "
                  "font-size=\"11\" fill=\"%s\" style=\"display: block; margin-top: 1.5em; "
                  "break-inside: avoid; page-break-inside: avoid;\">\n",
                  SVG_NAMESPACE, WIDTH, height, TEXT_COLOUR);
    ++w->depth;
    indent(w);
    // The title comes first inside the drawing, where SVG viewers and screen readers look for its
    // name.
    report_printf(w->out, "<title>");
    write_escaped(w, TB_RUN_TYPE_NAMES[data.kind]);
    report_printf(w->out, ": speed of every kernel in both builds, logarithmic scale</title>\n");
    write_headings(w, data);
    // SVG paints in document order: the stripes must come before the grid and the grid before the
    // rows, or they would cover the bars and texts.
    write_stripes(w);
    write_grid(w, data.axis);
    for (int kernel = 0; kernel < TB_KERNEL_COUNT; ++kernel) {
        write_kernel_row(w, data, kernel);
    }
    close_group(w, "svg");
}

// One build is enough for a chart; the absent one is then marked in the legend and has no bars,
// values or ratios.
bool present_in_either(const tb_result_t& result, int kind) {
    return result.optimizations[TB_NON_OPTIMIZED].runs[kind].valid != 0 ||
           result.optimizations[TB_OPTIMIZED].runs[kind].valid != 0;
}

} // namespace

bool chart_is_drawable(double speed) {
    return std::isfinite(speed) && speed > 0.0;
}

// Speeds of 200 and 5000 give the axis 2 to 4, from 100 to 10000. With 150 as the smallest, log10
// is about 2.18, less 0.25 is 1.93, so the axis starts one decade lower, at 10.
ChartAxis chart_axis(const double* speeds, int count) {
    // Start values that the first drawable speed replaces. As drawable speeds are above zero,
    // largest stays 0 only when there was none, which also covers a count of 0.
    double smallest = HUGE_VAL;
    double largest = 0.0;
    for (int i = 0; i < count; ++i) {
        if (chart_is_drawable(speeds[i])) {
            smallest = std::fmin(smallest, speeds[i]);
            largest = std::fmax(largest, speeds[i]);
        }
    }
    if (largest == 0.0) {
        return {0, 1};
    }
    // At least a quarter of a decade below the smallest speed, so its bar is long enough to see.
    ChartAxis axis = {static_cast<int>(std::floor(std::log10(smallest) - MIN_BAR_DECADES)),
                      static_cast<int>(std::ceil(std::log10(largest)))};
    // log10 may round across a decade: settle the ends on the powers of ten themselves.
    while (std::pow(10.0, axis.low) >= smallest) {
        --axis.low;
    }
    while (std::pow(10.0, axis.high) < largest) {
        ++axis.high;
    }
    // The span must be at least one decade, because chart_position and write_grid divide by it.
    if (axis.high <= axis.low) {
        axis.high = axis.low + 1;
    }
    return axis;
}

double chart_position(const ChartAxis& axis, double speed, double length) {
    // On an axis from 1 to 1000 drawn 290 units long, a speed of 100 lies at 290 * 2 / 3, about
    // 193.3. Nothing is clipped: a speed outside the axis gives a distance below 0 or above
    // length.
    return length * (std::log10(speed) - axis.low) / (axis.high - axis.low);
}

void chart_write_section(ReportFile* out, int depth, const tb_result_t& result) {
    ChartWriter w = {out, depth};
    bool any = false;
    // Looks through the run types before writing anything, so a result without runs leaves no
    // empty section or lone heading.
    for (int kind = 0; kind < TB_RUN_TYPE_COUNT; ++kind) {
        any = any || present_in_either(result, kind);
    }
    if (!any) {
        return;
    }
    open_group(&w, "<div id=\"kernel_charts\" style=\"margin-top: 2.5em;\">");
    indent(&w);
    report_printf(out, "<h3 class=\"thin_font\">");
    write_escaped(&w, SECTION_TITLE);
    report_printf(out, "</h3>\n");
    for (int kind = 0; kind < TB_RUN_TYPE_COUNT; ++kind) {
        if (present_in_either(result, kind)) {
            // Each run type gets an axis of its own, so bar lengths compare within a chart but not
            // between charts.
            write_chart(&w, chart_data(result, kind));
        }
    }
    close_group(&w, "div");
}

} // namespace tamrel
