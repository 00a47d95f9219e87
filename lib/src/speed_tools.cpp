// The seam of the speed tools (speed_tools.h) over the context and the engine table.
#include "speed_tools.h"

#include "context.h"
#include "engines.h"
#include "placement.h"
#include "platform/platform.h"
#include "platform/thread.h"

namespace tamrel {

namespace {

// Copies a row of the engine table into the public shape by position, so the fields of
// SpeedToolsEngine must stay in the order target, thread entry, verify entry.
SpeedToolsEngine speed_tools_engine_of(const EngineBuild& build) {
    return {build.target, build.thread_entry, build.verify_entry};
}

} // namespace

SpeedToolsEngine speed_tools_unoptimized_engine(void) {
    return speed_tools_engine_of(ENGINE_NONOPTIMIZED);
}

// A null target asks for the engine that suits this machine, any other for the one registered
// under that name. When neither lookup finds a build, the answer is false and *engine keeps its
// old content, so the caller must test the result before using it.
bool speed_tools_optimized_engine(const char* target, SpeedToolsEngine* engine) {
    const EngineBuild* build = target != nullptr ? engine_find(target) : engine_of_machine();
    if (build == nullptr) {
        return false;
    }
    *engine = speed_tools_engine_of(*build);
    return true;
}

void speed_tools_set_engine_memory(tb_context_t* context,
                                   void* (*allocate_zeroed)(size_t count, size_t size),
                                   void (*release)(void* memory, size_t size)) {
    context->hooks.engine_allocate_zeroed = allocate_zeroed;
    context->hooks.engine_release = release;
}

void speed_tools_place_in_mask_order(tb_context_t* context) {
    context->settings.placement = PLACEMENT_MASK_ORDER;
}

void speed_tools_set_warm_up(tb_context_t* context, double seconds) {
    context->settings.engine_warm_up_seconds = seconds;
}

void* speed_tools_mapped_memory(size_t count, size_t size) {
    return get_mapped_memory(count, size);
}

void speed_tools_release_mapped_memory(void* memory, size_t size) {
    release_mapped_memory(memory, size);
}

int speed_tools_affinity_cpu(int index) {
    return get_affinity_cpu(index);
}

// A negative cpu passes a CPU count of 0, which asks for no placement. The CPU list is the address
// of this parameter and is valid only until the call returns.
ThreadHandle* speed_tools_start_thread(void* (*entry)(void* argument), void* argument, int cpu) {
    return thread_init(entry, argument, &cpu, cpu >= 0 ? 1 : 0);
}

void speed_tools_join_thread(ThreadHandle* thread) {
    thread_join(thread);
}

} // namespace tamrel
