/* The benchmark context and the library's internal operations on it. */
#ifndef TAMREL_BENCHMARK_CONTEXT_H
#define TAMREL_BENCHMARK_CONTEXT_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <time.h>

enum { TB_TASK_CAPACITY = 10 };

/* One queued run. */
typedef struct tb_run_task_t {
    int run_type;
    int optimization;
    int thread_count;
    double execution_time;
} tb_run_task_t;

struct tb_context_t {
    int core_count;
    double execution_time;
    int optimization;
    int execution_mode;
    char* date;
    char* cpu_name;
    int logical_cores;
    char* comment;
    void* callback_data;
    tb_progress_callback_t progress_callback;
    tb_run_task_t* next_task;
    tb_run_task_t tasks[TB_TASK_CAPACITY];
    int task_count;
};

/* tb_init with the platform's answers given: takes ownership of cpu_name (a heap text or null). */
tb_context_t* benchmark_create_context(char* cpu_name, int logical_cores);

/* Replaces the context's date with the current local time. */
int benchmark_fill_timestamp(tb_context_t* context);
/* Replaces the context's date with the given broken-down time. */
int benchmark_fill_timestamp_from(tb_context_t* context, const struct tm* moment);

#endif
