// The comment as the reports show it: the UTF-8 cut, bytes that are no UTF-8, and the control
// characters.
#include "comment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace tamrel;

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
// U+FFFD, shown for bytes that are no UTF-8.
const std::string REPLACEMENT = "\xEF\xBF\xBD";

std::string repeated(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) {
        result += text;
    }
    return result;
}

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
    {"replacements up to the cut", std::string(200, '\xFF'), repeated(REPLACEMENT, 42)},
    {"replacement that does not fit", std::string(126, 'a') + "\xFF", std::string(126, 'a')},
    {"newline", "first line\nsecond line", "first line second line"},
    {"carriage return and line feed", "a\r\nb", "a  b"},
    {"escape sequence", "\x1B[2Jcleared", " [2Jcleared"},
    {"delete and bell",
     "a\x7F"
     "b\x07",
     "a b "},
    {"tab kept", "a\tb", "a\tb"},
    {"characters above 0x7F kept", E_ACUTE + EURO, E_ACUTE + EURO},
    {"no-break space kept", "a\xC2\xA0z", "a\xC2\xA0z"},
    {"largest code point kept", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    // What an 8-bit terminal reads as CSI, raw and as UTF-8, and the UTF-8 next line.
    {"C1 control as a lone byte",
     "\x9B"
     "2J",
     " 2J"},
    {"C1 controls encoded",
     "a\xC2\x9B"
     "b\xC2\x85"
     "c\xC2\x80",
     "a b c "},
    {"byte that begins no character",
     "a\xFF"
     "b\xC0",
     "a" + REPLACEMENT + "b" + REPLACEMENT},
    {"lone continuation byte above the C1 range", "a\xA9", "a" + REPLACEMENT},
    {"character cut short by another", "\xE2\x82z", REPLACEMENT + "z"},
    {"character cut short by the end", "z\xF0\x9F\x98", "z" + REPLACEMENT},
    {"overlong form", "\xE0\x80\xAF", REPLACEMENT + " " + REPLACEMENT},
    {"surrogate", "\xED\xA0\xBD", repeated(REPLACEMENT, 3)},
    {"above U+10FFFF", "\xF4\x90\xA0\xA0", REPLACEMENT + " " + repeated(REPLACEMENT, 2)},
    {"marks that reorder right-to-left text",
     "a\xE2\x80\xAE"
     "b\xE2\x81\xA6"
     "c\xE2\x80\x8F"
     "d\xD8\x9C"
     "e\xE2\x80\xA9",
     "a b c d e\xE2\x80\xA9"},
};

// A name as long as it comes, cleaned alike: hwloc's names of kinds and the processor's name.
TEST(CommentTest, CleanTextOfAnyLengthIsCleanedAlike) {
    for (const comment_case_t& c : CASES) {
        if (c.comment.size() < FIELD_SIZE / 3) {
            EXPECT_EQ(comment_clean(c.comment.c_str()), c.shown) << c.name;
        }
    }
    const std::string long_name(5000, '\xFF');
    EXPECT_EQ(comment_clean(long_name.c_str()), repeated(REPLACEMENT, 5000));
}

TEST(CommentTest, ValidUtf8CutAtACharacterAndFreeOfControlCharacters) {
    for (const comment_case_t& c : CASES) {
        char field[FIELD_SIZE];
        std::memset(field, 'x', sizeof field);
        comment_copy(field, sizeof field, c.comment.c_str());
        EXPECT_EQ(std::string(field), c.shown) << c.name;
        // The rest of the field stays zero, as the record's other texts do.
        EXPECT_EQ(std::string(field + c.shown.size(), sizeof field - c.shown.size()),
                  std::string(sizeof field - c.shown.size(), '\0'))
            << c.name;
    }
}

} // namespace
