// The exact p-value counts the splits of the pooled ranks by dynamic programming over the rank
// sums. Ranks are kept doubled, so midranks of ties stay whole numbers and every comparison of
// distances is exact.
#include "mann_whitney.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

struct Pooled {
    double value;
    bool second;
};

std::vector<Pooled> pooled_finite(const std::vector<double>& first,
                                  const std::vector<double>& second) {
    std::vector<Pooled> pooled;
    for (double value : first) {
        if (std::isfinite(value)) {
            pooled.push_back({value, false});
        }
    }
    for (double value : second) {
        if (std::isfinite(value)) {
            pooled.push_back({value, true});
        }
    }
    std::sort(pooled.begin(), pooled.end(),
              [](const Pooled& a, const Pooled& b) { return a.value < b.value; });
    return pooled;
}

// Twice the midrank of every pooled value, in sorted order; and the sum of t^3 - t over the
// groups of t tied values, for the variance's correction.
std::vector<long> doubled_midranks(const std::vector<Pooled>& sorted, double* tie_sum) {
    std::vector<long> ranks(sorted.size());
    *tie_sum = 0.0;
    size_t start = 0;
    while (start < sorted.size()) {
        size_t end = start + 1;
        while (end < sorted.size() && sorted[end].value == sorted[start].value) {
            ++end;
        }
        // Ranks start + 1 to end share their mean, (start + 1 + end) / 2.
        const long doubled = static_cast<long>(start + 1 + end);
        for (size_t index = start; index < end; ++index) {
            ranks[index] = doubled;
        }
        const double tied = static_cast<double>(end - start);
        *tie_sum += tied * tied * tied - tied;
        start = end;
    }
    return ranks;
}

// The share of the ways to choose count of the ranks whose sum lies at least as far from its
// mean as observed does.
double exact_p(const std::vector<long>& ranks, size_t count, long observed) {
    long total = 0;
    for (long rank : ranks) {
        total += rank;
    }
    // ways[k][s]: the number of ways to choose k of the ranks seen so far with sum s.
    std::vector<std::vector<double>> ways(count + 1,
                                          std::vector<double>(static_cast<size_t>(total) + 1));
    ways[0][0] = 1.0;
    for (long rank : ranks) {
        for (size_t chosen = count; chosen >= 1; --chosen) {
            for (long sum = total; sum >= rank; --sum) {
                ways[chosen][static_cast<size_t>(sum)] +=
                    ways[chosen - 1][static_cast<size_t>(sum - rank)];
            }
        }
    }
    // The mean rank sum is count * total / N; distances are compared multiplied by N.
    const long size = static_cast<long>(ranks.size());
    const long chosen = static_cast<long>(count);
    const long observed_distance = std::labs(size * observed - chosen * total);
    double extreme = 0.0;
    double all = 0.0;
    for (long sum = 0; sum <= total; ++sum) {
        const double n = ways[count][static_cast<size_t>(sum)];
        all += n;
        if (std::labs(size * sum - chosen * total) >= observed_distance) {
            extreme += n;
        }
    }
    return extreme / all;
}

double normal_p(double u, double first_count, double second_count, double tie_sum) {
    const double size = first_count + second_count;
    const double variance =
        first_count * second_count / 12.0 * ((size + 1.0) - tie_sum / (size * (size - 1.0)));
    if (!(variance > 0.0)) {
        return 1.0;
    }
    const double distance = std::max(0.0, std::fabs(u - first_count * second_count / 2.0) - 0.5);
    return std::min(1.0, std::erfc(distance / std::sqrt(variance) / std::sqrt(2.0)));
}

} // namespace

bool rank_test(const std::vector<double>& first, const std::vector<double>& second,
               RankTest* result) {
    const std::vector<Pooled> pooled = pooled_finite(first, second);
    size_t second_count = 0;
    for (const Pooled& value : pooled) {
        second_count += value.second ? 1 : 0;
    }
    const size_t first_count = pooled.size() - second_count;
    const size_t min_samples = RANK_TEST_MIN_SAMPLES;
    if (first_count < min_samples || second_count < min_samples) {
        return false;
    }
    double tie_sum = 0.0;
    const std::vector<long> ranks = doubled_midranks(pooled, &tie_sum);
    long second_sum = 0;
    for (size_t index = 0; index < pooled.size(); ++index) {
        second_sum += pooled[index].second ? ranks[index] : 0;
    }
    const double n2 = static_cast<double>(second_count);
    result->u = static_cast<double>(second_sum) / 2.0 - n2 * (n2 + 1.0) / 2.0;
    result->exact = pooled.size() <= static_cast<size_t>(RANK_TEST_EXACT_MAX_TOTAL);
    if (result->exact) {
        result->p = exact_p(ranks, second_count, second_sum);
    } else {
        result->p = normal_p(result->u, static_cast<double>(first_count), n2, tie_sum);
    }
    return true;
}
