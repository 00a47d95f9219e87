// The comment as the reports show it: cut so no UTF-8 character is split, and free of the
// control characters that would drive a terminal showing the text report or break its CR LF
// layout.
#include "comment.h"

#include <cstring>

namespace {

// The longest UTF-8 character has three bytes after its first.
const size_t MAX_CONTINUATION_BYTES = 3;
const char BLANK = ' ';

bool is_continuation_byte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

bool is_control_character(char byte) {
    const auto code = static_cast<unsigned char>(byte);
    return (code < 0x20U && byte != '\t') || code == 0x7FU;
}

// Bytes of text to keep within limit: the limit moved back to the start of a character it would
// split. A text that is no UTF-8 there is cut at the limit.
size_t utf8_cut_length(const char* text, size_t length, size_t limit) {
    if (length <= limit) {
        return length;
    }
    size_t cut = limit;
    for (size_t back = 0; back < MAX_CONTINUATION_BYTES && cut > 0; ++back) {
        if (!is_continuation_byte(text[cut])) {
            break;
        }
        --cut;
    }
    return is_continuation_byte(text[cut]) ? limit : cut;
}

} // namespace

void benchmark_copy_comment(char* field, size_t size, const char* comment) {
    std::memset(field, 0, size);
    const size_t kept = utf8_cut_length(comment, std::strlen(comment), size - 1);
    for (size_t i = 0; i < kept; ++i) {
        field[i] = is_control_character(comment[i]) ? BLANK : comment[i];
    }
}
