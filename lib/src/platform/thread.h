/* Starting and joining engine threads. */
#ifndef TAMREL_LIB_SRC_PLATFORM_THREAD_H
#define TAMREL_LIB_SRC_PLATFORM_THREAD_H

#include <vector>

namespace tamrel {

struct ThreadHandle;
using ThreadEntry = void* (*)(void* argument);

/* Where a thread found itself when it started, before its entry ran: the logical CPUs it was
 * allowed to run on (ascending; empty when it could not read them, read_error saying why), and
 * the error number of a binding that could not be made (0 when it was made or none was asked). */
struct ThreadCpus {
    std::vector<int> cpus;
    int read_error;
    int binding_error;
};

/* Starts a thread running entry(argument) and returns its handle; null when the handle cannot
 * be had or the thread cannot be started, with errno telling why. A thread given CPUs (cpu_count
 * of them at cpus) runs on those alone from its first instruction, so the scheduler never moves
 * it elsewhere and its caches stay its own; with none it runs unbound, and when the system
 * refuses them (none of them in the process's mask, or out of range) it runs unbound all the
 * same and its ThreadCpus say so. */
ThreadHandle* thread_init(ThreadEntry entry, void* argument, const int* cpus, int cpu_count);
/* Waits for the thread to end, discards its result and releases the handle. */
void thread_join(ThreadHandle* handle);
/* The same, first filling *ran (when not null) with where the thread found itself. */
void thread_join_noting_cpus(ThreadHandle* handle, ThreadCpus* ran);

} // namespace tamrel

#endif
