// The warnings of records that differ in how they were measured: one line per fact whose known
// values are not all the same, unknown values left out, sides and fleets alike.
#include "differences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Gives both sides of a comparison the same known values, so a case's warnings come from its own
// change alone. Every field that a case edits is set here; left unset, it might count as unknown
// and the expected warning would not appear.
Record base_record() {
    Record record = {};
    record.format = 2;
    record.version = "3.3.0";
    record.compiler = "g++ 12";
    record.mode = "Manual";
    record.threads = 1;
    record.time_per_kernel = 0.2;
    record.architecture = "x86_64";
    record.usable_cores = 12;
    record.optimized_target = "x86-64-v3";
    record.optimized_flags = "-O3 -march=x86-64-v3";
    return record;
}

// One edit to the new side and the complete list of warnings it must cause. The whole vector is
// compared, so a missing, additional or reordered line fails the case.
struct DifferenceCase {
    const char* name;
    // A plain function pointer, which the lambdas below convert to only because they capture
    // nothing.
    void (*change)(Record* record);
    std::vector<std::string> lines;
};

// In each line the unchanged record's value stands before "against" and the edited one after it:
// 12 usable processors changed to 4 reads "12 against 4".
const std::vector<DifferenceCase> CASES = {
    {"alike", [](Record*) {}, {}},
    {"target",
     [](Record* r) { r->optimized_target = "znver3"; },
     {"Warning: the Optimized builds differ (x86-64-v3 against znver3): their figures compare "
      "builds as well as machines"}},
    {"flags_and_compiler",
     [](Record* r) {
         r->optimized_flags = "-O2";
         r->compiler = "clang 16";
     },
     {"Warning: the Optimized builds' flags differ (-O3 -march=x86-64-v3 against -O2): their "
      "figures compare builds as well as machines",
      "Warning: the compilers differ (g++ 12 against clang 16): the figures compare compilers as "
      "well as machines"}},
    {"version_time_mode",
     [](Record* r) {
         r->version = "3.4.0";
         r->time_per_kernel = 0.5;
         r->mode = "Full";
     },
     {"Warning: the program versions differ (3.3.0 against 3.4.0): the figures compare versions "
      "as well as machines",
      "Warning: the times per kernel differ (0.2 s against 0.5 s): shorter measurements vary "
      "more and the figures compare settings as well as machines",
      "Warning: the modes differ (Manual against Full): only the run types that both hold are "
      "compared"}},
    {"processors_and_architecture",
     [](Record* r) {
         r->usable_cores = 4;
         r->architecture = "aarch64";
     },
     {"Warning: the usable processor counts differ (12 against 4): a benchmark on the detected "
      "count runs other thread counts",
      "Warning: the architectures differ (x86_64 against aarch64): the figures compare "
      "instruction sets as well as machines"}},
    // A format 1 record names no target, flags, architecture or processor count: unknown is no
    // difference.
    {"unknown_is_no_difference",
     [](Record* r) {
         // The format itself now differs too, 1 against 2, and the empty list below shows that
         // this gives no warning either.
         r->format = 1;
         r->optimized_target.clear();
         r->optimized_flags.clear();
         r->architecture.clear();
         r->usable_cores = -1;
         // NaN is unequal even to itself, so a bare comparison with 0.2 would report a difference
         // here.
         r->time_per_kernel = std::numeric_limits<double>::quiet_NaN();
     },
     {}},
};

TEST(Differences, OneWarningPerFactThatDiffersBetweenTwoSides) {
    for (const DifferenceCase& c : CASES) {
        SCOPED_TRACE(c.name);
        const Record old_record = base_record();
        Record new_record = base_record();
        c.change(&new_record);
        // The outer list holds the sides, the inner ones the records of each side, passed as
        // pointers to the locals above.
        EXPECT_EQ(record_differences({{&old_record}, {&new_record}}), c.lines);
    }
}

TEST(Differences, ValuesWithinASideAndAcrossAFleetAreJoined) {
    const Record a = base_record();
    Record b = base_record();
    b.compiler = "clang 16";
    Record c = base_record();
    c.compiler = "icx 2024";
    // Within a side distinct values are joined by " / ", and "against" separates the sides. The
    // value g++ 12 appears on both sides, yet the warning is due because clang 16 is only on the
    // first.
    EXPECT_EQ(
        record_differences({{&a, &b}, {&a}}),
        std::vector<std::string>{"Warning: the compilers differ (g++ 12 / clang 16 against g++ "
                                 "12): the figures compare compilers as well as machines"});
    // A single side is a fleet, so there is no "against". The record a comes first and last, but
    // its compiler is named once, at its first place.
    EXPECT_EQ(record_differences({{&a, &b, &c, &a}}),
              std::vector<std::string>{"Warning: the compilers differ (g++ 12 / clang 16 / icx "
                                       "2024): the figures compare compilers as well as machines"});
    EXPECT_TRUE(record_differences({{&a, &a, &a}}).empty());
}

} // namespace
