// Statistics and scores: each run's statistics, the substitution of empty slots, the build
// scores, the multiprocessor ratios and the optimized ratio.
#include "score.h"

#include <cmath>

namespace {

// The number of kernel speeds as the divisor of the means.
const double KERNEL_COUNT = TB_KERNEL_COUNT;

} // namespace

void benchmark_compute_statistics(tb_run_result_t* run) {
    run->maximum = 0.0;
    run->average = 0.0;
    run->geometric = 0.0;
    run->harmonic = 0.0;
    run->minimum = run->kernels[0];
    for (int k = 0; k < TB_KERNEL_COUNT; ++k) {
        const double v = run->kernels[k];
        run->average += v;
        run->harmonic += 1.0 / v;
        run->geometric += std::log(v);
        if (v < run->minimum) {
            run->minimum = v;
        }
        if (v > run->maximum) {
            run->maximum = v;
        }
    }
    run->average /= KERNEL_COUNT;
    run->harmonic = KERNEL_COUNT / run->harmonic;
    run->geometric = std::exp(run->geometric / KERNEL_COUNT);
    run->score = run->geometric;
    run->ratio = 0.0;
    run->valid = 1;
}

namespace {

const int BUILD_SCORE_RUNS[3] = {TB_RUN_SINGLE_CORE, TB_RUN_MULTI_CORE, TB_RUN_QUAD_CORE};

// An empty slot shows the Multi core run, or the Single core run when there is none.
void substitute_empty_slot(tb_optimization_result_t* block, int run_type) {
    tb_run_result_t* runs = block->runs;
    if (runs[run_type].valid != 0) {
        return;
    }
    if (runs[TB_RUN_MULTI_CORE].valid != 0) {
        runs[run_type] = runs[TB_RUN_MULTI_CORE];
    } else if (run_type != TB_RUN_SINGLE_CORE) {
        runs[run_type] = runs[TB_RUN_SINGLE_CORE];
    }
}

void score_build(tb_optimization_result_t* block) {
    double product = 1.0;
    for (int run_type : BUILD_SCORE_RUNS) {
        substitute_empty_slot(block, run_type);
        product *= block->runs[run_type].score;
    }
    block->score = std::cbrt(product);
}

void fill_mp_ratios(tb_optimization_result_t* block) {
    if (block->runs[TB_RUN_SINGLE_CORE].valid == 0) {
        return;
    }
    const double single = block->runs[TB_RUN_SINGLE_CORE].score;
    for (tb_run_result_t& run : block->runs) {
        run.ratio = run.score / single;
    }
}

} // namespace

void benchmark_score_builds(tb_result_t* result) {
    for (tb_optimization_result_t& block : result->optimizations) {
        score_build(&block);
    }
    for (tb_optimization_result_t& block : result->optimizations) {
        fill_mp_ratios(&block);
    }
    const double base = result->optimizations[TB_NON_OPTIMIZED].score;
    for (tb_optimization_result_t& block : result->optimizations) {
        block.ratio = block.score / base;
    }
}
