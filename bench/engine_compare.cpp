// Compares builds of the optimised engine fairly. Every flag set (the optimised engine's own flags,
// the control and each variant of TB_COMPARE_VARIANTS, which may name another compiler) is
// compiled once per code placement of TB_COMPARE_PADDINGS. The program runs every copy in turn on
// this one thread, round after round, and takes a flag set's speed of a kernel as the geometric
// mean over its placements, so that no figure rests on where the code happened to land. The control
// has the optimised engine's own flags with every placement shifted by TB_COMPARE_CONTROL_SHIFT
// bytes: how far its ratios stray from 1 is what placement and noise alone do. Rounds go on until
// every median ratio has settled.
//
// Usage: tb_engine_compare [seconds per kernel] [most rounds]   (default 0.02 and 30)
#include "brellwin/tamrel_benchmark/constants.h"
#include "brellwin/tamrel_benchmark/statistics.h"
#include "compare_copies.h"
#include "speed_tools.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const int SET_COUNT = static_cast<int>(sizeof(FLAG_SETS) / sizeof(FLAG_SETS[0]));
const int COPY_COUNT = static_cast<int>(sizeof(ENGINE_COPIES) / sizeof(ENGINE_COPIES[0]));
const int CONTROL = 1;

const int ROW_COUNT = TB_KERNEL_COUNT + 1; // the kernels, then the geometric mean
const int GEOMETRIC_ROW = TB_KERNEL_COUNT;

const int FEWEST_ROUNDS = 5;
const int SETTLING_ROUNDS = 3;      // rounds over which every median must stay put
const double SETTLED_CHANGE = 0.01; // by less than this, relative

using Row = std::array<double, ROW_COUNT>;
using Ratios = std::vector<std::vector<Row>>; // [flag set][round]

struct Settings {
    double seconds_per_kernel = 0.02;
    int most_rounds = 30;
};

bool parse_settings(int argc, char** argv, Settings* settings) {
    if (argc > 3) {
        return false;
    }
    if (argc > 1) {
        char* end = nullptr;
        settings->seconds_per_kernel = std::strtod(argv[1], &end);
        if (*end != '\0' || !(settings->seconds_per_kernel > 0.0) ||
            !std::isfinite(settings->seconds_per_kernel)) {
            return false;
        }
    }
    if (argc > 2) {
        char* end = nullptr;
        const long rounds = std::strtol(argv[2], &end, 10);
        if (*end != '\0' || rounds < FEWEST_ROUNDS || rounds > 1000) {
            return false;
        }
        settings->most_rounds = static_cast<int>(rounds);
    }
    return true;
}

// One engine thread of the copy, run on this thread; false when a speed is unusable.
bool run_copy(const EngineCopy& copy, double seconds_per_kernel, double* speeds) {
    tb_core_args_t args{};
    args.execution_time = seconds_per_kernel;
    copy.entry(&args);
    bool usable = true;
    for (int k = 0; k < TB_KERNEL_COUNT; k++) {
        speeds[k] = args.results.kernels[k];
        usable = usable && speeds[k] > 0.0 && std::isfinite(speeds[k]);
    }
    return usable;
}

// One round: every copy once, starting at a different copy each round so that no copy always
// follows the same one. Fills each flag set's speeds (geometric means over its placements, then
// their geometric mean) and returns false when a copy gave an unusable speed.
bool run_round(int round, double seconds_per_kernel, std::vector<Row>* set_speeds) {
    std::vector<Row> log_sums(SET_COUNT, Row{});
    std::vector<int> placements(SET_COUNT, 0);
    bool usable = true;
    for (int i = 0; i < COPY_COUNT; i++) {
        const EngineCopy& copy = ENGINE_COPIES[(i + round) % COPY_COUNT];
        double speeds[TB_KERNEL_COUNT];
        if (!run_copy(copy, seconds_per_kernel, speeds)) {
            std::fprintf(stderr, "round %d: %s at padding %d gave an unusable speed\n", round + 1,
                         FLAG_SETS[copy.flag_set].name, copy.padding);
            usable = false;
            continue;
        }
        for (int k = 0; k < TB_KERNEL_COUNT; k++) {
            log_sums[static_cast<size_t>(copy.flag_set)][static_cast<size_t>(k)] +=
                std::log(speeds[k]);
        }
        placements[static_cast<size_t>(copy.flag_set)]++;
    }
    set_speeds->assign(SET_COUNT, Row{});
    for (size_t s = 0; s < static_cast<size_t>(SET_COUNT); s++) {
        double kernel_log_sum = 0.0;
        for (size_t k = 0; k < TB_KERNEL_COUNT; k++) {
            const double log_speed = log_sums[s][k] / placements[s];
            (*set_speeds)[s][k] = std::exp(log_speed);
            kernel_log_sum += log_speed;
        }
        (*set_speeds)[s][GEOMETRIC_ROW] =
            std::exp(kernel_log_sum / static_cast<double>(TB_KERNEL_COUNT));
    }
    return usable;
}

// The library's median, which every report and tamrel_compare use.
double median(const std::vector<double>& values) {
    return tb_median(values.data(), values.size());
}

// The ratios of one flag set's row over all rounds so far.
std::vector<double> row_over_rounds(const std::vector<Row>& rounds, int row) {
    std::vector<double> values;
    for (const Row& ratios : rounds) {
        values.push_back(ratios[static_cast<size_t>(row)]);
    }
    return values;
}

// The median of every ratio (flag sets 1 and up, every row), in one list.
std::vector<double> all_medians(const Ratios& ratios) {
    std::vector<double> medians;
    for (int s = 1; s < SET_COUNT; s++) {
        for (int row = 0; row < ROW_COUNT; row++) {
            medians.push_back(median(row_over_rounds(ratios[static_cast<size_t>(s)], row)));
        }
    }
    return medians;
}

// True when every median changed by less than SETTLED_CHANGE over the last SETTLING_ROUNDS.
bool settled(const std::vector<std::vector<double>>& median_history) {
    if (median_history.size() < static_cast<size_t>(SETTLING_ROUNDS)) {
        return false;
    }
    const size_t first = median_history.size() - SETTLING_ROUNDS;
    for (size_t i = 0; i < median_history.back().size(); i++) {
        double low = median_history[first][i];
        double high = low;
        for (size_t round = first; round < median_history.size(); round++) {
            low = std::min(low, median_history[round][i]);
            high = std::max(high, median_history[round][i]);
        }
        if (high > low * (1.0 + SETTLED_CHANGE)) {
            return false;
        }
    }
    return true;
}

struct Summary {
    double median;
    double low;
    double high;
};

Summary summarise(const std::vector<Row>& rounds, int row) {
    const std::vector<double> values = row_over_rounds(rounds, row);
    return {median(values), *std::min_element(values.begin(), values.end()),
            *std::max_element(values.begin(), values.end())};
}

// The control's spread, against which the variants' medians are read: for a kernel, the largest
// distance from 1 of a control kernel's median; for the geometric mean, the distance of the
// control's median from 1, but at least the kernels' spread over the square root of the kernel
// count, as far as a geometric mean of that many independent errors of that size strays.
struct Spread {
    double kernels;
    double geometric;
};

Spread control_spread(const Ratios& ratios) {
    const std::vector<Row>& control = ratios[CONTROL];
    Spread spread{0.0, 0.0};
    for (int k = 0; k < TB_KERNEL_COUNT; k++) {
        spread.kernels = std::max(spread.kernels, std::fabs(summarise(control, k).median - 1.0));
    }
    spread.geometric = std::max(std::fabs(summarise(control, GEOMETRIC_ROW).median - 1.0),
                                spread.kernels / std::sqrt(static_cast<double>(TB_KERNEL_COUNT)));
    return spread;
}

// '+' for a variant's gain beyond the control's spread, '-' for a loss beyond it.
char verdict(int set, double ratio, double spread) {
    if (set == CONTROL) {
        return ' ';
    }
    if (ratio > 1.0 + spread) {
        return '+';
    }
    if (ratio < 1.0 - spread) {
        return '-';
    }
    return ' ';
}

void print_header(const Settings& settings, int rounds, bool has_settled, double seconds) {
    std::printf(
        "%d flag sets x %d placements, %.3f s per kernel; %d usable rounds in %.0f s (%s)\n",
        SET_COUNT, COPY_COUNT / SET_COUNT, settings.seconds_per_kernel, rounds, seconds,
        has_settled ? "settled" : "not settled: round limit");
    std::printf("default: %s, placements", OPTIMIZED_FLAGS);
    for (int i = 0; i < COPY_COUNT; i++) {
        if (ENGINE_COPIES[i].flag_set == 0) {
            std::printf(" %d", ENGINE_COPIES[i].padding);
        }
    }
    std::printf(" bytes\n");
    std::printf("control: the default's flags, every placement %d bytes further\n",
                FLAG_SETS[CONTROL].shift);
    for (int s = 2; s < SET_COUNT; s++) {
        if (FLAG_SETS[s].compiler[0] != '\0') {
            std::printf("%s: %s + %s\n", FLAG_SETS[s].name, FLAG_SETS[s].compiler,
                        FLAG_SETS[s].flags);
        } else {
            std::printf("%s: default + %s\n", FLAG_SETS[s].name, FLAG_SETS[s].flags);
        }
    }
    std::printf("\nspeed ratio against the default: median (lowest-highest round)\n");
}

void print_table(const Ratios& ratios, const Spread& spread) {
    std::printf("%-3s %-26s", "k", "kernel");
    for (int s = 1; s < SET_COUNT; s++) {
        std::printf(" %-22.22s", FLAG_SETS[s].name);
    }
    std::printf("\n");
    for (int row = 0; row < ROW_COUNT; row++) {
        if (row == GEOMETRIC_ROW) {
            std::printf("%-30s", "geometric mean");
        } else {
            std::printf("%-3d %-26.26s", row + 1, TB_KERNEL_NAMES[row]);
        }
        const double row_spread = row == GEOMETRIC_ROW ? spread.geometric : spread.kernels;
        for (int s = 1; s < SET_COUNT; s++) {
            const Summary summary = summarise(ratios[static_cast<size_t>(s)], row);
            std::printf(" %5.3f (%5.3f-%5.3f)%c ", summary.median, summary.low, summary.high,
                        verdict(s, summary.median, row_spread));
        }
        std::printf("\n");
    }
    std::printf(
        "\ncontrol spread (distance of a median from 1): kernels %.1f %% (largest), geometric "
        "mean %.1f %%\n",
        100.0 * spread.kernels, 100.0 * spread.geometric);
    std::printf("+/-: a variant's median beyond the control's spread\n");
}

void print_progress(int round, int most_rounds, double seconds, const Ratios& ratios) {
    std::fprintf(stderr, "round %d/%d, %.0f s: geometric mean", round, most_rounds, seconds);
    for (int s = 1; s < SET_COUNT; s++) {
        std::fprintf(stderr, " %s %.3f", FLAG_SETS[s].name,
                     summarise(ratios[static_cast<size_t>(s)], GEOMETRIC_ROW).median);
    }
    std::fprintf(stderr, "\n");
}

} // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (!parse_settings(argc, argv, &settings)) {
        std::fprintf(stderr,
                     "tb_engine_compare: usage: tb_engine_compare [seconds per kernel, "
                     "positive] [most rounds, %d to 1000]\n",
                     FEWEST_ROUNDS);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    Ratios ratios(SET_COUNT);
    std::vector<std::vector<double>> median_history;
    bool has_settled = false;
    int rounds = 0;
    for (; rounds < settings.most_rounds && !has_settled; rounds++) {
        std::vector<Row> set_speeds;
        if (run_round(rounds, settings.seconds_per_kernel, &set_speeds)) {
            for (size_t s = 1; s < static_cast<size_t>(SET_COUNT); s++) {
                Row row{};
                for (size_t r = 0; r < ROW_COUNT; r++) {
                    row[r] = set_speeds[s][r] / set_speeds[0][r];
                }
                ratios[s].push_back(row);
            }
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (ratios[CONTROL].empty()) {
            continue;
        }
        print_progress(rounds + 1, settings.most_rounds, elapsed.count(), ratios);
        if (ratios[CONTROL].size() >= static_cast<size_t>(FEWEST_ROUNDS)) {
            median_history.push_back(all_medians(ratios));
            has_settled = settled(median_history);
        }
    }
    if (ratios[CONTROL].empty()) {
        std::fprintf(stderr, "tb_engine_compare: no round gave usable speeds\n");
        return 1;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    print_header(settings, static_cast<int>(ratios[CONTROL].size()), has_settled, elapsed.count());
    print_table(ratios, control_spread(ratios));
    return 0;
}
