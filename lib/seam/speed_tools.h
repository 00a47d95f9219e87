/* The one seam of the speed tools in bench/: what they may reach past the public interface. The
 * engine's builds and entries (its thread and verification records are the engine's interface,
 * core.h), the allocator of a context's engine threads, the placement in the order of the
 * process's mask, the warm-up of the engine threads, and the platform's page mappings, CPUs and
 * threads.
 * Nothing else of the library's insides is visible to them. */
#ifndef TAMREL_LIB_SEAM_SPEED_TOOLS_H
#define TAMREL_LIB_SEAM_SPEED_TOOLS_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include "core.h"

#include <stddef.h>

namespace tamrel {

/* One build of the engine: its instruction-set target ("" for the unoptimised build) and its
 * two entries. */
struct SpeedToolsEngine {
    const char* target;
    void* (*thread_entry)(void* benchmark_args);
    void (*verify_entry)(tb_core_verification_t* verification);
};

/* The unoptimised build. */
SpeedToolsEngine speed_tools_unoptimized_engine(void);
/* The optimised copy that tb_init makes the Optimized build on this processor (target null), or
 * the copy built for that target; false when none is. */
bool speed_tools_optimized_engine(const char* target, SpeedToolsEngine* engine);

/* What the context's engine threads and verification passes allocate their records with, and
 * release them with (null: free). */
void speed_tools_set_engine_memory(tb_context_t* context,
                                   void* (*allocate_zeroed)(size_t count, size_t size),
                                   void (*release)(void* memory, size_t size));
/* Places the context's threads by the rule before the topology: one per CPU in the order of the
 * process's mask (tb_set_placement sets the others). */
void speed_tools_place_in_mask_order(tb_context_t* context);
/* The most seconds each engine thread of the context warms up for (0: none). */
void speed_tools_set_warm_up(tb_context_t* context, double seconds);

/* The platform's page mapping of count * size zeroed bytes and its release (platform.h). */
void* speed_tools_mapped_memory(size_t count, size_t size);
void speed_tools_release_mapped_memory(void* memory, size_t size);
/* The index-th CPU of the process's affinity mask, round the mask; -1 when it cannot be read. */
int speed_tools_affinity_cpu(int index);

/* A thread as the library starts its engine threads (platform/thread.h). */
struct ThreadHandle;
/* Starts entry(argument) on a thread bound to that CPU (unbound for a CPU below 0); null when no
 * thread can be had. */
ThreadHandle* speed_tools_start_thread(void* (*entry)(void* argument), void* argument, int cpu);
/* Waits for the thread to end and releases it. */
void speed_tools_join_thread(ThreadHandle* thread);

} // namespace tamrel

#endif
