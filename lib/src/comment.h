/* The comment as the reports show it. */
#ifndef TAMREL_LIB_SRC_COMMENT_H
#define TAMREL_LIB_SRC_COMMENT_H

#include <stddef.h>
#include <string>

namespace tamrel {

/* Copies the comment into a field of size bytes as valid UTF-8: every byte sequence that is no
 * UTF-8 replaced by U+FFFD, every control character (a byte below 0x20 other than tab, 0x7F, a
 * C1 control U+0080 to U+009F, and a lone byte 0x80 to 0x9F) and every mark that reorders
 * right-to-left text (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) by a blank;
 * cut to at most size - 1 bytes before a character that would not fit whole, zero bytes after it
 * to the end of the field. */
void comment_copy(char* field, size_t size, const char* comment);
/* The same for a text of any length, such as a name that hwloc gives, whole. */
std::string comment_clean(const char* text);

} // namespace tamrel

#endif
