// The verdict judges a few scores, not 24 kernels a run type, so that noise in one kernel of
// many does not fail a job: every extra test is one more chance of a false alarm. Kernels are
// judged only when asked, and then Holm's correction holds the chance of any false alarm among
// them at alpha.
#include "verdict.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "mann_whitney.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

namespace {

// NaN makes every less-than comparison false, so an item whose p stays at this value can never be
// marked slower.
constexpr double NOT_KNOWN = std::numeric_limits<double>::quiet_NaN();

// Values held as NaN are no samples for the test, so they must not count towards the sizes that
// reachable checks.
size_t numbers_in(const std::vector<double>& values) {
    return static_cast<size_t>(std::count_if(values.begin(), values.end(),
                                             [](double value) { return !std::isnan(value); }));
}

VerdictItem item_of(const Comparison& c, size_t section, size_t figure, std::string name) {
    const CompareFigure& f = c.sections[section].figures[figure];
    VerdictItem item = {std::move(name),
                        section,
                        figure,
                        f.ratio,
                        NOT_KNOWN,
                        NOT_KNOWN,
                        numbers_in(f.old_values),
                        numbers_in(f.new_values),
                        false};
    // When rank_test gives no result, both p values stay NaN. The adjusted p starts as the plain
    // one, which is final for a score; adjust_kernels overwrites it for a kernel.
    RankTest test = {};
    if (rank_test(f.old_values, f.new_values, &test)) {
        item.p = test.p;
        item.adjusted_p = test.p;
    }
    return item;
}

// " at N threads" for a run of a sweep, whose Manual run comes once per thread count.
std::string sweep_point_text(const Comparison& c, const CompareSection& section) {
    // The sign test comes first, so comparison_has_sweep is asked only about a section that
    // belongs to a build.
    if (section.build < 0 || !comparison_has_sweep(c, section.build)) {
        return "";
    }
    const std::string threads = comparison_threads_text(section);
    return " at " + threads + (threads == "1" ? " thread" : " threads");
}

// Each build's score that both sides hold: the overall and optimized scores, and the Manual
// run's score of a Manual record.
std::vector<VerdictItem> judged_scores(const Comparison& c) {
    std::vector<VerdictItem> scores;
    for (size_t s = 0; s < c.sections.size(); ++s) {
        const CompareSection& section = c.sections[s];
        // Copied sections are passed over here and in judged_kernels, so that copied figures do
        // not enter the verdict as results of their own.
        if (section.copy) {
            continue;
        }
        for (size_t f = 0; f < section.figures.size(); ++f) {
            const CompareFigure& figure = section.figures[f];
            const bool build_score = section.build < 0 && figure.kind == COMPARE_SPEED;
            // The Manual score is recognised by its exact label. If the label changed where the
            // comparison is built, this score would silently drop out of the verdict.
            const bool manual_score = section.run == TB_RUN_MANUAL && figure.label == "Score";
            if ((build_score || manual_score) && !std::isnan(figure.ratio)) {
                scores.push_back(item_of(c, s, f,
                                         build_score
                                             ? figure.label
                                             : std::string(TB_OPTIMIZATION_NAMES[section.build]) +
                                                   " Manual score" + sweep_point_text(c, section)));
            }
        }
    }
    return scores;
}

std::vector<VerdictItem> judged_kernels(const Comparison& c) {
    std::vector<VerdictItem> kernels;
    for (size_t s = 0; s < c.sections.size(); ++s) {
        const CompareSection& section = c.sections[s];
        // The copy flag in the loop condition gives a copied section no rounds at all. Each kernel
        // added here also raises the count that Holm's correction multiplies by, so extra entries
        // would make the test stricter for all the others.
        for (size_t f = 0; f < section.figures.size() && !section.copy; ++f) {
            const CompareFigure& figure = section.figures[f];
            if (figure.kernel >= 0 && !std::isnan(figure.ratio)) {
                kernels.push_back(item_of(c, s, f,
                                          std::string(TB_OPTIMIZATION_NAMES[section.build]) + " " +
                                              TB_RUN_TYPE_NAMES[section.run] + " kernel " +
                                              std::to_string(figure.kernel + 1) +
                                              sweep_point_text(c, section)));
            }
        }
    }
    return kernels;
}

// Whether every item's sample sizes let the test go below the level.
bool reachable(const std::vector<VerdictItem>& items, double level) {
    // One item with too few samples fails the whole list. An empty list passes, which is why
    // outcome_of turns empty lists away beforehand. At level 0.05, 3 against 3 samples cannot
    // pass, as their smallest p is 0.1; the smallest p of 4 against 4 is about 0.029.
    return std::all_of(items.begin(), items.end(), [level](const VerdictItem& item) {
        const size_t needed = RANK_TEST_MIN_SAMPLES;
        return item.old_count >= needed && item.new_count >= needed &&
               verdict_smallest_p(item.old_count, item.new_count) < level;
    });
}

// Marks the items that are slower: below the threshold with an adjusted p below alpha.
bool mark_slower(std::vector<VerdictItem>* items, const VerdictSettings& settings) {
    bool any = false;
    for (VerdictItem& item : *items) {
        // Both conditions must hold: with percent 5, a ratio of 0.90 counts only if its p is below
        // alpha too, and a ratio of 0.97 never does. The loop goes on after a hit, because
        // slower_names later lists every marked item.
        item.slower =
            item.ratio < 1.0 - settings.percent / 100.0 && item.adjusted_p < settings.alpha;
        any = any || item.slower;
    }
    return any;
}

std::string records_text(size_t old_count, size_t new_count) {
    return std::to_string(old_count) + " against " + std::to_string(new_count) + " records";
}

std::string item_text(const VerdictItem& item) {
    return item.name + " " + comparison_ratio_text(item.ratio) + ", " +
           verdict_p_text(item.adjusted_p) + ", " + records_text(item.old_count, item.new_count);
}

std::string slower_names(const std::vector<VerdictItem>& items) {
    std::string names;
    for (const VerdictItem& item : items) {
        if (item.slower) {
            names += (names.empty() ? "" : "; ") + item_text(item);
        }
    }
    return names;
}

std::string method_of(const Verdict& v) {
    const std::string alpha = comparison_general_text(v.settings.alpha);
    return v.test + " of each score's repetitions, alpha " + alpha +
           ", correction: " + v.correction + "; slower: new/old below " +
           comparison_general_text(1.0 - v.settings.percent / 100.0) + " with p < " + alpha + "; " +
           std::to_string(v.old_records) + " old and " + std::to_string(v.new_records) +
           " new records";
}

std::string summary_of(const Verdict& v) {
    const std::string alpha = comparison_general_text(v.settings.alpha);
    switch (v.outcome) {
        case VERDICT_SLOWER:
            // Either list may have no slower item, so the separator is added only when both
            // contribute text.
            return "slower: " + slower_names(v.scores) +
                   (slower_names(v.scores).empty() || slower_names(v.kernels).empty() ? "" : "; ") +
                   slower_names(v.kernels);
        case VERDICT_TOO_FEW:
            return "no verdict: " + std::to_string(v.old_records) + " old and " +
                   std::to_string(v.new_records) + " new records are too few for the test to " +
                   "reach p < " + alpha + (v.settings.kernels ? " over the kernels compared" : "") +
                   "; give " + std::to_string(v.needed_per_side) + " or more on each side";
        case VERDICT_NOTHING_COMPARED:
            return "no verdict: the sides share no score (no run type that both hold, or every "
                   "figure null): nothing was compared";
        case VERDICT_NOT_SLOWER:
            break;
    }
    return "not slower: no " + std::string(v.settings.kernels ? "score or kernel" : "score") +
           " fell below " + comparison_general_text(1.0 - v.settings.percent / 100.0) +
           " of the old with p < " + alpha;
}

// verdict_holm returns its results in the order of its input, so the same index links each
// adjusted p to its kernel.
void adjust_kernels(std::vector<VerdictItem>* kernels) {
    std::vector<double> p_values;
    for (const VerdictItem& item : *kernels) {
        p_values.push_back(item.p);
    }
    const std::vector<double> adjusted = verdict_holm(p_values);
    for (size_t index = 0; index < kernels->size(); ++index) {
        (*kernels)[index].adjusted_p = adjusted[index];
    }
}

// A score that is slower decides even when the kernels could not be judged; too few records
// for the scores leave no verdict at all.
VerdictOutcome outcome_of(Verdict* v) {
    // When kernels are asked for and none can be compared, the outcome is that nothing was
    // compared, even if there are scores to judge.
    if (v->scores.empty() || (v->settings.kernels && v->kernels.empty())) {
        return VERDICT_NOTHING_COMPARED;
    }
    if (!reachable(v->scores, v->settings.alpha)) {
        return VERDICT_TOO_FEW;
    }
    // The adjustment has to precede the marking, which reads adjusted_p. Kernels are marked before
    // the scores can end the function, so that the summary of a slower score also names the slower
    // kernels.
    adjust_kernels(&v->kernels);
    const bool kernels_slower = mark_slower(&v->kernels, v->settings);
    if (mark_slower(&v->scores, v->settings)) {
        return VERDICT_SLOWER;
    }
    if (!v->settings.kernels) {
        return VERDICT_NOT_SLOWER;
    }
    // Holm's method multiplies the smallest p by the number of kernels, so a p must be below alpha
    // divided by that number to count first. With alpha 0.05 and 24 kernels this is about 0.0021:
    // 6 against 6 samples reach only 0.00216, while 7 against 7 reach 0.0006.
    const double first_step = v->settings.alpha / static_cast<double>(v->kernels.size());
    if (!reachable(v->kernels, first_step)) {
        return VERDICT_TOO_FEW;
    }
    // A kernel marked slower decides only here, once every kernel has enough samples.
    return kernels_slower ? VERDICT_SLOWER : VERDICT_NOT_SLOWER;
}

} // namespace

// The exact two-sided p is smallest when all values of one side lie beyond those of the other.
// That is 2 of the equally likely ways to split the ranks, hence 2 / C(n + m, n). An empty side
// gives 1, which proves nothing.
double verdict_smallest_p(size_t old_count, size_t new_count) {
    if (old_count == 0 || new_count == 0) {
        return 1.0;
    }
    // C(n + m, n) as a product, which stays exact in a double far beyond the sizes used.
    double ways = 1.0;
    const size_t smaller = std::min(old_count, new_count);
    const size_t total = old_count + new_count;
    for (size_t k = 1; k <= smaller; ++k) {
        // Multiplying before dividing keeps each step a whole number, since every partial product
        // is itself a binomial coefficient. For 4 against 4 the steps are 5, 15, 35 and 70, so the
        // smallest p is 2 / 70.
        ways = ways * static_cast<double>(total - smaller + k) / static_cast<double>(k);
    }
    return std::min(1.0, 2.0 / ways);
}

size_t verdict_needed_per_side(double alpha) {
    size_t count = RANK_TEST_MIN_SAMPLES;
    // The bound of 1000 ends the search for an alpha that no count can satisfy, such as zero; the
    // result is then 1000.
    while (verdict_smallest_p(count, count) >= alpha && count < 1000) {
        ++count;
    }
    return count;
}

std::vector<double> verdict_holm(const std::vector<double>& p_values) {
    const size_t count = p_values.size();
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    // NaN has no place in an ordering and would break the sort, so an unknown p ranks as 1. It
    // still counts as one of the tests.
    const auto value = [&p_values](size_t index) {
        return std::isnan(p_values[index]) ? 1.0 : p_values[index];
    };
    std::stable_sort(order.begin(), order.end(),
                     [&value](size_t a, size_t b) { return value(a) < value(b); });
    std::vector<double> adjusted(count, 1.0);
    double running = 0.0;
    for (size_t rank = 0; rank < count; ++rank) {
        const size_t index = order[rank];
        // The running maximum keeps a larger p from getting a smaller adjusted value. For 0.01,
        // 0.04 and 0.03 the sorted products are 0.03, 0.06 and 0.04; the last is raised to 0.06,
        // giving 0.03, 0.06 and 0.06 in input order.
        running =
            std::max(running, std::min(1.0, static_cast<double>(count - rank) * value(index)));
        adjusted[index] = std::isnan(p_values[index]) ? NOT_KNOWN : running;
    }
    return adjusted;
}

// The order of the steps matters: outcome_of needs the settings and the items, summary_of needs
// the outcome and needed_per_side, and method_of needs the test, the correction and the record
// counts. Both sides of the comparison must be set, as they are dereferenced unchecked.
Verdict verdict_decide(const Comparison& comparison, const VerdictSettings& settings) {
    Verdict v = {};
    v.settings = settings;
    v.exact = comparison.exact;
    v.test = std::string("two-sided Mann-Whitney U test (") +
             (comparison.exact ? "exact" : "normal approximation with tie correction") + ")";
    v.old_records = comparison.old_side->records.size();
    v.new_records = comparison.new_side->records.size();
    v.scores = judged_scores(comparison);
    if (settings.kernels) {
        v.kernels = judged_kernels(comparison);
    }
    v.correction = settings.kernels ? "none for the scores, Holm's over the " +
                                          std::to_string(v.kernels.size()) + " kernels"
                                    : std::string("none (the scores only)");
    // This is the same level outcome_of demands of the kernels, so the number of records the
    // summary asks for is enough for their first step. The check for an empty list avoids a
    // division by zero.
    const double level = settings.kernels && !v.kernels.empty()
                             ? settings.alpha / static_cast<double>(v.kernels.size())
                             : settings.alpha;
    v.needed_per_side = verdict_needed_per_side(level);
    v.outcome = outcome_of(&v);
    v.summary = summary_of(v);
    v.method = method_of(v);
    return v;
}

std::string verdict_p_text(double p) {
    if (std::isnan(p)) {
        return "no p";
    }
    const std::string text = comparison_p_text(p);
    // A text that starts with a less-than sign is a bound rather than a value, so the sign moves
    // behind the p: "<0.001" would become "p < 0.001".
    return text[0] == '<' ? "p < " + text.substr(1) : "p = " + text;
}

const char* verdict_outcome_text(VerdictOutcome outcome) {
    switch (outcome) {
        case VERDICT_SLOWER:
            return "slower";
        case VERDICT_TOO_FEW:
            return "no verdict: too few records";
        case VERDICT_NOTHING_COMPARED:
            return "no verdict: nothing compared";
        case VERDICT_NOT_SLOWER:
            break;
    }
    return "not slower";
}
