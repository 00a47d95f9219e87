/* The benchmark library's interface: a context with its settings, the benchmark run and the
 * report writers. Every operation returns an int status (TB_STATUS_...) and prints nothing. */
#ifndef BRELLWIN_TAMREL_BENCHMARK_TAMREL_BENCHMARK_H
#define BRELLWIN_TAMREL_BENCHMARK_TAMREL_BENCHMARK_H

#include "brellwin/tamrel_benchmark/constants.h"
#include "brellwin/tamrel_benchmark/export.h"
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
    TB_STATUS_FILE_ERROR = 3,
    /* An engine thread, its argument block or the run's arrays could not be had: the benchmark
     * stopped after joining the threads it had started; tb_get_run_failure tells which. */
    TB_STATUS_THREAD_START_FAILED = 4,
    /* A planned run needs more engine threads than tb_get_max_thread_count allows: nothing
     * was run. */
    TB_STATUS_TOO_MANY_THREADS = 5
};

/* One past the last status. */
enum { TB_STATUS_COUNT = 6 };

/* A short lower-case sentence saying what a status means, for messages; "unknown status" for
 * a value that is no TB_STATUS_... The text is static. */
TB_API const char* tb_status_text(int status);

/* The library's handle; callers hold only a pointer to it. */
typedef struct tb_context_t tb_context_t;

/* Receives the data pointer given with it, a percentage from 0 to 100 and a message that is
 * valid only during the call. Called on an engine thread while runs execute. */
typedef int (*tb_progress_callback_t)(void* data, int percent, const char* message);

/* A new context with the defaults, the processor name and the logical processor count; null
 * when memory cannot be had. */
TB_API tb_context_t* tb_init(void);
/* 1 for null; else releases the context and its texts and returns 0. */
TB_API int tb_cleanup(tb_context_t* context);

/* 0 means automatic (the detected count). Returns 2 when the count exceeds the detected one,
 * but stores it all the same. */
TB_API int tb_set_core_count_limit(tb_context_t* context, int count);
TB_API int tb_set_progress_callback(tb_context_t* context, void* data,
                                    tb_progress_callback_t callback);
TB_API int tb_set_execution_time(tb_context_t* context, double seconds);
TB_API int tb_set_execution_mode(tb_context_t* context, int mode);
/* Selects the build of a Manual run; 2 for a value that names no build (nothing stored). */
TB_API int tb_set_optimization(tb_context_t* context, int optimization);
/* 2 for null (comment unchanged); else the context keeps a copy of the text. */
TB_API int tb_set_comment(tb_context_t* context, const char* comment);
TB_API int tb_get_system_info(const tb_context_t* context, tb_system_info_t* info);

/* Why the last tb_run_benchmark stopped early. After TB_STATUS_THREAD_START_FAILED:
 * thread_number (from 1) of the thread that could not be had in a run of thread_count threads,
 * and error, an errno value. After TB_STATUS_TOO_MANY_THREADS: thread_number 0, thread_count
 * the refused count, error 0. All zero after a complete benchmark. */
typedef struct tb_run_failure_t {
    int thread_number;
    int thread_count;
    int error;
} tb_run_failure_t;

/* Plans the runs from the settings, runs them one after another and fills the record: every
 * run's statistics, the build scores, the ratios and the system head; then sends 100 and
 * "Done!" to the progress callback. 1 when a pointer is null (nothing written), 4 or 5 when the
 * benchmark stopped early (see above), else 0. */
TB_API int tb_run_benchmark(tb_context_t* context, tb_result_t* result);
/* 1 when a pointer is null; else 0 with the failure of the last benchmark copied out. */
TB_API int tb_get_run_failure(const tb_context_t* context, tb_run_failure_t* failure);
/* The most engine threads one run may use on this machine; 0 for a null context. */
TB_API int tb_get_max_thread_count(const tb_context_t* context);

/* Writes the text report (CR LF line ends) to path: into a new file next to it, which replaces
 * the previous report only once it is whole and synced. 0 on success; 3 when the file cannot be
 * created, written, synced or renamed, with errno telling why, and the previous report left as
 * it was; 3 also when path names something other than a regular file (errno EISDIR for a
 * folder, EEXIST for a link, FIFO, device or socket), which is never followed or replaced. */
TB_API int tb_result_print_text(tb_result_t result, const char* path);
/* Writes the HTML report (LF line ends) to path; statuses as tb_result_print_text. */
TB_API int tb_result_print_html(tb_result_t result, const char* path);

/* Version of the JSON record that tb_result_print_json writes; a reader refuses a newer one. */
enum { TB_JSON_FORMAT_VERSION = 1 };

/* The settings a benchmark was started with. The result record does not hold them, so the JSON
 * record takes them from the caller. */
typedef struct tb_benchmark_settings_t {
    /* tb_execution_mode_t; any value but Manual and Workstation plans, and is recorded, as Full. */
    int execution_mode;
    /* The thread count setting: the count asked for, or the detected one when automatic. */
    int thread_count;
    /* Seconds per kernel. */
    double execution_time;
} tb_benchmark_settings_t;

/* Writes the JSON record of the results and the settings (format TB_JSON_FORMAT_VERSION, LF line
 * ends) to path. The record is made whole in memory before the file is opened. 1 when a pointer
 * is null; 3 when memory for the record cannot be had (errno ENOMEM, no file touched) or the file
 * cannot be opened, written or closed (errno tells why); else 0. */
TB_API int tb_result_print_json(tb_result_t result, const tb_benchmark_settings_t* settings,
                                const char* path);

/* Decimals for printing a score, statistic or kernel speed with "%.*f": 0 above 100, 1 above
 * 10, 2 above 1, else 3 (so also for zero, negative values and NaN). */
TB_API int tb_score_precision(double value);

#ifdef __cplusplus
}
#endif

#endif
