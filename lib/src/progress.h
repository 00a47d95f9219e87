/* The progress relay from the first engine thread of a run to the user's progress callback. */
#ifndef TAMREL_LIB_SRC_PROGRESS_H
#define TAMREL_LIB_SRC_PROGRESS_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

namespace tamrel {

struct Plan;

/* What the relay needs: the plan, the index of the run that executes, and the user's callback
 * with its data. The main thread moves index only between runs, while no engine thread runs. */
struct ProgressRelay {
    const Plan* plan;
    int index;
    void* callback_data;
    tb_progress_callback_t callback;
};

/* The engine's progress handler for the first thread of a run; data is a ProgressRelay. Passes
 * the user's callback a percentage of the whole benchmark and a message. */
int progress_relay(void* data, int current_kernel, int current_run);

} // namespace tamrel

#endif
