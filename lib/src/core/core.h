/* The kernel engine's thread interface: the argument block of one engine thread and its two
 * entries, one per build of the engine. */
#ifndef TAMREL_BENCHMARK_CORE_CORE_H
#define TAMREL_BENCHMARK_CORE_CORE_H

#include "brellwin/tamrel_benchmark/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Receives the handler's data, the kernel (1 to 24) and the section (0 to 2); the result is not
 * used. */
typedef int (*tb_core_progress_callback_t)(void* data, int current_kernel, int current_run);

typedef struct tb_core_progress_callback_handler_t {
    void* data;
    tb_core_progress_callback_t callback;
} tb_core_progress_callback_handler_t;

/* Owned by the library for the thread's life. The engine writes only results.kernels. */
typedef struct tb_core_args_t {
    tb_run_result_t results;
    double execution_time;
    tb_core_progress_callback_handler_t callback_handler;
} tb_core_args_t;

/* Thread entries; the argument is a tb_core_args_t*. Both return null. */
void* benchmark_core_nonoptimized(void* benchmark_args_as_void);
void* benchmark_core_optimized(void* benchmark_args_as_void);

#ifdef __cplusplus
}
#endif

#endif
