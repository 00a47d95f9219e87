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

// Starts the thread bound to cpu; an error number when the attributes or the thread cannot be
// had.
int create_bound_thread(pthread_t* id, ThreadEntry entry, void* argument, int cpu) {
    if (cpu < 0 || cpu >= CPU_SETSIZE) {
        return EINVAL;
    }
    pthread_attr_t attributes;
    int status = pthread_attr_init(&attributes);
    if (status != 0) {
        return status;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(static_cast<std::size_t>(cpu), &set);
    status = pthread_attr_setaffinity_np(&attributes, sizeof set, &set);
    if (status == 0) {
        status = pthread_create(id, &attributes, entry, argument);
    }
    pthread_attr_destroy(&attributes);
    return status;
}

} // namespace

ThreadHandle* thread_init(ThreadEntry entry, void* argument, int cpu) {
    auto* handle = static_cast<ThreadHandle*>(std::calloc(1, sizeof(ThreadHandle)));
    if (handle == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    int status =
        cpu == THREAD_ANY_CPU ? EINVAL : create_bound_thread(&handle->id, entry, argument, cpu);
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
