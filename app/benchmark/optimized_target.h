/* The copy of the optimised engine that the environment forces (TB_OPTIMIZED_TARGET). */
#ifndef TAMREL_APP_BENCHMARK_OPTIMIZED_TARGET_H
#define TAMREL_APP_BENCHMARK_OPTIMIZED_TARGET_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

/* The environment variable that forces a copy of the optimised engine by its target. */
extern const char APP_OPTIMIZED_TARGET_VARIABLE[];

/* Makes the copy of the optimised engine with that target (the value of
 * APP_OPTIMIZED_TARGET_VARIABLE; null or empty for the library's own choice) the Optimized build.
 * False, after saying on standard error why and which copies there are, when the library holds no
 * copy of that target or this processor cannot run it. */
bool app_force_optimized_target(tb_context_t* context, const char* target);

#endif
