#include "thread.h"

#include <cerrno>
#include <cstdlib>
#include <pthread.h>
#include <sched.h>

namespace tamrel {

struct ThreadHandle {
    pthread_t id;
    ThreadEntry entry;
    void* argument;
    /* What the thread read of its own affinity as it started, before its entry ran; read_error
     * is the error number when it could not. */
    cpu_set_t ran_on;
    int read_error;
    /* Why the thread could not be started bound to its CPUs; 0 when it was, or was not asked. */
    int binding_error;
};

namespace {

// The thread's first act: it reads the CPUs it may run on, which a failed or changed binding
// leaves other than planned, then runs its entry.
void* start_noting_cpus(void* argument) {
    auto* handle = static_cast<ThreadHandle*>(argument);
    CPU_ZERO(&handle->ran_on);
    handle->read_error =
        pthread_getaffinity_np(pthread_self(), sizeof handle->ran_on, &handle->ran_on);
    return handle->entry(handle->argument);
}

// Starts the thread bound to the CPUs; an error number when the attributes or the thread cannot
// be had.
int create_bound_thread(ThreadHandle* handle, const int* cpus, int cpu_count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = 0; i < cpu_count; ++i) {
        if (cpus[i] < 0 || cpus[i] >= CPU_SETSIZE) {
            return EINVAL;
        }
        CPU_SET(static_cast<std::size_t>(cpus[i]), &set);
    }
    pthread_attr_t attributes;
    int status = pthread_attr_init(&attributes);
    if (status != 0) {
        return status;
    }
    status = pthread_attr_setaffinity_np(&attributes, sizeof set, &set);
    if (status == 0) {
        status = pthread_create(&handle->id, &attributes, start_noting_cpus, handle);
    }
    pthread_attr_destroy(&attributes);
    return status;
}

} // namespace

ThreadHandle* thread_init(ThreadEntry entry, void* argument, const int* cpus, int cpu_count) {
    auto* handle = static_cast<ThreadHandle*>(std::calloc(1, sizeof(ThreadHandle)));
    if (handle == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    handle->entry = entry;
    handle->argument = argument;
    if (cpus != nullptr && cpu_count >= 1) {
        handle->binding_error = create_bound_thread(handle, cpus, cpu_count);
    }
    int status = 0;
    if (cpus == nullptr || cpu_count < 1 || handle->binding_error != 0) {
        status = pthread_create(&handle->id, nullptr, start_noting_cpus, handle);
    }
    if (status != 0) {
        std::free(handle);
        errno = status;
        return nullptr;
    }
    return handle;
}

void thread_join(ThreadHandle* handle) {
    thread_join_noting_cpus(handle, nullptr);
}

void thread_join_noting_cpus(ThreadHandle* handle, ThreadCpus* ran) {
    pthread_join(handle->id, nullptr);
    if (ran != nullptr) {
        ran->cpus.clear();
        for (int cpu = 0; handle->read_error == 0 && cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(static_cast<std::size_t>(cpu), &handle->ran_on)) {
                ran->cpus.push_back(cpu);
            }
        }
        ran->read_error = handle->read_error;
        ran->binding_error = handle->binding_error;
    }
    std::free(handle);
}

} // namespace tamrel
