/* Statistics and scores: what a finished benchmark derives from the kernel speeds in the result
 * record. Reads and writes only the record. */
#ifndef TAMREL_LIB_SRC_SCORE_H
#define TAMREL_LIB_SRC_SCORE_H

#include "brellwin/tamrel_benchmark/types.h"

namespace tamrel {

/* Maximum, average, geometric and harmonic means, minimum and score of the run's kernels;
 * marks the slot valid with ratio 0. */
void score_statistics(tb_run_result_t* run);
/* Which slots of a build the scoring fills with another run's figures: for each run type, the
 * run whose figures it receives (resolved to a slot that holds its own run), or -1 when it keeps
 * its own. present[k] is non-zero for a slot that holds a run. */
void score_substitutions(const int present[TB_RUN_TYPE_COUNT], int sources[TB_RUN_TYPE_COUNT]);
/* Fills empty Single, Multi and Quad core slots by substitution, then the build scores, the
 * multiprocessor ratios and the optimized ratio. */
void score_builds(tb_result_t* result);

} // namespace tamrel

#endif
