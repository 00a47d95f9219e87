/* Starting and joining engine threads. */
#ifndef TAMREL_LIB_SRC_PLATFORM_THREAD_H
#define TAMREL_LIB_SRC_PLATFORM_THREAD_H

namespace tamrel {

struct ThreadHandle;
using ThreadEntry = void* (*)(void* argument);

/* Starts a thread running entry(argument) and returns its handle; null when the handle cannot
 * be had or the thread cannot be started, with errno telling why. A thread given CPUs (cpu_count
 * of them at cpus) runs on those alone from its first instruction, so the scheduler never moves
 * it elsewhere and its caches stay its own; with none, or when they cannot be had (none of them
 * in the process's mask), it runs unbound. */
ThreadHandle* thread_init(ThreadEntry entry, void* argument, const int* cpus, int cpu_count);
/* Waits for the thread to end, discards its result and releases the handle. */
void thread_join(ThreadHandle* handle);

} // namespace tamrel

#endif
