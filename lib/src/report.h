// Pieces shared by the two report writers: the checked report file, the present run types of a
// block and the statistic rows both tables show.
#ifndef TB_REPORT_H
#define TB_REPORT_H

#include "brellwin/tamrel_benchmark/types.h"

#include <cstdio>

// An open report file that remembers the errno of its first failed write, so a full disk is
// reported with its cause instead of as success.
struct ReportFile {
    std::FILE* file;
    int first_errno;
};

// The text of a record field; an unset (null) text reads as empty.
inline const char* report_text(const char* text) {
    return text != nullptr ? text : "";
}

// False (with errno set by fopen) when the file cannot be opened; nothing is written then.
bool report_open(ReportFile* out, const char* path, const char* mode);
// Takes the result of a formatted write on out->file and remembers errno if it failed.
void report_check(ReportFile* out, int written);
int report_printf(ReportFile* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Flushes and closes the file: TB_STATUS_OK, or TB_STATUS_FILE_ERROR with errno of the first
// failure when any write, the flush or the close failed.
int report_close(ReportFile* out);

// Writes the run types present in block into kinds, in run type order; returns their count.
int report_present_runs(const tb_optimization_result_t& block, int kinds[TB_RUN_TYPE_COUNT]);

struct ReportStatistic {
    const char* label;
    double tb_run_result_t::*value;
};

enum { REPORT_STATISTIC_COUNT = 5 };
extern const ReportStatistic REPORT_STATISTICS[REPORT_STATISTIC_COUNT];

#endif
