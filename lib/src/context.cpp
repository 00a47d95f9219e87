// The benchmark context: creation and release, the settings and the system information query.
#include "context.h"

#include "build_info.h"
#include "comment.h"
#include "engines.h"
#include "outcome.h"
#include "placement.h"
#include "plan.h"
#include "platform/platform.h"
#include "platform/thread.h"
#include "verify.h"

#include "test_hooks.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tamrel {

namespace {

// Seconds per kernel until tb_set_execution_time changes them. The warm-up is the shorter of this
// and ENGINE_WARM_UP_SECONDS, so at the defaults the full 0.5 s applies.
const double DEFAULT_EXECUTION_TIME = 0.5;
const char CPU_SYSFS_FOLDER[] = "/sys/devices/system/cpu";
// The longest warm-up of an engine thread. A processor that rested ran slow for up to about 0.4 s
// once work arrived, and kernel 1 of the Optimized build then fell to a slow state in 5 of 17
// runs, after a warm-up of 0.5 s in none of 17 (doc/verification.md).
const double ENGINE_WARM_UP_SECONDS = 0.5;

bool is_leading_blank(char c) {
    return c == '\n' || c == '\t' || c == ' ';
}

// Returns a pointer into text, not a copy, so text must outlive the result. A text of blanks alone
// gives the empty string at its terminator.
const char* skip_leading_blanks(const char* text) {
    while (*text != '\0' && is_leading_blank(*text)) {
        ++text;
    }
    return text;
}

// Replaces an owned text with a copy of another; the old text stays when memory is short.
int replace_text(char** owned, const char* text) {
    // The copy is made before the old text is freed, so text may even be the owned string itself.
    char* copy = strdup(text);
    if (copy == nullptr) {
        errno = ENOMEM;
        return TB_STATUS_OUT_OF_MEMORY;
    }
    std::free(*owned);
    *owned = copy;
    return TB_STATUS_OK;
}

} // namespace

// Starts from zeroed memory, so whatever is not set below is null or 0: no progress callback, no
// sweep, and a null engine_release, which means free. The allocations in the middle are checked
// together near the end.
tb_context_t* context_create(char* cpu_name, int logical_cores) {
    auto* context = static_cast<tb_context_t*>(std::calloc(1, sizeof(tb_context_t)));
    if (context == nullptr) {
        // cpu_name belongs to this function from the call on, so it is released on failure too.
        std::free(cpu_name);
        return nullptr;
    }
    context->settings.optimization = TB_NON_OPTIMIZED;
    context->settings.benchmark.execution_time = DEFAULT_EXECUTION_TIME;
    context->settings.benchmark.execution_mode = TB_MODE_FULL;
    // The name as the system gives it may hold control characters; the reports show it clean.
    context->machine.cpu_name =
        strdup(comment_clean(skip_leading_blanks(cpu_name != nullptr ? cpu_name : "")).c_str());
    // Must come after the copy above, because skip_leading_blanks returns a pointer into this
    // text.
    std::free(cpu_name);
    context->machine.logical_cores = logical_cores;
    // A count of 0 takes the number of logical cores, so logical_cores must already be set: with 8
    // cores the thread count becomes 8. The status is ignored, so a negative core count does not
    // stop the creation.
    tb_set_core_count_limit(context, 0);
    // The empty comment is on the heap because replace_text and tb_cleanup free whatever is stored
    // here.
    context->settings.comment = strdup("");
    context->settings.placement = TB_PLACEMENT_TOPOLOGY;
    context->settings.engine_warm_up_seconds = ENGINE_WARM_UP_SECONDS;
    context->last = new (std::nothrow) OutcomeStore();
    context->machine.max_thread_count = plan_max_thread_count_for(get_physical_memory());
    context->machine.topology = new (std::nothrow) Topology();
    context->hooks.allocate_zeroed = std::calloc;
    context->hooks.start_thread = thread_init;
    context->hooks.engine_allocate_zeroed = std::calloc;
    context->hooks.expected_values[TB_NON_OPTIMIZED] = &VERIFY_EXPECTED_VALUES;
    context->hooks.expected_values[TB_OPTIMIZED] = &VERIFY_EXPECTED_VALUES;
    context->hooks.cpu_sysfs_folder = CPU_SYSFS_FOLDER;
    // Level 0 stands for no x86-64 level; tb_init chooses again with the level of the real
    // processor.
    context_set_optimized_engines(context, ENGINE_OPTIMIZED_COPIES, ENGINE_OPTIMIZED_COPY_COUNT, 0);
    if (context->machine.cpu_name == nullptr || context->settings.comment == nullptr ||
        context->last == nullptr || context->machine.topology == nullptr) {
        // Works on a partly built context, since free and delete both accept null.
        tb_cleanup(context);
        return nullptr;
    }
    return context;
}

// Keeps the pointer to the table, not a copy, so the table must outlive the context. Each call
// chooses anew and replaces an earlier choice.
void context_set_optimized_engines(tb_context_t* context, const EngineBuild* engines, int count,
                                   int x86_64_level) {
    context->machine.optimized_engines = engines;
    context->machine.optimized_engine_count = count;
    context->machine.x86_64_level = x86_64_level;
    context->machine.optimized_engine = engine_choose(engines, count, x86_64_level);
}

} // namespace tamrel

using namespace tamrel;

// Builds on context_create, then adds what depends on the real machine: the engine copy for its
// x86-64 level and the request to read its topology.
tb_context_t* tb_init(void) {
    tb_context_t* context = context_create(get_cpu_name(), get_core_count());
    if (context != nullptr) {
        context_set_optimized_engines(context, ENGINE_OPTIMIZED_COPIES, ENGINE_OPTIMIZED_COPY_COUNT,
                                      get_x86_64_level());
        // Only marks the topology; the reading waits for the first context_topology call, so
        // creating a context does not pay for it.
        context->machine.topology->to_be_read = true;
        // Runs after context_create has filled in the default hooks, so that it works on a
        // complete set.
        test_hooks_apply(&context->hooks);
    }
    return context;
}

// Frees the members before the block that holds their pointers. The callback data is not released,
// as it stays the caller's. The cpu_name handed out by tb_get_system_info is invalid from here on.
int tb_cleanup(tb_context_t* context) {
    if (context == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    delete context->last;
    std::free(context->machine.cpu_name);
    std::free(context->settings.comment);
    delete context->machine.topology;
    std::free(context);
    return TB_STATUS_OK;
}

namespace tamrel {

// The machine is const, but it holds the topology by pointer, so the first use can still fill it
// in place and later callers see the same object.
const Topology& context_topology(const ContextMachine& machine) {
    Topology& topology = *machine.topology;
    if (topology.to_be_read) {
        get_topology(&topology);
    }
    return topology;
}

// Both bounds are included, so 0 is accepted; NaN, infinity and -0.1 are not.
bool context_execution_time_is_valid(double seconds) {
    return std::isfinite(seconds) && seconds >= 0.0 && seconds <= TB_MAX_EXECUTION_TIME;
}

} // namespace tamrel

// A refusal does not always leave the setting alone. With 8 logical cores, 4 is stored and
// accepted, 16 is stored but returns TB_STATUS_REFUSED, 0 stores 8, and -1 is refused with the
// earlier value kept.
int tb_set_core_count_limit(tb_context_t* context, int count) {
    if (context == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    if (count < 0) {
        return TB_STATUS_REFUSED;
    }
    if (count == 0) {
        context->settings.benchmark.thread_count = context->machine.logical_cores;
        return context->machine.logical_cores < 0 ? TB_STATUS_REFUSED : TB_STATUS_OK;
    }
    context->settings.benchmark.thread_count = count;
    return count > context->machine.logical_cores ? TB_STATUS_REFUSED : TB_STATUS_OK;
}

// The two are replaced together, so a callback is not left paired with the data of an earlier one.
int tb_set_progress_callback(tb_context_t* context, void* data, tb_progress_callback_t callback) {
    if (context == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    context->settings.callback_data = data;
    context->settings.progress_callback = callback;
    return TB_STATUS_OK;
}

int tb_set_execution_time(tb_context_t* context, double seconds) {
    if (context == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    // An endless or negative time would make a run that never ends or measures nothing.
    if (!context_execution_time_is_valid(seconds)) {
        return TB_STATUS_REFUSED;
    }
    context->settings.benchmark.execution_time = seconds;
    return TB_STATUS_OK;
}

int tb_set_execution_mode(tb_context_t* context, int mode) {
    if (context == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    context->settings.benchmark.execution_mode = mode;
    return TB_STATUS_OK;
}

// Accepts just the two public placements; the mask order of the speed tools is refused here. After
// a refusal the earlier placement stays.
int tb_set_placement(tb_context_t* context, int placement) {
    if (context == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    if (placement != TB_PLACEMENT_TOPOLOGY && placement != TB_PLACEMENT_SCHEDULER) {
        return TB_STATUS_REFUSED;
    }
    context->settings.placement = placement;
    return TB_STATUS_OK;
}

int tb_set_optimization(tb_context_t* context, int optimization) {
    if (context == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    // Only a value that names a build (or both) may reach the planner, whose tasks index the
    // result record by build.
    if (optimization != TB_NON_OPTIMIZED && optimization != TB_OPTIMIZED &&
        optimization != TB_BOTH_BUILDS) {
        return TB_STATUS_REFUSED;
    }
    context->settings.optimization = optimization;
    return TB_STATUS_OK;
}

// Stores a copy, so the caller may release its text afterwards. The bytes are kept as given,
// without the cleaning that the processor name gets. An empty text clears the comment, while null
// is refused.
int tb_set_comment(tb_context_t* context, const char* comment) {
    if (context == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    if (comment == nullptr) {
        return TB_STATUS_REFUSED;
    }
    return replace_text(&context->settings.comment, comment);
}

int tb_get_system_info(const tb_context_t* context, tb_system_info_t* info) {
    if (context == nullptr || info == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    info->compiler = TB_COMPILER_TEXT;
    info->version = TB_VERSION_TEXT;
    // Lent, not copied: the context still owns this text, and the caller must not free it.
    info->cpu_name = context->machine.cpu_name;
    info->logical_cores = context->machine.logical_cores;
    return TB_STATUS_OK;
}

// Hands out a copy of the benchmark part alone, so editing it does not change the context, and
// later setter calls do not show in it. The build, the comment and the placement are not included.
int tb_get_settings(const tb_context_t* context, tb_benchmark_settings_t* settings) {
    if (context == nullptr || settings == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    *settings = context->settings.benchmark;
    return TB_STATUS_OK;
}
