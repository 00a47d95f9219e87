/* The builds of the kernel engine that the library holds: the unoptimised one and one optimised
 * copy per entry of TB_OPTIMIZED_ARCH (the table is generated at configure time), which of the
 * copies runs as the Optimized build on this processor, and what each was compiled as. */
#ifndef TAMREL_BENCHMARK_ENGINES_H
#define TAMREL_BENCHMARK_ENGINES_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include "core/core.h"

/* One compiled copy of the engine. */
struct benchmark_engine_build_t {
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

namespace tamrel {

extern const benchmark_engine_build_t BENCHMARK_NONOPTIMIZED_ENGINE;
/* In the order of TB_OPTIMIZED_ARCH; at least one. */
extern const benchmark_engine_build_t BENCHMARK_OPTIMIZED_ENGINES[];
extern const int BENCHMARK_OPTIMIZED_ENGINE_COUNT;

/* True when a processor of that x86-64 level (0 for none) can run the copy. */
bool benchmark_engine_runs_on(const benchmark_engine_build_t* engine, int processor_level);

/* The copy that runs as the Optimized build on a processor of that x86-64 level (0 for none):
 * of several, the one of the highest level that the processor runs, else the first; one copy
 * always, whatever the processor. */
const benchmark_engine_build_t* benchmark_choose_engine(const benchmark_engine_build_t* engines,
                                                        int count, int processor_level);

/* The copy that tb_init makes the Optimized build on this processor. */
const benchmark_engine_build_t* benchmark_machine_engine(void);

/* The copy of the optimised engine built for that target; null when there is none. */
const benchmark_engine_build_t* benchmark_find_engine(const char* target);

/* The engine build that runs a build (TB_NON_OPTIMIZED or TB_OPTIMIZED) in this context. */
const benchmark_engine_build_t* benchmark_engine_of(const tb_context_t* context, int build);

} // namespace tamrel

#endif
