// The "Scaling" section. The chart is an SVG drawing in a fixed coordinate space, like the kernel
// speed charts, with linear axes from 0 so that the ideal line (speed-up equal to the threads) is
// the diagonal a reader expects; the builds keep the report's two colours.
#include "scaling.h"

#include "html.h"

#include "brellwin/tamrel_benchmark/palette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace tamrel {

namespace {

constexpr char SECTION_ATTRIBUTES[] = "id=\"scaling\" style=\"margin-top: 2.5em;\"";
constexpr char SVG_NAMESPACE[] = "http://www.w3.org/2000/svg";
// The order must match the cells that write_table builds for each row, because write_row places
// cells by position and does not compare their number with this header.
const char* const COLUMNS[] = {"Build",    "Threads",    "Score",
                               "Speed-up", "Efficiency", "Where the threads ran"};

constexpr char TEXT_COLOUR[] = TB_PALETTE_TEXT;
constexpr char GRID_COLOUR[] = TB_PALETTE_GRID;
constexpr char IDEAL_COLOUR[] = TB_PALETTE_GREEN;
constexpr char MARK_COLOUR[] = TB_PALETTE_WORSE;

// How one build looks in the chart: the class put on its line, points and whiskers, and the colour
// shared by those and its legend swatch.
struct BuildLook {
    const char* name_class;
    const char* colour;
};

// Indexed by build number, so the entries must stay in the order of the builds in the record.
const BuildLook BUILD_LOOKS[TB_OPTIMIZATION_COUNT] = {
    {"nonoptimized", TB_PALETTE_BLUE},
    {"optimized", TB_PALETTE_GREY},
};

// Both arrays are indexed by ScalingMark::what, so their order must follow SCALING_SHARED_CORES =
// 0 and SCALING_SLOWER_KIND = 1. A new kind of mark needs an entry in each.
const char* const MARK_CLASSES[] = {"shared_cores", "slower_kind"};
const char* const MARK_LABELS[] = {"cores shared", "slower cores"};

// The drawing: its size and the plot area inside it, in viewBox units.
constexpr double WIDTH = 640.0;
constexpr double HEIGHT = 400.0;
// The margins around the plot hold text: tick labels and the turned axis title on the left, the
// legend and mark labels above, the thread counts and their title below. Narrowing one moves the
// plot over that text.
constexpr double PLOT_LEFT = 60.0;
constexpr double PLOT_RIGHT = 620.0;
// About half the width of a mark's label ("cores shared") at its font size.
constexpr double MARK_LABEL_HALF_WIDTH = 45.0;
constexpr double PLOT_TOP = 40.0;
constexpr double PLOT_BOTTOM = 340.0;
// The least distance between two thread-count labels; write_grid drops a label that would come
// closer to the last one written.
constexpr double MIN_LABEL_GAP = 18.0;
constexpr double POINT_RADIUS = 4.0;
constexpr double WHISKER_CAP = 4.0;
// The most intervals on the speed-up axis, not lines: 8 intervals have 9 grid lines, counting the
// one at 0.
constexpr int MAX_Y_TICKS = 8;

void indent(ReportFile* out, int depth) {
    for (int level = 0; level < depth; ++level) {
        report_check(out, std::fputc('\t', out->file));
    }
}

void write_escaped(ReportFile* out, const std::string& text) {
    report_check(out, html_write_escaped(out->file, text.c_str()));
}

// A line of markup at depth tabs.
void write_markup(ReportFile* out, int depth, const std::string& markup) {
    indent(out, depth);
    // The markup is written as it stands, without escaping, so text taken from a record has to go
    // through write_escaped instead.
    report_printf(out, "%s\n", markup.c_str());
}

// %g drops trailing zeros, so steps of 0.5 read "0.5", "1", "1.5".
std::string tick_text(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string speed_up_text(double speed_up) {
    char text[64];
    std::snprintf(text, sizeof text, "x%.2f", speed_up);
    return text;
}

// Takes a fraction, not a percentage: 0.75 becomes "75 %".
std::string efficiency_text(double efficiency) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f %%", 100.0 * efficiency);
    return text;
}

std::string score_text(double score) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", tb_score_precision(score), score);
    return text;
}

std::string counted(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// False for infinities and NaN, which speed-ups become when the reference score is zero. The axes
// and the line leave such values out.
bool is_number(double value) {
    return std::isfinite(value);
}

// The first build whose sweep ran, or -1.
int first_build(const tb_sweep_record_t& sweep) {
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        if (sweep.point_counts[build] > 0) {
            return build;
        }
    }
    // Callers must test for -1 before they use the result as an index.
    return -1;
}

int point_count(const tb_sweep_record_t& sweep, int build) {
    // Holds the record's count between 0 and TB_SWEEP_CAPACITY, so a negative or oversized count
    // cannot carry the loops over the points beyond that bound.
    return std::min(std::max(sweep.point_counts[build], 0), int{TB_SWEEP_CAPACITY});
}

// The score that stands for one thread: the one-thread run's, or the first run's per thread.
double reference_score(const tb_sweep_record_t& sweep, int build) {
    // Needs at least one point, which scaling_points checks first. A sweep that starts at 4
    // threads with a score of 400 gives 400 / 4 = 100, so its first speed-up is 4. The lower bound
    // of 1 keeps a thread count of zero out of the division.
    const tb_sweep_point_t& first = sweep.points[build][0];
    return first.thread_count == 1 ? first.result.score
                                   : first.result.score / std::max(first.thread_count, 1);
}

// The efficiency of the kind a place runs on (hwloc's rank, higher is faster); -1 when unknown.
int place_efficiency(const tb_thread_place_t& place, const tb_placement_record_t& placement) {
    // The kind is checked against the table before it is used as an index, so a place with an
    // unset or foreign kind counts as unknown.
    if (place.core_kind < 0 || place.core_kind >= placement.core_kind_count) {
        return -1;
    }
    return placement.core_kinds[place.core_kind].efficiency;
}

int fastest_efficiency(const tb_sweep_point_t& point, const tb_placement_record_t& placement) {
    // Stays -1 when the point has no places or none of their kinds is known; scaling_marks then
    // sets no mark for slower cores.
    int fastest = -1;
    for (int i = 0; i < point.place_count; ++i) {
        fastest = std::max(fastest, place_efficiency(point.places[i], placement));
    }
    return fastest;
}

bool runs_slower_than(const tb_sweep_point_t& point, const tb_placement_record_t& placement,
                      int efficiency) {
    for (int i = 0; i < point.place_count; ++i) {
        const int own = place_efficiency(point.places[i], placement);
        // Unknown kinds (-1) are passed over; without the first test they would count as slower
        // than any known kind.
        if (own >= 0 && own < efficiency) {
            return true;
        }
    }
    return false;
}

bool shares_cores(const tb_sweep_point_t& point) {
    // A core count of 0 means the placement is not known, so it does not count as sharing. 8
    // threads on 4 cores share; 4 threads on 4 cores do not.
    return point.core_count > 0 && point.core_count < point.thread_count;
}

} // namespace

bool scaling_has_one_thread(const tb_sweep_record_t& sweep, int build) {
    // Looking at the first point is enough because the points ascend by thread count.
    return point_count(sweep, build) > 0 && sweep.points[build][0].thread_count == 1;
}

std::vector<ScalingPoint> scaling_points(const tb_sweep_record_t& sweep, int build) {
    std::vector<ScalingPoint> points;
    const int count = point_count(sweep, build);
    // Must come before reference_score, which reads the first point without checking that there is
    // one.
    if (count == 0) {
        return points;
    }
    // One reference serves the whole line. With a reference of 100, a score of 380 that ranged
    // from 360 to 390 gives a speed-up of 3.8 with a whisker from 3.6 to 3.9.
    const double reference = reference_score(sweep, build);
    for (int i = 0; i < count; ++i) {
        const tb_sweep_point_t& point = sweep.points[build][i];
        ScalingPoint drawn;
        drawn.threads = point.thread_count;
        drawn.score = point.result.score;
        drawn.speed_up = point.result.score / reference;
        drawn.low = point.score_minimum / reference;
        drawn.high = point.score_maximum / reference;
        // A single run has no spread, and equal bounds would draw a whisker of no height.
        drawn.whisker = point.repetitions > 1 && point.score_minimum < point.score_maximum;
        // Each record point yields exactly one entry, even when its speed-up is not finite;
        // write_table relies on this to pair the two by index.
        points.push_back(drawn);
    }
    return points;
}

std::vector<ScalingMark> scaling_marks(const tb_sweep_record_t& sweep,
                                       const tb_placement_record_t* placement) {
    std::vector<ScalingMark> marks;
    // The marks come from one build, so the chart does not show the same boundary twice when both
    // builds were swept.
    const int build = first_build(sweep);
    if (build < 0) {
        return marks;
    }
    const int count = point_count(sweep, build);
    const tb_sweep_point_t* points = sweep.points[build];
    // The yardstick is the fastest kind used by the sweep's first run. It stays -1 when there is
    // no placement or a single kind of core, and the test of fastest below then also keeps the
    // null placement from being dereferenced.
    const int fastest = placement != nullptr && placement->core_kind_count > 1
                            ? fastest_efficiency(points[0], *placement)
                            : -1;
    bool shared = false;
    bool slower = false;
    for (int i = 0; i < count; ++i) {
        // The flag lets a mark be set once, at the first count where the condition holds. With
        // counts 1, 2, 4, 8 on 4 cores the mark stands at 8, and later counts add none.
        if (!shared && shares_cores(points[i])) {
            shared = true;
            marks.push_back({points[i].thread_count, SCALING_SHARED_CORES});
        }
        // Tested after sharing, so when both begin at one count the sharing mark comes first in
        // the list.
        if (!slower && fastest >= 0 && runs_slower_than(points[i], *placement, fastest)) {
            slower = true;
            marks.push_back({points[i].thread_count, SCALING_SLOWER_KIND});
        }
    }
    return marks;
}

std::string scaling_where(const tb_sweep_point_t& point, const tb_placement_record_t* placement) {
    std::string text;
    if (point.core_count > 0) {
        text = counted(point.core_count, "core", "cores");
        if (shares_cores(point)) {
            text += " (shared)";
        }
    }
    // With fewer than two kinds the breakdown would add nothing, so the text is the core count
    // alone, or "-" when that is unknown too.
    if (placement == nullptr || placement->core_kind_count < 2 || point.place_count == 0) {
        return text.empty() ? "-" : text;
    }
    std::vector<int> threads_of_kind(static_cast<std::size_t>(placement->core_kind_count), 0);
    for (int i = 0; i < point.place_count; ++i) {
        const int kind = point.places[i].core_kind;
        // Threads on an unknown kind are left out, so the numbers listed can add up to less than
        // the point's thread count.
        if (kind >= 0 && kind < placement->core_kind_count) {
            ++threads_of_kind[static_cast<std::size_t>(kind)];
        }
    }
    std::string kinds;
    // Kinds are listed slowest first; the fastest comes first here.
    for (int kind = placement->core_kind_count - 1; kind >= 0; --kind) {
        const int threads = threads_of_kind[static_cast<std::size_t>(kind)];
        if (threads == 0) {
            continue;
        }
        // A kind without a name is shown by its index, as in "2 on kind 1".
        const char* name = placement->core_kinds[kind].name;
        kinds += (kinds.empty() ? "" : ", ") + std::to_string(threads) + " on " +
                 (name != nullptr ? std::string(name) : "kind " + std::to_string(kind));
    }
    // Reached when no place had a known kind; returning here avoids a text that ends in a bare
    // colon.
    if (kinds.empty()) {
        return text.empty() ? "-" : text;
    }
    return text.empty() ? kinds : text + ": " + kinds;
}

namespace {

// The axes of the chart: threads from 0 to x_max, speed-up from 0 to y_max in steps of y_step.
struct ScalingAxes {
    double x_max;
    double y_max;
    double y_step;
};

// Rounds the step up to 1, 2 or 5 times a power of ten, so the axis has at most MAX_Y_TICKS
// intervals. A span of 12 gives 12 / 8 = 1.5, and the step becomes 2. The span must be above zero
// because of the logarithm; scaling_axes passes at least 2.
double nice_step(double span) {
    const double rough = span / MAX_Y_TICKS;
    const double decade = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * decade >= rough) {
            return factor * decade;
        }
    }
    // Reached when the rough step lies above 5 decades: a span of 64 gives 8, and the step becomes
    // 10.
    return 10.0 * decade;
}

// lines is an array with one vector per build. Both builds share these axes, so their lines can be
// compared directly.
ScalingAxes scaling_axes(const std::vector<ScalingPoint>* lines) {
    // The starting value of 2 keeps the axes from collapsing when a sweep holds a single
    // one-thread run, and keeps the divisions in x_of and y_of away from zero.
    double x_max = 2.0;
    double y_max = 2.0;
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        for (const ScalingPoint& point : lines[build]) {
            x_max = std::max(x_max, static_cast<double>(point.threads));
            // The upper end of the whisker counts too, since it can rise above the point itself
            // and y_of would otherwise flatten it at the top.
            for (const double value : {point.speed_up, point.high}) {
                if (is_number(value)) {
                    y_max = std::max(y_max, value);
                }
            }
        }
    }
    // The ideal line rises to x_max, so the speed-up axis must reach at least that far; otherwise
    // y_of would clamp its end and bend its slope.
    y_max = std::max(y_max, x_max);
    const double step = nice_step(y_max);
    // The top is rounded up to a whole step so that the last grid line closes the plot: a largest
    // speed-up of 13 with a step of 2 gives 14. The thread axis is not rounded.
    return {x_max, std::ceil(y_max / step) * step, step};
}

// With x_max 8, 4 threads lie at 60 + 560 * 4 / 8 = 340.
double x_of(const ScalingAxes& axes, double threads) {
    return PLOT_LEFT + (PLOT_RIGHT - PLOT_LEFT) * threads / axes.x_max;
}

// SVG's y grows downwards, so the speed-up is subtracted from the bottom edge: with y_max 8, a
// speed-up of 2 lies at 340 - 300 * 2 / 8 = 265. Values outside the axis are held at its edge, so
// nothing is drawn beyond the plot.
double y_of(const ScalingAxes& axes, double speed_up) {
    const double clamped = std::min(std::max(speed_up, 0.0), axes.y_max);
    return PLOT_BOTTOM - (PLOT_BOTTOM - PLOT_TOP) * clamped / axes.y_max;
}

// The buffer must hold the attributes and the coordinates; snprintf cuts longer text, which would
// lose the closing of the element.
std::string line_markup(const char* attributes, double x1, double y1, double x2, double y2) {
    char text[320];
    std::snprintf(text, sizeof text, "<line %s x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>",
                  attributes, x1, y1, x2, y2);
    return text;
}

std::string text_markup(double x, double y, const char* attributes, const std::string& text) {
    char head[200];
    std::snprintf(head, sizeof head, "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\" %s>", x, y,
                  TEXT_COLOUR, attributes);
    // The text is joined as a string and so is not cut by the buffer, but it is not escaped
    // either. Callers pass fixed labels, build names and numbers.
    return head + text + "</text>";
}

void write_grid(ReportFile* out, int depth, const ScalingAxes& axes,
                const std::vector<int>& counts) {
    char attributes[160];
    std::snprintf(attributes, sizeof attributes, "stroke=\"%s\" stroke-width=\"1\"", GRID_COLOUR);
    // y_max is a whole number of steps, but the quotient of two doubles can fall just below it;
    // rounding instead of truncating keeps the top grid line.
    const int ticks = static_cast<int>(std::lround(axes.y_max / axes.y_step));
    for (int tick = 0; tick <= ticks; ++tick) {
        // Each value is multiplied out from the tick number, so rounding errors do not add up
        // along the axis.
        const double value = axes.y_step * tick;
        const double y = y_of(axes, value);
        write_markup(out, depth, line_markup(attributes, PLOT_LEFT, y, PLOT_RIGHT, y));
        write_markup(out, depth,
                     text_markup(PLOT_LEFT - 6, y + 4, "text-anchor=\"end\" font-size=\"12\"",
                                 tick_text(value)));
    }
    // Starts a full gap left of zero, so the first count gets its label.
    double last_label = -MIN_LABEL_GAP;
    for (const int count : counts) {
        const double x = x_of(axes, count);
        write_markup(out, depth, line_markup(attributes, x, PLOT_TOP, x, PLOT_BOTTOM));
        // Each count has its grid line, but crowded labels are skipped. With 64 threads at the
        // right edge, 1 lies at 68.8, 2 at 77.5 and 4 at 95: the label of 2 is dropped, and 4 is
        // measured from 1, the last one written.
        if (x - last_label >= MIN_LABEL_GAP) {
            write_markup(out, depth,
                         text_markup(x, PLOT_BOTTOM + 16, "text-anchor=\"middle\" font-size=\"12\"",
                                     std::to_string(count)));
            last_label = x;
        }
    }
    write_markup(out, depth,
                 text_markup((PLOT_LEFT + PLOT_RIGHT) / 2, PLOT_BOTTOM + 40,
                             "text-anchor=\"middle\" font-size=\"13\"", "Threads"));
    char rotated[160];
    // The turn is about the text's own anchor point, (16, 190), so the title stays in place while
    // it is rotated. Both must change together.
    std::snprintf(rotated, sizeof rotated,
                  "text-anchor=\"middle\" font-size=\"13\" transform=\"rotate(-90 16 %.1f)\"",
                  (PLOT_TOP + PLOT_BOTTOM) / 2);
    write_markup(
        out, depth,
        text_markup(16, (PLOT_TOP + PLOT_BOTTOM) / 2, rotated, "Speed-up over one thread"));
}

// Runs from the origin to (x_max, x_max). When a measured speed-up exceeds the thread count, the
// axis is taller and this line ends below the top of the plot.
void write_ideal(ReportFile* out, int depth, const ScalingAxes& axes) {
    char attributes[160];
    std::snprintf(attributes, sizeof attributes,
                  "class=\"ideal\" stroke=\"%s\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"",
                  IDEAL_COLOUR);
    write_markup(out, depth,
                 line_markup(attributes, x_of(axes, 0), y_of(axes, 0), x_of(axes, axes.x_max),
                             y_of(axes, axes.x_max)));
}

void write_marks(ReportFile* out, int depth, const ScalingAxes& axes,
                 const std::vector<ScalingMark>& marks) {
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const ScalingMark& mark = marks[i];
        // The mark stands at the first count that was run under the condition, not at the exact
        // number of threads where it set in.
        const double x = x_of(axes, mark.threads);
        char attributes[200];
        std::snprintf(attributes, sizeof attributes,
                      "class=\"mark %s\" data-threads=\"%i\" stroke=\"%s\" stroke-width=\"1.5\" "
                      "stroke-dasharray=\"2 3\"",
                      MARK_CLASSES[mark.what], mark.threads, MARK_COLOUR);
        write_markup(out, depth, line_markup(attributes, x, PLOT_TOP, x, PLOT_BOTTOM));
        // Two marks at one count are labelled on two lines.
        const double y = PLOT_TOP - 6 - 14.0 * static_cast<double>(i % 2);
        // A label near either end of the plot is aligned to that end, so it stays on the chart.
        const char* anchor =
            x > PLOT_RIGHT - MARK_LABEL_HALF_WIDTH  ? "text-anchor=\"end\" font-size=\"12\""
            : x < PLOT_LEFT + MARK_LABEL_HALF_WIDTH ? "text-anchor=\"start\" font-size=\"12\""
                                                    : "text-anchor=\"middle\" font-size=\"12\"";
        write_markup(out, depth, text_markup(x, y, anchor, MARK_LABELS[mark.what]));
    }
}

void write_line_of(ReportFile* out, int depth, const ScalingAxes& axes,
                   const std::vector<ScalingPoint>& points, int build) {
    const BuildLook& look = BUILD_LOOKS[build];
    std::string path;
    for (const ScalingPoint& point : points) {
        // A speed-up that is not finite is left out, and the polyline then joins the points on
        // either side of it.
        if (is_number(point.speed_up)) {
            char pair[64];
            std::snprintf(pair, sizeof pair, "%s%.1f,%.1f", path.empty() ? "" : " ",
                          x_of(axes, point.threads), y_of(axes, point.speed_up));
            path += pair;
        }
    }
    // A build without points still gets an element here, with an empty list of points that draws
    // nothing.
    write_markup(out, depth,
                 std::string("<polyline class=\"speed_up ") + look.name_class +
                     "\" fill=\"none\" stroke=\"" + look.colour +
                     "\" stroke-width=\"2\" points=\"" + path + "\"/>");
    // A second pass, after the polyline, so that the whiskers and circles are painted over the
    // line.
    for (const ScalingPoint& point : points) {
        if (!is_number(point.speed_up)) {
            continue;
        }
        const double x = x_of(axes, point.threads);
        if (point.whisker) {
            char attributes[160];
            std::snprintf(attributes, sizeof attributes,
                          "class=\"whisker %s\" stroke=\"%s\" stroke-width=\"1.5\"",
                          look.name_class, look.colour);
            // Both ends go through y_of, so they are clamped to the axis like the point itself.
            const double low = y_of(axes, point.low);
            const double high = y_of(axes, point.high);
            write_markup(out, depth, line_markup(attributes, x, low, x, high));
            write_markup(out, depth,
                         line_markup(attributes, x - WHISKER_CAP, low, x + WHISKER_CAP, low));
            write_markup(out, depth,
                         line_markup(attributes, x - WHISKER_CAP, high, x + WHISKER_CAP, high));
        }
        char circle[320];
        // The data attribute keeps three decimals of the speed-up, more than the rounded and
        // clamped position can give back.
        std::snprintf(circle, sizeof circle,
                      "<circle class=\"point %s\" data-threads=\"%i\" data-speed-up=\"%.3f\" "
                      "cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\"/>",
                      look.name_class, point.threads, point.speed_up, x, y_of(axes, point.speed_up),
                      POINT_RADIUS, look.colour);
        write_markup(out, depth, circle);
    }
}

void write_legend(ReportFile* out, int depth, const std::vector<ScalingPoint>* lines) {
    double left = PLOT_LEFT + 10;
    const double y = 16.0;
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        // A build that was not swept takes no room: left stays put and the next entry moves up.
        // With two builds the entries start at 70, 200 and 330; with one, the ideal line's entry
        // starts at 200.
        if (lines[build].empty()) {
            continue;
        }
        char swatch[200];
        std::snprintf(swatch, sizeof swatch,
                      "<rect x=\"%.1f\" y=\"%.1f\" width=\"12\" height=\"10\" fill=\"%s\"/>", left,
                      y - 9, BUILD_LOOKS[build].colour);
        write_markup(out, depth, swatch);
        write_markup(out, depth,
                     text_markup(left + 16, y, "font-size=\"12\"", TB_OPTIMIZATION_NAMES[build]));
        left += 130;
    }
    char ideal[200];
    std::snprintf(ideal, sizeof ideal,
                  "stroke=\"%s\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"", IDEAL_COLOUR);
    write_markup(out, depth, line_markup(ideal, left, y - 4, left + 20, y - 4));
    write_markup(out, depth,
                 text_markup(left + 24, y, "font-size=\"12\"", "ideal (speed-up = threads)"));
}

// Dereferences the sweep without a check; scaling_write_section has already made sure that it
// exists and holds a point.
void write_chart(ReportFile* out, int depth, const tb_benchmark_record_t& record) {
    const tb_sweep_record_t& sweep = *record.sweep;
    // The points of each build are needed before anything is drawn, because the axes are fitted to
    // them together.
    std::vector<ScalingPoint> lines[TB_OPTIMIZATION_COUNT];
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        lines[build] = scaling_points(sweep, build);
    }
    const ScalingAxes axes = scaling_axes(lines);
    const std::vector<int> counts(sweep.thread_counts,
                                  sweep.thread_counts +
                                      std::min(std::max(sweep.count, 0), int{TB_SWEEP_CAPACITY}));
    char head[300];
    // The element has a viewBox but no width or height, so the page decides its size and the
    // drawing scales with it.
    std::snprintf(head, sizeof head,
                  "<svg class=\"scaling_chart\" xmlns=\"%s\" viewBox=\"0 0 %.0f %.0f\" "
                  "role=\"img\" aria-label=\"Speed-up over one thread against the thread count\" "
                  "font-family=\"sans-serif\">",
                  SVG_NAMESPACE, WIDTH, HEIGHT);
    write_markup(out, depth, head);
    // SVG paints in document order, so this order of calls is the stacking order: the grid lies
    // lowest, then the ideal line and the marks, with the builds' lines and the legend above them.
    write_grid(out, depth + 1, axes, counts);
    write_ideal(out, depth + 1, axes);
    write_marks(out, depth + 1, axes, scaling_marks(sweep, record.placement));
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        write_line_of(out, depth + 1, axes, lines[build], build);
    }
    write_legend(out, depth + 1, lines);
    write_markup(out, depth, "</svg>");
}

void write_row(ReportFile* out, int depth, const std::vector<std::string>& cells, bool bold) {
    write_markup(out, depth, "<tr>");
    for (const std::string& cell : cells) {
        indent(out, depth + 1);
        report_printf(out, "<td>%s", bold ? "<b>" : "");
        // Cells are escaped because they can hold names from the record, such as those of core
        // kinds; the tags around them are written separately.
        write_escaped(out, cell);
        report_printf(out, "%s</td>\n", bold ? "</b>" : "");
    }
    write_markup(out, depth, "</tr>");
}

// Each figure picks its own decimals, as in "9.50 (9.20 to 10.1)". The range is given for repeated
// runs even when both ends are equal, where the chart draws no whisker.
std::string spread_text(const tb_sweep_point_t& point, const ScalingPoint& drawn) {
    std::string text = score_text(drawn.score);
    if (point.repetitions > 1) {
        text +=
            " (" + score_text(point.score_minimum) + " to " + score_text(point.score_maximum) + ")";
    }
    return text;
}

void write_table(ReportFile* out, int depth, const tb_benchmark_record_t& record) {
    const tb_sweep_record_t& sweep = *record.sweep;
    write_markup(out, depth, "<table class=\"grey_border\">");
    write_markup(out, depth + 1, "<tbody>");
    write_row(out, depth + 2, std::vector<std::string>(std::begin(COLUMNS), std::end(COLUMNS)),
              true);
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        const std::vector<ScalingPoint> points = scaling_points(sweep, build);
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The same index reads the record's point and the one computed from it, as
            // scaling_points keeps their order and skips none.
            const tb_sweep_point_t& point = sweep.points[build][i];
            const ScalingPoint& drawn = points[i];
            write_row(out, depth + 2,
                      {TB_OPTIMIZATION_NAMES[build], std::to_string(drawn.threads),
                       spread_text(point, drawn), speed_up_text(drawn.speed_up),
                       efficiency_text(drawn.speed_up / drawn.threads),
                       scaling_where(point, record.placement)},
                      false);
        }
    }
    write_markup(out, depth + 1, "</tbody>");
    write_markup(out, depth, "</table>");
}

// Needs a sweep in which some build ran, since build is used as an index without a check. The text
// describes that first build and takes the repetitions from its first point.
std::string introduction(const tb_sweep_record_t& sweep) {
    const int build = first_build(sweep);
    std::string text = "The speed-up of each thread count over one thread";
    if (!scaling_has_one_thread(sweep, build)) {
        text += " (this sweep has no one-thread run: its first count, " +
                std::to_string(sweep.points[build][0].thread_count) + ", is taken as ideal)";
    }
    text += "; the dashed line is the ideal, where n threads run n times as fast.";
    const int repetitions = sweep.points[build][0].repetitions;
    if (repetitions > 1) {
        text += " Medians of " + std::to_string(repetitions) +
                " repetitions; the whiskers span their least and greatest score.";
    }
    return text;
}

} // namespace

void scaling_write_section(ReportFile* out, int depth, const tb_benchmark_record_t& record) {
    // The order matters: the pointer is tested before first_build reads through it. The functions
    // called below rely on both conditions.
    if (record.sweep == nullptr || first_build(*record.sweep) < 0) {
        return;
    }
    indent(out, depth);
    report_printf(out, "<div %s>\n", SECTION_ATTRIBUTES);
    indent(out, depth + 1);
    report_printf(out, "<h3 class=\"thin_font\">Scaling</h3>\n");
    indent(out, depth + 1);
    report_printf(out, "<p>");
    write_escaped(out, introduction(*record.sweep));
    report_printf(out, "</p>\n");
    write_chart(out, depth + 1, record);
    write_table(out, depth + 1, record);
    indent(out, depth);
    report_printf(out, "</div>\n");
}

} // namespace tamrel
