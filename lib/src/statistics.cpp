// The statistics of the public interface. Sums run over the values in the order given, so a
// caller that kept its own figures before gets the same bits.
#include "brellwin/tamrel_benchmark/statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace tamrel {

namespace {

constexpr double NOT_KNOWN = std::numeric_limits<double>::quiet_NaN();

// The values that are not NaN, in their order; false when no memory could be had.
bool statistics_known(const double* values, size_t count, std::vector<double>* known) {
    try {
        if (values == nullptr) {
            return true;
        }
        known->reserve(count);
        for (size_t index = 0; index < count; ++index) {
            if (!std::isnan(values[index])) {
                known->push_back(values[index]);
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Sorts the values in place, so that nothing is allocated.
double statistics_median(std::vector<double>& values) {
    if (values.empty()) {
        return NOT_KNOWN;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

double statistics_variation(const std::vector<double>& values) {
    if (values.size() < 2) {
        return NOT_KNOWN;
    }
    double sum = 0.0;
    for (const double value : values) {
        sum += value;
    }
    const double mean = sum / static_cast<double>(values.size());
    double squares = 0.0;
    for (const double value : values) {
        squares += (value - mean) * (value - mean);
    }
    const double deviation = std::sqrt(squares / static_cast<double>(values.size() - 1));
    return mean != 0.0 && std::isfinite(deviation) ? deviation / std::fabs(mean) : NOT_KNOWN;
}

} // namespace

} // namespace tamrel

extern "C" double tb_median(const double* values, size_t count) {
    std::vector<double> known;
    return tamrel::statistics_known(values, count, &known) ? tamrel::statistics_median(known)
                                                           : tamrel::NOT_KNOWN;
}

extern "C" double tb_coefficient_of_variation(const double* values, size_t count) {
    std::vector<double> known;
    return tamrel::statistics_known(values, count, &known) ? tamrel::statistics_variation(known)
                                                           : tamrel::NOT_KNOWN;
}

extern "C" tb_summary_t tb_summarize(const double* values, size_t count) {
    tb_summary_t summary = {0, tamrel::NOT_KNOWN, tamrel::NOT_KNOWN, tamrel::NOT_KNOWN,
                            tamrel::NOT_KNOWN};
    std::vector<double> known;
    if (!tamrel::statistics_known(values, count, &known)) {
        return summary;
    }
    summary.count = known.size();
    if (known.empty()) {
        return summary;
    }
    summary.minimum = *std::min_element(known.begin(), known.end());
    summary.maximum = *std::max_element(known.begin(), known.end());
    // The variation before the median, which sorts the values.
    summary.variation = tamrel::statistics_variation(known);
    summary.median = tamrel::statistics_median(known);
    return summary;
}
