/*
 * Builds one JSON document from a comparison and its verdict and returns it as indented text with
 * a final newline. Small functions each turn one part into a JSON value, from single numbers up
 * through figures and sections, and export_json puts them together. The JSON type keeps keys in
 * the order they are added, so the order of the assignments is the order in the output. Values
 * that do not exist are mostly written as null, so that a reader finds the same keys in every
 * figure.
 */
#include "export_json.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

using Json = nlohmann::ordered_json;

// The document's own format, raised when a key changes meaning or goes away.
constexpr int DOCUMENT_FORMAT = 1;

Json number(double value) {
    // JSON has no form for NaN or infinity, so both become null; a missing ratio thus never reads
    // as 0.
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

Json numbers(const std::vector<double>& values) {
    Json list = Json::array();
    for (const double value : values) {
        // A null keeps its place in the list, so the value at index i still belongs to record i of
        // the side.
        list.push_back(number(value));
    }
    return list;
}

Json side_json(const CompareSide& side) {
    // A braced list whose elements are all pairs that start with a string becomes an object, not
    // an array; the other functions here build their objects in the same way.
    return {{"count", side.records.size()}, {"files", side.paths}};
}

const char* judgement_name(CompareJudgement judgement) {
    // The last case leaves the switch and shares the final return. Without a default, a compiler
    // that checks enum switches can point out an enumerator added later; until it gets a case, it
    // would be reported as a rank test.
    switch (judgement) {
        case COMPARE_PAIR:
            return "one record against one";
        case COMPARE_TOO_FEW:
            return "medians without a test";
        case COMPARE_TESTED:
            break;
    }
    return "medians with a rank test";
}

const char* mark_name(CompareMark mark) {
    switch (mark) {
        case COMPARE_MARK_UP:
            return "up";
        case COMPARE_MARK_DOWN:
            return "down";
        case COMPARE_MARK_NOISE:
            return "within noise";
        case COMPARE_MARK_NONE:
            break;
    }
    return "none";
}

Json side_figure(const std::vector<double>& values, double median, const CompareSpread& spread) {
    Json side = {{"median", number(median)}, {"values", numbers(values)}};
    // The variation can be null even with 2 or more values, since it is NaN when their mean is 0,
    // while min and max are still numbers.
    side["cv"] = spread.count >= 2 ? number(spread.variation) : Json(nullptr);
    side["min"] = spread.count >= 2 ? number(spread.minimum) : Json(nullptr);
    side["max"] = spread.count >= 2 ? number(spread.maximum) : Json(nullptr);
    return side;
}

Json figure_json(const CompareFigure& figure) {
    Json json = {{"figure", figure.kernel >= 0 ? "kernel" : figure.label},
                 {"kind", figure.kind == COMPARE_SPEED ? "speed" : "ratio"}};
    // Written from 1, as in the CSV: kernel 0 becomes 1. A score or the MP ratio has kernel -1 and
    // gets null for both number and name.
    json["kernel"] = figure.kernel >= 0 ? Json(figure.kernel + 1) : Json(nullptr);
    json["kernel_name"] = figure.kernel >= 0 ? Json(figure.kernel_name) : Json(nullptr);
    json["old"] = side_figure(figure.old_values, figure.old_median, figure.old_spread);
    json["new"] = side_figure(figure.new_values, figure.new_median, figure.new_spread);
    json["ratio"] = number(figure.ratio);
    json["p"] = number(figure.p);
    // The mark is the same word for speeds and ratios, for programs to test; the text beside it
    // depends on the figure's kind, such as "faster" or "higher".
    json["mark"] = mark_name(figure.mark);
    json["mark_text"] = comparison_mark_text(figure);
    return json;
}

Json run_name(int run) {
    // Any negative run means none. Otherwise the number is used as an index into the names without
    // an upper check, so it must be a valid run type.
    return run >= 0 ? Json(TB_RUN_TYPE_NAMES[run]) : Json(nullptr);
}

Json section_json(const CompareSection& section) {
    Json json = {{"name", section.name}};
    json["build"] = section.build >= 0 ? Json(TB_OPTIMIZATION_NAMES[section.build]) : Json(nullptr);
    json["run"] = run_name(section.run);
    // The scores belong to no build, so these four keys are absent there rather than null. In a
    // run's section an unknown thread count, held as a negative number, is null.
    if (section.build >= 0) {
        json["old_threads"] = section.old_threads >= 0 ? Json(section.old_threads) : Json(nullptr);
        json["new_threads"] = section.new_threads >= 0 ? Json(section.new_threads) : Json(nullptr);
        json["old_time_per_kernel"] = number(section.old_time);
        json["new_time_per_kernel"] = number(section.new_time);
    }
    json["copy"] = section.copy;
    // The keys that say what is copied exist only when copy is true, so a reader must test copy
    // first. A side that is not itself a copy holds -1 and gets null.
    if (section.copy) {
        json["old_copy_of"] = run_name(section.old_copy_of);
        json["new_copy_of"] = run_name(section.new_copy_of);
        json["copy_text"] = comparison_copy_text(section);
    }
    // Starting from an explicit array makes a section without figures give [] and not null.
    Json figures = Json::array();
    for (const CompareFigure& figure : section.figures) {
        figures.push_back(figure_json(figure));
    }
    json["figures"] = figures;
    return json;
}

const char* outcome_name(VerdictOutcome outcome) {
    switch (outcome) {
        case VERDICT_SLOWER:
            return "slower";
        case VERDICT_TOO_FEW:
            return "too few records";
        case VERDICT_NOTHING_COMPARED:
            return "nothing compared";
        case VERDICT_NOT_SLOWER:
            break;
    }
    return "not slower";
}

Json items_json(const std::vector<VerdictItem>& items) {
    // Both p-values are written, the raw one and the adjusted one, with the record counts of that
    // item, which may differ from the counts of the whole verdict.
    Json list = Json::array();
    for (const VerdictItem& item : items) {
        list.push_back({{"name", item.name},
                        {"ratio", number(item.ratio)},
                        {"p", number(item.p)},
                        {"adjusted_p", number(item.adjusted_p)},
                        {"records", {{"old", item.old_count}, {"new", item.new_count}}},
                        {"slower", item.slower}});
    }
    return list;
}

Json verdict_json(const Verdict& verdict) {
    // Alpha and the threshold come from the verdict's own settings, not from the comparison, whose
    // values stand at the top level and under "test".
    return {{"outcome", outcome_name(verdict.outcome)},
            {"summary", verdict.summary},
            {"test", verdict.test},
            {"exact", verdict.exact},
            {"alpha", verdict.settings.alpha},
            {"threshold_percent", verdict.settings.percent},
            {"correction", verdict.correction},
            {"kernels_judged", verdict.settings.kernels},
            {"records", {{"old", verdict.old_records}, {"new", verdict.new_records}}},
            {"needed_per_side", verdict.needed_per_side},
            {"scores", items_json(verdict.scores)},
            {"kernels", items_json(verdict.kernels)},
            {"method", verdict.method}};
}

} // namespace

std::string export_json(const Comparison& comparison, const Verdict& verdict) {
    Json document = {{"format", DOCUMENT_FORMAT}};
    // The comparison only points to its sides, so both must still exist when this runs.
    document["sides"] = {{"old", side_json(*comparison.old_side)},
                         {"new", side_json(*comparison.new_side)}};
    document["threshold_percent"] = comparison.percent;
    document["judgement"] = judgement_name(comparison.judgement);
    // This object is written even when no test ran; the judgement above and the null p-values tell
    // that case apart.
    document["test"] = {{"name", "two-sided Mann-Whitney U"},
                        {"exact", comparison.exact},
                        {"alpha", comparison.alpha}};
    document["verdict"] = verdict_json(verdict);
    document["settings_differ"] = comparison.settings_differ;
    document["warnings"] = comparison.warnings;
    Json sections = Json::array();
    for (const CompareSection& section : comparison.sections) {
        sections.push_back(section_json(section));
    }
    document["sections"] = sections;
    document["kernels"] = {{"compared", comparison.kernels.compared},
                           {"faster", comparison.kernels.faster},
                           {"slower", comparison.kernels.slower},
                           {"within_noise", comparison.kernels.noise}};
    // These lists become arrays of strings, [] when empty, so the keys are present in every
    // document.
    document["only_old"] = comparison.only_old;
    document["only_new"] = comparison.only_new;
    document["some_old"] = comparison.some_old;
    document["some_new"] = comparison.some_new;
    // Texts from the records and the command line need not be UTF-8: the replacement character
    // stands for what is not, so that the dump never fails.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}
