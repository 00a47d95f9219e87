// The texts of the library's statuses.
#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

namespace {

const char UNKNOWN[] = "unknown status";

TEST(StatusTextTest, EveryStatusHasATextOfItsOwn) {
    // The last enumerator is the one before the count, so a status added without a text fails.
    EXPECT_EQ(TB_STATUS_COUNT, TB_STATUS_ENGINE_OUT_OF_MEMORY + 1);
    std::set<std::string> texts;
    for (int status = TB_STATUS_OK; status < TB_STATUS_COUNT; ++status) {
        const char* text = tb_status_text(status);
        ASSERT_NE(text, nullptr) << "status " << status;
        EXPECT_STRNE(text, "") << "status " << status;
        EXPECT_STRNE(text, UNKNOWN) << "status " << status;
        EXPECT_TRUE(texts.insert(text).second)
            << "status " << status << " repeats '" << text << "'";
    }
}

TEST(StatusTextTest, TextsSayWhatTheStatusMeans) {
    EXPECT_STREQ(tb_status_text(TB_STATUS_OK), "success");
    EXPECT_STREQ(tb_status_text(TB_STATUS_NULL_POINTER), "a required pointer was null");
    EXPECT_STREQ(tb_status_text(TB_STATUS_FILE_ERROR),
                 "a report file could not be opened, written or closed");
    EXPECT_STREQ(tb_status_text(TB_STATUS_TOO_MANY_THREADS),
                 "a planned run needs more engine threads than this machine can run");
    EXPECT_STREQ(tb_status_text(TB_STATUS_VERIFICATION_FAILED),
                 "an engine build computed a wrong result in its verification");
    EXPECT_STREQ(tb_status_text(TB_STATUS_ENGINE_OUT_OF_MEMORY),
                 "an engine thread or a verification pass could not get its memory");
}

TEST(StatusTextTest, ValuesThatAreNoStatusGetTheFixedText) {
    for (int value : {-1, INT_MIN, static_cast<int>(TB_STATUS_COUNT), 100, INT_MAX}) {
        EXPECT_STREQ(tb_status_text(value), UNKNOWN) << value;
    }
}

} // namespace
