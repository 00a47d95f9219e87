/* The builds of the kernel engine that the library holds: the unoptimised one and one optimised
 * copy per entry of TB_OPTIMIZED_ARCH (the table is generated at configure time), which of the
 * copies runs as the Optimized build on this processor, and what each was compiled as. */
#ifndef TAMREL_LIB_SRC_ENGINES_H
#define TAMREL_LIB_SRC_ENGINES_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include "core/core.h"

namespace tamrel {

/* One compiled copy of the engine. */
struct EngineBuild {
    /* The instruction-set target as -march spells it; "" for the unoptimised build. */
    const char* target;
    /* The x86-64 level (1 to 4) whose instructions the copy needs; 0 when it names no level,
     * and then it is run wherever the library runs, as built. */
    int x86_64_level;
    /* Its compile flags as CMake passed them, blank-separated. */
    const char* flags;
    void* (*thread_entry)(void* benchmark_args);
    void (*verify_entry)(tb_core_verification_t* verification);
};

extern const EngineBuild ENGINE_NONOPTIMIZED;
/* In the order of TB_OPTIMIZED_ARCH; at least one. */
extern const EngineBuild ENGINE_OPTIMIZED_COPIES[];
extern const int ENGINE_OPTIMIZED_COPY_COUNT;

/* True when a processor of that x86-64 level (0 for none) can run the copy. */
bool engine_runs_on(const EngineBuild* engine, int processor_level);

/* The copy that runs as the Optimized build on a processor of that x86-64 level (0 for none):
 * of several, the one of the highest level that the processor runs, else the first; one copy
 * always, whatever the processor. */
const EngineBuild* engine_choose(const EngineBuild* engines, int count, int processor_level);

/* The copy that tb_init makes the Optimized build on this processor. */
const EngineBuild* engine_of_machine(void);

/* The copy of the optimised engine built for that target; null when there is none. */
const EngineBuild* engine_find(const char* target);

struct ContextMachine;

/* The engine build that runs a build (TB_NON_OPTIMIZED or TB_OPTIMIZED) on this machine. */
const EngineBuild* engine_of(const ContextMachine& machine, int build);
/* What tb_get_build_info gives for a build (TB_NON_OPTIMIZED or TB_OPTIMIZED) on this machine. */
void engine_build_info(const ContextMachine& machine, int build, tb_build_info_t* info);

} // namespace tamrel

#endif
