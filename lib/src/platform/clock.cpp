// The monotonic clock that a benchmark's wall time is measured on.
#include "platform.h"

#include <time.h>

namespace tamrel {

double get_monotonic_seconds(void) {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace tamrel
