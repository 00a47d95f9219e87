// Speed of the two engine builds: runs one engine thread of each through its real entry and
// prints every kernel's MFLOPS in both builds with their ratio, the geometric means, the wall time
// of each thread against the 72 measurements it should last, and the process's peak memory. The
// optimised build is the copy the library would choose on this processor, or the copy built for
// the target named (as TB_OPTIMIZED_TARGET names it).
//
// Usage: tb_core_speed [seconds per kernel [target]]   (default 0.5, the library's choice)
#include "brellwin/tamrel_benchmark/constants.h"
#include "speed_tools.h"

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace tamrel;

namespace {

const int MEASUREMENTS_PER_THREAD = 72; // 3 sections x 24 kernels

struct engine_run_t {
    double speeds[TB_KERNEL_COUNT];
    double seconds;
};

engine_run_t run_engine_thread(void* (*entry)(void*), double seconds_per_kernel) {
    tb_core_args_t args{};
    args.execution_time = seconds_per_kernel;
    const auto start = std::chrono::steady_clock::now();
    std::thread engine(entry, &args);
    engine.join();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    engine_run_t run{};
    for (int k = 0; k < TB_KERNEL_COUNT; k++) {
        run.speeds[k] = args.results.kernels[k];
    }
    run.seconds = elapsed.count();
    return run;
}

double geometric_mean(const double* values, int count) {
    double log_sum = 0.0;
    for (int i = 0; i < count; i++) {
        log_sum += std::log(values[i]);
    }
    return std::exp(log_sum / count);
}

void print_kernels(const engine_run_t& unoptimized, const engine_run_t& optimized) {
    std::printf("%-3s %-44s %12s %12s %8s\n", "k", "kernel", "unopt MFLOPS", "opt MFLOPS", "ratio");
    double fastest = 0.0;
    for (int k = 0; k < TB_KERNEL_COUNT; k++) {
        const double slow = unoptimized.speeds[k];
        const double fast = optimized.speeds[k];
        std::printf("%-3d %-44.44s %12.1f %12.1f %8.2f\n", k + 1, TB_KERNEL_NAMES[k], slow, fast,
                    fast / slow);
        fastest = fast > fastest ? fast : fastest;
    }
    const double slow_mean = geometric_mean(unoptimized.speeds, TB_KERNEL_COUNT);
    const double fast_mean = geometric_mean(optimized.speeds, TB_KERNEL_COUNT);
    std::printf("%-48s %12.1f %12.1f %8.2f\n", "geometric mean", slow_mean, fast_mean,
                fast_mean / slow_mean);
    std::printf("fastest optimised kernel: %.1f MFLOPS\n", fastest);
}

void print_wall_time(const char* build, const engine_run_t& run, double seconds_per_kernel) {
    const double measured = MEASUREMENTS_PER_THREAD * seconds_per_kernel;
    std::printf("%-12s wall time %8.2f s against %6.2f s of measurements (factor %.2f)\n", build,
                run.seconds, measured, run.seconds / measured);
}

} // namespace

int main(int argc, char** argv) {
    const double seconds_per_kernel = argc > 1 ? std::atof(argv[1]) : 0.5;
    if (!(seconds_per_kernel > 0.0)) {
        std::fprintf(stderr, "tb_core_speed: the time per kernel must be positive\n");
        return 1;
    }
    SpeedToolsEngine optimized_engine{};
    if (!speed_tools_optimized_engine(argc > 2 ? argv[2] : nullptr, &optimized_engine)) {
        std::fprintf(stderr, "tb_core_speed: no copy of the optimised engine is built for %s\n",
                     argv[2]);
        return 1;
    }
    std::printf("one engine thread per build, %.3f s per kernel and section; optimised: the "
                "copy for %s\n\n",
                seconds_per_kernel, optimized_engine.target);
    std::fflush(stdout);
    const engine_run_t unoptimized =
        run_engine_thread(speed_tools_unoptimized_engine().thread_entry, seconds_per_kernel);
    const engine_run_t optimized =
        run_engine_thread(optimized_engine.thread_entry, seconds_per_kernel);
    print_kernels(unoptimized, optimized);
    std::printf("\n");
    print_wall_time("unoptimised", unoptimized, seconds_per_kernel);
    print_wall_time("optimised", optimized, seconds_per_kernel);
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory (ru_maxrss) %ld KiB\n", usage.ru_maxrss);
    return 0;
}
