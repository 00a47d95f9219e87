// Statistics and scores: each run's statistics, the substitution of empty slots, the build
// scores, the multiprocessor ratios and the optimized ratio.
#include "score.h"

#include <cmath>

namespace tamrel {

namespace {

// The number of kernel speeds as the divisor of the means.
const double KERNEL_COUNT = TB_KERNEL_COUNT;

} // namespace

void score_statistics(tb_run_result_t* run) {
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

void score_build(tb_optimization_result_t* block) {
    int present[TB_RUN_TYPE_COUNT];
    for (int run_type = 0; run_type < TB_RUN_TYPE_COUNT; ++run_type) {
        present[run_type] = block->runs[run_type].valid;
    }
    int sources[TB_RUN_TYPE_COUNT];
    score_substitutions(present, sources);
    double product = 1.0;
    for (int run_type : BUILD_SCORE_RUNS) {
        if (sources[run_type] >= 0) {
            block->runs[run_type] = block->runs[sources[run_type]];
        }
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

void score_substitutions(const int present[TB_RUN_TYPE_COUNT], int sources[TB_RUN_TYPE_COUNT]) {
    int filled[TB_RUN_TYPE_COUNT];
    for (int run_type = 0; run_type < TB_RUN_TYPE_COUNT; ++run_type) {
        filled[run_type] = present[run_type];
        sources[run_type] = -1;
    }
    // In this order an empty slot shows the Multi core run, or the Single core run when there is
    // none; a slot copied from a copy names the run both hold.
    for (int run_type : BUILD_SCORE_RUNS) {
        if (filled[run_type] != 0) {
            continue;
        }
        int source = -1;
        if (filled[TB_RUN_MULTI_CORE] != 0) {
            source = TB_RUN_MULTI_CORE;
        } else if (run_type != TB_RUN_SINGLE_CORE) {
            source = TB_RUN_SINGLE_CORE;
        }
        if (source >= 0) {
            sources[run_type] = sources[source] >= 0 ? sources[source] : source;
            filled[run_type] = filled[source];
        }
    }
}

void score_builds(tb_result_t* result) {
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

} // namespace tamrel
