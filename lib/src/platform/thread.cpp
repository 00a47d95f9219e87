#include "thread.h"

#include <cerrno>
#include <cstdlib>
#include <pthread.h>

struct thread_handle_t {
    pthread_t id;
};

thread_handle_t* thread_init(thread_entry_t entry, void* argument) {
    auto* handle = static_cast<thread_handle_t*>(std::calloc(1, sizeof(thread_handle_t)));
    if (handle == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    const int status = pthread_create(&handle->id, nullptr, entry, argument);
    if (status != 0) {
        std::free(handle);
        errno = status;
        return nullptr;
    }
    return handle;
}

void thread_join(thread_handle_t* handle) {
    pthread_join(handle->id, nullptr);
    std::free(handle);
}
