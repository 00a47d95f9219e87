/* The benchmark library's interface: a context with its settings, the benchmark run and the two
 * report writers. Every operation returns an int status (TB_STATUS_...) and prints nothing. */
#ifndef BRELLWIN_TAMREL_BENCHMARK_TAMREL_BENCHMARK_H
#define BRELLWIN_TAMREL_BENCHMARK_TAMREL_BENCHMARK_H

#include "brellwin/tamrel_benchmark/constants.h"
#include "brellwin/tamrel_benchmark/types.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    TB_STATUS_OK = 0,
    /* A required pointer was null. */
    TB_STATUS_NULL_POINTER = 1,
    /* An argument was refused or exceeds what was detected. */
    TB_STATUS_REFUSED = 2,
    /* A report file could not be opened, written or closed; errno tells why. */
    TB_STATUS_FILE_ERROR = 3
};

/* The library's handle; callers hold only a pointer to it. */
typedef struct tb_context_t tb_context_t;

/* Receives the data pointer given with it, a percentage from 0 to 100 and a message that is
 * valid only during the call. Called on an engine thread while runs execute. */
typedef int (*tb_progress_callback_t)(void* data, int percent, const char* message);

/* A new context with the defaults, the processor name and the logical processor count; null
 * when memory cannot be had. */
tb_context_t* tb_init(void);
/* 1 for null; else releases the context and its texts and returns 0. */
int tb_cleanup(tb_context_t* context);

/* 0 means automatic (the detected count). Returns 2 when the count exceeds the detected one,
 * but stores it all the same. */
int tb_set_core_count_limit(tb_context_t* context, int count);
int tb_set_progress_callback(tb_context_t* context, void* data, tb_progress_callback_t callback);
int tb_set_execution_time(tb_context_t* context, double seconds);
int tb_set_execution_mode(tb_context_t* context, int mode);
/* Selects the build of a Manual run; 2 for a value that names no build (nothing stored). */
int tb_set_optimization(tb_context_t* context, int optimization);
/* 2 for null (comment unchanged); else the context keeps a copy of the text. */
int tb_set_comment(tb_context_t* context, const char* comment);
int tb_get_system_info(const tb_context_t* context, tb_system_info_t* info);

/* Writes the text report (CR LF line ends) to path. 0 on success; 3 when the file cannot be
 * opened, written or closed, with errno telling why. */
int tb_result_print_text(tb_result_t result, const char* path);
/* Writes the HTML report (LF line ends) to path; statuses as tb_result_print_text. */
int tb_result_print_html(tb_result_t result, const char* path);

#ifdef __cplusplus
}
#endif

#endif
