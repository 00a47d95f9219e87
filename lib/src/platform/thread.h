/* Starting and joining engine threads. */
#ifndef TAMREL_LIB_SRC_PLATFORM_THREAD_H
#define TAMREL_LIB_SRC_PLATFORM_THREAD_H

namespace tamrel {

struct ThreadHandle;
using ThreadEntry = void* (*)(void* argument);

/* The CPU argument of a thread that may run on any CPU the process may use. */
enum { THREAD_ANY_CPU = -1 };

/* Starts a thread running entry(argument) and returns its handle; null when the handle cannot
 * be had or the thread cannot be started, with errno telling why. A thread given a CPU runs on
 * that CPU alone from its first instruction, so the scheduler never moves it and its caches stay
 * its own; when the CPU cannot be had (not in the process's mask), it runs unbound. */
ThreadHandle* thread_init(ThreadEntry entry, void* argument, int cpu);
/* Waits for the thread to end, discards its result and releases the handle. */
void thread_join(ThreadHandle* handle);

} // namespace tamrel

#endif
