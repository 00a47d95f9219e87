/* Starting and joining engine threads. */
#ifndef TAMREL_BENCHMARK_THREAD_H
#define TAMREL_BENCHMARK_THREAD_H

typedef struct thread_handle_t thread_handle_t;
typedef void* (*thread_entry_t)(void* argument);

/* The CPU argument of a thread that may run on any CPU the process may use. */
enum { THREAD_ANY_CPU = -1 };

namespace tamrel {

/* Starts a thread running entry(argument) and returns its handle; null when the handle cannot
 * be had or the thread cannot be started, with errno telling why. A thread given a CPU runs on
 * that CPU alone from its first instruction, so the scheduler never moves it and its caches stay
 * its own; when the CPU cannot be had (not in the process's mask), it runs unbound. */
thread_handle_t* thread_init(thread_entry_t entry, void* argument, int cpu);
/* Waits for the thread to end, discards its result and releases the handle. */
void thread_join(thread_handle_t* handle);

} // namespace tamrel

#endif
