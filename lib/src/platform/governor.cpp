// The processors' frequency governor and driver, read from their sysfs folders.
#include "platform.h"

#include "files.h"

#include <cstring>
#include <glob.h>
#include <string>

namespace tamrel {

namespace {

const char PERFORMANCE_GOVERNOR[] = "performance";
const char GOVERNOR_FILES[] = "/cpu[0-9]*/cpufreq/scaling_governor";
const char DRIVER_FILES[] = "/cpu[0-9]*/cpufreq/scaling_driver";

bool is_other_than_performance(const char* governor) {
    return std::strcmp(governor, PERFORMANCE_GOVERNOR) != 0;
}

bool is_any(const char* /*text*/) {
    return true;
}

// The first line of the first file matching cpu_folder + files, in the order of the file names,
// that is not empty and that accept takes, copied into found_line and cut to size; false, with
// found_line empty, when there is none.
bool first_cpu_file_line(const char* cpu_folder, const char* files, bool (*accept)(const char*),
                         char* found_line, size_t size) {
    files_copy_cut(found_line, size, "");
    const std::string pattern = std::string(cpu_folder) + files;
    glob_t found_files;
    if (glob(pattern.c_str(), 0, nullptr, &found_files) != 0) {
        return false;
    }
    bool found = false;
    for (size_t i = 0; i < found_files.gl_pathc && !found; ++i) {
        char line[64];
        files_read_small(found_files.gl_pathv[i], line, sizeof line);
        line[std::strcspn(line, "\n")] = '\0';
        if (line[0] != '\0' && accept(line)) {
            files_copy_cut(found_line, size, line);
            found = true;
        }
    }
    globfree(&found_files);
    return found;
}

} // namespace

bool get_non_performance_governor(const char* cpu_folder, char* governor, size_t size) {
    return first_cpu_file_line(cpu_folder, GOVERNOR_FILES, is_other_than_performance, governor,
                               size);
}

bool get_frequency_governor(const char* cpu_folder, char* governor, size_t size) {
    return get_non_performance_governor(cpu_folder, governor, size) ||
           first_cpu_file_line(cpu_folder, GOVERNOR_FILES, is_any, governor, size);
}

bool get_frequency_driver(const char* cpu_folder, char* driver, size_t size) {
    return first_cpu_file_line(cpu_folder, DRIVER_FILES, is_any, driver, size);
}

} // namespace tamrel
