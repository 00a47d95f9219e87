// The comment as the reports show it: valid UTF-8, cut so no character is split, and free of the
// control characters that would drive a terminal showing the text report or break its CR LF
// layout.
#include "comment.h"

#include <cstring>
#include <vector>

namespace tamrel {

namespace {

const char BLANK[] = " ";
// U+FFFD, the replacement character, stands for bytes that are no UTF-8.
const char REPLACEMENT[] = "\xEF\xBF\xBD";

// A run of first bytes of a UTF-8 character: the bytes after it, and the range the second byte
// must lie in. The narrower ranges exclude overlong forms, surrogates and code points above
// U+10FFFF; every later byte lies in 0x80 to 0xBF.
struct LeadBytes {
    unsigned char first_low;
    unsigned char first_high;
    unsigned char second_low;
    unsigned char second_high;
    size_t continuation_count;
};

const LeadBytes LEAD_BYTES[] = {
    {0xC2, 0xDF, 0x80, 0xBF, 1}, {0xE0, 0xE0, 0xA0, 0xBF, 2}, {0xE1, 0xEC, 0x80, 0xBF, 2},
    {0xED, 0xED, 0x80, 0x9F, 2}, {0xEE, 0xEF, 0x80, 0xBF, 2}, {0xF0, 0xF0, 0x90, 0xBF, 3},
    {0xF1, 0xF3, 0x80, 0xBF, 3}, {0xF4, 0xF4, 0x80, 0x8F, 3},
};

const unsigned char CONTINUATION_LOW = 0x80;
const unsigned char CONTINUATION_HIGH = 0xBF;
// The marks that reorder right-to-left text, which could make a name or a comment read as
// another: U+061C, U+200E and U+200F, U+202A to U+202E, U+2066 to U+2069, as UTF-8.
struct BidiMarks {
    unsigned char first;
    unsigned char second;
    unsigned char last_low;
    unsigned char last_high;
};
const BidiMarks BIDI_MARKS[] = {
    {0xE2, 0x80, 0x8E, 0x8F}, {0xE2, 0x80, 0xAA, 0xAE}, {0xE2, 0x81, 0xA6, 0xA9}};
const unsigned char ARABIC_MARK[] = {0xD8, 0x9C};

// C1 control characters, U+0080 to U+009F; encoded as two bytes they begin with 0xC2.
const unsigned char C1_LOW = 0x80;
const unsigned char C1_HIGH = 0x9F;
const unsigned char C1_LEAD = 0xC2;

bool in_range(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

const LeadBytes* lead_bytes_of(unsigned char byte) {
    for (const LeadBytes& lead : LEAD_BYTES) {
        if (in_range(byte, lead.first_low, lead.first_high)) {
            return &lead;
        }
    }
    return nullptr;
}

// Bytes at text that belong to the character its first byte begins: all of them when the
// character is whole (*whole true); else the longest start of a character there (at least one
// byte), which stands for a single U+FFFD.
size_t character_length(const unsigned char* text, bool* whole) {
    *whole = true;
    if (text[0] < CONTINUATION_LOW) {
        return 1;
    }
    const LeadBytes* lead = lead_bytes_of(text[0]);
    *whole = false;
    if (lead == nullptr || !in_range(text[1], lead->second_low, lead->second_high)) {
        return 1;
    }
    size_t length = 2;
    while (length <= lead->continuation_count &&
           in_range(text[length], CONTINUATION_LOW, CONTINUATION_HIGH)) {
        ++length;
    }
    *whole = length == lead->continuation_count + 1;
    return length;
}

// C0 controls (below 0x20) other than tab, and DEL.
bool is_c0_control(unsigned char byte) {
    return (byte < 0x20U && byte != '\t') || byte == 0x7FU;
}

bool is_c1_byte(unsigned char byte) {
    return in_range(byte, C1_LOW, C1_HIGH);
}

bool is_bidi_mark(const unsigned char* bytes, size_t length) {
    if (length == 2) {
        return bytes[0] == ARABIC_MARK[0] && bytes[1] == ARABIC_MARK[1];
    }
    for (const BidiMarks& marks : BIDI_MARKS) {
        if (length == 3 && bytes[0] == marks.first && bytes[1] == marks.second &&
            in_range(bytes[2], marks.last_low, marks.last_high)) {
            return true;
        }
    }
    return false;
}

// A control character: C0 or DEL; C1 encoded as UTF-8; a lone byte 0x80 to 0x9F, which the
// 8-bit encodings read as a C1 control and some terminals obey; or a mark that reorders text.
bool is_control(const unsigned char* bytes, size_t length, bool whole) {
    if (length == 1) {
        return is_c0_control(bytes[0]) || is_c1_byte(bytes[0]);
    }
    return whole && ((length == 2 && bytes[0] == C1_LEAD && is_c1_byte(bytes[1])) ||
                     is_bidi_mark(bytes, length));
}

struct ShownCharacter {
    const char* bytes;
    size_t length;
};

// What the reports show for the character of length bytes at text.
ShownCharacter shown_character(const char* text, size_t length, bool whole) {
    if (is_control(reinterpret_cast<const unsigned char*>(text), length, whole)) {
        return {BLANK, 1};
    }
    if (!whole) {
        return {REPLACEMENT, sizeof REPLACEMENT - 1};
    }
    return {text, length};
}

} // namespace

void comment_copy(char* field, size_t size, const char* comment) {
    if (size == 0) {
        return;
    }
    std::memset(field, 0, size);
    size_t filled = 0;
    for (size_t read = 0; comment[read] != '\0';) {
        bool whole = false;
        const size_t length =
            character_length(reinterpret_cast<const unsigned char*>(comment + read), &whole);
        const ShownCharacter shown = shown_character(comment + read, length, whole);
        // The field keeps its last byte for the terminating zero; a character that does not fit
        // whole ends the comment there.
        if (shown.length > size - 1 - filled) {
            break;
        }
        std::memcpy(field + filled, shown.bytes, shown.length);
        filled += shown.length;
        read += length;
    }
}

std::string comment_clean(const char* text) {
    // A character grows at most from one byte to the three of U+FFFD.
    std::vector<char> field(std::strlen(text) * 3 + 1);
    comment_copy(field.data(), field.size(), text);
    return field.data();
}

} // namespace tamrel
