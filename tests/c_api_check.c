/* Compiled as C: fails to build when a public header stops being valid C. */
#include "brellwin/tamrel_benchmark/constants.h"
#include "brellwin/tamrel_benchmark/palette.h"
#include "brellwin/tamrel_benchmark/record_schema.h"
#include "brellwin/tamrel_benchmark/statistics.h"
#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "brellwin/tamrel_benchmark/types.h"

/* A prototype ahead of the definition satisfies compilers that warn about external functions
   without one, and void states that there are no parameters. */
int tb_c_header_check(void);

/* Adds up deviations: a call meant to fail has its expected status subtracted, and a comparison
   adds 1 when it does not hold. */
int tb_c_header_check(void) {
    tb_result_t result = {0};
    tb_benchmark_settings_t settings = {TB_MODE_MANUAL, 1, 0.5};
    tb_verification_failure_t verification = {0};
    /* Filled by position, so a member of another type put in front can stop the build. */
    tb_measurement_warnings_t warnings = {"", 0, 0};
    tb_build_info_t build = {"", "", ""};
    tb_benchmark_record_t record = {0};
    tb_warning_texts_t warning_texts = {0};
    tb_context_t* context = tb_init();
    /* C leaves the order of these calls open, so none may rely on another having run first. */
    int status = tb_get_system_info(context, &result.system) +
                 tb_get_verification_failure(context, &verification) +
                 tb_get_measurement_warnings(context, &warnings) +
                 tb_get_build_info(context, TB_OPTIMIZED, &build) +
                 tb_get_benchmark_record(context, &record) +
                 tb_get_warning_texts(context, &warning_texts);
    tb_cleanup(context);
    status += tb_remove_unfinished_reports();
    /* The null path must be refused, which makes the difference 0. */
    status += tb_result_print_json(result, &settings, (const char*)0) - TB_STATUS_NULL_POINTER;
    /* The status list makes the enumeration and the count in C as well. */
    status += (TB_STATUS_COUNT != TB_STATUS_OUT_OF_MEMORY + 1) + (TB_MAX_EXECUTION_TIME < 1);
    status += tb_benchmark_print_json(result, &record, (const char*)0) - TB_STATUS_NULL_POINTER;
    status += (record.cores.source != TB_CORES_FROM_ONLINE) + (TB_JSON_FORMAT_VERSION < 2);
    /* The record's keys, named once for the writer and the readers. */
    status += (TB_RECORD_KEYS[TB_KEY_FORMAT].type != TB_VALUE_COUNT) + (TB_RECORD_KEY_COUNT < 1);
    {
        /* Unsorted on purpose: the median must be 2.0, the middle value by size, not the 1.0 in
           the middle place. */
        const double values[] = {3.0, 1.0, 2.0};
        const tb_summary_t summary = tb_summarize(values, 3);
        status += (tb_median(values, 3) != 2.0) + (summary.count != 3) +
                  (tb_coefficient_of_variation(values, 3) != summary.variation);
    }
    /* The casts to int keep the subtraction signed. With one double per kernel the quotient equals
       TB_KERNEL_COUNT and cancels out. */
    return status + (int)sizeof(result.optimizations[0].runs[0].kernels) / (int)sizeof(double) -
           TB_KERNEL_COUNT + (TB_KERNEL_NAMES[0][0] != 'H') + (tb_status_text(status)[0] == '\0');
}
