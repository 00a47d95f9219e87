// The table of the report writers and the public print functions, each a thin wrapper over it.
#include "writers.h"

namespace tamrel {

// The row order is fixed by REPORT_HTML, REPORT_TEXT and REPORT_JSON, which index this table, as
// does the report number of the public functions. Moving a row means changing them too.
const ReportKind REPORT_KINDS[TB_REPORT_COUNT] = {
    {".html", html_write},
    {".txt", text_write},
    {".json", json_write},
};

namespace {

// A record of nothing: the reports of a caller that holds only the result.
const tb_benchmark_record_t NO_RECORD = {};

// Checks the pointers but not the kind: the caller must pass a valid row. The record is
// dereferenced only after its null check.
int write_report(int kind, const tb_result_t& result, const tb_benchmark_record_t* record,
                 const char* path) {
    if (record == nullptr || path == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    return REPORT_KINDS[kind].write(result, *record, path);
}

} // namespace

} // namespace tamrel

using namespace tamrel;

extern "C" const char* tb_report_suffix(int report) {
    return report >= 0 && report < TB_REPORT_COUNT ? REPORT_KINDS[report].suffix : nullptr;
}

// Pointers are checked first, so a null path with an unknown report number returns
// TB_STATUS_NULL_POINTER.
extern "C" int tb_benchmark_print_report(int report, tb_result_t result,
                                         const tb_benchmark_record_t* record, const char* path) {
    if (record == nullptr || path == nullptr) {
        return TB_STATUS_NULL_POINTER;
    }
    // Must precede write_report, which indexes the table unchecked.
    if (report < 0 || report >= TB_REPORT_COUNT) {
        return TB_STATUS_REFUSED;
    }
    return write_report(report, result, record, path);
}

extern "C" int tb_result_print_text(tb_result_t result, const char* path) {
    return write_report(REPORT_TEXT, result, &NO_RECORD, path);
}

// The empty record has machine_known at zero, so the topology section is skipped.
extern "C" int tb_result_print_html(tb_result_t result, const char* path) {
    return write_report(REPORT_HTML, result, &NO_RECORD, path);
}

// A null record is an error here; NO_RECORD does not replace it.
extern "C" int tb_benchmark_print_html(tb_result_t result, const tb_benchmark_record_t* record,
                                       const char* path) {
    return write_report(REPORT_HTML, result, record, path);
}

extern "C" int tb_benchmark_print_json(tb_result_t result, const tb_benchmark_record_t* record,
                                       const char* path) {
    return write_report(REPORT_JSON, result, record, path);
}
