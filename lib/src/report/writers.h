// The report writers in one table: the reports of a benchmark in the order a program writes them,
// each with its suffix and its writer. Every writer takes the result and its benchmark record (a
// record that knows no machine adds nothing to a report), and a path that is not null.
#ifndef TAMREL_LIB_SRC_REPORT_WRITERS_H
#define TAMREL_LIB_SRC_REPORT_WRITERS_H

#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

namespace tamrel {

using ReportWriter = int (*)(const tb_result_t& result, const tb_benchmark_record_t& record,
                             const char* path);

struct ReportKind {
    const char* suffix;
    ReportWriter write;
};

// The rows of REPORT_KINDS.
enum { REPORT_HTML = 0, REPORT_TEXT = 1, REPORT_JSON = 2 };

extern const ReportKind REPORT_KINDS[TB_REPORT_COUNT];

// The text report (text.cpp), the HTML page (html.cpp) and the JSON record (json.cpp).
int text_write(const tb_result_t& result, const tb_benchmark_record_t& record, const char* path);
int html_write(const tb_result_t& result, const tb_benchmark_record_t& record, const char* path);
int json_write(const tb_result_t& result, const tb_benchmark_record_t& record, const char* path);

} // namespace tamrel

#endif
