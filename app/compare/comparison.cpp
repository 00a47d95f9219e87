// The comparison as data. With several records on a side the figures are medians, which one
// slow or fast repetition cannot move, and with enough of them a rank test says whether a move
// is more than noise.
#include "comparison.h"

#include "brellwin/tamrel_benchmark/statistics.h"
#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "differences.h"
#include "mann_whitney.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr double NOT_KNOWN = std::numeric_limits<double>::quiet_NaN();
constexpr char MISSING[] = "n/a";
constexpr char NONE[] = "-";
constexpr char WITHIN_NOISE[] = "within noise";

using Values = std::vector<double>;

template <typename Figure> Values values_of(const CompareSide& side, Figure figure) {
    Values values;
    for (const Record& record : side.records) {
        values.push_back(figure(record));
    }
    return values;
}

// The spread over the values that are numbers, shown only for 2 or more of them.
CompareSpread spread_of(const Values& values) {
    const tb_summary_t summary = tb_summarize(values.data(), values.size());
    if (summary.count < 2) {
        return {static_cast<int>(summary.count), NOT_KNOWN, NOT_KNOWN, NOT_KNOWN};
    }
    return {static_cast<int>(summary.count), summary.variation, summary.minimum, summary.maximum};
}

// new/old when both are known and neither is 0 (a score of 0 is one the benchmark did not
// measure, such as the overall score of a Manual run); NaN when there is no such ratio.
double ratio_of(double old_value, double new_value) {
    const double ratio = new_value / old_value;
    return std::isfinite(old_value) && std::isfinite(new_value) && old_value != 0.0 &&
                   new_value != 0.0 && std::isfinite(ratio)
               ? ratio
               : NOT_KNOWN;
}

// Whether the figure moved by more than the threshold, and which way.
CompareMark movement(double percent, const CompareFigure& figure) {
    if (std::isnan(figure.ratio) || !(std::fabs(figure.new_median - figure.old_median) >
                                      percent / 100.0 * std::fabs(figure.old_median))) {
        return COMPARE_MARK_NONE;
    }
    return figure.new_median > figure.old_median ? COMPARE_MARK_UP : COMPARE_MARK_DOWN;
}

// The score a side's noise is judged by: the overall score, or for a Manual benchmark, which has
// none, its Manual run's (of the build that ran it).
double noise_score(const Record& record) {
    const double overall = record.builds[TB_NON_OPTIMIZED].score;
    if (std::isfinite(overall) && overall > 0.0) {
        return overall;
    }
    for (const RecordBuild& build : record.builds) {
        if (build.runs[TB_RUN_MANUAL].present) {
            return build.runs[TB_RUN_MANUAL].score;
        }
    }
    return overall;
}

// The figure's medians, ratio and spreads, and its mark: a move beyond the threshold, which with
// the rank test stands only with p < alpha.
CompareFigure figure_of(const Comparison& c, CompareKind kind, Values old_values,
                        Values new_values) {
    CompareFigure figure = {};
    figure.kernel = -1;
    figure.kind = kind;
    // The medians of the values that are numbers (NaN for a record that held the figure as
    // null); NaN when there is none.
    figure.old_median = tb_median(old_values.data(), old_values.size());
    figure.new_median = tb_median(new_values.data(), new_values.size());
    figure.ratio = ratio_of(figure.old_median, figure.new_median);
    figure.p = NOT_KNOWN;
    figure.old_spread = {0, NOT_KNOWN, NOT_KNOWN, NOT_KNOWN};
    figure.new_spread = figure.old_spread;
    if (c.spread) {
        figure.old_spread = spread_of(old_values);
        figure.new_spread = spread_of(new_values);
    }
    figure.mark = movement(c.percent, figure);
    RankTest test = {};
    if (c.judgement == COMPARE_TESTED) {
        if (std::isnan(figure.ratio) || !rank_test(old_values, new_values, &test)) {
            figure.mark = COMPARE_MARK_NONE;
        } else {
            figure.p = test.p;
            figure.mark = test.p >= c.alpha ? COMPARE_MARK_NOISE : figure.mark;
        }
    }
    figure.old_values = std::move(old_values);
    figure.new_values = std::move(new_values);
    return figure;
}

template <typename Figure>
void add_figure(Comparison* c, CompareSection* section, const char* label, CompareKind kind,
                Figure figure) {
    section->figures.push_back(
        figure_of(*c, kind, values_of(*c->old_side, figure), values_of(*c->new_side, figure)));
    section->figures.back().label = label;
}

CompareSection section_named(const std::string& name, int build, int run) {
    CompareSection section = {};
    section.name = name;
    section.build = build;
    section.run = run;
    section.old_threads = -1;
    section.new_threads = -1;
    section.old_time = NOT_KNOWN;
    section.new_time = NOT_KNOWN;
    section.old_copy_of = -1;
    section.new_copy_of = -1;
    return section;
}

void add_scores(Comparison* c) {
    CompareSection section = section_named("Scores", -1, -1);
    add_figure(c, &section, "Overall score", COMPARE_SPEED,
               [](const Record& r) { return r.builds[TB_NON_OPTIMIZED].score; });
    add_figure(c, &section, "Optimized score", COMPARE_SPEED,
               [](const Record& r) { return r.builds[TB_OPTIMIZED].score; });
    add_figure(c, &section, "Optimized ratio", COMPARE_RATIO,
               [](const Record& r) { return r.builds[TB_OPTIMIZED].optimized_ratio; });
    c->sections.push_back(std::move(section));
}

template <typename RunOf> void add_run_of(Comparison* c, CompareSection section, RunOf run_of) {
    const RecordRun& new_run = run_of(c->new_side->records[0]);
    add_figure(c, &section, "Score", COMPARE_SPEED,
               [&run_of](const Record& r) { return run_of(r).score; });
    add_figure(c, &section, "MP ratio", COMPARE_RATIO,
               [&run_of](const Record& r) { return run_of(r).mp_ratio; });
    for (int kernel = 0; kernel < TB_KERNEL_COUNT; ++kernel) {
        add_figure(c, &section, "", COMPARE_SPEED,
                   [&run_of, kernel](const Record& r) { return run_of(r).kernels[kernel]; });
        CompareFigure& figure = section.figures.back();
        figure.kernel = kernel;
        figure.kernel_name = new_run.kernel_names[kernel];
        ++c->kernels.compared;
        c->kernels.faster += figure.mark == COMPARE_MARK_UP ? 1 : 0;
        c->kernels.slower += figure.mark == COMPARE_MARK_DOWN ? 1 : 0;
        c->kernels.noise += figure.mark == COMPARE_MARK_NOISE ? 1 : 0;
    }
    c->sections.push_back(std::move(section));
}

void add_run(Comparison* c, CompareSection section) {
    const int build = section.build;
    const int kind = section.run;
    add_run_of(c, std::move(section), [build, kind](const Record& r) -> const RecordRun& {
        return r.builds[build].runs[kind];
    });
}

// A sweep's run of this many threads in the build; null when the record has none.
const RecordRun* sweep_run(const Record& record, int build, int threads) {
    for (const RecordRun& run : record.builds[build].sweep_runs) {
        if (run.threads == threads) {
            return &run;
        }
    }
    return nullptr;
}

bool all_sweep_hold(const CompareSide& side, int build, int threads) {
    return std::all_of(side.records.begin(), side.records.end(), [build, threads](const Record& r) {
        return sweep_run(r, build, threads) != nullptr;
    });
}

// Sweeps on both sides: after the Manual run (the first count), each further count that every
// record of both sides ran, paired by its thread count.
void add_sweep_points(Comparison* c, int build) {
    const std::vector<RecordRun>& counts = c->old_side->records[0].builds[build].sweep_runs;
    for (std::size_t i = 1; i < counts.size(); ++i) {
        const int threads = counts[i].threads;
        if (!all_sweep_hold(*c->old_side, build, threads) ||
            !all_sweep_hold(*c->new_side, build, threads)) {
            continue;
        }
        CompareSection section = section_named(std::string(TB_OPTIMIZATION_NAMES[build]) + ", " +
                                                   TB_RUN_TYPE_NAMES[TB_RUN_MANUAL] + ", " +
                                                   std::to_string(threads) + " threads",
                                               build, TB_RUN_MANUAL);
        section.old_threads = threads;
        section.new_threads = threads;
        section.old_time = counts[i].time_per_kernel;
        section.new_time = sweep_run(c->new_side->records[0], build, threads)->time_per_kernel;
        add_run_of(c, std::move(section), [build, threads](const Record& r) -> const RecordRun& {
            return *sweep_run(r, build, threads);
        });
    }
}

// How many records of a side hold the run type.
size_t holding(const CompareSide& side, int build, int kind) {
    size_t count = 0;
    for (const Record& record : side.records) {
        count += record.builds[build].runs[kind].present ? 1 : 0;
    }
    return count;
}

bool all_hold(const CompareSide& side, int build, int kind) {
    return holding(side, build, kind) == side.records.size();
}

// The run types for which chosen(build, kind) holds, as "Optimized Single core".
template <typename Choice> std::vector<std::string> run_names(Choice chosen) {
    std::vector<std::string> names;
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        for (int kind = 0; kind < TB_RUN_TYPE_COUNT; ++kind) {
            if (chosen(build, kind)) {
                names.push_back(std::string(TB_OPTIMIZATION_NAMES[build]) + " " +
                                TB_RUN_TYPE_NAMES[kind]);
            }
        }
    }
    return names;
}

// The run types that every record of the first side holds and no record of the second.
std::vector<std::string> only_in(const CompareSide& first, const CompareSide& second) {
    return run_names([&first, &second](int build, int kind) {
        return all_hold(first, build, kind) && holding(second, build, kind) == 0;
    });
}

// The run types that some records of the side hold and others do not; they are not compared.
std::vector<std::string> held_by_some(const CompareSide& side) {
    return run_names([&side](int build, int kind) {
        const size_t count = holding(side, build, kind);
        return count > 0 && count < side.records.size();
    });
}

// The run type a side's slot is a copy of (in any of its records), -1 when every record's run
// filled it itself.
int copy_source(const CompareSide& side, int build, int kind) {
    for (const Record& record : side.records) {
        const int source = record.builds[build].runs[kind].copy_of;
        if (source >= 0) {
            return source;
        }
    }
    return -1;
}

// Every run type that all records hold; a slot that repeats another run's figures on a side is
// named and left out of the tests and the tally, since comparing it would count that run twice.
void add_runs(Comparison* c) {
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        for (int kind = 0; kind < TB_RUN_TYPE_COUNT; ++kind) {
            if (!all_hold(*c->old_side, build, kind) || !all_hold(*c->new_side, build, kind)) {
                continue;
            }
            CompareSection section = section_named(std::string(TB_OPTIMIZATION_NAMES[build]) +
                                                       ", " + TB_RUN_TYPE_NAMES[kind],
                                                   build, kind);
            const RecordRun& old_run = c->old_side->records[0].builds[build].runs[kind];
            const RecordRun& new_run = c->new_side->records[0].builds[build].runs[kind];
            section.old_threads = old_run.threads;
            section.new_threads = new_run.threads;
            section.old_time = old_run.time_per_kernel;
            section.new_time = new_run.time_per_kernel;
            section.old_copy_of = copy_source(*c->old_side, build, kind);
            section.new_copy_of = copy_source(*c->new_side, build, kind);
            section.copy = section.old_copy_of >= 0 || section.new_copy_of >= 0;
            if (section.copy) {
                c->sections.push_back(std::move(section));
                continue;
            }
            add_run(c, std::move(section));
            if (kind == TB_RUN_MANUAL) {
                add_sweep_points(c, build);
            }
        }
    }
}

bool same_settings(const Record& a, const Record& b) {
    return a.mode == b.mode && a.threads == b.threads &&
           (a.time_per_kernel == b.time_per_kernel ||
            (std::isnan(a.time_per_kernel) && std::isnan(b.time_per_kernel)));
}

bool settings_differ(const CompareSide& old_side, const CompareSide& new_side) {
    const Record& first = old_side.records[0];
    for (const CompareSide* side : {&old_side, &new_side}) {
        for (const Record& record : side->records) {
            if (!same_settings(first, record)) {
                return true;
            }
        }
    }
    return false;
}

RecordGroup group_of(const CompareSide& side) {
    RecordGroup group;
    for (const Record& record : side.records) {
        group.push_back(&record);
    }
    return group;
}

std::string format_percent(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// A warning naming the side when its score varies by more than COMPARE_NOISY_PERCENT; empty
// when it does not or the side has a single record.
std::string noisy_side_warning(const char* role, const CompareSide& side) {
    const CompareSpread spread = spread_of(values_of(side, noise_score));
    if (spread.count < 2 || !(spread.variation * 100.0 > COMPARE_NOISY_PERCENT)) {
        return std::string();
    }
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", COMPARE_NOISY_PERCENT);
    return std::string("Warning: the ") + role + " side's score varies by " +
           format_percent(spread.variation * 100.0) + " % (coefficient of variation of " +
           std::to_string(spread.count) + " records, " +
           comparison_value_text(COMPARE_SPEED, spread.minimum) + " to " +
           comparison_value_text(COMPARE_SPEED, spread.maximum) + "), more than " + limit +
           " %: its medians stand on noisy repetitions";
}

// The side's scores in the order the records were made: by start time when every record has
// one (*by_time), else in the order given.
Values scores_in_order(const CompareSide& side, bool* by_time) {
    std::vector<size_t> order(side.records.size());
    for (size_t index = 0; index < order.size(); ++index) {
        order[index] = index;
    }
    *by_time = std::all_of(side.records.begin(), side.records.end(),
                           [](const Record& record) { return !record.start_time.empty(); });
    if (*by_time) {
        // ISO 8601 texts of one offset sort as their times do.
        std::stable_sort(order.begin(), order.end(), [&side](size_t a, size_t b) {
            return side.records[a].start_time < side.records[b].start_time;
        });
    }
    Values scores;
    for (const size_t index : order) {
        const double score = noise_score(side.records[index]);
        if (!std::isnan(score)) {
            scores.push_back(score);
        }
    }
    return scores;
}

// A warning when the median of the later half of a side's scores differs from the earlier
// half's by more than percent, and the halves do not overlap: the machine changed during the
// series, which a test of the two
// sides cannot tell from a change of the program. Empty for fewer than 4 scores.
std::string drift_warning(const char* role, const CompareSide& side, double percent) {
    bool by_time = false;
    const Values scores = scores_in_order(side, &by_time);
    const size_t half = scores.size() / 2;
    if (half < 2) {
        return std::string();
    }
    const tb_summary_t early_half = tb_summarize(scores.data(), half);
    const tb_summary_t late_half = tb_summarize(scores.data() + scores.size() - half, half);
    const double early = early_half.median;
    const double late = late_half.median;
    const double moved = (late - early) / early * 100.0;
    // One slow record is noise, not drift: the halves must not overlap.
    const bool apart =
        late_half.minimum > early_half.maximum || late_half.maximum < early_half.minimum;
    if (!(early > 0.0) || !apart || !(std::fabs(moved) > percent)) {
        return std::string();
    }
    char text[400];
    std::snprintf(text, sizeof text,
                  "Warning: the %s side's score moved by %+.1f %% from the earlier to the later "
                  "half of its %zu records (%s, medians %s and %s), more than %g %%: the machine "
                  "drifted during that series; run the two sides alternately to tell drift from "
                  "change",
                  role, moved, scores.size(), by_time ? "by start time" : "in the order given",
                  comparison_value_text(COMPARE_SPEED, early).c_str(),
                  comparison_value_text(COMPARE_SPEED, late).c_str(), percent);
    return text;
}

std::vector<std::string> warnings_of(const CompareSide& old_side, const CompareSide& new_side,
                                     double percent) {
    std::vector<std::string> warnings =
        record_differences({group_of(old_side), group_of(new_side)});
    for (const auto& [role, side] :
         {std::pair<const char*, const CompareSide*>{"old", &old_side}, {"new", &new_side}}) {
        for (const std::string& warning :
             {noisy_side_warning(role, *side), drift_warning(role, *side, percent)}) {
            if (!warning.empty()) {
                warnings.push_back(warning);
            }
        }
    }
    return warnings;
}

CompareJudgement judgement_of(size_t old_count, size_t new_count) {
    const size_t needed = RANK_TEST_MIN_SAMPLES;
    if (old_count == 1 && new_count == 1) {
        return COMPARE_PAIR;
    }
    return old_count >= needed && new_count >= needed ? COMPARE_TESTED : COMPARE_TOO_FEW;
}

} // namespace

Comparison comparison_make(const CompareSide& old_side, const CompareSide& new_side, double percent,
                           double alpha) {
    Comparison c = {};
    c.old_side = &old_side;
    c.new_side = &new_side;
    c.percent = percent;
    c.alpha = alpha;
    const size_t old_count = old_side.records.size();
    const size_t new_count = new_side.records.size();
    c.judgement = judgement_of(old_count, new_count);
    c.exact = old_count + new_count <= static_cast<size_t>(RANK_TEST_EXACT_MAX_TOTAL);
    c.spread = old_count >= 2 || new_count >= 2;
    c.settings_differ = settings_differ(old_side, new_side);
    c.warnings = warnings_of(old_side, new_side, percent);
    add_scores(&c);
    add_runs(&c);
    c.only_old = only_in(old_side, new_side);
    c.only_new = only_in(new_side, old_side);
    c.some_old = held_by_some(old_side);
    c.some_new = held_by_some(new_side);
    return c;
}

std::string comparison_value_text(CompareKind kind, double value) {
    if (std::isnan(value)) {
        return MISSING;
    }
    char text[64];
    if (kind == COMPARE_SPEED) {
        std::snprintf(text, sizeof text, "%.*f", tb_score_precision(value), value);
    } else {
        std::snprintf(text, sizeof text, "%.2f", value);
    }
    return text;
}

std::string comparison_ratio_text(double ratio) {
    if (std::isnan(ratio)) {
        return NONE;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", ratio);
    return text;
}

std::string comparison_general_text(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string comparison_p_text(double p) {
    if (std::isnan(p)) {
        return NONE;
    }
    if (p < 0.0001) {
        return "<0.0001";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", p);
    return text;
}

std::string comparison_mark_text(const CompareFigure& figure) {
    const bool speed = figure.kind == COMPARE_SPEED;
    switch (figure.mark) {
        case COMPARE_MARK_UP:
            return speed ? "faster" : "higher";
        case COMPARE_MARK_DOWN:
            return speed ? "slower" : "lower";
        case COMPARE_MARK_NOISE:
            return WITHIN_NOISE;
        case COMPARE_MARK_NONE:
            break;
    }
    return "";
}

std::string comparison_variation_text(const CompareSpread& spread) {
    if (spread.count < 2 || std::isnan(spread.variation)) {
        return NONE;
    }
    return format_percent(spread.variation * 100.0) + "%";
}

std::string comparison_range_text(CompareKind kind, const CompareSpread& spread) {
    if (spread.count < 2) {
        return NONE;
    }
    return comparison_value_text(kind, spread.minimum) + "-" +
           comparison_value_text(kind, spread.maximum);
}

std::string comparison_copy_text(const CompareSection& section) {
    if (section.old_copy_of == section.new_copy_of) {
        return std::string("a copy of ") + TB_RUN_TYPE_NAMES[section.old_copy_of] +
               " on both sides";
    }
    std::string what;
    for (const auto& [role, source] :
         {std::pair<const char*, int>{"old", section.old_copy_of}, {"new", section.new_copy_of}}) {
        if (source >= 0) {
            what += (what.empty() ? "" : ", ") + std::string("a copy of ") +
                    TB_RUN_TYPE_NAMES[source] + " on the " + role + " side";
        }
    }
    return what;
}

std::string comparison_threads_text(const CompareSection& section) {
    if (section.build < 0) {
        return "";
    }
    const auto count = [](int threads) {
        return threads >= 0 ? std::to_string(threads) : std::string();
    };
    return section.old_threads == section.new_threads
               ? count(section.old_threads)
               : count(section.old_threads) + "/" + count(section.new_threads);
}

bool comparison_has_sweep(const Comparison& comparison, int build) {
    return std::count_if(comparison.sections.begin(), comparison.sections.end(),
                         [build](const CompareSection& section) {
                             return section.build == build && section.run == TB_RUN_MANUAL;
                         }) > 1;
}
