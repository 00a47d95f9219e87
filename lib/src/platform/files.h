/* The small files and texts that the platform's queries read and copy. */
#ifndef TAMREL_LIB_SRC_PLATFORM_FILES_H
#define TAMREL_LIB_SRC_PLATFORM_FILES_H

#include <cstddef>

namespace tamrel {

/* Up to size - 1 bytes of the file as a zero-ended text; empty when it cannot be read. */
void files_read_small(const char* path, char* text, std::size_t size);
/* Copies text into a buffer of size bytes, cut to fit. */
void files_copy_cut(char* buffer, std::size_t size, const char* text);

} // namespace tamrel

#endif
