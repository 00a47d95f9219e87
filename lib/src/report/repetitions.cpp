// Repetitions of one benchmark: the median of every figure, and the page's section on how far
// the figures spread. The median is the reports' figure because one repetition that met a busy
// moment of the machine cannot move it, as it would move a mean.
#include "repetitions.h"

#include "tables.h"

#include "brellwin/tamrel_benchmark/statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace tamrel {

namespace {

using Values = std::vector<double>;

// A figure of a result record, as a function, so every figure is walked alike.
struct Figure {
    int build;
    int run_type; // -1 for a figure of the build block itself
    double tb_run_result_t::*statistic;
    int kernel; // -1 unless the figure is a kernel speed
    double tb_optimization_result_t::*block_value;
};

// A double of the record, writable through a record that is not const.
template <typename Result> auto& figure_of(Result& result, const Figure& figure) {
    auto& block = result.optimizations[figure.build];
    if (figure.run_type < 0) {
        return block.*figure.block_value;
    }
    auto& run = block.runs[figure.run_type];
    return figure.kernel >= 0 ? run.kernels[figure.kernel] : run.*figure.statistic;
}

Values values_of(const tb_result_t* results, int count, const Figure& figure) {
    Values values;
    for (int index = 0; index < count; ++index) {
        values.push_back(figure_of(results[index], figure));
    }
    return values;
}

// Every double of a result record.
std::vector<Figure> all_figures() {
    double tb_run_result_t::*const run_values[] = {
        &tb_run_result_t::score,   &tb_run_result_t::ratio,     &tb_run_result_t::maximum,
        &tb_run_result_t::average, &tb_run_result_t::geometric, &tb_run_result_t::harmonic,
        &tb_run_result_t::minimum,
    };
    std::vector<Figure> figures;
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        figures.push_back({build, -1, nullptr, -1, &tb_optimization_result_t::score});
        figures.push_back({build, -1, nullptr, -1, &tb_optimization_result_t::ratio});
        for (int run_type = 0; run_type < TB_RUN_TYPE_COUNT; ++run_type) {
            for (const auto statistic : run_values) {
                figures.push_back({build, run_type, statistic, -1, nullptr});
            }
            for (int kernel = 0; kernel < TB_KERNEL_COUNT; ++kernel) {
                figures.push_back({build, run_type, nullptr, kernel, nullptr});
            }
        }
    }
    return figures;
}

// ---- the page's section ----

struct SectionWriter {
    ReportFile* out;
    int depth;
};

void indent(SectionWriter* w) {
    for (int level = 0; level < w->depth; ++level) {
        report_printf(w->out, "\t");
    }
}

void open_tag(SectionWriter* w, const char* tag) {
    indent(w);
    report_printf(w->out, "<%s>\n", tag);
    ++w->depth;
}

void close_tag(SectionWriter* w, const char* tag) {
    --w->depth;
    indent(w);
    report_printf(w->out, "</%s>\n", tag);
}

struct Cell {
    char text[400];
};

Cell cell_of(const char* format, ...) __attribute__((format(printf, 1, 2)));

Cell cell_of(const char* format, ...) {
    Cell cell;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(cell.text, sizeof cell.text, format, arguments);
    va_end(arguments);
    return cell;
}

Cell speed_cell(double value) {
    return cell_of("%.*f", tb_score_precision(value), value);
}

// In percent; "-" where there is no coefficient (a mean of 0).
Cell variation_cell(double variation) {
    return std::isnan(variation) ? cell_of("-") : cell_of("%.2f %%", variation * 100.0);
}

void write_row(SectionWriter* w, const char* const* cells, int count, bool bold) {
    open_tag(w, "tr");
    for (int index = 0; index < count; ++index) {
        indent(w);
        report_printf(w->out, bold ? "<td><b>%s</b></td>\n" : "<td>%s</td>\n", cells[index]);
    }
    close_tag(w, "tr");
}

void write_spread_row(SectionWriter* w, const char* label, const char* kernel,
                      const RepetitionSpread& spread) {
    const Cell median = speed_cell(spread.median);
    const Cell minimum = speed_cell(spread.minimum);
    const Cell maximum = speed_cell(spread.maximum);
    const Cell variation = variation_cell(spread.variation);
    const char* with_kernel[] = {label,        kernel,       median.text,
                                 minimum.text, maximum.text, variation.text};
    if (kernel != nullptr) {
        write_row(w, with_kernel, 6, false);
        return;
    }
    const char* cells[] = {label, median.text, minimum.text, maximum.text, variation.text};
    write_row(w, cells, 5, false);
}

// A slot that a run filled itself; the scoring's copies repeat another slot's figures.
bool measured_slot(const RepetitionSet& set, int build, int run_type) {
    if (set.results[0].optimizations[build].runs[run_type].valid == 0) {
        return false;
    }
    return set.record == nullptr || set.record->runs[build][run_type].copy_of < 0;
}

std::string slot_name(int build, int run_type) {
    return std::string(TB_OPTIMIZATION_NAMES[build]) + " " + TB_RUN_TYPE_NAMES[run_type];
}

void write_score_table(SectionWriter* w, const RepetitionSet& set) {
    open_tag(w, "table class=\"grey_border\"");
    open_tag(w, "tbody");
    const char* heads[] = {"Score", "Median", "Minimum", "Maximum", "CV"};
    write_row(w, heads, 5, true);
    const char* block_names[] = {"Overall score", "Optimized score"};
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        const Values scores = values_of(set.results, set.count,
                                        {build, -1, nullptr, -1, &tb_optimization_result_t::score});
        // A build score of 0 is one the benchmark did not measure (a Manual benchmark's).
        if (std::any_of(scores.begin(), scores.end(), [](double value) { return value != 0.0; })) {
            write_spread_row(w, block_names[build], nullptr,
                             repetitions_spread(scores.data(), set.count));
        }
    }
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        for (int run_type = 0; run_type < TB_RUN_TYPE_COUNT; ++run_type) {
            if (!measured_slot(set, build, run_type)) {
                continue;
            }
            const Values scores = values_of(
                set.results, set.count, {build, run_type, &tb_run_result_t::score, -1, nullptr});
            write_spread_row(w, slot_name(build, run_type).c_str(), nullptr,
                             repetitions_spread(scores.data(), set.count));
        }
    }
    close_tag(w, "tbody");
    close_tag(w, "table");
}

struct KernelSpread {
    int build;
    int run_type;
    int kernel;
    RepetitionSpread spread;
};

// The kernels of the measured slots, the widest spread first; a kernel whose spread is not a
// number (a speed of 0) comes last.
std::vector<KernelSpread> widest_kernels(const RepetitionSet& set) {
    std::vector<KernelSpread> kernels;
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        for (int run_type = 0; run_type < TB_RUN_TYPE_COUNT; ++run_type) {
            if (!measured_slot(set, build, run_type)) {
                continue;
            }
            for (int kernel = 0; kernel < TB_KERNEL_COUNT; ++kernel) {
                const Values speeds =
                    values_of(set.results, set.count, {build, run_type, nullptr, kernel, nullptr});
                kernels.push_back(
                    {build, run_type, kernel, repetitions_spread(speeds.data(), set.count)});
            }
        }
    }
    std::stable_sort(
        kernels.begin(), kernels.end(), [](const KernelSpread& a, const KernelSpread& b) {
            const double x = std::isnan(a.spread.variation) ? -1.0 : a.spread.variation;
            const double y = std::isnan(b.spread.variation) ? -1.0 : b.spread.variation;
            return x > y;
        });
    if (kernels.size() > REPETITION_WIDEST_KERNELS) {
        kernels.resize(REPETITION_WIDEST_KERNELS);
    }
    return kernels;
}

void write_kernel_table(SectionWriter* w, const RepetitionSet& set) {
    const std::vector<KernelSpread> kernels = widest_kernels(set);
    if (kernels.empty()) {
        return;
    }
    indent(w);
    report_printf(w->out, "<h4 class=\"thin_font\">Kernels whose speeds vary most</h4>\n");
    open_tag(w, "table class=\"grey_border\"");
    open_tag(w, "tbody");
    const char* heads[] = {"Run", "Kernel", "Median", "Minimum", "Maximum", "CV"};
    write_row(w, heads, 6, true);
    for (const KernelSpread& entry : kernels) {
        const Cell kernel = cell_of("%i. %s", entry.kernel + 1, TB_KERNEL_NAMES[entry.kernel]);
        write_spread_row(w, slot_name(entry.build, entry.run_type).c_str(), kernel.text,
                         entry.spread);
    }
    close_tag(w, "tbody");
    close_tag(w, "table");
}

} // namespace

RepetitionSpread repetitions_spread(const double* values, int count) {
    const size_t size = values != nullptr && count > 0 ? static_cast<size_t>(count) : 0;
    const tb_summary_t summary = tb_summarize(values, size);
    RepetitionSpread spread = {summary.median, summary.minimum, summary.maximum, NAN};
    if (size == 0) {
        return spread;
    }
    // One value does not vary; a value that is no number leaves the variation unknown.
    const bool finite =
        std::all_of(values, values + size, [](double value) { return std::isfinite(value); });
    spread.variation = !finite ? NAN : size == 1 ? 0.0 : summary.variation;
    return spread;
}

void repetitions_write_section(ReportFile* out, int depth, const RepetitionSet& set) {
    if (set.results == nullptr || set.count < 1) {
        return;
    }
    SectionWriter w = {out, depth};
    open_tag(&w, "div id=\"repetitions\" style=\"margin-top: 2.5em;\"");
    indent(&w);
    report_printf(out, "<h3 class=\"thin_font\">Repetitions</h3>\n");
    indent(&w);
    report_printf(out,
                  "<p>%i repetitions of the benchmark: every figure above is the median of its "
                  "%i values. CV: the coefficient of variation, the standard deviation over the "
                  "mean.</p>\n",
                  set.count, set.count);
    write_score_table(&w, set);
    write_kernel_table(&w, set);
    close_tag(&w, "div");
}

} // namespace tamrel

using namespace tamrel;

extern "C" int tb_result_median(const tb_result_t* results, int count, tb_result_t* median) {
    if (results == nullptr || median == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    if (count < 1) {
        return TB_STATUS_REFUSED;
    }
    // The texts, the thread count and which slots are present are those of the first repetition;
    // every repetition of one benchmark has the same.
    tb_result_t result = results[0];
    for (const Figure& figure : all_figures()) {
        // NaN when no repetition holds the figure as a number, so a figure that is NaN in every
        // repetition (the optimized ratio of a Manual benchmark) reads as the reports print it
        // for one benchmark.
        const Values values = values_of(results, count, figure);
        figure_of(result, figure) = tb_median(values.data(), values.size());
    }
    *median = result;
    return TB_STATUS_OK;
}
