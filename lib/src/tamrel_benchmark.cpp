/*
 * Runs a multi-threaded kernel benchmark and turns the measured speeds into scores. Everything
 * hangs on the context: the setters store the settings, tb_run_benchmark expands them into a queue
 * of tasks, and each task is copied back into the context before its threads start. The threads of
 * a run each fill an argument block of their own; after the join their speeds are summed into one
 * slot of the result, from which statistics and then build scores follow. The queue position also
 * drives the progress messages, so it must move only between runs. Failures to start threads are
 * kept in the context for tb_get_run_failure.
 */
#include "context.h"

#include "build_info.h"
#include "core/core.h"
#include "platform.h"
#include "thread.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

const double DEFAULT_EXECUTION_TIME = 0.5;
const size_t TIMESTAMP_BUFFER_SIZE = 256;

bool is_leading_blank(char c) {
    return c == '\n' || c == '\t' || c == ' ';
}

// Returns a pointer into the given text, not a copy, so the result must not be freed on its own. A
// text of blanks only gives its terminator, that is, an empty text.
const char* skip_leading_blanks(const char* text) {
    while (*text != '\0' && is_leading_blank(*text)) {
        ++text;
    }
    return text;
}

// Replaces an owned text with a copy of another; the old text stays when memory is short.
int replace_text(char** owned, const char* text) {
    // Copying before freeing keeps the old text when strdup fails, and also allows text to be the
    // owned text itself.
    char* copy = strdup(text);
    if (copy == nullptr) {
        return TB_STATUS_REFUSED;
    }
    std::free(*owned);
    *owned = copy;
    return TB_STATUS_OK;
}

} // namespace

// Takes ownership of cpu_name and frees it on every path, so it must come from malloc or be null;
// null becomes an empty name. The context keeps a copy because the name without its leading blanks
// starts inside the allocation, where free could not be called.
tb_context_t* benchmark_create_context(char* cpu_name, int logical_cores) {
    auto* context = static_cast<tb_context_t*>(std::calloc(1, sizeof(tb_context_t)));
    if (context == nullptr) {
        std::free(cpu_name);
        return nullptr;
    }
    context->optimization = TB_NON_OPTIMIZED;
    context->execution_time = DEFAULT_EXECUTION_TIME;
    context->execution_mode = TB_MODE_FULL;
    context->cpu_name = strdup(skip_leading_blanks(cpu_name != nullptr ? cpu_name : ""));
    std::free(cpu_name);
    context->logical_cores = logical_cores;
    // Needs logical_cores to be set already, since a limit of 0 copies that value into the thread
    // count setting.
    tb_set_core_count_limit(context, 0);
    context->comment = strdup("");
    context->date = strdup("");
    context->task_count = 0;
    context->next_task = context->tasks;
    context->max_thread_count = benchmark_max_thread_count_for(get_physical_memory());
    context->allocate_zeroed = std::calloc;
    context->start_thread = thread_init;
    // One test covers all three copies: tb_cleanup passes each pointer to free, which ignores the
    // null ones.
    if (context->cpu_name == nullptr || context->comment == nullptr || context->date == nullptr) {
        tb_cleanup(context);
        return nullptr;
    }
    return context;
}

tb_context_t* tb_init(void) {
    return benchmark_create_context(get_cpu_name(), get_core_count());
}

int tb_cleanup(tb_context_t* context) {
    if (context == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    std::free(context->date);
    std::free(context->cpu_name);
    std::free(context->comment);
    std::free(context);
    return TB_STATUS_OK;
}

// A count of 0 means no limit and selects the logical core count; a negative one there means the
// number of cores is not known, and is refused.
int tb_set_core_count_limit(tb_context_t* context, int count) {
    if (count == 0) {
        context->core_count = context->logical_cores;
        return context->logical_cores < 0 ? TB_STATUS_REFUSED : TB_STATUS_OK;
    }
    context->core_count = count;
    return count > context->logical_cores ? TB_STATUS_REFUSED : TB_STATUS_OK;
}

int tb_set_progress_callback(tb_context_t* context, void* data, tb_progress_callback_t callback) {
    context->callback_data = data;
    context->progress_callback = callback;
    return TB_STATUS_OK;
}

int tb_set_execution_time(tb_context_t* context, double seconds) {
    context->execution_time = seconds;
    return TB_STATUS_OK;
}

int tb_set_execution_mode(tb_context_t* context, int mode) {
    context->execution_mode = mode;
    return TB_STATUS_OK;
}

int tb_set_optimization(tb_context_t* context, int optimization) {
    // Only a value that names a build may reach the result record's index.
    if (optimization != TB_NON_OPTIMIZED && optimization != TB_OPTIMIZED) {
        return TB_STATUS_REFUSED;
    }
    context->optimization = optimization;
    return TB_STATUS_OK;
}

int tb_set_comment(tb_context_t* context, const char* comment) {
    if (comment == nullptr) {
        return TB_STATUS_REFUSED;
    }
    return replace_text(&context->comment, comment);
}

// The name in info is borrowed from the context, not copied, so it is valid only until tb_cleanup.
// The same holds for the system part of a benchmark result, which is filled through this call.
int tb_get_system_info(const tb_context_t* context, tb_system_info_t* info) {
    if (context == nullptr || info == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    info->compiler = TB_COMPILER_TEXT;
    info->version = TB_VERSION_TEXT;
    info->cpu_name = context->cpu_name;
    info->logical_cores = context->logical_cores;
    return TB_STATUS_OK;
}

// struct tm counts months from 0 and years from 1900, hence the additions: tm_mon 0 prints as 01
// and tm_year 100 as 2000.
int benchmark_fill_timestamp_from(tb_context_t* context, const struct tm* moment) {
    char buffer[TIMESTAMP_BUFFER_SIZE];
    std::snprintf(buffer, sizeof buffer, "%02i:%02i %02i/%02i/%i", moment->tm_hour, moment->tm_min,
                  moment->tm_mday, moment->tm_mon + 1, moment->tm_year + 1900);
    return replace_text(&context->date, buffer);
}

int benchmark_fill_timestamp(tb_context_t* context) {
    const time_t now = std::time(nullptr);
    struct tm local;
    // Without a local time the date becomes empty, so that the time of an earlier run is not shown
    // for this one.
    if (localtime_r(&now, &local) == nullptr) {
        return replace_text(&context->date, "");
    }
    return benchmark_fill_timestamp_from(context, &local);
}

// ---------------------------------------------------------------------------------------------
// Engine thread bound

namespace {

// An engine thread's records are well under 1 MB; the rest covers its stack's touched pages and
// headroom, so a run that passes this bound cannot exhaust physical memory.
const long long THREAD_MEMORY_BUDGET = 2LL * 1024 * 1024;
// Beyond this many threads the per-run arrays and the scheduler gain nothing for a benchmark.
const int THREAD_COUNT_CEILING = 4096;

} // namespace

// Divides physical memory by the budget of one thread and keeps the quotient within 1 and the
// ceiling. 4 GiB gives 2048 threads, 16 GiB would give 8192 and is cut to 4096, and less than 2
// MiB still gives 1. A size of 0 or less counts as unknown and gives the ceiling.
int benchmark_max_thread_count_for(long long physical_bytes) {
    if (physical_bytes <= 0) {
        return THREAD_COUNT_CEILING;
    }
    const long long count = physical_bytes / THREAD_MEMORY_BUDGET;
    if (count < 1) {
        return 1;
    }
    // The comparison is made in long long, so the cast to int happens only for values below the
    // ceiling.
    return count < THREAD_COUNT_CEILING ? static_cast<int>(count) : THREAD_COUNT_CEILING;
}

int tb_get_max_thread_count(const tb_context_t* context) {
    return context == nullptr ? 0 : context->max_thread_count;
}

// A copy of the last record; tb_run_benchmark clears it to zeros at its start, so after a run that
// had no such failure all three figures are 0.
int tb_get_run_failure(const tb_context_t* context, tb_run_failure_t* failure) {
    if (context == nullptr || failure == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    *failure = context->run_failure;
    return TB_STATUS_OK;
}

// ---------------------------------------------------------------------------------------------
// Run planning

namespace {

// Must cover the longest plan below, the Workstation plan of 4 runs. A plan of both builds queues
// twice its runs, so up to 8 tasks.
const int MAX_PLAN_RUNS = 4;
const double WORKSTATION_TIME_FACTOR = 8.0;

// The runs of one build, in order; a plan of both builds repeats them with the Optimized build.
struct plan_t {
    int run_count;
    int run_types[MAX_PLAN_RUNS];
    bool both_builds;
};

// The one plan that follows the optimization setting, as the others run both builds.
const plan_t MANUAL_PLAN = {1, {TB_RUN_MANUAL}, false};

// Indexed by the thread count class: at most 1, from 2 to 4, above 4.
const plan_t FULL_PLANS[3] = {
    {1, {TB_RUN_SINGLE_CORE}, true},
    {2, {TB_RUN_SINGLE_CORE, TB_RUN_MULTI_CORE}, true},
    {3, {TB_RUN_SINGLE_CORE, TB_RUN_QUAD_CORE, TB_RUN_MULTI_CORE}, true},
};
// Same classes as FULL_PLANS, each with the Workstation run added last.
const plan_t WORKSTATION_PLANS[3] = {
    {2, {TB_RUN_SINGLE_CORE, TB_RUN_WORKSTATION}, true},
    {3, {TB_RUN_SINGLE_CORE, TB_RUN_MULTI_CORE, TB_RUN_WORKSTATION}, true},
    {4, {TB_RUN_SINGLE_CORE, TB_RUN_QUAD_CORE, TB_RUN_MULTI_CORE, TB_RUN_WORKSTATION}, true},
};

// Threads of a run type: 0 stands for the thread count setting.
const int RUN_TYPE_THREADS[TB_RUN_TYPE_COUNT] = {0, 1, 0, 4, 0};
// Indexed by run type like RUN_TYPE_THREADS, so both tables must follow the order of the TB_RUN_
// values. With the default of 0.5 seconds a Workstation run gets 4 seconds.
const double RUN_TYPE_TIME_FACTORS[TB_RUN_TYPE_COUNT] = {1.0, 1.0, 1.0, 1.0,
                                                         WORKSTATION_TIME_FACTOR};

// Gives the row of the plan tables: 1 or less gives 0, 2 to 4 give 1, 5 and more give 2. Quad core
// is a run of its own only in row 2; below that, score_build fills its slot from another run.
int thread_count_class(int setting) {
    if (setting <= 1) {
        return 0;
    }
    return setting <= 4 ? 1 : 2;
}

const plan_t& select_plan(int execution_mode, int setting) {
    if (execution_mode == TB_MODE_MANUAL) {
        return MANUAL_PLAN;
    }
    const plan_t* plans = execution_mode == TB_MODE_WORKSTATION ? WORKSTATION_PLANS : FULL_PLANS;
    return plans[thread_count_class(setting)];
}

// Writes at task_count without a bounds check, so the queue must have been emptied since the last
// plan. With a setting of 8, a Quad core task still gets 4 threads and a Multi core task gets 8.
void append_task(tb_context_t* context, int run_type, int optimization) {
    const int fixed_threads = RUN_TYPE_THREADS[run_type];
    tb_run_task_t& task = context->tasks[context->task_count++];
    task.run_type = run_type;
    task.optimization = optimization;
    task.thread_count = fixed_threads != 0 ? fixed_threads : context->core_count;
    task.execution_time = context->execution_time * RUN_TYPE_TIME_FACTORS[run_type];
}

void append_build_runs(tb_context_t* context, const plan_t& plan, int optimization) {
    for (int i = 0; i < plan.run_count; ++i) {
        append_task(context, plan.run_types[i], optimization);
    }
}

} // namespace

// Appends to the queue and returns how many tasks were added. All Non-Optimized runs come before
// the Optimized ones; a setting of 8 in full mode queues 3 and 3, so 6.
int benchmark_plan_runs(tb_context_t* context) {
    const int before = context->task_count;
    const plan_t& plan = select_plan(context->execution_mode, context->core_count);
    if (plan.both_builds) {
        append_build_runs(context, plan, TB_NON_OPTIMIZED);
        append_build_runs(context, plan, TB_OPTIMIZED);
    } else {
        append_build_runs(context, plan, context->optimization);
    }
    return context->task_count - before;
}

// ---------------------------------------------------------------------------------------------
// Progress relay

namespace {

const size_t PROGRESS_MESSAGE_SIZE = 256;
const int STEPS_PER_TASK = 72;

// A task has 3 passes over 24 kernels, hence 72 steps. For task index 1 of 4 at kernel 12 of the
// second pass, within is (12 + 24) * 100 / 72 = 50, divided by 4 gives 12, and with the 25 before
// it the result is 37. The divisions truncate, so the last step of 6 tasks gives 83 + 16 = 99; the
// 100 comes from tb_run_benchmark.
int benchmark_progress_percentage(int index, int count, int current_kernel, int current_run) {
    int within =
        static_cast<int>((current_kernel + TB_KERNEL_COUNT * current_run) * 100.0 / STEPS_PER_TASK);
    within /= count;
    const int before = static_cast<int>(index * 100.0 / count);
    return before + within;
}

} // namespace

// Called by the engine with the kernel counted from 1 and the pass from 0, which is why only the
// name lookup subtracts 1 and only the pass adds 1. The caller's return value goes back to the
// engine unchanged; without a callback the answer is 0.
int benchmark_proxy_progress_callback(void* data, int current_kernel, int current_run) {
    const auto* context = static_cast<const tb_context_t*>(data);
    if (context->progress_callback == nullptr) {
        return 0;
    }
    // Names the running task, because execute_queue moves next_task on only after the threads of
    // the run have been joined.
    const tb_run_task_t* task = context->next_task;
    const int index = static_cast<int>(task - context->tasks);
    char message[PROGRESS_MESSAGE_SIZE];
    std::snprintf(message, sizeof message, "%s | %s | Run %i/3 | Kernel %i/24 | %s",
                  TB_RUN_TYPE_NAMES[task->run_type], TB_OPTIMIZATION_NAMES[task->optimization],
                  current_run + 1, current_kernel, TB_KERNEL_NAMES[current_kernel - 1]);
    const int percent =
        benchmark_progress_percentage(index, context->task_count, current_kernel, current_run);
    return context->progress_callback(context->callback_data, percent, message);
}

// ---------------------------------------------------------------------------------------------
// Statistics and scores

void benchmark_compute_statistics(tb_run_result_t* run) {
    // These four are accumulators or start values and must be reset before the loop. The minimum
    // starts from a real kernel instead, since no positive speed could go below 0.
    run->maximum = 0.0;
    run->average = 0.0;
    run->geometric = 0.0;
    run->harmonic = 0.0;
    run->minimum = run->kernels[0];
    for (int k = 0; k < TB_KERNEL_COUNT; ++k) {
        const double v = run->kernels[k];
        run->average += v;
        run->harmonic += 1.0 / v;
        // Summing logarithms avoids the product of all speeds, which could overflow a double: 24
        // speeds of 1e13 would multiply to 1e312.
        run->geometric += std::log(v);
        if (v < run->minimum) {
            run->minimum = v;
        }
        if (v > run->maximum) {
            run->maximum = v;
        }
    }
    run->average /= TB_KERNEL_COUNT;
    // Until here harmonic holds the sum of reciprocals, so the 24.0 has to match the number of
    // kernels summed.
    run->harmonic = 24.0 / run->harmonic;
    run->geometric = std::exp(run->geometric / TB_KERNEL_COUNT);
    run->score = run->geometric;
    // Stays 0 until fill_mp_ratios, which needs the score of the Single core run.
    run->ratio = 0.0;
    run->valid = 1;
}

namespace {

// Single core comes first so that Multi core and Quad core can be filled from a slot that has
// already had its own substitution.
const int BUILD_SCORE_RUNS[3] = {TB_RUN_SINGLE_CORE, TB_RUN_MULTI_CORE, TB_RUN_QUAD_CORE};

// An empty slot shows the Multi core run, or the Single core run when there is none.
void substitute_empty_slot(tb_optimization_result_t* block, int run_type) {
    // Copies the whole slot, valid flag included, so a filled slot counts as present in the steps
    // after it. When neither source is valid the slot stays empty.
    tb_run_result_t* runs = block->runs;
    if (runs[run_type].valid) {
        return;
    }
    if (runs[TB_RUN_MULTI_CORE].valid) {
        runs[run_type] = runs[TB_RUN_MULTI_CORE];
    } else if (run_type != TB_RUN_SINGLE_CORE) {
        runs[run_type] = runs[TB_RUN_SINGLE_CORE];
    }
}

// The geometric mean of three run scores. With Single core 10, Multi core 40 and no Quad core run,
// the Quad core slot takes 40 and the score is the cube root of 16000, about 25.2.
void score_build(tb_optimization_result_t* block) {
    double product = 1.0;
    for (int run_type : BUILD_SCORE_RUNS) {
        substitute_empty_slot(block, run_type);
        product *= block->runs[run_type].score;
    }
    block->score = std::cbrt(product);
}

// Divides every slot's score by the Single core score: 10 and 40 give 1.0 and 4.0, and an empty
// slot with score 0 keeps 0. Without a valid Single core slot there is no base and the ratios are
// left alone.
void fill_mp_ratios(tb_optimization_result_t* block) {
    if (!block->runs[TB_RUN_SINGLE_CORE].valid) {
        return;
    }
    const double single = block->runs[TB_RUN_SINGLE_CORE].score;
    for (tb_run_result_t& run : block->runs) {
        run.ratio = run.score / single;
    }
}

} // namespace

// The order matters: score_build fills the empty slots, so the ratios after it cover the
// substituted runs too, and the build ratios need both build scores. Scores of 20 and 30 give
// build ratios of 1.0 and 1.5.
void benchmark_score_builds(tb_result_t* result) {
    for (tb_optimization_result_t& block : result->optimizations) {
        score_build(&block);
    }
    for (tb_optimization_result_t& block : result->optimizations) {
        fill_mp_ratios(&block);
    }
    const double base = result->optimizations[TB_NON_OPTIMIZED].score;
    for (tb_optimization_result_t& block : result->optimizations) {
        block.ratio = block.score / base;
    }
}

// ---------------------------------------------------------------------------------------------
// Run execution

namespace {

const char DONE_MESSAGE[] = "Done!";

// Threads are numbered from 1; number 0 with a thread count means the plan was refused before a
// thread was tried, and all zeros mean no failure.
void record_failure(tb_context_t* context, int thread_number, int thread_count, int error) {
    context->run_failure.thread_number = thread_number;
    context->run_failure.thread_count = thread_count;
    context->run_failure.error = error;
}

// Refuses the plan before anything runs when one of its runs needs more threads than the
// machine can hold.
bool plan_fits_machine(tb_context_t* context) {
    for (int i = 0; i < context->task_count; ++i) {
        if (context->tasks[i].thread_count > context->max_thread_count) {
            record_failure(context, 0, context->tasks[i].thread_count, 0);
            return false;
        }
    }
    return true;
}

// Has to follow every plan, whether it ran or not, because append_task continues at task_count.
void empty_queue(tb_context_t* context) {
    context->task_count = 0;
    context->next_task = context->tasks;
}

void apply_task(tb_context_t* context, const tb_run_task_t* task) {
    context->optimization = task->optimization;
    context->core_count = task->thread_count;
    context->execution_time = task->execution_time;
}

thread_entry_t select_entry(int optimization) {
    return optimization == TB_OPTIMIZED ? benchmark_core_optimized : benchmark_core_nonoptimized;
}

// The threads and argument blocks of one run; released by release_run_threads.
struct run_threads_t {
    // In both arrays only the entries below started are filled; joining, summing and releasing all
    // stop there.
    thread_handle_t** handles;
    tb_core_args_t** blocks;
    int started;
};

// The block comes from the allocate_zeroed hook but is released with std::free, so a replacement
// hook must return memory that free accepts. It must also be zeroed, since threads other than the
// first rely on a null callback.
tb_core_args_t* make_block(tb_context_t* context, int thread_index) {
    auto* block = static_cast<tb_core_args_t*>(context->allocate_zeroed(1, sizeof(tb_core_args_t)));
    if (block == nullptr) {
        return nullptr;
    }
    block->execution_time = context->execution_time;
    // Only the first thread reports progress.
    if (thread_index == 0) {
        block->callback_handler.data = context;
        block->callback_handler.callback = benchmark_proxy_progress_callback;
    }
    return block;
}

// Starts one thread per requested thread, each as soon as its block is ready. On the first
// failure it records why and starts no more; false then.
bool start_run_threads(tb_context_t* context, run_threads_t* run) {
    const int count = context->core_count;
    const thread_entry_t entry = select_entry(context->optimization);
    for (int i = 0; i < count; ++i) {
        tb_core_args_t* block = make_block(context, i);
        if (block == nullptr) {
            record_failure(context, i + 1, count, ENOMEM);
            return false;
        }
        // Cleared so that a value left by an earlier call is not recorded as the reason; if the
        // start sets none, EAGAIN is recorded.
        errno = 0;
        thread_handle_t* handle = context->start_thread(entry, block);
        if (handle == nullptr) {
            record_failure(context, i + 1, count, errno != 0 ? errno : EAGAIN);
            // This block is not in run->blocks yet, so release_run_threads would miss it.
            std::free(block);
            return false;
        }
        run->blocks[i] = block;
        run->handles[i] = handle;
        // Raised only after both entries are stored, which keeps started equal to the number of
        // usable pairs.
        run->started = i + 1;
    }
    return true;
}

// Also needed after a failed start: the threads that did start still use their blocks, which must
// not be freed before they end.
void join_run_threads(run_threads_t* run) {
    for (int i = 0; i < run->started; ++i) {
        thread_join(run->handles[i]);
    }
}

// Adds to the slot, so its kernels must be zero beforehand; tb_run_benchmark clears the whole
// result for this. Four threads at a speed of 5 each make 20 for that kernel.
void add_thread_speeds(const run_threads_t* run, tb_run_result_t* slot) {
    for (int i = 0; i < run->started; ++i) {
        for (int k = 0; k < TB_KERNEL_COUNT; ++k) {
            slot->kernels[k] += run->blocks[i]->results.kernels[k];
        }
    }
}

void release_run_threads(run_threads_t* run) {
    for (int i = 0; i < run->started; ++i) {
        std::free(run->blocks[i]);
    }
    // Either array can be null here when its allocation failed; free accepts that, and started is
    // then 0, so the loop above reads nothing.
    std::free(run->blocks);
    std::free(run->handles);
}

// Runs the current task on its threads and sums their speeds into the slot; false when a thread
// could not be had (then the slot is left untouched).
bool execute_run(tb_context_t* context, tb_run_result_t* slot) {
    const int count = context->core_count;
    // Fewer than one thread means nothing to run; it counts as complete and the slot keeps its
    // zeroed speeds.
    if (count < 1) {
        return true;
    }
    const auto size = static_cast<size_t>(count);
    run_threads_t run = {
        static_cast<thread_handle_t**>(context->allocate_zeroed(size, sizeof(thread_handle_t*))),
        static_cast<tb_core_args_t**>(context->allocate_zeroed(size, sizeof(tb_core_args_t*))), 0};
    bool complete = false;
    if (run.handles == nullptr || run.blocks == nullptr) {
        record_failure(context, 1, count, ENOMEM);
    } else {
        complete = start_run_threads(context, &run);
        // Joins whether or not all threads started, and before the speeds are read or the blocks
        // released.
        join_run_threads(&run);
    }
    if (complete) {
        add_thread_speeds(&run, slot);
    }
    release_run_threads(&run);
    return complete;
}

// Copies a text into a fixed field, cut to the field, with the rest of the field left zero.
void copy_text_field(char* field, size_t size, const char* text) {
    // strncpy fills the rest of the field with zeros but adds no terminator when the text is too
    // long, so the last byte is set by hand. A field of 8 keeps at most 7 characters; size must be
    // at least 1.
    std::strncpy(field, text, size - 1);
    field[size - 1] = '\0';
}

// Runs the queue in order; false when a run could not start its threads.
bool execute_queue(tb_context_t* context, tb_result_t* result) {
    const tb_run_task_t* end = context->tasks + context->task_count;
    // The context's own next_task is the loop variable, because the progress callback reads it to
    // name the task and work out the percentage.
    for (; context->next_task != end; ++context->next_task) {
        const tb_run_task_t* task = context->next_task;
        apply_task(context, task);
        tb_run_result_t* slot = &result->optimizations[task->optimization].runs[task->run_type];
        if (!execute_run(context, slot)) {
            return false;
        }
        benchmark_compute_statistics(slot);
    }
    return true;
}

} // namespace

int tb_run_benchmark(tb_context_t* context, tb_result_t* result) {
    if (context == nullptr || result == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    // Clearing first makes every slot invalid and every speed 0. If the plan is refused the result
    // stays all zero; if a thread fails to start, it holds the runs finished so far without
    // scores.
    std::memset(result, 0, sizeof *result);
    record_failure(context, 0, 0, 0);
    benchmark_plan_runs(context);
    if (!plan_fits_machine(context)) {
        empty_queue(context);
        return TB_STATUS_TOO_MANY_THREADS;
    }
    // Taken before the queue runs, so the date is that of the start.
    benchmark_fill_timestamp(context);
    const bool complete = execute_queue(context, result);
    // Done before the outcome is tested, so that a failed run leaves an empty queue as well.
    empty_queue(context);
    if (!complete) {
        return TB_STATUS_THREAD_START_FAILED;
    }
    result->core_count = context->core_count;
    copy_text_field(result->date, sizeof result->date, context->date);
    copy_text_field(result->comment, sizeof result->comment, context->comment);
    benchmark_score_builds(result);
    const int status = tb_get_system_info(context, &result->system);
    if (status != TB_STATUS_OK) {
        return status;
    }
    // Sent only after scoring, so the callback sees 100 once the result is complete. Its return
    // value is not used here, as nothing is left to stop.
    if (context->progress_callback != nullptr) {
        context->progress_callback(context->callback_data, 100, DONE_MESSAGE);
    }
    return TB_STATUS_OK;
}
