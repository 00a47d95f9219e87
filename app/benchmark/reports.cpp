#include "reports.h"

#include "console.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// The path of report number `report` (the library's order and suffixes) under the base name.
std::string report_path(const char* base_name, int report) {
    return std::string(base_name) + tb_report_suffix(report);
}

void print_report_refusal(const std::string& path, const char* reason) {
    std::fprintf(stderr, "%s: cannot write the report '%s': %s\n", APP_PROGRAM_NAME, path.c_str(),
                 reason);
}

// A writer's file error or shortage of memory carries its cause in errno; any other status is
// told by its text.
const char* report_failure_reason(int status) {
    const bool errno_tells = status == TB_STATUS_FILE_ERROR || status == TB_STATUS_OUT_OF_MEMORY;
    return errno_tells ? std::strerror(errno) : tb_status_text(status);
}

// What the entry at a report path is, named when the library refused to write a report there;
// null when it is a regular file or there is none, which the library refuses only for a reason
// that errno tells.
const char* refused_entry(const std::string& path) {
    struct stat entry {};
    if (lstat(path.c_str(), &entry) != 0 || S_ISREG(entry.st_mode)) {
        return nullptr;
    }
    if (S_ISLNK(entry.st_mode)) {
        return "it is a symbolic link, not a regular file";
    }
    if (S_ISDIR(entry.st_mode)) {
        return "it is a folder, not a regular file";
    }
    if (S_ISFIFO(entry.st_mode)) {
        return "it is a FIFO, not a regular file";
    }
    if (S_ISCHR(entry.st_mode) || S_ISBLK(entry.st_mode)) {
        return "it is a device, not a regular file";
    }
    return "it is not a regular file";
}

// Whether a report can be written at path, as the library's writers decide it; says why not on
// standard error.
bool report_location_is_usable(const std::string& path) {
    if (tb_check_report_path(path.c_str()) == TB_STATUS_OK) {
        return true;
    }
    const int error = errno;
    const char* refusal = refused_entry(path);
    print_report_refusal(path, refusal != nullptr ? refusal : std::strerror(error));
    return false;
}

// The reason a base name cannot carry the reports, null when it can: a name whose last part is
// empty would give hidden files named only by their suffixes (".txt").
const char* refusal_for_base_name(const char* base_name) {
    const std::size_t length = std::strlen(base_name);
    if (length == 0) {
        return "the report name is empty";
    }
    if (base_name[length - 1] == '/') {
        return "the report name ends with '/' and names no file";
    }
    return nullptr;
}

} // namespace

bool app_reports_can_be_written(const char* base_name) {
    const char* refusal = refusal_for_base_name(base_name);
    if (refusal != nullptr) {
        print_report_refusal(base_name, refusal);
        return false;
    }
    for (int report = 0; report < TB_REPORT_COUNT; ++report) {
        if (!report_location_is_usable(report_path(base_name, report))) {
            return false;
        }
    }
    return true;
}

namespace {

std::string repetition_record_path(const char* base_name, int number) {
    return std::string(base_name) + "-" + std::to_string(number) + ".json";
}

// The number of the report with this suffix, in the library's order.
int report_number(const char* suffix) {
    for (int report = 0; report < TB_REPORT_COUNT; ++report) {
        if (std::strcmp(tb_report_suffix(report), suffix) == 0) {
            return report;
        }
    }
    return -1;
}

bool report_written(const std::string& path, int status) {
    if (status != TB_STATUS_OK) {
        print_report_refusal(path, report_failure_reason(status));
        return false;
    }
    return true;
}

} // namespace

bool app_repetition_reports_can_be_written(const char* base_name, int repetitions) {
    const char* refusal = refusal_for_base_name(base_name);
    if (refusal != nullptr) {
        print_report_refusal(base_name, refusal);
        return false;
    }
    for (const char* suffix : {".html", ".txt"}) {
        if (!report_location_is_usable(std::string(base_name) + suffix)) {
            return false;
        }
    }
    for (int number = 1; number <= repetitions; ++number) {
        if (!report_location_is_usable(repetition_record_path(base_name, number))) {
            return false;
        }
    }
    return true;
}

bool app_write_repetition_record(const tb_result_t& result, const tb_context_t* context,
                                 const char* base_name, int number, AppWrittenReports* written) {
    tb_benchmark_record_t record = {};
    tb_get_benchmark_record(context, &record);
    const std::string path = repetition_record_path(base_name, number);
    written->records_planned = number;
    if (!report_written(path, tb_benchmark_print_json(result, &record, path.c_str()))) {
        return false;
    }
    written->records_written += 1;
    return true;
}

bool app_write_median_reports(const tb_result_t* results, int count, const tb_context_t* context,
                              const char* base_name, const tb_sweep_record_t* sweep,
                              AppWrittenReports* written) {
    tb_benchmark_record_t record = {};
    tb_get_benchmark_record(context, &record);
    record.sweep = sweep;
    tb_result_t median;
    tb_result_median(results, count, &median);
    const std::string html = std::string(base_name) + ".html";
    const std::string text = std::string(base_name) + ".txt";
    const bool html_written =
        report_written(html, tb_repetitions_print_html(results, count, &record, html.c_str()));
    if (html_written) {
        written->reports.push_back(html);
    }
    const bool text_written = report_written(
        text, tb_benchmark_print_report(report_number(".txt"), median, &record, text.c_str()));
    if (text_written) {
        written->reports.push_back(text);
    }
    return html_written && text_written;
}

bool app_write_reports(const tb_result_t& result, const tb_context_t* context,
                       const char* base_name, AppWrittenReports* written) {
    tb_benchmark_record_t record = {};
    tb_get_benchmark_record(context, &record);
    bool all_written = true;
    for (int report = 0; report < TB_REPORT_COUNT; ++report) {
        const std::string path = report_path(base_name, report);
        const int status = tb_benchmark_print_report(report, result, &record, path.c_str());
        if (status != TB_STATUS_OK) {
            print_report_refusal(path, report_failure_reason(status));
            all_written = false;
        } else {
            written->reports.push_back(path);
        }
    }
    return all_written;
}

namespace {

// The path with its folder made absolute and free of links, so that the line says where the
// files are whatever the working directory; the path as it is when the folder cannot be found.
std::string absolute_path(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    char resolved[PATH_MAX];
    if (realpath(folder.c_str(), resolved) == nullptr) {
        return path;
    }
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string prefix = resolved;
    return prefix == "/" ? prefix + name : prefix + "/" + name;
}

// "the record P-1.json" or "N records P-1.json to P-M.json", with "of the M" when some of the
// series' records could not be written (each of those named on its own line before).
std::string records_phrase(const AppWrittenReports& written, const char* base_name) {
    const int planned = written.records_planned;
    const std::string first = absolute_path(repetition_record_path(base_name, 1));
    if (planned == 1) {
        return "the record " + first;
    }
    const std::string last = absolute_path(repetition_record_path(base_name, planned));
    const std::string count =
        written.records_written == planned
            ? std::to_string(planned)
            : std::to_string(written.records_written) + " of the " + std::to_string(planned);
    return count + " records " + first + " to " + last;
}

} // namespace

void app_say_reports_written(const AppWrittenReports& written, const char* base_name) {
    std::string line;
    for (const std::string& report : written.reports) {
        line += (line.empty() ? "" : ", ") + absolute_path(report);
    }
    if (written.records_written > 0) {
        line += (line.empty() ? "" : " and ") + records_phrase(written, base_name);
    }
    if (!line.empty()) {
        std::fprintf(stderr, "%s: reports written: %s\n", APP_PROGRAM_NAME, line.c_str());
    }
}
