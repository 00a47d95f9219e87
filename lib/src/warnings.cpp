// What can make a benchmark's figures mislead: a processor frequency governor that changes the
// clock with the load, and a library built with sanitizers or without optimisation.
#include "warnings.h"

#include "build_info.h"
#include "context.h"
#include "outcome.h"
#include "placement.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tamrel {

namespace {

// A compile-time fact of this library's code: the sanitizer options of the build, or a
// sanitizer the compiler flags turned on by hand.
bool built_with_sanitizers() {
#if TB_BUILT_WITH_SANITIZERS || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

// A compile-time fact of this library's code outside the engine, whose flags are its own.
bool built_with_optimization() {
#ifdef __OPTIMIZE__
    return true;
#else
    return false;
#endif
}

// The room of the next warning; the list has room for every kind.
char* next_warning(tb_warning_texts_t* warnings) {
    return warnings->texts[warnings->count++];
}

// The most threads a run of the benchmark starts: a sweep's highest count, else the setting.
int most_threads(const ContextSettings& settings) {
    return settings.sweep_count > 0 ? settings.sweep_counts[settings.sweep_count - 1]
                                    : settings.benchmark.thread_count;
}

// Threads that share processors overlap their calibrations, so the score overstates the
// machine. A count the machine cannot hold is refused by the run itself and gets no warning.
bool threads_share_processors(const ContextSettings& settings, const ContextMachine& machine) {
    const int usable = machine.logical_cores;
    const int threads = most_threads(settings);
    return usable >= 1 && threads > usable && threads <= machine.max_thread_count;
}

// Why the topology rule cannot place this benchmark's threads; empty when it can, or does not
// place them (the scheduler's placement, or a context made without a reading of the topology).
std::string topology_problem(const ContextSettings& settings, const ContextMachine& machine) {
    const Topology& topology = context_topology(machine);
    if (settings.placement != TB_PLACEMENT_TOPOLOGY ||
        (!topology.known && topology.problem.empty())) {
        return "";
    }
    if (!topology.known) {
        return topology.problem;
    }
    return placement_topology_fits(topology, get_affinity_cpus())
               ? ""
               : "it does not list every CPU this process may use";
}

} // namespace

void warnings_measurement(const char* cpu_sysfs_folder, tb_measurement_warnings_t* warnings) {
    std::memset(warnings, 0, sizeof *warnings);
    get_non_performance_governor(cpu_sysfs_folder, warnings->frequency_governor,
                                 sizeof warnings->frequency_governor);
    warnings->sanitized = built_with_sanitizers() ? 1 : 0;
    warnings->unoptimized = built_with_optimization() ? 0 : 1;
}

void warnings_make(const ContextSettings& settings, const ContextMachine& machine,
                   const char* cpu_sysfs_folder, tb_warning_texts_t* warnings) {
    std::memset(warnings, 0, sizeof *warnings);
    if (threads_share_processors(settings, machine)) {
        const int usable = machine.logical_cores;
        std::snprintf(next_warning(warnings), TB_WARNING_TEXT_SIZE,
                      "%i threads on %i usable processor%s: the threads share processors and the "
                      "score overstates the machine",
                      most_threads(settings), usable, usable == 1 ? "" : "s");
    }
    tb_measurement_warnings_t measurement;
    warnings_measurement(cpu_sysfs_folder, &measurement);
    if (measurement.frequency_governor[0] != '\0') {
        std::snprintf(next_warning(warnings), TB_WARNING_TEXT_SIZE,
                      "the processor frequency governor is '%s', not 'performance': the "
                      "processors change their clock with the load, so the figures may vary from "
                      "run to run",
                      measurement.frequency_governor);
    }
    if (measurement.sanitized != 0) {
        std::snprintf(next_warning(warnings), TB_WARNING_TEXT_SIZE, "%s",
                      "this program was built with sanitizers, which slow its kernels down: the "
                      "figures are not the machine's speed");
    }
    if (measurement.unoptimized != 0) {
        std::snprintf(next_warning(warnings), TB_WARNING_TEXT_SIZE, "%s",
                      "this program's library was built without optimisation: only a release "
                      "build gives figures to compare");
    }
    const std::string problem = topology_problem(settings, machine);
    if (!problem.empty()) {
        std::snprintf(next_warning(warnings), TB_WARNING_TEXT_SIZE,
                      "the processor topology cannot be used (%s): each thread of a run of "
                      "several is bound to one CPU in the order of the process's mask, whatever "
                      "its core",
                      problem.c_str());
    }
}

} // namespace tamrel

using namespace tamrel;

int tb_get_measurement_warnings(const tb_context_t* context, tb_measurement_warnings_t* warnings) {
    if (context == nullptr || warnings == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    warnings_measurement(context->hooks.cpu_sysfs_folder, warnings);
    return TB_STATUS_OK;
}

int tb_get_warning_texts(const tb_context_t* context, tb_warning_texts_t* warnings) {
    if (context == nullptr || warnings == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    warnings_make(context->settings, context->machine, context->hooks.cpu_sysfs_folder, warnings);
    return TB_STATUS_OK;
}

int tb_get_run_warning_texts(const tb_context_t* context, tb_warning_texts_t* warnings) {
    if (context == nullptr || warnings == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    std::memset(warnings, 0, sizeof *warnings);
    const std::vector<std::string>& misplaced = context->last->outcome.placement.misplaced;
    const std::size_t count = misplaced.size();
    for (std::size_t i = 0; i < count && warnings->count < TB_WARNING_CAPACITY; ++i) {
        const bool last_room = warnings->count == TB_WARNING_CAPACITY - 1;
        if (last_room && count > TB_WARNING_CAPACITY) {
            std::snprintf(next_warning(warnings), TB_WARNING_TEXT_SIZE,
                          "%zu threads more did not run where they were placed", count - i);
        } else {
            std::snprintf(next_warning(warnings), TB_WARNING_TEXT_SIZE, "%s", misplaced[i].c_str());
        }
    }
    return TB_STATUS_OK;
}
