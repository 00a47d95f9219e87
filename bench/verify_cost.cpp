// Cost of the verification that every benchmark runs first: times the verification pass of each
// engine build through its real entry (of the optimised copies, the one the library chooses),
// several times, and prints the fastest and the median time with their share of the shortest
// default benchmark (a Full benchmark on one thread: 72 measurements of 0.5 s per build, two
// builds).
//
// Usage: tb_verify_cost [passes]   (default 20)
#include "speed_tools.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace tamrel;

namespace {

const double SHORTEST_DEFAULT_BENCHMARK_SECONDS = 2 * 72 * 0.5;

double pass_seconds(void (*entry)(tb_core_verification_t*)) {
    tb_core_verification_t pass;
    std::memset(&pass, 0, sizeof pass);
    const auto start = std::chrono::steady_clock::now();
    entry(&pass);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (pass.status != 0) {
        std::fprintf(stderr, "tb_verify_cost: the pass could not get its memory\n");
        std::exit(1);
    }
    return elapsed.count();
}

// Fastest and median of the passes, in seconds.
void measure(const char* build, void (*entry)(tb_core_verification_t*), int passes,
             double* median_total) {
    std::vector<double> times;
    for (int i = 0; i < passes; i++) {
        times.push_back(pass_seconds(entry));
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("%-12s fastest %8.2f ms   median %8.2f ms   (%.3f %% of %.0f s)\n", build,
                times.front() * 1e3, median * 1e3,
                100.0 * median / SHORTEST_DEFAULT_BENCHMARK_SECONDS,
                SHORTEST_DEFAULT_BENCHMARK_SECONDS);
    *median_total += median;
}

} // namespace

int main(int argc, char** argv) {
    const int passes = argc > 1 ? std::atoi(argv[1]) : 20;
    if (passes < 1) {
        std::fprintf(stderr, "tb_verify_cost: the number of passes must be positive\n");
        return 1;
    }
    std::printf("verification pass of each build, %d passes\n", passes);
    double total = 0.0;
    SpeedToolsEngine optimized{};
    speed_tools_optimized_engine(nullptr, &optimized);
    measure("unoptimised", speed_tools_unoptimized_engine().verify_entry, passes, &total);
    measure("optimised", optimized.verify_entry, passes, &total);
    std::printf("both builds  median %8.2f ms   (%.3f %% of the shortest default benchmark)\n",
                total * 1e3, 100.0 * total / SHORTEST_DEFAULT_BENCHMARK_SECONDS);
    return 0;
}
