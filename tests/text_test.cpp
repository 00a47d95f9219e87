/*
 * Checks the plain-text report at two levels. Whole reports are rendered from records and compared
 * with golden files, scanned for line endings or searched for single lines, while the cell and
 * divider printers are run on their own through a capture helper and compared character by
 * character. The parameterized tests run once for each golden case, so a new case there is covered
 * by both of them.
 */
#include "report/text.h"

#include "report_fixture.h"

#include <cstdio>
#include <limits>

using namespace tamrel;

using namespace report_fixture;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

class TextGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(TextGolden, MatchesGoldenFile) {
    const std::string report = render(tb_result_print_text, GetParam().make(), "golden.txt");
    expect_golden(std::string("report_") + GetParam().name + ".txt", report);
}

TEST_P(TextGolden, EveryLineEndsInCrLf) {
    const std::string report = render(tb_result_print_text, GetParam().make(), "line_ends.txt");
    ASSERT_GE(report.size(), 2u);
    EXPECT_EQ(report.substr(report.size() - 3), "+\r\n");
    for (size_t i = 0; i < report.size(); ++i) {
        // Checking from both sides catches a lone LF as well as a lone CR. The ASSERT bounds stop
        // the test before the neighbour index can leave the string.
        if (report[i] == '\n') {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(report[i - 1], '\r') << "bare LF at byte " << i;
        }
        if (report[i] == '\r') {
            ASSERT_LT(i + 1, report.size());
            EXPECT_EQ(report[i + 1], '\n') << "bare CR at byte " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Records, TextGolden, ::testing::ValuesIn(GOLDEN_CASES), golden_case_name);

// Decimals shrink as values grow: 1.0 prints three, 10.0 two, 100.0 still one, and 100.4 none.
// Numbers are right-aligned in 12 characters, so the 16 digits of 1e15 widen the cell instead of
// being cut.
TEST(TextCells, FloatCellFollowsPrecisionRuleAndWidensForLongNumbers) {
    const struct {
        double value;
        const char* cell;
    } cases[] = {
        {100.4, "         100 |"},        {100.0, "       100.0 |"},
        {10.0, "       10.00 |"},         {1.0, "       1.000 |"},
        {0.0, "       0.000 |"},          {-2.5, "      -2.500 |"},
        {INF, "         inf |"},          {-INF, "        -inf |"},
        {NOT_A_NUMBER, "         nan |"}, {-NOT_A_NUMBER, "        -nan |"},
        {1e15, "1000000000000000 |"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(capture([&](std::FILE* f) { text_print_float_cell(f, c.value); }), c.cell);
    }
}

// First cells pad on the right to 13 characters, later cells pad on the left to 12. The
// 19-character heading shows that longer text is kept whole.
TEST(TextCells, TextAndNumberCellsHaveFixedMinimumWidths) {
    EXPECT_EQ(capture([](std::FILE* f) { text_print_str_first_cell(f, "Maximum"); }),
              "| Maximum       |");
    EXPECT_EQ(capture([](std::FILE* f) { text_print_str_cell(f, "Single core"); }),
              " Single core |");
    EXPECT_EQ(capture([](std::FILE* f) { text_print_int_first_cell(f, 24); }), "| 24            |");
    EXPECT_EQ(capture([](std::FILE* f) { text_print_str_cell(f, "A very long heading"); }),
              "A very long heading |");
}

// The count leaves out the first column, so 0 still draws one. The 15 and 13 dashes equal the cell
// widths including their spaces.
TEST(TextCells, DividerMatchesColumnCount) {
    EXPECT_EQ(capture([](std::FILE* f) { text_print_table_divider(f, 0); }),
              "+---------------+\r\n");
    EXPECT_EQ(capture([](std::FILE* f) { text_print_table_divider(f, 2); }),
              "+---------------+-------------+-------------+\r\n");
}

// Markup characters must come out unescaped in plain text.
TEST(TextReport, KeepsTextFieldsAsTyped) {
    tb_result_t result = make_record(2, "<b>\"Tom\" & 'Jerry'</b>");
    result.system.cpu_name = "CPU <x> & \"y\"";
    const std::string report = render(tb_result_print_text, result, "texts.txt");
    EXPECT_NE(report.find("Comment            - <b>\"Tom\" & 'Jerry'</b>\r\n"), std::string::npos);
    EXPECT_NE(report.find("CPU name           - CPU <x> & \"y\"\r\n"), std::string::npos);
}

TEST(TextReport, UnsetSystemTextsPrintEmpty) {
    tb_result_t result{};
    const std::string report = render(tb_result_print_text, result, "unset.txt");
    // The space after the dash stays even when the value is empty.
    EXPECT_NE(report.find("Version            - \r\n"), std::string::npos);
    EXPECT_NE(report.find("OVERALL RESULT     - 0.000\r\n"), std::string::npos);
}

} // namespace
