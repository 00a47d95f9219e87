// The machine's physical memory and the fresh page mappings that the speed tools give the engine.
#include "platform.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace tamrel {

long long get_physical_memory(void) {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages < 1 || page_size < 1) {
        return 0;
    }
    return static_cast<long long>(pages) * page_size;
}

void* get_mapped_memory(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) {
        return nullptr;
    }
    const size_t bytes = count * size > 0 ? count * size : 1;
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

void release_mapped_memory(void* memory, size_t size) {
    munmap(memory, size > 0 ? size : 1);
}

} // namespace tamrel
