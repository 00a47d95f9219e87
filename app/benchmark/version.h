/* --version: the program's name and version, the compiler that built it and the copies of the
 * optimised engine it holds, in the way GNU programs print their version. */
#ifndef TAMREL_APP_BENCHMARK_VERSION_H
#define TAMREL_APP_BENCHMARK_VERSION_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

/* Prints the version block on standard output from the context's system information and engine
 * copies: the name and version, the compiler, and each copy's target, marked where it is the one
 * this processor runs and where it cannot run here. */
void app_print_version(const tb_context_t* context);

#endif
