// The texts of the library's statuses.
#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

namespace {

// Has to match the fallback of tb_status_text letter for letter. It is used both ways: no real
// status may return it, and values outside the range must.
const char UNKNOWN[] = "unknown status";

TEST(StatusTextTest, EveryStatusHasATextOfItsOwn) {
    // The last enumerator is the one before the count, so a status added without a text fails.
    EXPECT_EQ(TB_STATUS_COUNT, TB_STATUS_OUT_OF_MEMORY + 1);
    // Holds std::string so that texts are compared by content; a set of char pointers would
    // compare addresses and let two equal texts through.
    std::set<std::string> texts;
    // Walks the numbers themselves, which relies on the statuses running from 0 to TB_STATUS_COUNT
    // - 1 without gaps.
    for (int status = TB_STATUS_OK; status < TB_STATUS_COUNT; ++status) {
        const char* text = tb_status_text(status);
        // Stops the test on null, since the insert below builds a std::string from the pointer.
        ASSERT_NE(text, nullptr) << "status " << status;
        EXPECT_STRNE(text, "") << "status " << status;
        EXPECT_STRNE(text, UNKNOWN) << "status " << status;
        // The second member of insert's result is false when the text was already in the set, that
        // is, when an earlier status has the same one.
        EXPECT_TRUE(texts.insert(text).second)
            << "status " << status << " repeats '" << text << "'";
    }
}

// Callers keep the numbers (compare with them, store them, pass them across languages).
TEST(StatusTextTest, StatusesKeepTheirNumbers) {
    // The numbers are written out instead of being taken from the enumeration, so a status
    // inserted in the middle or a changed order fails here. A new status belongs at the end, which
    // also moves the last-enumerator check in the test above.
    const struct {
        int status;
        int value;
    } cases[] = {
        {TB_STATUS_OK, 0},
        {TB_STATUS_NULL_POINTER, 1},
        {TB_STATUS_REFUSED, 2},
        {TB_STATUS_FILE_ERROR, 3},
        {TB_STATUS_THREAD_START_FAILED, 4},
        {TB_STATUS_TOO_MANY_THREADS, 5},
        {TB_STATUS_VERIFICATION_FAILED, 6},
        {TB_STATUS_ENGINE_OUT_OF_MEMORY, 7},
        {TB_STATUS_OUT_OF_MEMORY, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.status, c.value) << tb_status_text(c.status);
    }
}

// The texts are compared in full, so rewording one in the library means changing it here too.
TEST(StatusTextTest, TextsSayWhatTheStatusMeans) {
    EXPECT_STREQ(tb_status_text(TB_STATUS_OK), "success");
    EXPECT_STREQ(tb_status_text(TB_STATUS_NULL_POINTER), "a required pointer was null");
    EXPECT_STREQ(tb_status_text(TB_STATUS_REFUSED),
                 "an argument was refused or exceeds what was detected");
    EXPECT_STREQ(tb_status_text(TB_STATUS_FILE_ERROR),
                 "a report file could not be opened, written or closed");
    EXPECT_STREQ(tb_status_text(TB_STATUS_THREAD_START_FAILED),
                 "an engine thread, its argument block or the run's arrays could not be had");
    EXPECT_STREQ(tb_status_text(TB_STATUS_TOO_MANY_THREADS),
                 "a planned run needs more engine threads than this machine can run");
    EXPECT_STREQ(tb_status_text(TB_STATUS_VERIFICATION_FAILED),
                 "an engine build computed a wrong result in its verification");
    EXPECT_STREQ(tb_status_text(TB_STATUS_ENGINE_OUT_OF_MEMORY),
                 "an engine thread or a verification pass could not get its memory");
    EXPECT_STREQ(tb_status_text(TB_STATUS_OUT_OF_MEMORY),
                 "the library could not get the memory it needed");
}

TEST(StatusTextTest, ValuesThatAreNoStatusGetTheFixedText) {
    // Covers both neighbours of the valid range, -1 and TB_STATUS_COUNT, and both ends of int, so
    // a lookup needs a check on each side. The cast gives the braced list a single type, which the
    // loop needs to deduce it.
    for (int value : {-1, INT_MIN, static_cast<int>(TB_STATUS_COUNT), 100, INT_MAX}) {
        EXPECT_STREQ(tb_status_text(value), UNKNOWN) << value;
    }
}

} // namespace
