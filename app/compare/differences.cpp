/*
 * Finds the facts of the measurement on which groups of records disagree and words each as one
 * warning line. A constant table pairs a function that reads one fact of a record as text with the
 * words for its warning, and record_differences walks that table, gathers the distinct texts of
 * each group and compares them across all groups. An empty text means "not known" throughout and
 * is dropped before anything is compared. Nothing is kept between calls.
 */
#include "differences.h"

#include <cmath>
#include <cstdio>

namespace {

std::string optimized_target(const Record& record) {
    return record.optimized_target;
}

std::string optimized_flags(const Record& record) {
    return record.optimized_flags;
}

std::string compiler(const Record& record) {
    return record.compiler;
}

std::string version(const Record& record) {
    return record.version;
}

std::string time_per_kernel(const Record& record) {
    // NaN stands for a time the record does not hold. Other times are compared as the text %g
    // gives, six significant digits, so 0.5 becomes "0.5 s" and times that differ only beyond
    // those digits count as equal.
    if (std::isnan(record.time_per_kernel)) {
        return "";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%g s", record.time_per_kernel);
    return text;
}

std::string mode(const Record& record) {
    return record.mode;
}

std::string usable_cores(const Record& record) {
    // A negative count means unknown; 0 would still take part as "0".
    return record.usable_cores < 0 ? "" : std::to_string(record.usable_cores);
}

std::string architecture(const Record& record) {
    return record.architecture;
}

std::string topology(const Record& record) {
    return record.topology;
}

std::string core_kinds(const Record& record) {
    return record.core_kinds;
}

std::string placement(const Record& record) {
    return record.placement;
}

// A fact of the measurement, the words that name it and what a difference in it means.
struct Fact {
    std::string (*value)(const Record& record);
    const char* subject;
    const char* consequence;
};

// The order of the rows is the order of the warnings. A subject is followed by "differ", so it
// must be a plural.
const Fact FACTS[] = {
    {optimized_target, "the Optimized builds", "their figures compare builds as well as machines"},
    {optimized_flags, "the Optimized builds' flags",
     "their figures compare builds as well as machines"},
    {compiler, "the compilers", "the figures compare compilers as well as machines"},
    {version, "the program versions", "the figures compare versions as well as machines"},
    {time_per_kernel, "the times per kernel",
     "shorter measurements vary more and the figures compare settings as well as machines"},
    {mode, "the modes", "only the run types that both hold are compared"},
    {usable_cores, "the usable processor counts",
     "a benchmark on the detected count runs other thread counts"},
    {architecture, "the architectures", "the figures compare instruction sets as well as machines"},
    {topology, "the processor topologies",
     "the multi-thread figures compare processors of other shapes"},
    {core_kinds, "the kinds of core", "the threads ran on cores of other kinds"},
    {placement, "the thread placements",
     "threads placed by other rules share cores and caches otherwise"},
};

void add_distinct(std::vector<std::string>* values, const std::string& value) {
    for (const std::string& known : *values) {
        if (known == value) {
            return;
        }
    }
    values->push_back(value);
}

// The distinct known values of a group, in the order of first appearance.
std::vector<std::string> distinct_values(const Fact& fact, const RecordGroup& group) {
    std::vector<std::string> values;
    for (const Record* record : group) {
        const std::string value = fact.value(*record);
        if (!value.empty()) {
            add_distinct(&values, value);
        }
    }
    return values;
}

std::string joined(const std::vector<std::string>& values, const char* separator) {
    std::string text;
    for (const std::string& value : values) {
        // The separator is left out while the text is empty, so the first value must not be empty,
        // or the second would follow without one.
        text += (text.empty() ? "" : separator) + value;
    }
    return text;
}

} // namespace

std::vector<std::string> record_differences(const std::vector<RecordGroup>& groups) {
    std::vector<std::string> lines;
    for (const Fact& fact : FACTS) {
        std::vector<std::string> all;
        std::vector<std::string> per_group;
        for (const RecordGroup& group : groups) {
            const std::vector<std::string> values = distinct_values(fact, group);
            for (const std::string& value : values) {
                add_distinct(&all, value);
            }
            // A group without known values keeps its place in the line but adds nothing to all.
            // Groups holding {a}, {} and {b} give "a against unknown against b", while {a} and {}
            // give no line.
            per_group.push_back(values.empty() ? "unknown" : joined(values, " / "));
        }
        // Values that differ inside a single group are enough: one group with a and b gives "(a /
        // b)".
        if (all.size() > 1) {
            lines.push_back("Warning: " + std::string(fact.subject) + " differ (" +
                            joined(per_group, " against ") + "): " + fact.consequence);
        }
    }
    return lines;
}
