// The outcome of one benchmark: its stamps, its failure record, and the store that keeps the last
// outcome and the placements its records point to.
#include "outcome.h"

#include "platform/platform.h"
#include "record.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

namespace tamrel {

// The empty braces zero the plain members too; a bare declaration would leave start_clock, for
// one, indeterminate.
Outcome outcome_empty() {
    return Outcome{};
}

std::string outcome_date_of(const struct tm& moment) {
    char buffer[256];
    // tm counts months from 0 and years from 1900: tm_mon 1 and tm_year 124 on day 3 at 9:05 give
    // "09:05 03/02/2024".
    std::snprintf(buffer, sizeof buffer, "%02i:%02i %02i/%02i/%i", moment.tm_hour, moment.tm_min,
                  moment.tm_mday, moment.tm_mon + 1, moment.tm_year + 1900);
    return buffer;
}

namespace {

// The local time now; null when the clock cannot say.
const struct tm* local_now(struct tm* local) {
    const time_t now = std::time(nullptr);
    // The result is the caller's own struct or null, so it is valid only as long as that struct.
    return localtime_r(&now, local);
}

bool same_cpus(const tb_cpu_list_t& a, const tb_cpu_list_t& b) {
    // Equal counts come first so that memcmp stays within both arrays, and a count of 0 skips it
    // because an empty list may carry a null pointer. The order of the CPUs matters.
    return a.count == b.count &&
           (a.count == 0 ||
            std::memcmp(a.cpus, b.cpus, sizeof(int) * static_cast<size_t>(a.count)) == 0);
}

bool same_text(const char* a, const char* b) {
    // strcmp must not get a null: two nulls are alike, and a null differs from any text, even an
    // empty one.
    return (a == nullptr || b == nullptr) ? a == b : std::strcmp(a, b) == 0;
}

bool same_caches(const tb_placement_record_t& a, const tb_placement_record_t& b) {
    // Walks both arrays by the count of a alone, so the caller must have found the counts equal,
    // as same_view does.
    for (int i = 0; i < a.cache_count; ++i) {
        const tb_cache_record_t& x = a.caches[i];
        const tb_cache_record_t& y = b.caches[i];
        if (x.level != y.level || !same_text(x.type, y.type) || x.size_bytes != y.size_bytes ||
            x.count != y.count || x.instances != y.instances) {
            return false;
        }
    }
    return true;
}

bool same_kinds(const tb_placement_record_t& a, const tb_placement_record_t& b) {
    for (int i = 0; i < a.core_kind_count; ++i) {
        const tb_core_kind_record_t& x = a.core_kinds[i];
        const tb_core_kind_record_t& y = b.core_kinds[i];
        if (!same_cpus(x.cpus, y.cpus) || x.efficiency != y.efficiency ||
            !same_text(x.name, y.name)) {
            return false;
        }
    }
    return true;
}

bool same_places(const tb_placement_record_t& a, const tb_placement_record_t& b) {
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        for (int kind = 0; kind < TB_RUN_TYPE_COUNT; ++kind) {
            const int count = a.place_counts[build][kind];
            // These counts differ per build and run type, so they are compared here, before b is
            // indexed by a's count.
            if (count != b.place_counts[build][kind]) {
                return false;
            }
            for (int i = 0; i < count; ++i) {
                const tb_thread_place_t& x = a.places[build][kind][i];
                const tb_thread_place_t& y = b.places[build][kind][i];
                if (!same_cpus(x.cpus, y.cpus) || x.core_kind != y.core_kind) {
                    return false;
                }
            }
        }
    }
    return true;
}

// Whether two published placements read alike in every field a record shows.
bool same_view(const tb_placement_record_t& a, const tb_placement_record_t& b) {
    // The cache and kind counts must stay ahead of the calls that walk those arrays, since &&
    // stops at the first difference.
    return a.rule == b.rule && a.topology_known == b.topology_known && a.packages == b.packages &&
           a.numa_nodes == b.numa_nodes && a.cores == b.cores && a.logical_cpus == b.logical_cpus &&
           a.cache_count == b.cache_count && a.core_kind_count == b.core_kind_count &&
           same_caches(a, b) && same_kinds(a, b) && same_places(a, b);
}

} // namespace

void outcome_stamp_start(Outcome* outcome) {
    struct tm local {};
    const struct tm* known = local_now(&local);
    outcome->date = known != nullptr ? outcome_date_of(*known) : std::string();
    record_start_time(&outcome->record, known);
    // Read last, so the work of stamping the date stays out of the wall time.
    outcome->start_clock = get_monotonic_seconds();
}

// Needs outcome_stamp_start to have run on the same outcome, because the wall time is the
// difference from its start_clock.
void outcome_stamp_end(Outcome* outcome) {
    struct tm local {};
    record_end_time(&outcome->record, local_now(&local),
                    get_monotonic_seconds() - outcome->start_clock);
}

void outcome_record_failure(Outcome* outcome, int thread_number, int thread_count, int error) {
    outcome->run_failure = {thread_number, thread_count, error};
}

void outcome_store(OutcomeStore* store, Outcome&& outcome) {
    // The warnings of the runs stay with the last outcome, whichever placement its record shares.
    std::vector<std::string> misplaced = outcome.placement.misplaced;
    // The placement moves to the heap before it is published, because the view points into the
    // record's own vectors and must keep its address while the store's list grows.
    auto published = std::make_unique<PlacementRecord>(std::move(outcome.placement));
    const tb_placement_record_t* view = placement_publish(published.get());
    // Only the newest stored placement is compared, so runs placed A, B, A keep three records. On
    // a match the view is redirected to the stored one, as the new record is destroyed on return.
    if (!store->placements.empty() && same_view(store->placements.back()->view, *view)) {
        view = &store->placements.back()->view;
    } else {
        store->placements.push_back(std::move(published));
    }
    const tb_sweep_record_t* sweep = nullptr;
    if (outcome.sweep != nullptr) {
        // Moving the unique_ptr hands over ownership without moving the SweepStore, so this
        // address stays valid.
        sweep = &outcome.sweep->view;
        store->sweeps.push_back(std::move(outcome.sweep));
    }
    store->outcome = std::move(outcome);
    // The placement was moved from above, so it is reset to an empty one before the warnings saved
    // at the top are put back.
    store->outcome.placement = PlacementRecord();
    store->outcome.placement.misplaced = std::move(misplaced);
    // Both pointers are set after the move, which would otherwise overwrite them with the values
    // the run's own record held.
    store->outcome.record.placement = view;
    store->outcome.record.sweep = sweep;
}

} // namespace tamrel
