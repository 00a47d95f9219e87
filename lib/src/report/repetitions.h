// Repetitions of one benchmark: the median of each figure, which the reports show in place of a
// single benchmark's, and the spread of the figures, which the HTML page shows after all its
// other content.
#ifndef TAMREL_LIB_SRC_REPORT_REPETITIONS_H
#define TAMREL_LIB_SRC_REPORT_REPETITIONS_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "report_file.h"

namespace tamrel {

// The spread of one figure over the repetitions: its median, smallest and largest value and its
// coefficient of variation (the sample standard deviation over the mean; 0 for one value, NaN
// when the mean is 0 or a value is not finite).
struct RepetitionSpread {
    double median;
    double minimum;
    double maximum;
    double variation;
};

RepetitionSpread repetitions_spread(const double* values, int count);

// The repetitions of a benchmark as the page's last section reads them; the record (of any
// repetition, or null) tells which slots are copies of another run, so each run is listed once.
struct RepetitionSet {
    const tb_result_t* results;
    int count;
    const tb_benchmark_record_t* record;
};

// The kernels the section lists as the ones whose speed spread widest.
enum { REPETITION_WIDEST_KERNELS = 5 };

// Writes the "Repetitions" section at the page's depth: each score's median, minimum, maximum
// and coefficient of variation, then the kernels whose speeds vary most.
void repetitions_write_section(ReportFile* out, int depth, const RepetitionSet& set);

} // namespace tamrel

#endif
