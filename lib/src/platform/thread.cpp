#include "thread.h"

#include <cerrno>
#include <cstdlib>
#include <pthread.h>
#include <sched.h>

namespace tamrel {

struct ThreadHandle {
    pthread_t id;
};

namespace {

// Starts the thread bound to the CPUs; an error number when the attributes or the thread cannot
// be had.
int create_bound_thread(pthread_t* id, ThreadEntry entry, void* argument, const int* cpus,
                        int cpu_count) {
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
        status = pthread_create(id, &attributes, entry, argument);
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
    int status = cpus == nullptr || cpu_count < 1
                     ? EINVAL
                     : create_bound_thread(&handle->id, entry, argument, cpus, cpu_count);
    if (status != 0) {
        status = pthread_create(&handle->id, nullptr, entry, argument);
    }
    if (status != 0) {
        std::free(handle);
        errno = status;
        return nullptr;
    }
    return handle;
}

void thread_join(ThreadHandle* handle) {
    pthread_join(handle->id, nullptr);
    std::free(handle);
}

} // namespace tamrel
