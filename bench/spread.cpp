// Run-to-run spread of the engine builds against the machine's own noise. Every run is a fresh
// process that runs a Manual benchmark of one build as a user's would (tb_run_benchmark: the
// verification pass, then a fresh engine thread on fresh records). Between the runs, on the same
// processor, two probes of the tool's own measure the machine: a chain of fused multiply-adds in
// registers and a multiply-add streaming over arrays that stay in the L1 cache. For the score and
// every kernel the tool prints the median, the spread ((max - min) / median), a hint when the runs
// fall into two groups, and the spread over the probe's.
//
// Each candidate setting given as a switch is measured as its own variant against the control
// (the library's own settings), all of them interleaved round after round.
//
// Usage: tb_spread [-n runs] [-t seconds per kernel] [-b nonoptimized|optimized|both]
//                  [-j threads [-m]] [-p probe seconds] [-i idle seconds] [-a] [variant ...]
// A variant is one or more settings joined by commas (see the usage text and bench/README.md):
// where the engine's records land, whether its threads are bound to CPUs, a warm-up spin.
// Run it pinned to one processor (taskset -c N), so that the runs and the probes share it.
#include "brellwin/tamrel_benchmark/constants.h"
#include "brellwin/tamrel_benchmark/statistics.h"
#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "fma_probe.h"
#include "speed_tools.h"

#include <malloc.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace tamrel;

extern char** environ;

namespace {

const char TOOL[] = "tb_spread";
const int ROW_COUNT = TB_KERNEL_COUNT + 1; // the score, then the kernels
const size_t HUGE_PAGE = size_t{2} << 20;

// ---- The settings of one variant, as the child process applies them ----

enum Records {
    RECORDS_DEFAULT,
    RECORDS_HEAP,
    RECORDS_ALIGNED,
    RECORDS_HUGE,
    RECORDS_MAPPED,
    RECORDS_PAGES
};

struct Variant {
    std::string name;
    Records records = RECORDS_DEFAULT;
    size_t alignment = 0;
    double warm_up = -1.0; // the library's choice; seconds to override it
    int pin = -1;          // the library's choice; a placement rule to override it
};

// The rule before the topology: one thread per CPU in the order of the process's mask.
const int PIN_MASK_ORDER = TB_PLACEMENT_SCHEDULER + 1;

bool parse_records(const std::string& value, Variant* variant) {
    struct Choice {
        const char* name;
        Records records;
        size_t alignment;
    };
    const Choice choices[] = {
        {"heap", RECORDS_HEAP, 0},          {"align64", RECORDS_ALIGNED, 64},
        {"align4k", RECORDS_ALIGNED, 4096}, {"align2m", RECORDS_ALIGNED, HUGE_PAGE},
        {"huge", RECORDS_HUGE, HUGE_PAGE},  {"mapped", RECORDS_MAPPED, 0},
        {"pages", RECORDS_PAGES, 0}};
    for (const Choice& choice : choices) {
        if (value == choice.name) {
            variant->records = choice.records;
            variant->alignment = choice.alignment;
            return true;
        }
    }
    return false;
}

bool parse_number(const std::string& text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(*value) && *value >= 0.0;
}

// "records=huge,warm-up=0.5": false for an unknown or malformed setting.
bool parse_variant(const std::string& text, Variant* variant) {
    variant->name = text;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string setting = text.substr(start, comma - start);
        const size_t equals = setting.find('=');
        if (equals == std::string::npos) {
            return false;
        }
        const std::string key = setting.substr(0, equals);
        const std::string value = setting.substr(equals + 1);
        if (key == "records") {
            if (!parse_records(value, variant)) {
                return false;
            }
        } else if (key == "pin") {
            if (value != "on" && value != "off" && value != "mask") {
                return false;
            }
            variant->pin = value == "on"    ? int{TB_PLACEMENT_TOPOLOGY}
                           : value == "off" ? int{TB_PLACEMENT_SCHEDULER}
                                            : PIN_MASK_ORDER;
        } else if (key == "warm-up") {
            if (!parse_number(value, &variant->warm_up)) {
                return false;
            }
        } else {
            return false;
        }
        start = comma + 1;
    }
    return true;
}

// ---- The child: one Manual benchmark with the variant's settings ----

size_t g_alignment = 0;

size_t rounded_up(size_t size, size_t alignment) {
    return (size + alignment - 1) / alignment * alignment;
}

void* allocate_aligned(size_t count, size_t size) {
    const size_t bytes = rounded_up(count * size, g_alignment);
    void* memory = std::aligned_alloc(g_alignment, bytes);
    if (memory != nullptr) {
        std::memset(memory, 0, bytes);
    }
    return memory;
}

void* allocate_huge(size_t count, size_t size) {
    const size_t bytes = rounded_up(count * size, HUGE_PAGE);
    void* memory = std::aligned_alloc(HUGE_PAGE, bytes);
    if (memory != nullptr) {
        madvise(memory, bytes, MADV_HUGEPAGE);
        std::memset(memory, 0, bytes);
    }
    return memory;
}

volatile double g_sink = 0.0;

void apply_variant(const Variant& variant, tb_context_t* context) {
    switch (variant.records) {
        case RECORDS_DEFAULT:
            break;
        case RECORDS_HEAP:
            speed_tools_set_engine_memory(context, std::calloc, nullptr);
            break;
        case RECORDS_ALIGNED:
            g_alignment = variant.alignment;
            speed_tools_set_engine_memory(context, allocate_aligned, nullptr);
            break;
        case RECORDS_HUGE:
            speed_tools_set_engine_memory(context, allocate_huge, nullptr);
            break;
        case RECORDS_MAPPED:
            // Every allocation of 64 KiB or more a fresh mapping, whatever was freed before.
            mallopt(M_MMAP_THRESHOLD, 65536);
            speed_tools_set_engine_memory(context, std::calloc, nullptr);
            break;
        case RECORDS_PAGES:
            speed_tools_set_engine_memory(context, speed_tools_mapped_memory,
                                          speed_tools_release_mapped_memory);
            break;
    }
    if (variant.pin == PIN_MASK_ORDER) {
        speed_tools_place_in_mask_order(context);
    } else if (variant.pin >= 0) {
        tb_set_placement(context, variant.pin);
    }
    if (variant.warm_up >= 0.0) {
        speed_tools_set_warm_up(context, variant.warm_up);
    }
}

// Prints the score and the 24 kernel speeds of the Manual run on one line.
int run_child(int optimization, double seconds, int threads, const Variant& variant) {
    tb_context_t* context = tb_init();
    if (context == nullptr) {
        std::fprintf(stderr, "%s: out of memory\n", TOOL);
        return 1;
    }
    apply_variant(variant, context);
    tb_set_execution_mode(context, TB_MODE_MANUAL);
    tb_set_optimization(context, optimization);
    tb_set_core_count_limit(context, threads);
    tb_set_execution_time(context, seconds);
    tb_result_t result;
    const int status = tb_run_benchmark(context, &result);
    tb_cleanup(context);
    if (status != TB_STATUS_OK) {
        std::fprintf(stderr, "%s: the benchmark stopped: %s\n", TOOL, tb_status_text(status));
        return 1;
    }
    const tb_run_result_t& run = result.optimizations[optimization].runs[TB_RUN_MANUAL];
    std::printf("%.17g", run.score);
    for (double speed : run.kernels) {
        std::printf(" %.17g", speed);
    }
    std::printf("\n");
    return 0;
}

// ---- The probes ----

const int STREAM_LENGTH = 2048; // two arrays of 16 KiB each

// GFLOPS of y = 0.5 y + x over two arrays that fit the L1 cache.
double probe_stream(double seconds) {
    double x[STREAM_LENGTH];
    double y[STREAM_LENGTH];
    for (int i = 0; i < STREAM_LENGTH; ++i) {
        x[i] = 1.0 + i * 1e-4;
        y[i] = 0.0;
    }
    const long sweeps = 1 << 10;
    long rounds = 0;
    const auto start = std::chrono::steady_clock::now();
    std::chrono::duration<double> elapsed{};
    do {
        for (long s = 0; s < sweeps; ++s) {
            for (int i = 0; i < STREAM_LENGTH; ++i) {
                y[i] = y[i] * 0.5 + x[i];
            }
            // Keeps the sweeps from being merged into one.
            asm volatile("" : : "r"(y) : "memory");
        }
        ++rounds;
        elapsed = std::chrono::steady_clock::now() - start;
    } while (elapsed.count() < seconds);
    g_sink = y[STREAM_LENGTH / 2];
    return 2.0 * STREAM_LENGTH * static_cast<double>(sweeps * rounds) / elapsed.count() * 1e-9;
}

using Probe = double (*)(double seconds);

struct ProbeJob {
    Probe probe;
    double seconds;
    double rate;
};

void* run_probe_job(void* argument) {
    auto* job = static_cast<ProbeJob*>(argument);
    job->rate = job->probe(job->seconds);
    return argument;
}

// The probe's total rate on `threads` threads at once, each bound to the CPU that the library
// gives the engine thread of the same start order; one thread runs on this one.
double probe_on_threads(Probe probe, double seconds, int threads) {
    if (threads == 1) {
        return probe(seconds);
    }
    std::vector<ProbeJob> jobs(static_cast<size_t>(threads), ProbeJob{probe, seconds, 0.0});
    std::vector<ThreadHandle*> handles;
    for (ProbeJob& job : jobs) {
        const int cpu = speed_tools_affinity_cpu(static_cast<int>(handles.size()));
        handles.push_back(speed_tools_start_thread(run_probe_job, &job, cpu));
    }
    double total = 0.0;
    for (size_t i = 0; i < handles.size(); ++i) {
        if (handles[i] != nullptr) {
            speed_tools_join_thread(handles[i]);
            total += jobs[i].rate;
        }
    }
    return total;
}

// ---- The parent: rounds of probes and runs, then the figures ----

struct Settings {
    int runs = 5;
    double seconds = 0.5;
    int threads = 1;
    double probe_seconds = 0.25;
    bool with_single = false;  // with threads above 1, one-thread runs too, for the ratio
    double idle_seconds = 0.0; // rest before every run, after its probes
    std::vector<int> builds = {TB_NON_OPTIMIZED, TB_OPTIMIZED};
    std::vector<Variant> variants; // the control first
};

// One row of figures per run: the score, then the kernels.
using Row = std::vector<double>;

// Starts the child for one run and reads its line; false when it fails.
bool run_once(int optimization, double seconds_per_kernel, int thread_count, const Variant& variant,
              Row* row) {
    int channel[2];
    if (pipe(channel) != 0) {
        return false;
    }
    const std::string build = std::to_string(optimization);
    const std::string seconds = std::to_string(seconds_per_kernel);
    const std::string threads = std::to_string(thread_count);
    const std::string name = variant.name;
    std::vector<char*> argv = {const_cast<char*>(TOOL),
                               const_cast<char*>("--child"),
                               const_cast<char*>(build.c_str()),
                               const_cast<char*>(seconds.c_str()),
                               const_cast<char*>(threads.c_str()),
                               const_cast<char*>(name.c_str()),
                               nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(channel[1]);
    if (spawned != 0) {
        close(channel[0]);
        return false;
    }
    std::FILE* output = fdopen(channel[0], "r");
    row->assign(ROW_COUNT, 0.0);
    bool complete = output != nullptr;
    for (int i = 0; complete && i < ROW_COUNT; ++i) {
        complete = std::fscanf(output, "%lf", &(*row)[static_cast<size_t>(i)]) == 1;
    }
    if (output != nullptr) {
        std::fclose(output);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return complete && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The library's median, which every report and tamrel_compare use.
double median_of(const std::vector<double>& values) {
    return tb_median(values.data(), values.size());
}

struct Figures {
    double median;
    double spread; // (max - min) / median
    bool two_groups;
    double low_group; // medians of the two groups when two_groups
    double high_group;
};

// Two groups: the widest gap between neighbouring sorted values takes at least half the range
// and leaves at least two runs on each side.
Figures figures_of(const std::vector<double>& values) {
    Figures figures{};
    figures.median = median_of(values);
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const double range = sorted.back() - sorted.front();
    figures.spread = figures.median != 0.0 ? range / figures.median : 0.0;
    size_t widest = 0; // the gap between sorted[widest] and sorted[widest + 1]
    for (size_t i = 1; i + 1 < sorted.size(); ++i) {
        if (sorted[i + 1] - sorted[i] > sorted[widest + 1] - sorted[widest]) {
            widest = i;
        }
    }
    const size_t low_count = widest + 1;
    const auto split = sorted.begin() + static_cast<std::ptrdiff_t>(low_count);
    if (sorted.size() >= 4 && range > 0.0 && low_count >= 2 && sorted.size() - low_count >= 2 &&
        sorted[widest + 1] - sorted[widest] >= 0.5 * range) {
        figures.two_groups = true;
        figures.low_group = median_of(std::vector<double>(sorted.begin(), split));
        figures.high_group = median_of(std::vector<double>(split, sorted.end()));
    }
    return figures;
}

std::vector<double> column(const std::vector<Row>& rows, int index) {
    std::vector<double> values;
    for (const Row& row : rows) {
        values.push_back(row[static_cast<size_t>(index)]);
    }
    return values;
}

// The kernel's speed over its run's score, run by run: a slower or faster clock moves every kernel
// of a run alike and cancels here, what moves one kernel alone (where its data or code landed)
// stays.
std::vector<double> share_of_score(const std::vector<Row>& rows, int index) {
    std::vector<double> values;
    for (const Row& row : rows) {
        values.push_back(row[static_cast<size_t>(index)] / row[0]);
    }
    return values;
}

void print_figures_line(const char* label, const Figures& figures, double probe_spread,
                        double share_spread) {
    std::printf("  %-10s %12.1f %8.1f %% %7.1f", label, figures.median, figures.spread * 100.0,
                probe_spread > 0.0 ? figures.spread / probe_spread : 0.0);
    if (share_spread >= 0.0) {
        std::printf(" %9.1f %%", share_spread * 100.0);
    }
    if (figures.two_groups) {
        std::printf("   two groups: %.1f | %.1f", figures.low_group, figures.high_group);
    }
    std::printf("\n");
}

const int WORST_SHOWN = 5;

void print_build_variant(int optimization, const Variant& variant, const std::vector<Row>& rows,
                         double probe_spread, bool every_kernel) {
    std::printf("\n%s, %s (%zu runs)\n", TB_OPTIMIZATION_NAMES[optimization], variant.name.c_str(),
                rows.size());
    std::printf("  %-10s %12s %10s %7s %11s\n", "", "median", "spread", "/probe", "/score");
    print_figures_line("score", figures_of(column(rows, 0)), probe_spread, -1.0);
    std::vector<int> order;
    for (int k = 1; k < ROW_COUNT; ++k) {
        order.push_back(k);
    }
    std::stable_sort(order.begin(), order.end(), [&rows](int a, int b) {
        return figures_of(column(rows, a)).spread > figures_of(column(rows, b)).spread;
    });
    const size_t shown = every_kernel ? order.size() : WORST_SHOWN;
    for (size_t i = 0; i < shown; ++i) {
        char label[16];
        std::snprintf(label, sizeof label, "kernel %d", order[i]);
        print_figures_line(label, figures_of(column(rows, order[i])), probe_spread,
                           figures_of(share_of_score(rows, order[i])).spread);
    }
    std::vector<double> share_spreads;
    for (int k = 1; k < ROW_COUNT; ++k) {
        share_spreads.push_back(figures_of(share_of_score(rows, k)).spread);
    }
    std::printf("  /score: the spread of the kernel's speed over its run's score; median over the "
                "kernels %.1f %%\n",
                median_of(share_spreads) * 100.0);
}

void print_probe(const char* name, const std::vector<double>& values) {
    const Figures figures = figures_of(values);
    std::printf("  %-22s %10.2f GFLOPS %8.1f %% (%zu runs)\n", name, figures.median,
                figures.spread * 100.0, values.size());
}

const char USAGE[] =
    "usage: tb_spread [-n runs] [-t seconds per kernel] [-b nonoptimized|optimized|both]\n"
    "                 [-j threads [-m]] [-p probe seconds] [-i idle seconds] [-a] [variant ...]\n"
    "  a variant: settings joined by commas, each one of\n"
    "    records=heap|align64|align4k|align2m|huge|mapped|pages\n"
    "    warm-up=SECONDS\n"
    "    pin=on|off|mask\n"
    "  -i rests that long before every run (after its probes), so that it starts on a cold clock\n"
    "  -a prints every kernel, not only the five of the widest spread\n"
    "  -m with -j above 1: one-thread runs too, and the Multi core ratio beside the probes'\n";

bool parse_builds(const char* text, std::vector<int>* builds) {
    if (std::strcmp(text, "nonoptimized") == 0) {
        *builds = {TB_NON_OPTIMIZED};
    } else if (std::strcmp(text, "optimized") == 0) {
        *builds = {TB_OPTIMIZED};
    } else if (std::strcmp(text, "both") == 0) {
        *builds = {TB_NON_OPTIMIZED, TB_OPTIMIZED};
    } else {
        return false;
    }
    return true;
}

bool parse_settings(int argc, char** argv, Settings* settings, bool* every_kernel) {
    Variant control;
    control.name = "control";
    settings->variants.push_back(control);
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool has_value = i + 1 < argc;
        double value = 0.0;
        if (argument == "-a") {
            *every_kernel = true;
        } else if (argument == "-i" && has_value && parse_number(argv[++i], &value)) {
            settings->idle_seconds = value;
        } else if (argument == "-m") {
            settings->with_single = true;
        } else if (argument == "-n" && has_value && parse_number(argv[++i], &value) && value >= 2) {
            settings->runs = static_cast<int>(value);
        } else if (argument == "-t" && has_value && parse_number(argv[++i], &value) && value > 0) {
            settings->seconds = value;
        } else if (argument == "-j" && has_value && parse_number(argv[++i], &value) && value >= 1) {
            settings->threads = static_cast<int>(value);
        } else if (argument == "-p" && has_value && parse_number(argv[++i], &value) && value > 0) {
            settings->probe_seconds = value;
        } else if (argument == "-b" && has_value) {
            if (!parse_builds(argv[++i], &settings->builds)) {
                return false;
            }
        } else {
            Variant variant;
            if (!parse_variant(argument, &variant)) {
                return false;
            }
            settings->variants.push_back(variant);
        }
    }
    return true;
}

// The runs and probes of one thread count: rows[build][variant], one row per run.
struct Measurements {
    int threads;
    std::vector<std::vector<std::vector<Row>>> rows;
    std::vector<double> fma;
    std::vector<double> stream;
};

// One line per run on standard error: what ran, its score and its 24 kernel speeds, so that the
// raw figures can be kept beside the summary.
void print_progress(int round, int optimization, const Variant& variant, const Measurements& m,
                    const Row& row) {
    std::fprintf(stderr,
                 "%s: round %d, %s, %s, %d thread(s): probes %.2f %.2f GFLOPS, score %.1f, kernels",
                 TOOL, round + 1, TB_OPTIMIZATION_NAMES[optimization], variant.name.c_str(),
                 m.threads, m.fma.back(), m.stream.back(), row[0]);
    for (size_t k = 1; k < row.size(); ++k) {
        std::fprintf(stderr, " %.0f", row[k]);
    }
    std::fprintf(stderr, "\n");
}

void print_measurements(const Settings& settings, const Measurements& measured, bool every_kernel) {
    std::printf("\n==== %d thread(s)\n", measured.threads);
    std::printf("probes, interleaved with the runs:\n");
    print_probe("FMA chain", measured.fma);
    print_probe("L1 stream", measured.stream);
    const double probe_spread =
        std::max(figures_of(measured.fma).spread, figures_of(measured.stream).spread);
    std::printf("/probe: the spread over the wider of the two probes' (%.1f %%)\n",
                probe_spread * 100.0);
    for (size_t b = 0; b < settings.builds.size(); ++b) {
        for (size_t v = 0; v < settings.variants.size(); ++v) {
            print_build_variant(settings.builds[b], settings.variants[v], measured.rows[b][v],
                                probe_spread, every_kernel);
        }
    }
}

// The Multi core ratio of each build and variant (the median score of the last thread count over
// that of one thread) beside the probes' scaling over the same CPUs.
void print_ratios(const Settings& settings, const Measurements& single, const Measurements& multi) {
    std::printf("\n==== Multi core ratio, %d threads over 1\n", multi.threads);
    std::printf("  probe scaling: FMA chain %.2f, L1 stream %.2f\n",
                median_of(multi.fma) / median_of(single.fma),
                median_of(multi.stream) / median_of(single.stream));
    for (size_t b = 0; b < settings.builds.size(); ++b) {
        for (size_t v = 0; v < settings.variants.size(); ++v) {
            const std::vector<double> one = column(single.rows[b][v], 0);
            const std::vector<double> many = column(multi.rows[b][v], 0);
            std::printf("  %-14s %-24s %6.2f   (scores %.1f and %.1f)\n",
                        TB_OPTIMIZATION_NAMES[settings.builds[b]],
                        settings.variants[v].name.c_str(), median_of(many) / median_of(one),
                        median_of(one), median_of(many));
        }
    }
}

int run_parent(const Settings& settings, bool every_kernel) {
    const size_t variant_count = settings.variants.size();
    const size_t build_count = settings.builds.size();
    std::vector<Measurements> measured;
    if (settings.threads > 1 && settings.with_single) {
        measured.push_back({1, {}, {}, {}});
    }
    measured.push_back({settings.threads, {}, {}, {}});
    for (Measurements& m : measured) {
        m.rows.assign(build_count, std::vector<std::vector<Row>>(variant_count));
    }
    const size_t slots = variant_count * build_count * measured.size();
    std::fprintf(stderr, "%s: %d rounds of %zu runs, %.3g s per kernel, on CPU %d\n", TOOL,
                 settings.runs, slots, settings.seconds, sched_getcpu());
    for (int round = 0; round < settings.runs; ++round) {
        for (size_t step = 0; step < slots; ++step) {
            // Each round starts at another run, so no setting always follows the same one.
            const size_t slot = (step + static_cast<size_t>(round)) % slots;
            const size_t b = slot % build_count;
            const size_t v = slot / build_count % variant_count;
            Measurements& m = measured[slot / (build_count * variant_count)];
            m.fma.push_back(probe_on_threads(probe_fma, settings.probe_seconds, m.threads));
            m.stream.push_back(probe_on_threads(probe_stream, settings.probe_seconds, m.threads));
            // A processor that rested starts slow: the benchmark then begins on a cold clock, as a
            // user's does when started from a quiet shell.
            std::this_thread::sleep_for(std::chrono::duration<double>(settings.idle_seconds));
            Row row;
            if (!run_once(settings.builds[b], settings.seconds, m.threads, settings.variants[v],
                          &row)) {
                std::fprintf(stderr, "%s: a run failed\n", TOOL);
                return 1;
            }
            m.rows[b][v].push_back(row);
            print_progress(round, settings.builds[b], settings.variants[v], m, row);
        }
    }
    std::printf("%d runs of each, %.3g s per kernel; spread = (max - min) / median\n",
                settings.runs, settings.seconds);
    for (const Measurements& m : measured) {
        print_measurements(settings, m, every_kernel);
    }
    if (measured.size() == 2) {
        print_ratios(settings, measured[0], measured[1]);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "--child") == 0) {
        Variant variant;
        if (std::strcmp(argv[5], "control") != 0 && !parse_variant(argv[5], &variant)) {
            return 1;
        }
        return run_child(std::atoi(argv[2]), std::atof(argv[3]), std::atoi(argv[4]), variant);
    }
    Settings settings;
    bool every_kernel = false;
    if (!parse_settings(argc, argv, &settings, &every_kernel)) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    return run_parent(settings, every_kernel);
}
