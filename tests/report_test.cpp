// The parts both report writers share: the score precision rule and the checked file output.
#include "report.h"

#include "report_fixture.h"

#include <cerrno>
#include <limits>
#include <ostream>
#include <sys/stat.h>

using namespace report_fixture;

namespace {

// A limit itself belongs to the finer side: 100.0 still gets one decimal and only a larger score
// such as 100.4 gets none; likewise 10.0 gets two and 1.0 three. Zero, negative numbers, negative
// infinity and NaN, which compares false with every limit, get three.
TEST(ScorePrecision, StrictLimitsAndSpecialValues) {
    const struct {
        double value;
        int decimals;
    } cases[] = {
        {100.4, 0},
        {100.0, 1},
        {10.0001, 1},
        {10.0, 2},
        {1.5, 2},
        {1.0, 3},
        {0.0, 3},
        {-250.0, 3},
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 3},
        {std::numeric_limits<double>::quiet_NaN(), 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tb_score_precision(c.value), c.decimals) << c.value;
    }
}

struct Writer {
    const char* name;
    int (*write)(tb_result_t, const char*);
};

// GoogleTest finds this function through the namespace of its argument, so it must stay beside
// Writer; without it a listing shows the raw bytes of two pointers.
void PrintTo(const Writer& writer, std::ostream* out) {
    *out << writer.name;
}

const Writer WRITERS[] = {{"text", tb_result_print_text}, {"html", tb_result_print_html}};

std::string writer_name(const ::testing::TestParamInfo<Writer>& info) {
    return info.param.name;
}

class ReportWriter : public ::testing::TestWithParam<Writer> {};

TEST_P(ReportWriter, MissingFolderFailsAndCreatesNothing) {
    const std::string folder = temp_path("no_such_folder");
    const std::string path = folder + "/report";
    // Cleared first, so that the ENOENT below can only come from this call.
    errno = 0;
    EXPECT_EQ(GetParam().write(full_6(), path.c_str()), TB_STATUS_FILE_ERROR);
    EXPECT_EQ(errno, ENOENT);
    struct stat info;
    EXPECT_NE(stat(folder.c_str(), &info), 0);
}

// /dev/full opens like any file and refuses the data with ENOSPC, so the failure appears only
// while writing or closing.
TEST_P(ReportWriter, FullDiskFailsWithItsCause) {
    errno = 0;
    EXPECT_EQ(GetParam().write(full_6(), "/dev/full"), TB_STATUS_FILE_ERROR);
    EXPECT_EQ(errno, ENOSPC);
}

TEST_P(ReportWriter, NullPathIsRefused) {
    EXPECT_EQ(GetParam().write(full_6(), nullptr), TB_STATUS_NULL_POINTER);
}

TEST_P(ReportWriter, TruncatesAnExistingFile) {
    const std::string path = temp_path(std::string("truncate.") + GetParam().name);
    // A writer that did not truncate would leave the part of these 100000 bytes that lies beyond
    // the end of its report.
    write_file(path, std::string(100000, '\x01'));
    EXPECT_EQ(GetParam().write(full_6(), path.c_str()), TB_STATUS_OK);
    EXPECT_EQ(read_file(path).find('\x01'), std::string::npos);
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Writers, ReportWriter, ::testing::ValuesIn(WRITERS), writer_name);

// A small stream buffer makes the first failure happen in the middle of the writes, and a later
// failure with another cause must not replace it.
TEST(ReportFile, KeepsErrnoOfFirstFailure) {
    ReportFile out;
    ASSERT_TRUE(report_open(&out, "/dev/full", "w"));
    // This must come before the first write. Without a buffer the text reaches the device at once,
    // so ENOSPC arises in report_printf and not as late as report_close.
    setvbuf(out.file, nullptr, _IONBF, 0);
    report_printf(&out, "%s", "lost");
    errno = EBADF;
    report_check(&out, -1);
    EXPECT_EQ(report_close(&out), TB_STATUS_FILE_ERROR);
    EXPECT_EQ(errno, ENOSPC);
}

TEST(ReportFile, PresentRunsInRunTypeOrder) {
    tb_optimization_result_t block{};
    block.runs[TB_RUN_WORKSTATION].valid = 1;
    // Any nonzero value marks a run as present, not only 1.
    block.runs[TB_RUN_MANUAL].valid = 7;
    block.runs[TB_RUN_QUAD_CORE].valid = 1;
    int kinds[TB_RUN_TYPE_COUNT];
    ASSERT_EQ(report_present_runs(block, kinds), 3);
    EXPECT_EQ(kinds[0], TB_RUN_MANUAL);
    EXPECT_EQ(kinds[1], TB_RUN_QUAD_CORE);
    EXPECT_EQ(kinds[2], TB_RUN_WORKSTATION);
}

} // namespace
