// Run execution: tb_run_benchmark, the verification of the planned builds before the first run,
// the engine threads of each run, the summing of their speeds and the failure record of a
// benchmark that stopped early.
#include "comment.h"
#include "context.h"

#include "core/core.h"
#include "engines.h"
#include "placement.h"
#include "plan.h"
#include "platform/platform.h"
#include "platform/thread.h"
#include "progress.h"
#include "record.h"
#include "score.h"
#include "verify.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace tamrel {

namespace {

const char DONE_MESSAGE[] = "Done!";

void record_failure(tb_context_t* context, int thread_number, int thread_count, int error) {
    context->last.run_failure.thread_number = thread_number;
    context->last.run_failure.thread_count = thread_count;
    context->last.run_failure.error = error;
}

// The threads and argument blocks of one run; released by release_run_threads.
struct RunThreads {
    ThreadHandle** handles;
    tb_core_args_t** blocks;
    int started;
};

tb_core_args_t* make_block(tb_context_t* context, const RunTask& task, int thread_index,
                           ProgressRelay* relay) {
    auto* block =
        static_cast<tb_core_args_t*>(context->hooks.allocate_zeroed(1, sizeof(tb_core_args_t)));
    if (block == nullptr) {
        return nullptr;
    }
    block->execution_time = task.execution_time;
    block->allocate_zeroed = context->hooks.engine_allocate_zeroed;
    block->release = context->hooks.engine_release;
    block->warm_up_seconds = task.execution_time < context->hooks.engine_warm_up_seconds
                                 ? task.execution_time
                                 : context->hooks.engine_warm_up_seconds;
    // Only the first thread reports progress.
    if (thread_index == 0) {
        block->callback_handler.data = relay;
        block->callback_handler.callback = progress_relay;
    }
    return block;
}

// The places of the current run's threads, by the placement rule over the machine's topology and
// the CPUs usable when the benchmark started (placement.h). A thread that the scheduler moves
// finds its caches cold, and on a busy machine unbound threads were measured 40 % below bound
// ones (bench/README.md); a lone thread is left to the scheduler within the CPUs of the fastest
// kind, which keeps it where it runs on a quiet machine and can move it off a processor that
// another program takes.
std::vector<ThreadPlacement> place_run(const tb_context_t* context, const RunTask& task) {
    const PlacementRecord& placement = *context->last.placement;
    const int rule = context->hooks.placement_in_mask_order != 0 ? int{PLACEMENT_MASK_ORDER}
                                                                 : context->settings.placement;
    return placement_threads(placement.topology, placement.usable, task.thread_count, rule);
}

// Starts one thread per requested thread, each as soon as its block is ready. On the first
// failure it records why and starts no more; false then.
bool start_run_threads(tb_context_t* context, const RunTask& task, ProgressRelay* relay,
                       const std::vector<ThreadPlacement>& places, RunThreads* run) {
    const int count = task.thread_count;
    const ThreadEntry entry = engine_of(context, task.optimization)->thread_entry;
    for (int i = 0; i < count; ++i) {
        tb_core_args_t* block = make_block(context, task, i, relay);
        if (block == nullptr) {
            record_failure(context, i + 1, count, ENOMEM);
            return false;
        }
        errno = 0;
        const ThreadPlacement& place = places[static_cast<std::size_t>(i)];
        ThreadHandle* handle =
            place.bound ? context->hooks.start_thread(entry, block, place.cpus.data(),
                                                      static_cast<int>(place.cpus.size()))
                        : context->hooks.start_thread(entry, block, nullptr, 0);
        if (handle == nullptr) {
            record_failure(context, i + 1, count, errno != 0 ? errno : EAGAIN);
            std::free(block);
            return false;
        }
        run->blocks[i] = block;
        run->handles[i] = handle;
        run->started = i + 1;
    }
    return true;
}

void join_run_threads(RunThreads* run) {
    for (int i = 0; i < run->started; ++i) {
        thread_join(run->handles[i]);
    }
}

// A thread that could not get its records measured nothing: its zero speeds would pass for a
// slow machine. Records the first such thread, in start order; false then.
bool every_thread_had_its_memory(tb_context_t* context, const RunThreads* run, int count) {
    for (int i = 0; i < run->started; ++i) {
        if (run->blocks[i]->status != 0) {
            record_failure(context, i + 1, count, run->blocks[i]->status);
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

// Runs a task on its threads and sums their speeds into the slot. TB_STATUS_OK, or
// TB_STATUS_THREAD_START_FAILED when a thread could not be had, or
// TB_STATUS_ENGINE_OUT_OF_MEMORY when a thread could not get its records (then the slot is left
// untouched).
int execute_run(tb_context_t* context, const RunTask& task, ProgressRelay* relay,
                tb_run_result_t* slot) {
    const int count = task.thread_count;
    if (count < 1) {
        return TB_STATUS_OK;
    }
    const auto size = static_cast<size_t>(count);
    RunThreads run = {
        // An array of handles: the size of a pointer is meant.
        // NOLINTNEXTLINE(bugprone-sizeof-expression)
        static_cast<ThreadHandle**>(context->hooks.allocate_zeroed(size, sizeof(ThreadHandle*))),
        static_cast<tb_core_args_t**>(
            context->hooks.allocate_zeroed(size, sizeof(tb_core_args_t*))),
        0};
    int status = TB_STATUS_THREAD_START_FAILED;
    if (run.handles == nullptr || run.blocks == nullptr) {
        record_failure(context, 1, count, ENOMEM);
    } else {
        const std::vector<ThreadPlacement> places = place_run(context, task);
        const bool started = start_run_threads(context, task, relay, places, &run);
        context->last.placement->runs[task.optimization][task.run_type] = places;
        placement_publish(context->last.placement);
        join_run_threads(&run);
        if (started) {
            status = every_thread_had_its_memory(context, &run, count)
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

// The local time now; null when the clock cannot say.
const struct tm* local_now(struct tm* local) {
    const time_t now = std::time(nullptr);
    return localtime_r(&now, local);
}

// Stamps the start from one reading of the clock: the context's date, which the reports show,
// and the record's start time.
void stamp_start(tb_context_t* context) {
    struct tm local {};
    const struct tm* known = local_now(&local);
    if (known != nullptr) {
        context_fill_timestamp_from(context, known);
    } else {
        context_fill_timestamp(context);
    }
    record_start_time(&context->last.record, known);
    context->last.start_clock = get_monotonic_seconds();
}

void stamp_end(tb_context_t* context) {
    struct tm local {};
    record_end_time(&context->last.record, local_now(&local),
                    get_monotonic_seconds() - context->last.start_clock);
}

// Runs the plan in order, noting each complete run in the benchmark record; stops at the first
// run that does not complete, with its status. The relay follows the run that executes.
int execute_plan(tb_context_t* context, const Plan& plan, tb_result_t* result) {
    ProgressRelay relay = {&plan, 0, context->settings.callback_data,
                           context->settings.progress_callback};
    for (; relay.index < plan.count; ++relay.index) {
        const RunTask& task = plan.tasks[relay.index];
        tb_run_result_t* slot = &result->optimizations[task.optimization].runs[task.run_type];
        const int status = execute_run(context, task, &relay, slot);
        if (status != TB_STATUS_OK) {
            return status;
        }
        score_statistics(slot);
        record_run(&context->last.record, task);
    }
    return TB_STATUS_OK;
}

} // namespace

} // namespace tamrel

using namespace tamrel;

int tb_run_benchmark(tb_context_t* context, tb_result_t* result) {
    if (context == nullptr || result == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    std::memset(result, 0, sizeof *result);
    record_failure(context, 0, 0, 0);
    std::memset(&context->last.verification_failure, 0, sizeof context->last.verification_failure);
    record_start_from(&context->last.record, context->settings);
    record_machine(&context->last.record, context);
    const Plan plan = plan_make(context->settings, context->machine);
    if (plan.status == TB_STATUS_TOO_MANY_THREADS) {
        record_failure(context, 0, plan.refused_thread_count, 0);
    }
    if (plan.status != TB_STATUS_OK) {
        return plan.status;
    }
    // A build that computes wrong results would report the speed of wrong work: none runs then.
    const int verified = verify_planned_builds(context, plan);
    if (verified != TB_STATUS_OK) {
        return verified;
    }
    stamp_start(context);
    const int executed = execute_plan(context, plan, result);
    stamp_end(context);
    // The reports' thread count is the last run's.
    const int last_thread_count = plan.tasks[plan.count - 1].thread_count;
    if (executed != TB_STATUS_OK) {
        return executed;
    }
    result->core_count = last_thread_count;
    copy_text_field(result->date, sizeof result->date, context->last.date);
    comment_copy(result->comment, sizeof result->comment, context->settings.comment);
    score_builds(result);
    record_copies(&context->last.record);
    const int status = tb_get_system_info(context, &result->system);
    if (status != TB_STATUS_OK) {
        return status;
    }
    if (context->settings.progress_callback != nullptr) {
        context->settings.progress_callback(context->settings.callback_data, 100, DONE_MESSAGE);
    }
    return TB_STATUS_OK;
}

int tb_get_run_failure(const tb_context_t* context, tb_run_failure_t* failure) {
    if (context == nullptr || failure == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    *failure = context->last.run_failure;
    return TB_STATUS_OK;
}

int tb_get_benchmark_record(const tb_context_t* context, tb_benchmark_record_t* record) {
    if (context == nullptr || record == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    *record = context->last.record;
    return TB_STATUS_OK;
}
