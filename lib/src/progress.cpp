// The progress relay: turns the engine's kernel and section into a percentage of the whole
// benchmark and a message for the user's progress callback.
#include "progress.h"

#include "plan.h"

#include <cstdio>

namespace tamrel {

namespace {

const size_t PROGRESS_MESSAGE_SIZE = 256;
const int STEPS_PER_TASK = 72;

int progress_percentage(int index, int count, int current_kernel, int current_run) {
    int within =
        static_cast<int>((current_kernel + TB_KERNEL_COUNT * current_run) * 100.0 / STEPS_PER_TASK);
    within /= count;
    const int before = static_cast<int>(index * 100.0 / count);
    return before + within;
}

} // namespace

int progress_relay(void* data, int current_kernel, int current_run) {
    const auto* relay = static_cast<const ProgressRelay*>(data);
    if (relay->callback == nullptr) {
        return 0;
    }
    const RunTask& task = relay->plan->tasks[relay->index];
    char message[PROGRESS_MESSAGE_SIZE];
    std::snprintf(message, sizeof message, "%s | %s | Run %i/3 | Kernel %i/24 | %s",
                  TB_RUN_TYPE_NAMES[task.run_type], TB_OPTIMIZATION_NAMES[task.optimization],
                  current_run + 1, current_kernel, TB_KERNEL_NAMES[current_kernel - 1]);
    const int percent =
        progress_percentage(relay->index, relay->plan->count, current_kernel, current_run);
    return relay->callback(relay->callback_data, percent, message);
}

} // namespace tamrel
