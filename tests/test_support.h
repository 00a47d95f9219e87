// Small helpers that several test files share: texts on the heap and counting within a text.
#ifndef TAMREL_TESTS_TEST_SUPPORT_H
#define TAMREL_TESTS_TEST_SUPPORT_H

#include <cstddef>
#include <cstring>
#include <string>

namespace test_support {

// A heap copy of text, for the functions that take ownership of a text (the caller frees it
// otherwise).
inline char* heap_text(const char* text) {
    return strdup(text);
}

// How often part occurs in text, overlapping occurrences included.
inline std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace test_support

#endif
