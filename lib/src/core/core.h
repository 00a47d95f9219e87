/* The kernel engine's thread interface: the argument block of one engine thread and its two
 * entries, one per build of the engine; and the verification pass of each build, which runs
 * every kernel once with fixed loop parameters so that its results can be checked. */
#ifndef TAMREL_LIB_SRC_CORE_CORE_H
#define TAMREL_LIB_SRC_CORE_CORE_H

#include "brellwin/tamrel_benchmark/types.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Receives the handler's data, the kernel (1 to 24) and the section (0 to 2, named current_run);
 * the result is not used. */
typedef int (*tb_core_progress_callback_t)(void* data, int current_kernel, int current_run);

typedef struct tb_core_progress_callback_handler_t {
    void* data;
    tb_core_progress_callback_t callback;
} tb_core_progress_callback_handler_t;

/* Allocates count zero-filled elements of size bytes, like calloc; null when it cannot. */
typedef void* (*tb_core_allocate_t)(size_t count, size_t size);
/* Releases memory of size bytes that the paired allocator gave. */
typedef void (*tb_core_release_t)(void* memory, size_t size);

/* Owned by the library for the thread's life. The engine writes only results.kernels and
 * status. */
typedef struct tb_core_args_t {
    tb_run_result_t results;
    double execution_time;
    tb_core_progress_callback_handler_t callback_handler;
    /* Allocates the thread's records; calloc when null. */
    tb_core_allocate_t allocate_zeroed;
    /* Releases them; free when null. */
    tb_core_release_t release;
    /* Seconds the thread keeps its processor busy before it measures anything (0: none). */
    double warm_up_seconds;
    /* Written by the engine: 0 after a measurement, ENOMEM when its records could not be had
     * (then nothing ran: no progress was reported and the speeds are untouched). */
    int status;
} tb_core_args_t;

/* Thread entries; the argument is a tb_core_args_t*. Every one returns null. The optimised
 * copies' entries, benchmark_core_optimized for one target or benchmark_core_optimized_TARGET for
 * each of several, are reached through the library's table of engine builds (engines.h). */
void* benchmark_core_nonoptimized(void* benchmark_args_as_void);

enum { TB_CORE_SECTION_COUNT = 3 };

/* One verification pass: every kernel of every section once, with the repetition multiplier 1
 * and TB_CORE_VERIFICATION_BATCHES batches, and without calibration; its checksums and counted
 * operations depend on the build's arithmetic only, not on the clock. Indexed
 * [section][kernel - 1]. */
typedef struct tb_core_verification_t {
    /* Set by the caller: allocates the pass's records; calloc when null. */
    tb_core_allocate_t allocate_zeroed;
    /* Set by the caller: releases them; free when null. */
    tb_core_release_t release;
    /* 0 after the pass, ENOMEM when its records could not be had (then nothing else is
     * written). */
    int status;
    double checksums[TB_CORE_SECTION_COUNT][TB_KERNEL_COUNT];
    /* Operations counted over all batches of the kernel: whole numbers. */
    double flops[TB_CORE_SECTION_COUNT][TB_KERNEL_COUNT];
} tb_core_verification_t;

/* Two batches, so the restore between batches that every measured pass relies on is checked
 * too. */
enum { TB_CORE_VERIFICATION_BATCHES = 2 };

/* Verification entries, run on the caller's thread through the same kernel functions as the
 * thread entry of the same build. */
void benchmark_verify_nonoptimized(tb_core_verification_t* verification);

#ifdef __cplusplus
}
#endif

#endif
