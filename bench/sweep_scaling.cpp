// A sweep's speed-ups against the machine's own: at each count of a sweep (1, 2, 4 and every
// usable CPU by default), each build's Manual run of that many threads, bracketed by a probe of
// fused multiply-adds in registers on the CPUs the library places the run's threads on (read
// from a short sweep's record before the rounds; a thread of a core of several CPUs is bound to
// the first of them, a thread allowed every usable CPU is left unbound). The probe shares nothing
// and needs no memory, so its scaling is what the processors give; a run's speed-up over its
// one-thread run divided by the probe's at the same count says how much of that the benchmark
// keeps. Rounds interleave the counts and builds, and the tool prints each point's median ratio
// with the lowest and highest.
//
// Usage: tb_sweep_scaling [rounds [seconds per kernel [count ...]]]   (default 5 rounds, 0.05 s
// and the counts 1, 2, 4 and the usable CPUs). Run it pinned (taskset -c) on a quiet machine.
#include "brellwin/tamrel_benchmark/statistics.h"
#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "fma_probe.h"
#include "speed_tools.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using tamrel::probe_fma;
using tamrel::speed_tools_join_thread;
using tamrel::speed_tools_start_thread;
using tamrel::ThreadHandle;

namespace {

const char TOOL[] = "tb_sweep_scaling";
const double PROBE_SECONDS = 0.3;
struct ProbeJob {
    double rate;
};

void* run_probe(void* argument) {
    static_cast<ProbeJob*>(argument)->rate = probe_fma(PROBE_SECONDS);
    return argument;
}

// The probe's total rate on one thread per CPU (-1: unbound).
double probe_on(const std::vector<int>& cpus) {
    std::vector<ProbeJob> jobs(cpus.size(), ProbeJob{0.0});
    std::vector<ThreadHandle*> handles;
    for (std::size_t i = 0; i < cpus.size(); ++i) {
        handles.push_back(speed_tools_start_thread(run_probe, &jobs[i], cpus[i]));
    }
    double total = 0.0;
    for (std::size_t i = 0; i < handles.size(); ++i) {
        if (handles[i] != nullptr) {
            speed_tools_join_thread(handles[i]);
            total += jobs[i].rate;
        }
    }
    return total;
}

// A one-count sweep of this build: a Manual run of `threads` threads. Its score, and the CPU of
// each thread as the probe binds to it (-1 for a thread allowed every usable CPU).
double run_point(int build, int threads, double seconds, std::vector<int>* cpus) {
    tb_context_t* context = tb_init();
    if (context == nullptr) {
        std::fprintf(stderr, "%s: out of memory\n", TOOL);
        std::exit(1);
    }
    tb_set_execution_mode(context, TB_MODE_MANUAL);
    tb_set_optimization(context, build);
    tb_set_execution_time(context, seconds);
    tb_set_sweep(context, &threads, 1);
    tb_result_t result;
    const int status = tb_run_benchmark(context, &result);
    tb_sweep_record_t sweep;
    tb_benchmark_record_t record;
    const bool read = status == TB_STATUS_OK && tb_get_sweep_record(context, &sweep) == 0 &&
                      tb_get_benchmark_record(context, &record) == 0 &&
                      sweep.point_counts[build] == 1;
    if (!read) {
        std::fprintf(stderr, "%s: the run of %i threads stopped (status %i)\n", TOOL, threads,
                     status);
        std::exit(1);
    }
    const tb_sweep_point_t& point = sweep.points[build][0];
    if (cpus != nullptr) {
        cpus->clear();
        for (int i = 0; i < point.place_count; ++i) {
            const tb_cpu_list_t& list = point.places[i].cpus;
            cpus->push_back(list.count >= record.cores.usable || list.count == 0 ? -1
                                                                                 : list.cpus[0]);
        }
    }
    const double score = point.result.score;
    tb_cleanup(context);
    return score;
}

struct Point {
    std::vector<double> speed_ups;
    std::vector<double> probe_speed_ups;
    std::vector<double> ratios;
};

void print_values(const std::vector<double>& values) {
    const tb_summary_t summary = tb_summarize(values.data(), values.size());
    std::printf(" %6.3f [%6.3f %6.3f]", summary.median, summary.minimum, summary.maximum);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 0.05;
    tb_context_t* probe_context = tb_init();
    tb_system_info_t info = {};
    tb_get_system_info(probe_context, &info);
    if (probe_context != nullptr) {
        tb_cleanup(probe_context);
    }
    std::vector<int> counts;
    for (int i = 3; i < argc; ++i) {
        counts.push_back(std::atoi(argv[i]));
    }
    if (counts.empty()) {
        counts = {1, 2, 4, info.logical_cores};
    }
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    if (rounds < 1 || !(seconds > 0.0) || counts.front() != 1) {
        std::fprintf(stderr, "%s: rounds from 1, a positive time and counts from 1\n", TOOL);
        return 1;
    }
    // Where the library places each count's threads, from a short run of each.
    std::vector<std::vector<int>> places(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) {
        run_point(TB_NON_OPTIMIZED, counts[i], 0.001, &places[i]);
    }
    std::printf("%i rounds, %.3f s per kernel, %i usable CPUs; each point: the median over the "
                "rounds [lowest highest]\n",
                rounds, seconds, info.logical_cores);
    std::fflush(stdout);
    std::vector<Point> points(counts.size() * TB_OPTIMIZATION_COUNT);
    for (int round = 0; round < rounds; ++round) {
        for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
            double one = 0.0;
            double probe_one = 0.0;
            for (std::size_t i = 0; i < counts.size(); ++i) {
                // The probe just before and just after the run, so a change of the machine's
                // pace during the run shows in both.
                const double before = probe_on(places[i]);
                const double score = run_point(build, counts[i], seconds, nullptr);
                const double probe = (before + probe_on(places[i])) / 2.0;
                if (i == 0) {
                    one = score;
                    probe_one = probe;
                }
                Point& point = points[static_cast<std::size_t>(build) * counts.size() + i];
                point.speed_ups.push_back(score / one);
                point.probe_speed_ups.push_back(probe / probe_one);
                point.ratios.push_back((score / one) / (probe / probe_one));
            }
        }
        std::fprintf(stderr, "%s: round %i of %i done\n", TOOL, round + 1, rounds);
    }
    std::printf("%-14s %7s %29s %29s %29s\n", "build", "threads", "speed-up", "probe speed-up",
                "ratio to the probe");
    for (int build = 0; build < TB_OPTIMIZATION_COUNT; ++build) {
        for (std::size_t i = 0; i < counts.size(); ++i) {
            const Point& point = points[static_cast<std::size_t>(build) * counts.size() + i];
            std::printf("%-14s %7i", TB_OPTIMIZATION_NAMES[build], counts[i]);
            print_values(point.speed_ups);
            print_values(point.probe_speed_ups);
            print_values(point.ratios);
            std::printf("\n");
        }
    }
    return 0;
}
