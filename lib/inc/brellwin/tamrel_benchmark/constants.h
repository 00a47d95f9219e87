/* Name tables, indexed by the enumerations of types.h. */
#ifndef BRELLWIN_TAMREL_BENCHMARK_CONSTANTS_H
#define BRELLWIN_TAMREL_BENCHMARK_CONSTANTS_H

#include "brellwin/tamrel_benchmark/export.h"
#include "brellwin/tamrel_benchmark/types.h"

#ifdef __cplusplus
extern "C" {
#endif

TB_API extern const char* const TB_RUN_TYPE_NAMES[TB_RUN_TYPE_COUNT];
TB_API extern const char* const TB_OPTIMIZATION_NAMES[TB_OPTIMIZATION_COUNT];
TB_API extern const char* const TB_EXECUTION_MODE_NAMES[TB_EXECUTION_MODE_COUNT];
/* Entry k names kernel k + 1. */
TB_API extern const char* const TB_KERNEL_NAMES[TB_KERNEL_COUNT];

#ifdef __cplusplus
}
#endif

#endif
