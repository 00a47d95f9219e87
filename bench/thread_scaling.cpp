// Multi-thread scaling: runs a Manual benchmark of each build at several thread counts and
// prints its score, the ratio to the one-thread score and the wall time against the time the
// engine spends in measured passes (72 kernel measurements per thread).
//
// Usage: thread_scaling [seconds per kernel] [thread count ...]   (default 0.1 and 1 2 4 8 16)
#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const int MEASUREMENTS_PER_THREAD = 72;

struct manual_run_t {
    double score;
    double seconds;
};

manual_run_t run_manual(int optimization, int threads, double seconds_per_kernel) {
    tb_context_t* context = tb_init();
    if (context == nullptr) {
        std::fprintf(stderr, "thread_scaling: out of memory\n");
        std::exit(1);
    }
    tb_set_execution_mode(context, TB_MODE_MANUAL);
    tb_set_optimization(context, optimization);
    tb_set_core_count_limit(context, threads);
    tb_set_execution_time(context, seconds_per_kernel);
    tb_result_t result;
    const auto start = std::chrono::steady_clock::now();
    const int status = tb_run_benchmark(context, &result);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    tb_cleanup(context);
    if (status != TB_STATUS_OK) {
        std::fprintf(stderr, "thread_scaling: benchmark stopped with status %i\n", status);
        std::exit(1);
    }
    return {result.optimizations[optimization].runs[TB_RUN_MANUAL].score, elapsed.count()};
}

} // namespace

int main(int argc, char** argv) {
    const double seconds_per_kernel = argc > 1 ? std::atof(argv[1]) : 0.1;
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i) {
        counts.push_back(std::atoi(argv[i]));
    }
    if (counts.empty()) {
        counts = {1, 2, 4, 8, 16};
    }
    const double measured = MEASUREMENTS_PER_THREAD * seconds_per_kernel;
    std::printf("%-14s %7s %10s %8s %8s %10s %7s\n", "build", "threads", "score", "ratio", "ideal",
                "wall s", "factor");
    for (int optimization = 0; optimization < TB_OPTIMIZATION_COUNT; ++optimization) {
        const manual_run_t single = run_manual(optimization, 1, seconds_per_kernel);
        for (int threads : counts) {
            const manual_run_t run =
                threads == 1 ? single : run_manual(optimization, threads, seconds_per_kernel);
            std::printf("%-14s %7i %10.1f %8.2f %8i %10.2f %7.2f\n",
                        TB_OPTIMIZATION_NAMES[optimization], threads, run.score,
                        run.score / single.score, threads, run.seconds, run.seconds / measured);
            std::fflush(stdout);
        }
    }
    return 0;
}
