// The small files and texts that the platform's queries read and copy.
#include "files.h"

#include <cstdio>

namespace tamrel {

void files_read_small(const char* path, char* text, std::size_t size) {
    text[0] = '\0';
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        return;
    }
    const std::size_t got = std::fread(text, 1, size - 1, file);
    text[got] = '\0';
    std::fclose(file);
}

void files_copy_cut(char* buffer, std::size_t size, const char* text) {
    std::snprintf(buffer, size, "%s", text);
}

} // namespace tamrel
