/* The comment as the reports show it. */
#ifndef TAMREL_BENCHMARK_COMMENT_H
#define TAMREL_BENCHMARK_COMMENT_H

#include <stddef.h>

/* Copies the comment into a field of size bytes: cut to at most size - 1 bytes at a UTF-8
 * character boundary, every control character (a byte below 0x20 other than tab, and 0x7F)
 * replaced by a blank, zero bytes after it to the end of the field. */
void benchmark_copy_comment(char* field, size_t size, const char* comment);

#endif
