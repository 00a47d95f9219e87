// tb_write_report_file: a report that a program makes itself, written through the report file
// of the library's own reports.
#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"
#include "report/report_file.h"
#include "test_hooks.h"

#include <cerrno>
#include <cstdio>

using namespace tamrel;

extern "C" int tb_write_report_file(const char* path, const void* data, size_t size) {
    if (path == nullptr || (data == nullptr && size > 0)) {
        return TB_STATUS_NULL_POINTER;
    }
    // A program that writes its page without a context gets the report files' switch here.
    test_hooks_apply_to_reports();
    ReportFile out{};
    if (!report_open(&out, path, "wb")) {
        return report_failure_status(errno);
    }
    errno = 0;
    const bool whole = size == 0 || std::fwrite(data, 1, size, out.file) == size;
    report_check(&out, whole ? 0 : -1);
    return report_close(&out);
}
