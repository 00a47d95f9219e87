// Run execution: tb_run_benchmark, the verification of the planned builds before the first run,
// the engine threads of each run, the summing of their speeds and the failure record of a
// benchmark that stopped early.
#include "comment.h"
#include "context.h"
#include "outcome.h"

#include "core/core.h"
#include "engines.h"
#include "placement.h"
#include "plan.h"
#include "platform/platform.h"
#include "platform/thread.h"
#include "progress.h"
#include "record.h"
#include "score.h"
#include "sweep.h"
#include "verify.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace tamrel {

namespace {

const char DONE_MESSAGE[] = "Done!";

// The threads and argument blocks of one run; released by release_run_threads.
struct RunThreads {
    ThreadHandle** handles;
    tb_core_args_t** blocks;
    int started;
};

// What every run of a benchmark reads: the hooks, the engine of each build and the warm-up
// setting.
struct RunInputs {
    const ContextHooks& hooks;
    const ContextMachine& machine;
    double warm_up_seconds;
};

tb_core_args_t* make_block(const RunInputs& inputs, const RunTask& task, int thread_index,
                           ProgressRelay* relay) {
    auto* block =
        static_cast<tb_core_args_t*>(inputs.hooks.allocate_zeroed(1, sizeof(tb_core_args_t)));
    if (block == nullptr) {
        return nullptr;
    }
    block->execution_time = task.execution_time;
    block->allocate_zeroed = inputs.hooks.engine_allocate_zeroed;
    block->release = inputs.hooks.engine_release;
    block->warm_up_seconds =
        task.execution_time < inputs.warm_up_seconds ? task.execution_time : inputs.warm_up_seconds;
    // Only the first thread reports progress.
    if (thread_index == 0) {
        block->callback_handler.data = relay;
        block->callback_handler.callback = progress_relay;
    }
    return block;
}

// The placement of a benchmark before its first run: the rule, the machine's topology and the
// CPUs usable now; the runs add their places.
PlacementRecord placement_begin(const Topology& topology, int rule) {
    PlacementRecord placement;
    placement.mode = rule;
    placement.topology = topology;
    placement.usable = get_affinity_cpus();
    return placement;
}

// The places of a run's threads, by the benchmark's placement rule over its topology and usable
// CPUs (placement.h). A thread that the scheduler moves finds its caches cold, and on a busy
// machine unbound threads were measured 40 % below bound ones (bench/README.md); a lone thread
// is left to the scheduler within the CPUs of the fastest kind, which keeps it where it runs on a
// quiet machine and can move it off a processor that another program takes.
std::vector<ThreadPlacement> place_run(const PlacementRecord& placement, const RunTask& task) {
    return placement_threads(placement.topology, placement.usable, task.thread_count,
                             placement.mode);
}

// Starts one thread per requested thread, each as soon as its block is ready. On the first
// failure it records why and starts no more; false then.
bool start_run_threads(const RunInputs& inputs, const RunTask& task, ProgressRelay* relay,
                       const std::vector<ThreadPlacement>& places, RunThreads* run,
                       Outcome* outcome) {
    const int count = task.thread_count;
    const ThreadEntry entry = engine_of(inputs.machine, task.optimization)->thread_entry;
    for (int i = 0; i < count; ++i) {
        tb_core_args_t* block = make_block(inputs, task, i, relay);
        if (block == nullptr) {
            outcome_record_failure(outcome, i + 1, count, ENOMEM);
            return false;
        }
        errno = 0;
        const ThreadPlacement& place = places[static_cast<std::size_t>(i)];
        ThreadHandle* handle = place.bound
                                   ? inputs.hooks.start_thread(entry, block, place.cpus.data(),
                                                               static_cast<int>(place.cpus.size()))
                                   : inputs.hooks.start_thread(entry, block, nullptr, 0);
        if (handle == nullptr) {
            outcome_record_failure(outcome, i + 1, count, errno != 0 ? errno : EAGAIN);
            std::free(block);
            return false;
        }
        run->blocks[i] = block;
        run->handles[i] = handle;
        run->started = i + 1;
    }
    return true;
}

// Joins the started threads, noting where each found itself as it started.
void join_run_threads(RunThreads* run, std::vector<ThreadCpus>* ran) {
    ran->assign(static_cast<size_t>(run->started), ThreadCpus{});
    for (int i = 0; i < run->started; ++i) {
        thread_join_noting_cpus(run->handles[i], &(*ran)[static_cast<size_t>(i)]);
    }
}

// A thread that could not get its records measured nothing: its zero speeds would pass for a
// slow machine. Records the first such thread, in start order; false then.
bool every_thread_had_its_memory(const RunThreads* run, int count, Outcome* outcome) {
    for (int i = 0; i < run->started; ++i) {
        if (run->blocks[i]->status != 0) {
            outcome_record_failure(outcome, i + 1, count, run->blocks[i]->status);
            return false;
        }
    }
    return true;
}

void add_thread_speeds(const RunThreads* run, tb_run_result_t* slot) {
    for (int i = 0; i < run->started; ++i) {
        for (int k = 0; k < TB_KERNEL_COUNT; ++k) {
            slot->kernels[k] += run->blocks[i]->results.kernels[k];
        }
    }
}

void release_run_threads(RunThreads* run) {
    for (int i = 0; i < run->started; ++i) {
        std::free(run->blocks[i]);
    }
    std::free(run->blocks);
    std::free(run->handles);
}

// Runs a task on its threads, gives their places and sums their speeds into the slot.
// TB_STATUS_OK, or TB_STATUS_THREAD_START_FAILED when a thread could not be had, or
// TB_STATUS_ENGINE_OUT_OF_MEMORY when a thread could not get its records (then the slot is left
// untouched).
int execute_run(const RunInputs& inputs, const RunTask& task, ProgressRelay* relay,
                tb_run_result_t* slot, std::vector<ThreadPlacement>* places, Outcome* outcome) {
    const int count = task.thread_count;
    if (count < 1) {
        return TB_STATUS_OK;
    }
    const auto size = static_cast<size_t>(count);
    RunThreads run = {
        // An array of handles: the size of a pointer is meant.
        // NOLINTNEXTLINE(bugprone-sizeof-expression)
        static_cast<ThreadHandle**>(inputs.hooks.allocate_zeroed(size, sizeof(ThreadHandle*))),
        static_cast<tb_core_args_t**>(inputs.hooks.allocate_zeroed(size, sizeof(tb_core_args_t*))),
        0};
    int status = TB_STATUS_THREAD_START_FAILED;
    if (run.handles == nullptr || run.blocks == nullptr) {
        outcome_record_failure(outcome, 1, count, ENOMEM);
    } else {
        const std::vector<ThreadPlacement> planned = place_run(outcome->placement, task);
        const bool started = start_run_threads(inputs, task, relay, planned, &run, outcome);
        std::vector<ThreadCpus> ran;
        join_run_threads(&run, &ran);
        // The record says where the threads ran, which a refused binding leaves other than planned.
        // A sweep's later points leave the slot the places of its first run.
        std::vector<ThreadPlacement>& slot_places =
            outcome->placement.runs[task.optimization][task.run_type];
        const std::vector<ThreadPlacement> first = slot_places;
        placement_record_run(&outcome->placement, task.optimization, task.run_type, planned, ran);
        *places = slot_places;
        if (!first.empty()) {
            slot_places = first;
        }
        if (started) {
            status = every_thread_had_its_memory(&run, count, outcome)
                         ? TB_STATUS_OK
                         : TB_STATUS_ENGINE_OUT_OF_MEMORY;
        }
    }
    if (status == TB_STATUS_OK) {
        add_thread_speeds(&run, slot);
    }
    release_run_threads(&run);
    return status;
}

// Copies a text into a fixed field, cut to the field, with the rest of the field left zero.
void copy_text_field(char* field, size_t size, const char* text) {
    std::strncpy(field, text, size - 1);
    field[size - 1] = '\0';
}

// Runs the plan in order, noting each complete run in the outcome's record; stops at the first
// run that does not complete, with its status. The relay follows the run that executes.
int execute_plan(const RunInputs& inputs, const ContextSettings& settings, const Plan& plan,
                 Outcome* outcome) {
    ProgressRelay relay = {&plan, 0, settings.callback_data, settings.progress_callback};
    for (; relay.index < plan.count; ++relay.index) {
        const RunTask& task = plan.tasks[relay.index];
        tb_run_result_t* slot =
            &outcome->result.optimizations[task.optimization].runs[task.run_type];
        // A sweep's first run of each build fills the Manual slot; every run is a point.
        tb_run_result_t point = {};
        tb_run_result_t* target = slot->valid == 0 ? slot : &point;
        std::vector<ThreadPlacement> places;
        const int status = execute_run(inputs, task, &relay, target, &places, outcome);
        if (status != TB_STATUS_OK) {
            return status;
        }
        score_statistics(target);
        if (target == slot) {
            record_run(&outcome->record, task);
        }
        if (outcome->sweep != nullptr) {
            sweep_store_add(outcome->sweep.get(), task.optimization, task.execution_time, *target,
                            places, outcome->placement.topology);
        }
    }
    return TB_STATUS_OK;
}

// Scores a complete benchmark and gives its result the head the reports show: the thread count
// of its last run, its date, comment and system.
void finish_result(const tb_context_t& context, const Plan& plan, Outcome* outcome) {
    tb_result_t& result = outcome->result;
    result.core_count = plan.tasks[plan.count - 1].thread_count;
    copy_text_field(result.date, sizeof result.date, outcome->date.c_str());
    comment_copy(result.comment, sizeof result.comment, context.settings.comment);
    score_builds(&result);
    record_copies(&outcome->record);
    tb_get_system_info(&context, &result.system);
}

// Builds the outcome of a benchmark of the context: plans, verifies the planned builds, runs the
// plan and scores it. Returns the benchmark's status.
int build_outcome(const tb_context_t& context, Outcome* outcome) {
    record_begin(&outcome->record, context.settings, context.machine,
                 context.hooks.cpu_sysfs_folder);
    outcome->placement =
        placement_begin(context_topology(context.machine), context.settings.placement);
    const Plan plan = plan_make(context.settings, context.machine);
    if (plan.status == TB_STATUS_TOO_MANY_THREADS) {
        outcome_record_failure(outcome, 0, plan.refused_thread_count, 0);
    }
    if (plan.status != TB_STATUS_OK) {
        return plan.status;
    }
    // A build that computes wrong results would report the speed of wrong work: none runs then.
    const int verified = verify_planned_builds(context.hooks, context.machine, plan, outcome);
    if (verified != TB_STATUS_OK) {
        return verified;
    }
    if (context.settings.sweep_count > 0) {
        outcome->sweep = std::make_unique<SweepStore>();
        sweep_store_start(outcome->sweep.get(), context.settings.sweep_counts,
                          context.settings.sweep_count);
    }
    const RunInputs inputs = {context.hooks, context.machine,
                              context.settings.engine_warm_up_seconds};
    outcome_stamp_start(outcome);
    const int executed = execute_plan(inputs, context.settings, plan, outcome);
    outcome_stamp_end(outcome);
    if (executed != TB_STATUS_OK) {
        return executed;
    }
    finish_result(context, plan, outcome);
    return TB_STATUS_OK;
}

} // namespace

} // namespace tamrel

using namespace tamrel;

int tb_run_benchmark(tb_context_t* context, tb_result_t* result) {
    if (context == nullptr || result == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    Outcome outcome = outcome_empty();
    const int status = build_outcome(*context, &outcome);
    *result = outcome.result;
    outcome_store(context->last, std::move(outcome));
    if (status == TB_STATUS_OK && context->settings.progress_callback != nullptr) {
        context->settings.progress_callback(context->settings.callback_data, 100, DONE_MESSAGE);
    }
    return status;
}

int tb_get_run_failure(const tb_context_t* context, tb_run_failure_t* failure) {
    if (context == nullptr || failure == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    *failure = context->last->outcome.run_failure;
    return TB_STATUS_OK;
}

int tb_get_benchmark_record(const tb_context_t* context, tb_benchmark_record_t* record) {
    if (context == nullptr || record == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    *record = context->last->outcome.record;
    return TB_STATUS_OK;
}
