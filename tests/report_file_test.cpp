// The report file, which replaces the previous report only when it is whole, through each of
// the three writers.
#include "report/report_file.h"

#include "report_fixture.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tamrel;

using namespace report_fixture;

namespace {

struct Writer {
    const char* name;
    int (*write)(tb_result_t, const char*);
    // What follows a text of the system head in this writer's report.
    const char* after_text;
};

void PrintTo(const Writer& writer, std::ostream* out) {
    *out << writer.name;
}

int print_json(tb_result_t result, const char* path) {
    const tb_benchmark_settings_t settings = {TB_MODE_FULL, 6, 0.5};
    return tb_result_print_json(result, &settings, path);
}

const Writer WRITERS[] = {{"text", tb_result_print_text, "\r\n"},
                          {"html", tb_result_print_html, "</td>"},
                          {"json", print_json, "\""}};

// A report that a program makes itself (the compare tool's page), written through
// tb_write_report_file: here the record's comment in a line.
int write_page(tb_result_t result, const char* path) {
    const std::string page = std::string("page of ") + result.comment + "\n";
    return tb_write_report_file(path, page.data(), page.size());
}

const Writer PAGE_WRITER = {"page", write_page, "\n"};
const Writer FILE_WRITERS[] = {WRITERS[0], WRITERS[1], WRITERS[2], PAGE_WRITER};

std::string writer_name(const ::testing::TestParamInfo<Writer>& info) {
    return info.param.name;
}

class ReportWriter : public ::testing::TestWithParam<Writer> {};

TEST_P(ReportWriter, MissingFolderFailsAndCreatesNothing) {
    const std::string folder = temp_path("no_such_folder");
    const std::string path = folder + "/report";
    errno = 0;
    EXPECT_EQ(GetParam().write(full_6(), path.c_str()), TB_STATUS_FILE_ERROR);
    EXPECT_EQ(errno, ENOENT);
    struct stat info;
    EXPECT_NE(stat(folder.c_str(), &info), 0);
}

TEST_P(ReportWriter, NullPathIsRefused) {
    EXPECT_EQ(GetParam().write(full_6(), nullptr), TB_STATUS_NULL_POINTER);
}

// A caller may fill the record itself and fill the date and comment arrays to their last byte.
// The field after them is made of letters too, so a read past an array would show in the report
// (and under AddressSanitizer, past the record's copy on the stack, stop the test).
TEST_P(ReportWriter, UnterminatedTextsAreReadNoFurtherThanTheirArrays) {
    tb_result_t result = full_6();
    std::memset(result.date, 'd', sizeof result.date);
    std::memset(result.comment, 'c', sizeof result.comment);
    std::memset(&result.core_count, 'n', sizeof result.core_count);
    const std::string path = temp_path(std::string("unterminated_") + GetParam().name);
    ASSERT_EQ(GetParam().write(result, path.c_str()), TB_STATUS_OK);
    const std::string report = read_file(path);
    const std::string date(sizeof result.date, 'd');
    const std::string comment(sizeof result.comment, 'c');
    EXPECT_NE(report.find(date + GetParam().after_text), std::string::npos) << report;
    EXPECT_NE(report.find(comment + GetParam().after_text), std::string::npos) << report;
    EXPECT_EQ(report.find(date + "d"), std::string::npos);
    EXPECT_EQ(report.find(comment + "c"), std::string::npos);
    std::remove(path.c_str());
}

// The whole record copied on the stack holds no zero byte: an unbounded read of a text runs off
// its end.
TEST_P(ReportWriter, RecordWithoutAnyZeroByteIsReadWithinItsBounds) {
    tb_result_t result;
    std::memset(&result, 'x', sizeof result);
    result.system = full_6().system;
    const std::string path = temp_path(std::string("no_zero_") + GetParam().name);
    EXPECT_EQ(GetParam().write(result, path.c_str()), TB_STATUS_OK);
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Writers, ReportWriter, ::testing::ValuesIn(WRITERS), writer_name);

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of its own per test, so the files a writer leaves behind can be listed.
class ReportFolder : public ::testing::TestWithParam<Writer> {
  protected:
    void SetUp() override {
        folder_ = temp_path(std::string("folder_") + GetParam().name);
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directory(folder_);
        path_ = folder_ + "/report";
    }
    void TearDown() override {
        g_report_sync_file = fsync;
        std::filesystem::remove_all(folder_);
    }
    std::vector<std::string> entries() const { return names_in(folder_); }
    int write(const tb_result_t& result) const { return GetParam().write(result, path_.c_str()); }

    std::string folder_;
    std::string path_;
};

int fail_as_full_disk(int) {
    errno = ENOSPC;
    return -1;
}

TEST_P(ReportFolder, ReplacesAnExistingReportAsANewFile) {
    write_file(path_, std::string(100000, '\x01'));
    // A second name of the old file keeps the old content: the report is a new file, not the
    // old one rewritten in place.
    ASSERT_EQ(link(path_.c_str(), (folder_ + "/other_name").c_str()), 0);
    EXPECT_EQ(write(full_6()), TB_STATUS_OK);
    const std::string report = read_file(path_);
    EXPECT_FALSE(report.empty());
    EXPECT_EQ(report.find('\x01'), std::string::npos);
    EXPECT_TRUE(read_file(folder_ + "/other_name") == std::string(100000, '\x01'))
        << "the old file was rewritten in place";
    EXPECT_EQ(entries(), (std::vector<std::string>{"other_name", "report"}));
}

TEST_P(ReportFolder, FailureAtTheEndKeepsThePreviousReportAndLeavesNoTemporaryFile) {
    write_file(path_, "previous report");
    g_report_sync_file = fail_as_full_disk;
    errno = 0;
    EXPECT_EQ(write(full_6()), TB_STATUS_FILE_ERROR);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(read_file(path_), "previous report");
    EXPECT_EQ(entries(), std::vector<std::string>{"report"});

    std::remove(path_.c_str());
    EXPECT_EQ(write(full_6()), TB_STATUS_FILE_ERROR);
    EXPECT_TRUE(entries().empty()) << "a failed first report leaves nothing";
}

// What the folder held in the middle of a write, before and after tb_remove_unfinished_reports
// was called there, as a signal handler would call it.
struct SeenWhileWriting {
    std::string folder;
    std::vector<std::string> before;
    std::vector<std::string> after;
    bool errno_kept;
};

SeenWhileWriting g_seen;

int remove_unfinished_reports_then_sync(int descriptor) {
    g_seen.before = names_in(g_seen.folder);
    errno = EDOM;
    tb_remove_unfinished_reports();
    g_seen.errno_kept = errno == EDOM;
    g_seen.after = names_in(g_seen.folder);
    return fsync(descriptor);
}

TEST_P(ReportFolder, UnfinishedReportIsRemovedOnRequestAndFails) {
    // More reports than there are slots for unfinished ones: each gives its slot back.
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(write(full_6()), TB_STATUS_OK);
    }
    write_file(path_, "previous report");
    g_seen = {folder_, {}, {}, false};
    g_report_sync_file = remove_unfinished_reports_then_sync;
    errno = 0;
    EXPECT_EQ(write(full_6()), TB_STATUS_FILE_ERROR);
    EXPECT_EQ(errno, ENOENT) << "the rename finds no temporary file";
    ASSERT_EQ(g_seen.before.size(), 2u);
    EXPECT_EQ(g_seen.before[1].rfind("report.", 0), 0u) << g_seen.before[1];
    EXPECT_EQ(g_seen.after, std::vector<std::string>{"report"});
    EXPECT_TRUE(g_seen.errno_kept);
    EXPECT_EQ(read_file(path_), "previous report");
    EXPECT_EQ(entries(), std::vector<std::string>{"report"});
}

TEST_P(ReportFolder, LinkAtTheReportPathIsRefusedAndItsTargetKept) {
    write_file(folder_ + "/victim", "DATA\n");
    ASSERT_EQ(symlink("victim", path_.c_str()), 0);
    errno = 0;
    EXPECT_EQ(write(full_6()), TB_STATUS_FILE_ERROR);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(read_file(folder_ + "/victim"), "DATA\n");
    EXPECT_EQ(entries(), (std::vector<std::string>{"report", "victim"}));

    // A dangling link is not followed to create its target either.
    std::remove((folder_ + "/victim").c_str());
    EXPECT_EQ(write(full_6()), TB_STATUS_FILE_ERROR);
    EXPECT_EQ(entries(), std::vector<std::string>{"report"});
}

TEST_P(ReportFolder, FolderAndFifoAtTheReportPathAreRefusedAndKept) {
    ASSERT_EQ(mkdir(path_.c_str(), 0755), 0);
    errno = 0;
    EXPECT_EQ(write(full_6()), TB_STATUS_FILE_ERROR);
    EXPECT_EQ(errno, EISDIR);
    ASSERT_EQ(rmdir(path_.c_str()), 0);

    // Opening a FIFO for writing would wait for a reader forever.
    ASSERT_EQ(mkfifo(path_.c_str(), 0644), 0);
    errno = 0;
    EXPECT_EQ(write(full_6()), TB_STATUS_FILE_ERROR);
    EXPECT_EQ(errno, EEXIST);
    struct stat entry {};
    ASSERT_EQ(lstat(path_.c_str(), &entry), 0);
    EXPECT_TRUE(S_ISFIFO(entry.st_mode));
    EXPECT_EQ(entries(), std::vector<std::string>{"report"});
}

TEST_P(ReportFolder, ModeFollowsTheUmask) {
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
        const mode_t before = umask(mask);
        EXPECT_EQ(write(full_6()), TB_STATUS_OK);
        umask(before);
        struct stat entry {};
        ASSERT_EQ(stat(path_.c_str(), &entry), 0);
        EXPECT_EQ(entry.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
    }
}

// Two writers racing for the same name, each many times, while a reader looks at the file: every
// look sees one writer's whole report, never a mix or a cut one.
TEST_P(ReportFolder, ConcurrentWritersLeaveOneWholeReport) {
    tb_result_t first = full_6();
    tb_result_t second = full_6();
    std::snprintf(first.comment, sizeof first.comment, "%s", "first writer");
    std::snprintf(second.comment, sizeof second.comment, "%s", "second writer");
    ASSERT_EQ(GetParam().write(first, (folder_ + "/first").c_str()), TB_STATUS_OK);
    ASSERT_EQ(GetParam().write(second, (folder_ + "/second").c_str()), TB_STATUS_OK);
    const std::string first_text = read_file(folder_ + "/first");
    const std::string second_text = read_file(folder_ + "/second");
    ASSERT_NE(first_text, second_text);

    const int rounds = 200;
    std::atomic<int> failures{0};
    std::atomic<bool> writing{true};
    auto writer = [&](const tb_result_t& result) {
        for (int i = 0; i < rounds; ++i) {
            if (GetParam().write(result, path_.c_str()) != TB_STATUS_OK) {
                failures.fetch_add(1);
            }
        }
    };
    std::thread one(writer, std::cref(first));
    std::thread two(writer, std::cref(second));
    int mixed = 0;
    std::thread reader([&] {
        while (writing.load()) {
            const std::string seen = read_file(path_);
            if (!seen.empty() && seen != first_text && seen != second_text) {
                ++mixed;
            }
        }
    });
    one.join();
    two.join();
    writing.store(false);
    reader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(mixed, 0);
    const std::string last = read_file(path_);
    EXPECT_TRUE(last == first_text || last == second_text);
    EXPECT_EQ(entries(), (std::vector<std::string>{"first", "report", "second"}));
}

INSTANTIATE_TEST_SUITE_P(Writers, ReportFolder, ::testing::ValuesIn(FILE_WRITERS), writer_name);

// The first failure's cause is reported, and a later failure with another cause must not replace
// it; the final name is not created.
TEST(ReportFile, KeepsErrnoOfFirstFailure) {
    const std::string path = temp_path("first_failure");
    ReportFile out;
    ASSERT_TRUE(report_open(&out, path.c_str(), "w"));
    report_printf(&out, "%s", "kept in the temporary file");
    errno = ENOSPC;
    report_check(&out, -1);
    errno = EBADF;
    report_check(&out, -1);
    EXPECT_EQ(report_close(&out), TB_STATUS_FILE_ERROR);
    EXPECT_EQ(errno, ENOSPC);
    struct stat entry {};
    EXPECT_NE(lstat(path.c_str(), &entry), 0);
}

// One table of paths through the check a program makes before a benchmark and through every
// writer: each decides alike (status and errno), the check leaves the folder as it found it (a
// link's target, a folder, a FIFO or a device at the path stays, and no probe file is left), and
// a writer that refuses leaves it so too.
TEST(ReportFile, PathCheckDecidesAsTheWritersAndLeavesNothing) {
    const std::string folder = temp_path("path_check");
    const std::string report = folder + "/report";
    const struct {
        const char* name;
        std::string path;
        void (*plant)(const std::string& path);
        int status;
        int error;
    } cases[] = {
        {"nothing", report, [](const std::string&) {}, TB_STATUS_OK, 0},
        {"regular file", report, [](const std::string& path) { write_file(path, "previous"); },
         TB_STATUS_OK, 0},
        {"link", report,
         [](const std::string& path) {
             write_file(path + "_target", "kept");
             ASSERT_EQ(symlink("report_target", path.c_str()), 0);
         },
         TB_STATUS_FILE_ERROR, EEXIST},
        {"dangling link", report,
         [](const std::string& path) { ASSERT_EQ(symlink("no_target", path.c_str()), 0); },
         TB_STATUS_FILE_ERROR, EEXIST},
        {"folder", report, [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); },
         TB_STATUS_FILE_ERROR, EISDIR},
        {"FIFO", report, [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         TB_STATUS_FILE_ERROR, EEXIST},
        {"device", "/dev/null", [](const std::string&) {}, TB_STATUS_FILE_ERROR, EEXIST},
        {"empty path", "", [](const std::string&) {}, TB_STATUS_FILE_ERROR, ENOENT},
        {"missing folder", folder + "/no_such_folder/report", [](const std::string&) {},
         TB_STATUS_FILE_ERROR, ENOENT},
        {"name ending in a slash", report + "/", [](const std::string&) {}, TB_STATUS_FILE_ERROR,
         ENOENT},
    };
    std::vector<Writer> writers(std::begin(WRITERS), std::end(WRITERS));
    writers.push_back(PAGE_WRITER);
    for (const auto& c : cases) {
        for (size_t writer = 0; writer <= writers.size(); ++writer) {
            // The check first, then each writer on a freshly planted folder.
            const bool check = writer == writers.size();
            const std::string who = check ? "the check" : writers[writer].name;
            std::filesystem::remove_all(folder);
            std::filesystem::create_directory(folder);
            c.plant(c.path);
            const std::vector<std::string> planted = names_in(folder);
            errno = 0;
            const int status = check ? tb_check_report_path(c.path.c_str())
                                     : writers[writer].write(full_6(), c.path.c_str());
            EXPECT_EQ(status, c.status) << c.name << ", " << who;
            if (c.status != TB_STATUS_OK) {
                EXPECT_EQ(errno, c.error) << c.name << ", " << who;
            }
            if (check || c.status != TB_STATUS_OK) {
                EXPECT_EQ(names_in(folder), planted) << c.name << ", " << who;
            }
        }
    }
    struct stat device {};
    ASSERT_EQ(stat("/dev/null", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode)) << "a writer replaced the device";
    std::filesystem::remove_all(folder);
}

} // namespace
