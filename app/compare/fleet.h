// The fleet view: one row per record, ranked by score, each with its ratio to the fleet's
// median, and the records far below the rest flagged as outliers.
#ifndef TAMREL_APP_COMPARE_FLEET_H
#define TAMREL_APP_COMPARE_FLEET_H

#include "reader.h"

#include <cstdio>
#include <string>
#include <vector>

// A record is an outlier when its score is more than this many median absolute deviations
// below the fleet's median and at least FLEET_OUTLIER_SHARE below it: the deviations keep a
// noisy fleet from flagging its slowest, the share keeps an alike fleet from flagging a
// difference nobody would act on.
constexpr double FLEET_OUTLIER_DEVIATIONS = 3.0;
constexpr double FLEET_OUTLIER_SHARE = 0.05;

// One file given to the fleet view: the record read from it, or why it was refused; or a
// benchmark that made no record (failed), under its name, with the reason it failed.
struct FleetEntry {
    std::string path;
    bool read;
    Record record;
    std::string reason;
    bool failed;
};

struct FleetRow {
    const FleetEntry* entry;
    // The overall score, or for a Manual benchmark its Manual run's score, of the Non optimized
    // build, or of the Optimized build where only that one has a score; always above 0.
    double score;
    // The build the score comes from (TB_NON_OPTIMIZED or TB_OPTIMIZED).
    int build;
    // score / the fleet's median; NaN without a median.
    double ratio;
    bool outlier;
};

// A file or benchmark that is not ranked: a file that holds no record (refused), a benchmark
// that made none (failed), or a record that holds no real score (failed: its score is 0,
// negative, null or not finite), with the reason.
struct FleetProblem {
    const FleetEntry* entry;
    bool failed;
    std::string reason;
};

struct FleetTable {
    // Records with a score, best first; refused files and failed benchmarks after them, in the
    // order given.
    std::vector<FleetRow> rows;
    std::vector<FleetProblem> refused;
    // Records read, given as files, and problems that are failures.
    int read;
    int given;
    int failed;
    double median;
    double deviation;
    // Scores below this are outliers (NaN without a median).
    double bound;
    int outliers;
    // The lines that say where the records differ in how they were measured.
    std::vector<std::string> warnings;
};

FleetTable fleet_table(const std::vector<FleetEntry>& entries);

// The thread count setting a record's benchmark ran with, as the table shows it (a sweep's
// highest count).
std::string fleet_threads_text(const Record& record);
// The mode as the table shows it: the record's, or "Sweep" for a sweep, which ranks by its score
// at its highest count.
std::string fleet_mode_text(const Record& record);
// Whether a row of the table is a sweep, whose ranking score the table then names.
bool fleet_has_sweep(const FleetTable& table);

// The table as text, and as CSV with a header line. Return what the last write returned
// (negative when a write failed).
int fleet_print_text(std::FILE* out, const FleetTable& table);
int fleet_print_csv(std::FILE* out, const FleetTable& table);

// The texts that text, CSV and page share.
std::string fleet_score_text(double score);
std::string fleet_ratio_text(double ratio);
// A run's score (Non optimized build) from a record, NaN when the record does not hold it.
double fleet_run_score(const Record& record, int kind);
// "failed" for a benchmark that made no record or a record without a score, "refused" for a
// file that holds none.
const char* fleet_refusal(const FleetProblem& problem);
std::string fleet_summary_line(const FleetTable& table);
std::string fleet_count_line(const FleetTable& table);

#endif
