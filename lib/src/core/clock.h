/* The engine's clock, compiled into both builds of the engine. */
#ifndef TAMREL_LIB_SRC_CORE_CLOCK_H
#define TAMREL_LIB_SRC_CORE_CLOCK_H

#include <time.h>

/* Seconds of a clock reading given as whole seconds and nanoseconds. */
static inline double clock_seconds(long long seconds, long long nanoseconds) {
    return static_cast<double>(seconds) + static_cast<double>(nanoseconds) / 1000000000.0;
}

/* Elapsed real time in seconds. The clock is monotonic, so a time-of-day adjustment during a
 * measurement cannot shorten, lengthen or reverse it. */
static inline double thread_clock(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return clock_seconds(static_cast<long long>(now.tv_sec), static_cast<long long>(now.tv_nsec));
}

#endif
