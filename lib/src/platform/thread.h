/* Starting and joining engine threads. */
#ifndef TAMREL_BENCHMARK_THREAD_H
#define TAMREL_BENCHMARK_THREAD_H

typedef struct thread_handle_t thread_handle_t;
typedef void* (*thread_entry_t)(void* argument);

/* Starts a thread running entry(argument) and returns its handle; null when the handle cannot
 * be had or the thread cannot be started, with errno telling why. */
thread_handle_t* thread_init(thread_entry_t entry, void* argument);
/* Waits for the thread to end, discards its result and releases the handle. */
void thread_join(thread_handle_t* handle);

#endif
