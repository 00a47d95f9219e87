// The comment as the reports show it: the UTF-8 cut and the control characters.
#include "report/comment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const size_t FIELD_SIZE = 128;

struct comment_case_t {
    const char* name;
    std::string comment;
    std::string shown;
};

// "é" is two bytes, "€" three, "😀" four.
const std::string E_ACUTE = "\xC3\xA9";
const std::string EURO = "\xE2\x82\xAC";
const std::string GRIN = "\xF0\x9F\x98\x80";

const comment_case_t CASES[] = {
    {"plain", "quiet machine", "quiet machine"},
    {"empty", "", ""},
    {"127 bytes kept whole", std::string(127, 'a'), std::string(127, 'a')},
    {"cut to 127 bytes", std::string(200, 'a'), std::string(127, 'a')},
    {"two-byte character across the cut", std::string(126, 'a') + E_ACUTE + "b",
     std::string(126, 'a')},
    {"two-byte character ending at the cut", std::string(125, 'a') + E_ACUTE + "b",
     std::string(125, 'a') + E_ACUTE},
    {"three-byte character across the cut", std::string(125, 'a') + EURO, std::string(125, 'a')},
    {"four-byte character with one byte past the cut", std::string(124, 'a') + GRIN,
     std::string(124, 'a')},
    {"four-byte character with three bytes past the cut", std::string(126, 'a') + GRIN,
     std::string(126, 'a')},
    {"many characters", std::string(60, 'a') + EURO + EURO + EURO + std::string(100, 'b'),
     std::string(60, 'a') + EURO + EURO + EURO + std::string(58, 'b')},
    // Bytes that are no UTF-8 are the user's own: cut at the limit as before.
    {"no UTF-8 at the cut", std::string(200, '\x80'), std::string(127, '\x80')},
    {"newline", "first line\nsecond line", "first line second line"},
    {"carriage return and line feed", "a\r\nb", "a  b"},
    {"escape sequence", "\x1B[2Jcleared", " [2Jcleared"},
    {"delete and bell",
     "a\x7F"
     "b\x07",
     "a b "},
    {"tab kept", "a\tb", "a\tb"},
    {"characters above 0x7F kept", E_ACUTE + EURO, E_ACUTE + EURO},
};

TEST(CommentTest, CutAtACharacterAndFreeOfControlCharacters) {
    for (const comment_case_t& c : CASES) {
        char field[FIELD_SIZE];
        std::memset(field, 'x', sizeof field);
        benchmark_copy_comment(field, sizeof field, c.comment.c_str());
        EXPECT_EQ(std::string(field), c.shown) << c.name;
        // The rest of the field stays zero, as the record's other texts do.
        EXPECT_EQ(std::string(field + c.shown.size(), sizeof field - c.shown.size()),
                  std::string(sizeof field - c.shown.size(), '\0'))
            << c.name;
    }
}

} // namespace
