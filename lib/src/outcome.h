/* What one benchmark makes, as a value: the result record, the benchmark record, where its threads
 * ran and why it stopped, if it stopped early. The run builds one outcome of its own and hands it
 * to the context's store once, at its end; the store keeps what a record copied out points to. */
#ifndef TAMREL_LIB_SRC_OUTCOME_H
#define TAMREL_LIB_SRC_OUTCOME_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include "placement.h"
#include "sweep.h"

#include <memory>
#include <string>
#include <time.h>
#include <vector>

namespace tamrel {

/* One benchmark's outcome. While the run builds it, record.placement is null and the places
 * gather in placement; outcome_store publishes them. */
struct Outcome {
    tb_result_t result;
    tb_benchmark_record_t record;
    PlacementRecord placement;
    /* The start as the reports show it ("09:05 03/02/2024"); empty when the clock cannot say. */
    std::string date;
    /* The monotonic clock at the start, for the wall time. */
    double start_clock;
    tb_run_failure_t run_failure;
    tb_verification_failure_t verification_failure;
    /* The runs of a sweep, on the heap so that the places its points point to stay where they
     * are; null when the benchmark is no sweep. */
    std::unique_ptr<SweepStore> sweep;
};

/* The outcome of the last benchmark, and every placement a stored record has pointed to: each
 * stays as it was until tb_cleanup, so a record copied out is whole whatever runs after it. A
 * placement equal to the one before is not kept twice. */
struct OutcomeStore {
    Outcome outcome;
    std::vector<std::unique_ptr<PlacementRecord>> placements;
    /* Likewise every sweep a stored record has pointed to. */
    std::vector<std::unique_ptr<SweepStore>> sweeps;
};

/* An outcome with nothing run yet: zero records, every slot a copy of none. */
Outcome outcome_empty();
/* The reports' date of a moment: "%H:%M %d/%m/%Y". */
std::string outcome_date_of(const struct tm& moment);
/* Stamps the start from one reading of the clock: the reports' date, the record's start time and
 * the monotonic clock. */
void outcome_stamp_start(Outcome* outcome);
/* Stamps the end: the record's end time and the wall time since the start. */
void outcome_stamp_end(Outcome* outcome);
/* Notes why a run stopped: the thread (from 1) of how many that failed, with its errno value. */
void outcome_record_failure(Outcome* outcome, int thread_number, int thread_count, int error);
/* Makes the outcome the store's last one, its record pointing to the published placement and to
 * its sweep, if it was one. */
void outcome_store(OutcomeStore* store, Outcome&& outcome);

} // namespace tamrel

#endif
