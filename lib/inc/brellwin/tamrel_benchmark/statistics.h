/* The statistics that the reports, tamrel_compare and the speed tools use over the values of one
 * figure (the speeds of a kernel over repetitions, the scores of a fleet): the median, the
 * coefficient of variation and the spread between the smallest and the largest value, so that
 * every program says the same about the same values.
 *
 * A NaN stands for a value that is not known (a record holds it as null) and is left out: every
 * function works on the values that are not NaN, in their order. Infinities are values. No value
 * at all (count 0, values null, or every value NaN) gives NaN. The values are only read. */
#ifndef BRELLWIN_TAMREL_BENCHMARK_STATISTICS_H
#define BRELLWIN_TAMREL_BENCHMARK_STATISTICS_H

#include "brellwin/tamrel_benchmark/export.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The middle value once sorted; for an even number of values the mean of the two in the middle.
 * NaN without a value, and when no memory could be had for the sorted copy. */
TB_API double tb_median(const double* values, size_t count);

/* The sample standard deviation (over n - 1) divided by the magnitude of the mean. NaN for fewer
 * than 2 values, when the mean is 0, and when a value is infinite. */
TB_API double tb_coefficient_of_variation(const double* values, size_t count);

/* What the functions above say about the same values, and the extremes. */
typedef struct tb_summary_t {
    /* The values that are not NaN. */
    size_t count;
    double median;
    /* The smallest and the largest value; NaN without a value. */
    double minimum;
    double maximum;
    double variation;
} tb_summary_t;

TB_API tb_summary_t tb_summarize(const double* values, size_t count);

#ifdef __cplusplus
}
#endif

#endif
