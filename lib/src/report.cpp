/*
 * Writes a report through one open file and keeps the errno of the first failure until the end, so
 * callers need not test each write. report_open clears that state, report_printf and report_check
 * add to it, and report_close turns it into a status and closes the stream. The statistic table,
 * the decimals rule and the listing of valid runs serve whoever lays out the tables.
 */
#include "report.h"

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <cerrno>
#include <cstdarg>

const ReportStatistic REPORT_STATISTICS[REPORT_STATISTIC_COUNT] = {
    {"Maximum", &tb_run_result_t::maximum},     {"Average", &tb_run_result_t::average},
    {"Geometric", &tb_run_result_t::geometric}, {"Harmonic", &tb_run_result_t::harmonic},
    {"Minimum", &tb_run_result_t::minimum},
};

extern "C" int tb_score_precision(double value) {
    // The limits are exclusive: 100.5 gets no decimals, but exactly 100.0 gets one.
    if (value > 100.0) {
        return 0;
    }
    if (value > 10.0) {
        return 1;
    }
    if (value > 1.0) {
        return 2;
    }
    return 3; // also zero, negative values and NaN
}

bool report_open(ReportFile* out, const char* path, const char* mode) {
    out->first_errno = 0;
    out->file = std::fopen(path, mode);
    return out->file != nullptr;
}

static void remember_failure(ReportFile* out) {
    if (out->first_errno == 0) {
        // A stream may fail without setting errno; EIO still names the fault.
        out->first_errno = errno != 0 ? errno : EIO;
    }
}

void report_check(ReportFile* out, int written) {
    if (written < 0) {
        remember_failure(out);
    }
}

int report_printf(ReportFile* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Cleared so that a failure without an errno of its own is not given a stale one.
    errno = 0;
    const int written = std::vfprintf(out->file, format, args);
    va_end(args);
    report_check(out, written);
    return written;
}

int report_close(ReportFile* out) {
    errno = 0;
    // ferror also catches a failed write whose result never went through report_check.
    if (std::fflush(out->file) != 0 || std::ferror(out->file) != 0) {
        remember_failure(out);
    }
    errno = 0;
    if (std::fclose(out->file) != 0) {
        remember_failure(out);
    }
    out->file = nullptr;
    if (out->first_errno != 0) {
        errno = out->first_errno;
        return TB_STATUS_FILE_ERROR;
    }
    return TB_STATUS_OK;
}

int report_present_runs(const tb_optimization_result_t& block, int kinds[TB_RUN_TYPE_COUNT]) {
    int count = 0;
    for (int kind = 0; kind < TB_RUN_TYPE_COUNT; ++kind) {
        if (block.runs[kind].valid != 0) {
            kinds[count++] = kind;
        }
    }
    return count;
}
